// The menus' questions, answered from the battle system.
#include "app/game_menu_hooks.h"

#include "battle/system/battle_system.h"

namespace Prelk {

namespace {

// The battle's frame step is 16.16 fixed point.
float FrameStep() {
    return static_cast<float>(Game::Battle::System::GetInstance()->GetFrameStep()) / 65536.0f;
}

// The battle behind a versus screen is ready once it has loaded (or runs already). Only a battle
// being set up or loading is waited for: a load that failed, and a battle that was never set up,
// have nothing left to load, and their screen must still end (the battle scene then reports the
// failure and leaves).
bool IsBattleLoaded() {
    const Game::Battle::System* battle = Game::Battle::System::GetInstance();
    const int32_t state = battle->GetLifeCycleState();
    const bool loading =
        state == Game::Battle::kSystemSetUp || state == Game::Battle::kSystemLoading;
    return !loading || battle->IsLoadFailed();
}

}  // namespace

Game::Menu::MenuHooks GameMenuHooks() {
    Game::Menu::MenuHooks hooks;
    hooks.getFrameStep = &FrameStep;
    hooks.isBattleLoaded = &IsBattleLoaded;
    // No online match runs in this build yet: online play keeps the neutral answer (off).
    return hooks;
}

}  // namespace Prelk
