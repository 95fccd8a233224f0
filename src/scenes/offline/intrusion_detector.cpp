// The intrusion detectors and the current one.
#include "scenes/offline/intrusion_detector.h"

#include "online/session/session_holder.h"

namespace Prelk::GameEvents {
namespace {

// One of each for the program's life, and the current one.
PadIntrusionDetector gPadDetector(nullptr);
NetIntrusionDetector gNetDetector(nullptr);
IntrusionDetector* gCurrent = nullptr;

// A match lobby meets once a second member is in it.
constexpr int32_t kMembersToMeet = 2;

}  // namespace

bool NetIntrusionDetector::Detect() {
    Ssnsys::ISession* session = Ssnsys::GetSessionHolder()->GetSession();
    if (session == nullptr) return false;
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
    return gCurrent != nullptr && gCurrent->IsEnabled() && gCurrent->Detect();
}

int32_t GetIntruder() {
    return gCurrent != nullptr ? gCurrent->GetIntruder() : -1;
}

IntrusionDetector* GetIntrusionDetector() {
    return gCurrent;
}

}  // namespace Prelk::GameEvents
