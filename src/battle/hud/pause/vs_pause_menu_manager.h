// The pause-menu manager of the offline versus battle: the versus menu with the button
// configuration, the fighter-select window and the command list. The versus battle scene loads
// it, hands it to the battle with its request, updates it after every battle update and draws it
// after the battle.
#pragma once

#include "battle/hud/pause/basic_pause_menu_manager.h"
#include "battle/hud/pause/mode_menus.h"

namespace Prelk::Game::Pause {

class VsPauseMenuManager final : public BasicPauseMenuManager<VersusMenu> {};

}  // namespace Prelk::Game::Pause
