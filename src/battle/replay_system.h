// The replay system, which records and plays back both sides' input per round. Least form: it
// keeps the set-up copy of the current battle, the current round and its mode; the replay image,
// the input streams, recording and playback are left out.
#pragma once

#include <cstdint>

#include "battle/battle_records.h"
#include "battle/battle_setup.h"

namespace Prelk::Game::Battle {

class ReplaySystem {
public:
    static ReplaySystem* GetInstance();

    // Once, at the battle's initialisation: 0.
    int32_t Init();
    void Shutdown();
    // The set-up of a new battle.
    void Setup(const BattleSetup& setup);
    const BattleSetup& GetSetup() const { return setup_; }
    int32_t GetCurrentRound() const { return currentRound_; }
    // At the beginning of a round; may replace the seed (a replay plays its recorded one).
    void SyncRound(const RoundRecord& record, int32_t round, int32_t* seed);
    // The set-up copy's RandomSeed.
    void SetRandomSeed(int32_t seed) { setup_.Block.RandomSeed = seed; }
    void Stop() { mode_ = 0; }
    int32_t GetMode() const { return mode_; }  // 0 idle, 1 recording, 2 playback

private:
    BattleSetup setup_;
    int32_t currentRound_ = 0;
    int32_t mode_ = 0;
    bool initialized_ = false;
};

}  // namespace Prelk::Game::Battle
