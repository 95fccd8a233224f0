// The pause-menu managers of the arcade battle and of the bonus stages.
#pragma once

#include "battle/hud/pause/basic_pause_menu_manager.h"
#include "battle/hud/pause/offline_menus.h"

namespace Prelk::Game::Pause {

class ArcadePauseMenuManager final : public BasicPauseMenuManager<ArcadeMenu> {
public:
    // The command list's logo step is cancelled and a dialog the menu opened is dropped.
    void Close() override;
    // While the button configuration page runs, its input step.
    void UpdateInput() override;
};

class BonusStagePauseMenuManager final : public BasicPauseMenuManager<BonusStageMenu> {};

}  // namespace Prelk::Game::Pause
