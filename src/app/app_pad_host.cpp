// The pad system's view of the platform application and the Steam client.
#include "app/app_pad_host.h"

#include "app/game_main.h"
#include "app/root_event.h"
#include "data/records/option_data.h"
#include "platform/afx_system.h"
#include "services/cs_sys.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"

namespace Prelk {

// The Steam callback object of the overlay notice; registered while a handler is set.
class AppPadHost::OverlayCallback {
public:
    // Building this object is what registers for the notice, and destroying it ends the
    // registration. The handler is not captured here: OnOverlay looks it up in the host at each
    // delivery, so a replaced handler takes effect without registering again.
    explicit OverlayCallback(AppPadHost* host)
        : host_(host), callback_(this, &OverlayCallback::OnOverlay, Steam::kGameOverlayActivated) {}

private:
    void OnOverlay(const Steam::GameOverlayActivated_t* notice) {
        // Calling an empty std::function throws, hence the test before the call.
        if (host_->overlayHandler_) host_->overlayHandler_(notice->active != 0);
    }

    AppPadHost* host_;
    Steam::Callback<OverlayCallback, Steam::GameOverlayActivated_t> callback_;
};

AppPadHost::AppPadHost() = default;
// Defined here rather than in the header because the unique_ptr member can only delete
// OverlayCallback where that class is complete.
AppPadHost::~AppPadHost() = default;

void AppPadHost::RunPlatformCallbacks() {
    Steam::SteamAPI_RunCallbacks();
}

bool AppPadHost::HasPlatformServices() {
    return SteamInitialized != 0;
}

bool AppPadHost::IsGameInForeground() {
    Afx::System* platform = Afx::System::GetInstance();
    return platform->IsWindowForeground() && platform->HasFocus() != 0;
}

float AppPadHost::GetFrameDeltaSeconds() {
    return Afx::System::GetInstance()->GetAppTimer()->GetDeltaSeconds();
}

bool AppPadHost::IsCursorVisible() {
    return Afx::System::GetInstance()->IsCursorVisible() != 0;
}

void AppPadHost::SetCursorVisible(bool visible) {
    Afx::System::GetInstance()->SetCursorVisible(visible ? 1 : 0);
}

bool AppPadHost::IsOverlayActive() {
    return CsSys::IsOverlayActive();
}

bool AppPadHost::IsLatestEditionOff() {
    // Until the root scene and its option data exist the latest balance counts as on.
    GameEvents::RootEvent* root = GameEvents::RootEvent::Find();
    if (root == nullptr || root->GetOptionData() == nullptr) return false;
    // The sense is inverted: a stored 0 answers true, and any other value answers false.
    return root->GetOptionData()->IsLatestEditionEnabled() == 0;
}

void AppPadHost::SetActivePad(int pad) {
    CsSys::SetActivePad(pad);
}

// An empty handler drops the registration, the first real one creates it, and a later one only
// swaps the stored function. The handler is stored before the registration exists, so the callback
// object never starts out without one.
void AppPadHost::SetOverlayHandler(std::function<void(bool active)> handler) {
    overlayHandler_ = std::move(handler);
    if (!overlayHandler_) {
        overlayCallback_.reset();
    } else if (!overlayCallback_) {
        overlayCallback_ = std::make_unique<OverlayCallback>(this);
    }
}

}  // namespace Prelk
