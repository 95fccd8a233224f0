// The replay system (least form).
#include "battle/replay_system.h"

namespace Prelk::Game::Battle {

ReplaySystem* ReplaySystem::GetInstance() {
    static ReplaySystem instance;
    return &instance;
}

int32_t ReplaySystem::Init() {
    initialized_ = true;
    return 0;
}

void ReplaySystem::Shutdown() {
    *this = ReplaySystem{};
}

void ReplaySystem::Setup(const BattleSetup& setup) {
    setup_ = setup;
    currentRound_ = 0;
}

void ReplaySystem::SyncRound(const RoundRecord&, int32_t round, int32_t*) {
    // Replays hold at most seven rounds.
    if (round < 0 || round > 6) return;
    currentRound_ = round;
}

}  // namespace Prelk::Game::Battle
