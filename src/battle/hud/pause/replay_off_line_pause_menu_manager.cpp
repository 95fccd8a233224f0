// The offline replay pause-menu manager.
#include "battle/hud/pause/replay_off_line_pause_menu_manager.h"

namespace Prelk::Game::Pause {

namespace {

// Adapts the panel manager to offline replays. ReplayLayout hands the base class a mask with one
// bit per notification kind, Open starts menu_ with this manager as its observer, and OnResult
// informs the listener or sets exitWord_, depending on the kind.
PanelLayout ReplayLayout() {
    PanelLayout layout;
    layout.results = (1u << kNotifyContinue) | (1u << kNotifyExit) | (1u << kNotifyRestart) |
                     (1u << kNotifyNextRound) | (1u << kNotifyPreviousRound) |
                     (1u << kNotifySaveAndExit);
    return layout;
}

}  // namespace

ReplayOffLinePauseMenuManager::ReplayOffLinePauseMenuManager()
    : PanelPauseMenuManager(ReplayLayout()) {}

void ReplayOffLinePauseMenuManager::LoadResources(int32_t flag) {
    IPauseMenuManager::LoadResources();
    menu_.LoadResources(flag);
}

bool ReplayOffLinePauseMenuManager::IsReady() {
    // Both are asked before combining, so menu_ is polled even while the base is not ready.
    const bool base = IPauseMenuManager::IsReady();
    const bool menu = menu_.IsReady();
    return base && menu;
}

void ReplayOffLinePauseMenuManager::Open(int32_t player, int32_t mode) {
    // This mode is answered at once: no menu opens and the listener hears nothing.
    if (mode == kOpenAlternative) {
        result_ = kResultContinue;
        return;
    }
    result_ = kResultNone;
    state_ = kManagerOpenedThisFrame;
    player_ = player;
    menu_.Open(player, this);
    focus_ = 0;
    SetStep(0, kStepRunning);
    if (listener_ != nullptr) listener_->Notify(1, 0);
}

void ReplayOffLinePauseMenuManager::OnResult(int32_t kind) {
    // Continue and restart both send 0, told apart by the second value.
    if (kind == kNotifyContinue && listener_ != nullptr) listener_->Notify(0, 0);
    if (kind == kNotifyRestart && listener_ != nullptr) listener_->Notify(0, 1);
    if (kind == kNotifyExit) exitWord_ = 1;
    if (kind == kNotifySaveAndExit) exitWord_ = 0;
}

}  // namespace Prelk::Game::Pause
