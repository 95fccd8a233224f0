// The online services' order and the rate-limited Steam callback pump.
#include "app/online_services_pump.h"

#include "online/online_services.h"
#include "online/session/session_steam.h"
#include "platform/afx_system.h"
#include "shim/steam/steam_api.h"

namespace Prelk::OnlineServices {

namespace {
// Seconds of frame time gathered since the last Steam pump. Update adds to it and clears it on a
// pump; Initialize and Finalize leave it as it is, so a restart that should begin from zero calls
// ResetGatheredTime.
float gathered = 0.0f;
}

void Initialize() {
    Comsys::GetOnlineStateNotifier()->Initialize();
    Comsys::GetCommSystem()->Initialize();
    Ssnsys::GetSessionSystem()->Initialize();
    // The session system answers friends' lobby invitations while it runs.
    Ssnsys::StartInvitationListener();
    Comsys::GetStreamHolder()->Initialize();
    Ssnsys::FileSpreadSystem::GetInstance()->Initialize();
    Ssnsys::Stats_Steam::GetInstance()->Initialize();
    NetUtil::PUIDResolver::GetInstance()->Initialize();
}

void Update() {
    Comsys::GetOnlineStateNotifier()->Poll();
    Comsys::GetCommSystem()->Update();
    Ssnsys::GetSessionSystem()->Update();
    Comsys::GetStreamHolder()->Update();
    Ssnsys::FileSpreadSystem::GetInstance()->Update();
    Ssnsys::Stats_Steam::GetInstance()->Update();
    gathered += Afx::System::GetInstance()->GetAppTimer()->GetDeltaSeconds();
    // With frames of 0.016 s the sum is 0.096 after six, so the seventh, at 0.112, pumps. A single
    // 0.25 s frame pumps once and leaves 0, not 0.15.
    if (gathered >= kCallbackInterval) {
        // The excess is dropped: at most one pump per frame.
        gathered = 0.0f;
        // Steam runs the registered callbacks inside this call, after the updates above, so the
        // services act on their results in a later call.
        Steam::SteamAPI_RunCallbacks();
    }
}

int32_t LateUpdate() {
    Ssnsys::GetSessionSystem()->LateUpdate();
    return Comsys::GetCommSystem()->LateUpdate();
}

// Exact reverse of Initialize: the listener stops before the session system it answers for goes
// away.
void Finalize() {
    NetUtil::PUIDResolver::GetInstance()->Finalize();
    Ssnsys::Stats_Steam::GetInstance()->Finalize();
    Ssnsys::FileSpreadSystem::GetInstance()->Finalize();
    Comsys::GetStreamHolder()->Finalize();
    Ssnsys::StopInvitationListener();
    Ssnsys::GetSessionSystem()->Finalize();
    Comsys::GetCommSystem()->Finalize();
    Comsys::GetOnlineStateNotifier()->Finalize();
}

float GetGatheredTime() {
    return gathered;
}
void ResetGatheredTime() {
    gathered = 0.0f;
}

}  // namespace Prelk::OnlineServices
