// The computer opponent's per-level tables. Their one source is tools/com_tables.txt; the
// build generates the definitions (tools/com_tables.cmake), so a table is changed there, and a
// row or column count that disagrees with these declarations fails the build.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Com {

inline constexpr int32_t kLevelCount = 9;  // 0 weakest .. 8 strongest
inline constexpr int32_t kMaxLevel = kLevelCount - 1;
inline constexpr int32_t kDifficultyCount = 8;  // ComDifficulty 0..7
inline constexpr int32_t kArcadeStageCount = 8;
inline constexpr int32_t kMovementKindCount = 15;
inline constexpr int32_t kBandCount = 5;
inline constexpr int32_t kBandFighterCount = 44;

// Movement weights by level and movement kind; 256 is certain.
extern const int32_t kMovementWeights[kLevelCount][kMovementKindCount];
// Probabilities out of 256 of the small input answers.
extern const int32_t kProbabilityA[kLevelCount];
extern const int32_t kProbabilityB[kLevelCount];
extern const int32_t kProbabilityC[kLevelCount];
extern const int32_t kHoldProbability[kLevelCount];
// Weight factors (256 neutral) a level starts with.
extern const int32_t kAirFactorTable[kLevelCount];
extern const int32_t kComboFactorTable[kLevelCount];
extern const int32_t kMoveFactorTable[kLevelCount];
// Share of a timer kept when the opponent's attack starts.
extern const float kReactionFactor[kLevelCount];
// {base, range, base after a marked entry, range after a marked entry}.
inline constexpr int32_t kCooldownBase = 0;
inline constexpr int32_t kCooldownRange = 1;
inline constexpr int32_t kCooldownMarkedBase = 2;
inline constexpr int32_t kCooldownMarkedRange = 3;
extern const int32_t kAttackCooldown[kLevelCount][4];
// Level by ComDifficulty and ArcadeStageNumber.
extern const int8_t kArcadeLevels[kDifficultyCount][kArcadeStageCount];
// Upper distances of bands 0..3 (and 4) by fighter index.
extern const float kDistanceBands[kBandFighterCount][kBandCount];

}  // namespace Prelk::Game::Battle::Com
