/*
 * Checks the random choices by running the shared generator beside a private one with the same
 * seed. For each case the test lists the candidates in ascending order, lets the private generator
 * pick from the list and expects the helper to return the same entry. Comparing the two seeds
 * afterwards also shows whether a helper drew more or less often than it should. The remaining
 * tests cover the mask text and the borders between the roster's parts, which need no generator.
 */
#include "data/tables/game_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "data/tables/fighter_table.h"
#include "engine/em_random.h"

namespace Prelk::Game {
namespace {

// Seeds the shared generator; a second generator with the same seed tells what a draw should be.
class RandomChoiceTest : public ::testing::Test {
protected:
    // Both generators have to be seeded together; seeding one alone would make every later compare
    // meaningless.
    void Seed(uint32_t seed) {
        shared().SetSeed(seed);
        expected_.SetSeed(seed);
    }
    static Eva::EmRandom& shared() { return Eva::EmRandom::GetInstance(); }
    // The candidate the documented draw picks: one NextBelow over the ascending list.
    int32_t Pick(const std::vector<int32_t>& candidates) {
        // Advances the private generator by one draw, so it must be called once per expected draw
        // and not at all for an empty list, which has no element to return.
        return candidates[expected_.NextBelow(static_cast<int32_t>(candidates.size()))];
    }
    Eva::EmRandom expected_;
};

// Both ends are included: Range(0, 34) holds 35 fighters.
std::vector<int32_t> Range(int32_t first, int32_t last) {
    std::vector<int32_t> out;
    for (int32_t i = first; i <= last; ++i) out.push_back(i);
    return out;
}

TEST_F(RandomChoiceTest, FighterPoolFollowsTheEditionFlags) {
    // Fighter 40 belongs to the newest part, so it can be chosen only with the latest flag. The
    // second mask has one fighter in each part (3, 36 and 43), so every wider pool adds one
    // candidate. One row passes 2 as the latest flag to show that any nonzero value works.
    const uint64_t only40 = uint64_t{1} << 40;
    const uint64_t some = (uint64_t{1} << 3) | (uint64_t{1} << 36) | (uint64_t{1} << 43);
    const struct {
        uint64_t mask;
        int previous, latest;
        std::vector<int32_t> candidates;  // empty: 0 without a draw
    } cases[] = {
        {only40, 0, 0, {}},
        {only40, 1, 0, {}},
        {only40, 0, 1, {40}},
        {0, 1, 1, {}},
        {uint64_t{1} << 50, 1, 1, {}},  // bits above 43 are no fighters
        {kAllFightersMask, 0, 0, Range(0, 34)},
        {kAllFightersMask, 1, 0, Range(0, 38)},
        {kAllFightersMask, 0, 1, Range(0, 43)},
        {kAllFightersMask, 1, 1, Range(0, 43)},
        {some, 0, 0, {3}},
        {some, 1, 0, {3, 36}},
        {some, 0, 2, {3, 36, 43}},
    };
    for (const auto& c : cases) {
        for (uint32_t seed : {0u, 5u, 123456789u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " " << c.previous
                                            << c.latest << " seed " << seed);
            Seed(seed);
            // For an empty list the private generator stays untouched, so the seed compare below
            // fails if the helper drew anyway.
            const int32_t expected = c.candidates.empty() ? 0 : Pick(c.candidates);
            EXPECT_EQ(GetRandomFighter(c.mask, c.previous, c.latest), expected);
            EXPECT_EQ(shared().GetSeed(), expected_.GetSeed());
            if (c.mask == kAllFightersMask) {
                // The draw above moved both generators on, so they are set back to the same seed
                // before the second helper is tried.
                Seed(seed);
                EXPECT_EQ(GetRandomFighterAny(c.previous, c.latest), Pick(c.candidates));
            }
        }
    }
}

TEST_F(RandomChoiceTest, CostumesAndColours) {
    const struct {
        int32_t fighter;
        int32_t count;
    } cases[] = {{0, 8}, {18, 8}, {19, 7}, {43, 7}, {44, 1}, {-1, 1}, {INT_MIN, 1}};
    for (const auto& c : cases) {
        for (uint32_t seed : {0u, 99u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << c.fighter << " seed " << seed);
            Seed(seed);
            // The costume is drawn before the colour on both sides; swapping the two lines is
            // harmless only because each line advances both generators together. A count of 1
            // still uses up a draw.
            EXPECT_EQ(GetRandomCostume(c.fighter), expected_.NextBelow(c.count));
            EXPECT_EQ(GetRandomColor(c.fighter), expected_.NextBelow(12));
            EXPECT_EQ(shared().GetSeed(), expected_.GetSeed());
        }
    }
}

TEST_F(RandomChoiceTest, StagesNeverIncludeTwentyTwoAndTwentyThree) {
    const struct {
        uint32_t mask;
        std::vector<int32_t> candidates;  // empty: 1 without a draw
    } cases[] = {
        {(1u << 22) | (1u << 23), {}},
        {0, {}},
        {1u << 31, {}},  // bits above 29 are no stages
        {1u << 5, {5}},
        {(1u << 3) | (1u << 22) | (1u << 29), {3, 29}},
    };
    for (const auto& c : cases) {
        for (uint32_t seed : {0u, 42u}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " seed " << seed);
            Seed(seed);
            uint32_t mask = c.mask;
            const int32_t expected = c.candidates.empty() ? 1 : Pick(c.candidates);
            EXPECT_EQ(GetRandomStage(&mask), expected);
            // The two barred stages are cleared in the caller's mask even when no candidate
            // remains and the fallback is returned.
            EXPECT_EQ(mask, c.mask & ~kUnrandomStagesMask);
            EXPECT_EQ(shared().GetSeed(), expected_.GetSeed());
        }
    }
    EXPECT_EQ(GetRandomStage(nullptr), 1);

    // The full list skips 22 and 23 and holds 28 stages, so a draw of 22 must give stage 24.
    std::vector<int32_t> all = Range(0, 21);
    for (int32_t s = 24; s <= 29; ++s) all.push_back(s);
    // Seeded once for all 2000 draws, so the generators have to stay in step throughout. The
    // assertion in the loop stops at the first difference, which would otherwise repeat in later
    // rounds.
    Seed(2024);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t stage = GetRandomStageAny();
        ASSERT_EQ(stage, Pick(all));
        seen.insert(stage);
    }
    // Every expected stage must turn up at least once.
    EXPECT_EQ(seen.size(), all.size());
}

TEST(BitTextTest, TheLastCharacterIsBitZero) {
    const struct {
        const char* text;
        uint64_t mask;
    } cases[] = {
        {"", 0},
        {"1", 1},
        {"10", 0b10},
        {"0x1", 0b001},  // only '1' sets a bit
        // 65 characters: the first one would be bit 64, which a mask does not have.
        {"11000000000000000000000000000000000000000000000000000000000000001",
         (uint64_t{1} << 63) | 1},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskFromBitText(c.text), c.mask) << c.text;
    EXPECT_EQ(MaskFromBitText(nullptr), 0u);
}

// The rows sit on both sides of each border, 34 and 35, then 38 and 39. -1 counts as original
// because the check has no lower limit.
TEST(RosterTest, RosterParts) {
    const struct {
        int32_t fighter;
        bool original, newest;
    } cases[] = {{0, true, false},  {34, true, false}, {35, false, false}, {38, false, false},
                 {39, false, true}, {43, false, true}, {-1, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsOriginalRosterFighter(c.fighter), c.original) << c.fighter;
        EXPECT_EQ(IsNewestRosterFighter(c.fighter), c.newest) << c.fighter;
    }
    EXPECT_EQ(GetSelectableFighterCount(), 44);
}

}  // namespace
}  // namespace Prelk::Game
