// The arcade pause-menu manager.
#include "battle/hud/pause/arcade_pause_menu_manager.h"

#include "data/menu/option_ui_controller.h"

namespace Prelk::Game::Pause {

void ArcadePauseMenuManager::Close() {
    GetCommandList().CancelLogo();
    menu_.DropDialog();
}

void ArcadePauseMenuManager::UpdateInput() {
    const int32_t step = GetPanelStep(kButtonConfig);
    if (step != kStepRunning && step != kStepClose) return;
    if (GameEvents::OptionUIController* page = GetButtonConfig()) page->Update();
}

}  // namespace Prelk::Game::Pause
