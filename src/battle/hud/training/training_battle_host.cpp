// The training display's host in use.
#include "battle/hud/training/training_battle_host.h"

namespace Prelk::Game::Battle::Hud::Training {

namespace {
IBattleHost neutralHost;
IBattleHost* installedHost = nullptr;
}  // namespace

IBattleHost* GetBattleHost() {
    return installedHost != nullptr ? installedHost : &neutralHost;
}

void SetBattleHost(IBattleHost* host) {
    installedHost = host;
}

}  // namespace Prelk::Game::Battle::Hud::Training
