// Button names and the conversions between test, device and game button words.
#include "autotest/test_buttons.h"

#include <gtest/gtest.h>

namespace Prelk::Yorn::Test {
namespace {

// Checks the name lookup and both conversion tables one bit at a time, against expectations
// written out apart from the tables in the implementation. Names go on a round trip through
// kTestButtonNames, and the game button cases build on that lookup by naming the expected button
// instead of its bit. A change to a table therefore has to be repeated here by hand.
TEST(TestButtons, NamesMapToTheirBits) {
    for (int bit = 0; bit < kTestButtonCount; ++bit) {
        EXPECT_EQ(TestButtonFromName(kTestButtonNames[bit]), 1u << bit) << kTestButtonNames[bit];
    }
    // Two names with fixed bits: the loop above would still pass if the name array were reordered.
    EXPECT_EQ(TestButtonFromName("PAD_A_CROSS"), 1u << 14);
    EXPECT_EQ(TestButtonFromName("PAD_SAVE_MEMENTO"), 1u << 25);
    for (const char* other : {"PAD_NOINPUT", "pad_a_cross", "PAD_A_CROSS ", "", "PAD_LB"}) {
        EXPECT_EQ(TestButtonFromName(other), 0u) << other;
    }
}

TEST(TestButtons, TestToDeviceTable) {
    struct Case {
        int testBit;
        int deviceBit;  // -1: does not reach the game
    };
    // Bits 26 and 31 lie past the last named button and must come out as 0 too.
    const Case cases[] = {
        {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, -1},  {5, -1},  {6, -1},
        {7, -1},  {8, -1},  {9, -1},  {10, -1}, {11, -1}, {12, -1}, {13, -1},
        {14, 18}, {15, 17}, {16, 19}, {17, 16}, {18, 20}, {19, 21}, {20, 22},
        {21, 23}, {22, 8},  {23, 9},  {24, 24}, {25, 25}, {26, -1}, {31, -1},
    };
    for (const Case& c : cases) {
        uint32_t expected = c.deviceBit < 0 ? 0 : 1u << c.deviceBit;
        EXPECT_EQ(TestButtonsToDeviceButtons(1u << c.testBit), expected) << c.testBit;
    }
    // Bits of a combined word convert independently: 14 goes to 18, 23 goes to 9, and 10 vanishes
    // without disturbing the others.
    EXPECT_EQ(TestButtonsToDeviceButtons((1u << 14) | (1u << 23) | (1u << 10)),
              (1u << 18) | (1u << 9));
}

TEST(TestButtons, GameToTestTable) {
    struct Case {
        int gameBit;
        const char* name;  // null: dropped
    };
    const Case cases[] = {
        {0, "PAD_LSTICK_UP"},
        {1, "PAD_LSTICK_DOWN"},
        {2, "PAD_LSTICK_LEFT"},
        {3, "PAD_LSTICK_RIGHT"},
        {4, "PAD_X_SQUARE"},
        {5, "PAD_Y_TRIANGLE"},
        {6, "PAD_A_CROSS"},
        {7, "PAD_B_CIRCLE"},
        {8, "PAD_LEFT_TRIGGER"},
        {9, "PAD_LEFT_BUMPER"},
        {10, "PAD_RIGHT_BUMPER"},
        {11, "PAD_RIGHT_TRIGGER"},
        {12, "PAD_START"},
        {13, "PAD_BACK_SELECT"},
        {14, nullptr},
        {15, nullptr},
        {16, nullptr},
        {17, "PAD_RESTORE_MEMENTO"},
        {18, "PAD_SAVE_MEMENTO"},
        {19, nullptr},
        {31, nullptr},
    };
    for (const Case& c : cases) {
        uint32_t expected = c.name ? TestButtonFromName(c.name) : 0;
        EXPECT_EQ(GameButtonsToTestButtons(1u << c.gameBit), expected) << c.gameBit;
    }
}

}  // namespace
}  // namespace Prelk::Yorn::Test
