// The battle system makes itself known to the folders below it, which cannot name it: it becomes
// the battle's ISystem, answers the units' own host interfaces, the world's fighter questions and
// the pause menus' battle questions, and names the game's loaders. This runs while the program
// starts up, in every program that links the battle system's library (its link options pull this
// file in), so lower code finds the battle exactly as it did when it called the battle system
// directly.
#include "battle/com/com_host.h"
#include "battle/command/command_host.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_world_fighter.h"
#include "battle/hud/hud_loader.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "battle/hud/training/training_battle_host.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/unit_hosts.h"
#include "battle/view/world_links.h"
#include "battle/sound/sound_battle_host.h"
#include "battle/sound/sound_loader.h"
#include "battle/world/stage/stage_battle_host.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/vfx/vfx_loader.h"

// The symbol the library's link options ask for, so that the linker always takes this file.
extern "C" const int PrelkBattleSystemRegistration = 0;

namespace Prelk::Game::Battle {

namespace {

ISystem* BattleSystemInstance() {
    return System::GetInstance();
}

// The battle's loaders in walking order: fighters, HUD, sound, stage, effects.
std::vector<ILoader*> GameLoaders() {
    return {Chara::Loader::GetInstance(), Hud::Loader::GetInstance(), Sound::Loader::GetInstance(),
            Stage::Loader::GetInstance(), Vfx::Loader::GetInstance()};
}

[[maybe_unused]] const bool registered = [] {
    ISystem::SetInstanceSource(&BattleSystemInstance);
    Command::SetBattleHost(GetCommandUnitHost());
    Com::SetBattleHost(GetComUnitHost());
    Stage::SetBattleHost(GetStageBattleHost());
    Sound::SetBattleHost(GetSoundBattleHost());
    Game::Pause::SetBattleHost(GetPauseMenuHost());
    Hud::Training::SetBattleHost(GetTrainingHudHost());
    SetBattleWorldFighterSource(&Chara::GetBattleWorldFighter);
    LoaderTraverser::SetGameLoaderSource(&GameLoaders);
    return true;
}();

}  // namespace

}  // namespace Prelk::Game::Battle
