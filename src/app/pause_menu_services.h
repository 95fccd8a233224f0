// What the pause menus ask of the game around the battle: the root scene's main dialog service,
// its button-guide resource and progress data, and the session holder and its search. The
// application installs these for as long as it runs.
#pragma once

#include "battle/hud/pause/menu_services.h"

namespace Prelk {

Game::Pause::MenuServices GamePauseMenuServices();

}  // namespace Prelk
