// The battle pause's questions, answered from the platform services and the root scene.
#include "app/battle_pause_hooks.h"

#include "app/root_event.h"
#include "data/records/option_data.h"
#include "services/cs_sys.h"
#include "ui/message_box_util.h"

namespace Prelk {

namespace {

bool IsLatestEditionEnabled() {
    // Until the root scene and its options exist the latest balance counts as on.
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr || root->GetOptionData() == nullptr) return true;
    return root->GetOptionData()->IsLatestEditionEnabled() != 0;
}

bool IsOverlayActive() {
    return CsSys::IsOverlayActive();
}

bool IsMessageBoxShowing() {
    const GameEvents::MessageBoxUtil* box = GameEvents::RootEvent::GetMessageBox();
    // A dialog asked for counts from the moment it was opened, before its window is made.
    return box != nullptr && (box->GetCurrentHandle() != 0 || box->GetRequestHandle() != 0);
}

}  // namespace

Game::Battle::PauseHooks GameBattlePauseHooks() {
    Game::Battle::PauseHooks hooks;
    hooks.isLatestEditionEnabled = &IsLatestEditionEnabled;
    hooks.isOverlayActive = &IsOverlayActive;
    hooks.isMessageBoxShowing = &IsMessageBoxShowing;
    // The online training menu comes with the online match modes; without it the toggle does
    // nothing.
    return hooks;
}

}  // namespace Prelk
