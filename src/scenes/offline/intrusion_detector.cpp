// The intrusion detectors and the current one.
#include "scenes/offline/intrusion_detector.h"

#include "input/pad_system.h"
#include "input/pad_types.h"
#include "online/session/session_holder.h"
#include "scenes/offline/arcade_status.h"

namespace Prelk::GameEvents {
namespace {

// One of each for the program's life, and the current one.
PadIntrusionDetector gPadDetector(nullptr);
NetIntrusionDetector gNetDetector(nullptr);
// Points at one of the two detectors above and owns nothing, so a release only clears it.
IntrusionDetector* gCurrent = nullptr;
Pad::ISystem* gPads = nullptr;

// The start button breaks in; asked of any input layer.
constexpr uint32_t kIntrusionButton = 0x1000;
constexpr uint32_t kAnyLayer = 0xFFFFFFFFu;
// The mode status's states and continue result the detector reads.
constexpr int32_t kContinueCountdown = 2;
constexpr int32_t kContinueAccepted = 1;

// A match lobby meets once a second member is in it.
constexpr int32_t kMembersToMeet = 2;

}  // namespace

void PadIntrusionDetector::SetPadSystem(Pad::ISystem* pads) {
    gPads = pads;
}

// CanEnter gates both ways in. State 2 with continue result 1 then qualifies even if the partner
// is not playing; otherwise the partner must be playing. The pads are asked last, so never for a
// side that could not break in anyway.
bool PadIntrusionDetector::Qualifies(int32_t side, int32_t partner) {
    Game::ModeStatus* status = GetModeStatus();
    if (status->CanEnter(side) == 0) return false;
    if (status->GetState(side) == kContinueCountdown &&
        status->GetContinueResult(side) == kContinueAccepted)
        return true;
    if (status->IsPlaying(partner) == 0) return false;
    Pad::ISystem* pads = gPads != nullptr ? gPads : Pad::System::GetInstance();
    return pads != nullptr && pads->IsPressedAssigning(side, kIntrusionButton, kAnyLayer) != 0;
}

// The status is checked here because Qualifies uses it unchecked. The intruder is written only on
// success, so it is meaningful only after a true result.
bool PadIntrusionDetector::Detect() {
    if (GetModeStatus() == nullptr) return false;
    for (const int32_t side : {0, 1}) {
        if (Qualifies(side, 1 - side)) {
            intruder_ = side;
            return true;
        }
    }
    return false;
}

bool NetIntrusionDetector::Detect() {
    Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
    if (session == nullptr) return false;
    // The match is called only while the session has not met. The answer is read back from the
    // session, so it can turn true on a later frame than the call.
    if (session->GetMemberCount() >= kMembersToMeet && !session->HasMetToLobby())
        session->MeetToLobby();
    return session->HasMetToLobby();
}

IntrusionDetector* CreateIntrusionDetector(int32_t kind, Game::ModeStatus* status) {
    if (gCurrent != nullptr) return nullptr;
    IntrusionDetector* made = nullptr;
    if (kind == kPadIntrusionDetector)
        made = &gPadDetector;
    else if (kind == kNetIntrusionDetector)
        made = &gNetDetector;
    if (made == nullptr) return nullptr;
    made->Watch(status);
    // The detectors are reused, so the switch from the previous use has to be cleared.
    made->SetEnabled(false);
    gCurrent = made;
    return made;
}

void EnableIntrusionDetector() {
    if (gCurrent != nullptr) gCurrent->SetEnabled(true);
}

void DisableIntrusionDetector() {
    if (gCurrent != nullptr) gCurrent->SetEnabled(false);
}

void ReleaseIntrusionDetector() {
    gCurrent = nullptr;
}

bool IsIntrusionDetected() {
    // The order matters: a detector that is switched off is not asked, so the network one cannot
    // call the match by accident.
    return gCurrent != nullptr && gCurrent->IsEnabled() && gCurrent->Detect();
}

int32_t GetIntruder() {
    return gCurrent != nullptr ? gCurrent->GetIntruder() : -1;
}

IntrusionDetector* GetIntrusionDetector() {
    return gCurrent;
}

}  // namespace Prelk::GameEvents
