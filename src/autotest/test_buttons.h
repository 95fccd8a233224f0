// Button words of the test harness: the names scripts use for the test button bits, and the
// conversions between test buttons, the pad devices' button layout and the game's button word.
#pragma once

#include <cstdint>
#include <string_view>

namespace Prelk::Yorn::Test {

// Bits 0 to 25 of the test button word, in the order of kTestButtonNames.
inline constexpr int kTestButtonCount = 26;

// Name of test button bit n (0 to 25), as scripts write it and the recorder prints it.
extern const char* const kTestButtonNames[kTestButtonCount];

// The bit word of one button name; "PAD_NOINPUT" and every unknown text give 0. Names are
// matched exactly, case included.
uint32_t TestButtonFromName(std::string_view name);

// Test buttons as the pad devices report them. Only the left stick, the face buttons,
// shoulders, triggers, start, back and the two memento buttons reach the game: the right stick,
// stick presses and the d-pad are accepted by scripts but dropped here.
uint32_t TestButtonsToDeviceButtons(uint32_t testButtons);

// A player's game button word as test buttons, for the recorder; game bits with no test button
// are dropped.
uint32_t GameButtonsToTestButtons(uint32_t gameButtons);

}  // namespace Prelk::Yorn::Test
