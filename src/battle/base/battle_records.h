// The records the battle system keeps for the game manager: the round record (what carries
// over from one round to the next) and the result record the scene reads at the end.
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"

namespace Prelk::Game::Battle {

// Per side: side record words 0..7 (finish kinds of won rounds, rounds won), then the super
// gauge at the last round end, the score and the fighting style.
inline constexpr int32_t kRoundSideWords = 11;
inline constexpr int32_t kRoundRoundsWon = 7;
inline constexpr int32_t kRoundSuperGauge = 8;
inline constexpr int32_t kRoundScore = 9;
inline constexpr int32_t kRoundFightingStyle = 10;

struct RoundSideRecord {
    int32_t words[kRoundSideWords] = {};
};

struct RoundRecord {
    const BattleSetup* setup = nullptr;  // the battle's working set-up
    RoundSideRecord sides[kSideCount];
    int32_t round = 0;
};

// One side of the result record: its set-up and twelve words. The order of the twelve words
// is the game manager's (least form: the five gauge values, wins, win streak, five spare).
inline constexpr int32_t kResultSideWords = 12;
inline constexpr int32_t kResultWins = 5;
inline constexpr int32_t kResultWinStreak = 6;

struct BattleResultSide {
    BattlePlayerSetup setup;
    int32_t words[kResultSideWords] = {};
};
static_assert(sizeof(BattleResultSide) == 744);

struct BattleResult {
    BattleResultSide sides[kSideCount];
    int32_t resultValue = 0;
    int32_t matchWinner = -1;
    int32_t specialFinish = 0;
};

}  // namespace Prelk::Game::Battle
