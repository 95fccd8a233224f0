/*
 * Table-driven tests run the side and fighter masks and the raise-only value through their public
 * functions, reading each write back and comparing the whole stored word, so a stray bit would
 * show.
 */
#include "data/records/progress_flags.h"

#include <gtest/gtest.h>

namespace Prelk::Game::ProgressFlags {
namespace {

TEST(ProgressFlagsTest, MasksIgnoreIndicesBeyondTheirWidth) {
    // Bit 23 is the last fighter bit and gives 0x800000; 24 and 31 fit the word but lie beyond the
    // width, so the mask stays 0.
    const struct {
        bool side;
        int index;
        uint32_t after;
        bool test;
    } cases[] = {
        {true, 0, 0x1, true},  {true, 1, 0x2, true},  {true, 2, 0, false},
        {true, -1, 0, false},  {false, 0, 0x1, true}, {false, 23, 0x800000, true},
        {false, 24, 0, false}, {false, 31, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        uint32_t mask = 0;
        if (c.side) {
            SetSide(&mask, c.index, true);
            EXPECT_EQ(TestSide(mask, c.index), c.test);
        } else {
            SetFighter(&mask, c.index, true);
            EXPECT_EQ(TestFighter(mask, c.index), c.test);
        }
        EXPECT_EQ(mask, c.after);
    }
    // A full mask shows that clearing touches one bit: fighter 5 removes 0x20, then side 1 removes
    // 0x2, leaving 0xFFFFFFDD.
    uint32_t all = 0xFFFFFFFFu;
    EXPECT_FALSE(TestFighter(all, 24));
    SetFighter(&all, 5, false);
    EXPECT_EQ(all, 0xFFFFFFDFu);
    SetSide(&all, 1, false);
    EXPECT_EQ(all, 0xFFFFFFDDu);
}

TEST(ProgressFlagsTest, RaiseOnlyReplacesWhenLargerOrForced) {
    const struct {
        int32_t stored, value;
        bool force;
        int32_t after;
    } cases[] = {{5, 7, false, 7}, {5, 3, false, 5}, {5, 5, false, 5}, {5, 3, true, 3}};
    for (const auto& c : cases) {
        int32_t stored = c.stored;
        Raise(&stored, c.value, c.force);
        EXPECT_EQ(stored, c.after) << c.value;
    }
}

}  // namespace
}  // namespace Prelk::Game::ProgressFlags
