// The generated tables hold the cells their source gives.
#include "battle/com/com_tables.h"

#include <gtest/gtest.h>

namespace Prelk::Game::Battle::Com {
namespace {

// Compares a sample of literal cells with the generated tables, so that a swapped row and column
// or a shifted table shows up as a mismatch. Single integer cells go through one list, whose label
// is printed on failure; the cooldown rows, reaction factors and distance bands follow with checks
// of their own.
TEST(ComTablesTest, SpotChecksOfTheGeneratedCells) {
    struct Cell {
        const char* what;
        int32_t value;
        int32_t expected;
    };
    const Cell cells[] = {
        {"W[0][9]", kMovementWeights[0][9], 0},
        {"W[3][9]", kMovementWeights[3][9], 96},
        {"W[7][9]", kMovementWeights[7][9], 224},
        {"W[0][0]", kMovementWeights[0][0], 256},
        {"W[8][14]", kMovementWeights[8][14], 0},
        {"W[2][1]", kMovementWeights[2][1], 176},
        {"A[3][6]", kArcadeLevels[3][6], 5},
        {"A[7][0]", kArcadeLevels[7][0], 5},
        {"A[0][7]", kArcadeLevels[0][7], 1},
        {"ProbabilityA[8]", kProbabilityA[8], 224},
        {"ProbabilityC[2]", kProbabilityC[2], 16},
        {"HoldProbability[4]", kHoldProbability[4], 128},
        {"MoveFactorTable[3]", kMoveFactorTable[3], 96},
        {"ComboFactorTable[4]", kComboFactorTable[4], 128},
        {"AirFactorTable[8]", kAirFactorTable[8], 64},
    };
    for (const Cell& cell : cells) EXPECT_EQ(cell.value, cell.expected) << cell.what;

    // The weakest and the strongest level, in the order base, range, marked base, marked range:
    // level 0 has base 60 and range 55, level 8 has base 5 and range 0.
    const int32_t row0[4] = {60, 55, 55, 50};
    const int32_t row8[4] = {5, 0, 0, 0};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kAttackCooldown[0][i], row0[i]) << i;
        EXPECT_EQ(kAttackCooldown[8][i], row8[i]) << i;
    }
    EXPECT_FLOAT_EQ(kReactionFactor[0], 1.0f);
    EXPECT_FLOAT_EQ(kReactionFactor[3], 0.5f);
    EXPECT_FLOAT_EQ(kReactionFactor[8], 0.1f);
    // Every fighter shares the same five band distances.
    const float bands[kBandCount] = {1.0f, 1.5f, 2.5f, 3.5f, 4.5f};
    // Three rows stand for the whole table; 43 is the last valid index, as kBandFighterCount is
    // 44.
    for (int32_t fighter : {0, 16, 43})
        for (int32_t b = 0; b < kBandCount; ++b)
            EXPECT_FLOAT_EQ(kDistanceBands[fighter][b], bands[b]) << fighter << " " << b;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Com
