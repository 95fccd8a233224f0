// Button names and the two conversion tables of the test harness.
#include "autotest/test_buttons.h"

namespace Prelk::Yorn::Test {

// Translates pad button words between three bit layouts, starting from the button names that
// scripts write. The position of a name in this array is its bit number, which TestButtonFromName
// turns into a one-bit word, and both conversions run a word through MapBits with their own table
// of bit pairs. Those tables repeat the bit numbers, so reordering the names means changing both
// tables as well.
const char* const kTestButtonNames[kTestButtonCount] = {
    "PAD_LSTICK_UP",       "PAD_LSTICK_DOWN",   "PAD_LSTICK_LEFT", "PAD_LSTICK_RIGHT",
    "PAD_LSTICK_PRESS",    "PAD_RSTICK_UP",     "PAD_RSTICK_DOWN", "PAD_RSTICK_LEFT",
    "PAD_RSTICK_RIGHT",    "PAD_RSTICK_PRESS",  "PAD_DPAD_UP",     "PAD_DPAD_DOWN",
    "PAD_DPAD_LEFT",       "PAD_DPAD_RIGHT",    "PAD_A_CROSS",     "PAD_B_CIRCLE",
    "PAD_X_SQUARE",        "PAD_Y_TRIANGLE",    "PAD_LEFT_BUMPER", "PAD_RIGHT_BUMPER",
    "PAD_LEFT_TRIGGER",    "PAD_RIGHT_TRIGGER", "PAD_BACK_SELECT", "PAD_START",
    "PAD_RESTORE_MEMENTO", "PAD_SAVE_MEMENTO",
};

namespace {

struct BitPair {
    int from;
    int to;
};

// Test bit -> device bit.
constexpr BitPair kTestToDevice[] = {
    {0, 0},   {1, 1},   {2, 2},   {3, 3},   {23, 9},  {22, 8},  {14, 18}, {15, 17},
    {16, 19}, {17, 16}, {19, 21}, {21, 23}, {20, 22}, {18, 20}, {24, 24}, {25, 25},
};

// Game bit -> test bit.
constexpr BitPair kGameToTest[] = {
    {0, 0},  {1, 1},  {2, 2},   {3, 3},   {12, 23}, {13, 22}, {6, 14},  {7, 15},
    {4, 16}, {5, 17}, {10, 19}, {11, 21}, {8, 20},  {9, 18},  {17, 24}, {18, 25},
};

template <size_t N>
uint32_t MapBits(uint32_t word, const BitPair (&table)[N]) {
    uint32_t out = 0;
    for (const BitPair& pair : table) {
        // Bits with no pair in the table are dropped: with kTestToDevice, 1 << 14 gives 1 << 18,
        // while 1 << 10 gives 0.
        if (word & (1u << pair.from)) out |= 1u << pair.to;
    }
    return out;
}

}  // namespace

uint32_t TestButtonFromName(std::string_view name) {
    for (int bit = 0; bit < kTestButtonCount; ++bit) {
        if (name == kTestButtonNames[bit]) return 1u << bit;
    }
    return 0;
}

uint32_t TestButtonsToDeviceButtons(uint32_t testButtons) {
    return MapBits(testButtons, kTestToDevice);
}

uint32_t GameButtonsToTestButtons(uint32_t gameButtons) {
    return MapBits(gameButtons, kGameToTest);
}

}  // namespace Prelk::Yorn::Test
