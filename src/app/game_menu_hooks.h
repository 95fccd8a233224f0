// What the menus ask of the game around them, answered from the battle system. The application
// installs these for as long as it runs.
#pragma once

#include "data/menu/menu_hooks.h"

namespace Prelk {

Game::Menu::MenuHooks GameMenuHooks();

}  // namespace Prelk
