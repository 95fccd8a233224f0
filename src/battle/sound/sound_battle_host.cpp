/*
 * Keeps the single host pointer through which sound code asks about the battle, with a built-in
 * neutral object as fallback. Steering is answered from the system's set-up block, so even the
 * neutral host can report a player.
 */
#include "battle/sound/sound_battle_host.h"

#include "battle/base/system_link.h"

namespace Prelk::Game::Battle::Sound {

namespace {
IBattleHost neutralHost;
IBattleHost* installedHost = nullptr;
}  // namespace

bool IBattleHost::IsPlayerControlled(int32_t side) const {
    ISystem* system = ISystem::GetInstance();
    const BattlePlayerSetup* player = system != nullptr ? system->GetPlayerSetup(side) : nullptr;
    if (player == nullptr) return false;
    const int32_t kind = player->ControlKind;
    return kind == 0 || kind == 1 || kind == 3;
}

IBattleHost* GetBattleHost() {
    return installedHost != nullptr ? installedHost : &neutralHost;
}

void SetBattleHost(IBattleHost* host) {
    installedHost = host;
}

}  // namespace Prelk::Game::Battle::Sound
