// The menus' questions, answered from the battle system.
#include "app/game_menu_hooks.h"

#include "battle/system/battle_system.h"

namespace Prelk {

namespace {

// The battle's frame step is 16.16 fixed point.
float FrameStep() {
    return static_cast<float>(Game::Battle::System::GetInstance()->GetFrameStep()) / 65536.0f;
}

}  // namespace

Game::Menu::MenuHooks GameMenuHooks() {
    Game::Menu::MenuHooks hooks;
    hooks.getFrameStep = &FrameStep;
    return hooks;
}

}  // namespace Prelk
