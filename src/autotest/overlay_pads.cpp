// The harness's pads held on the XInput stand-in while the gamepad text overlay is up.
#include "autotest/overlay_pads.h"

#include "autotest/test_buttons.h"

namespace Prelk::Yorn::Test {

namespace {

struct ButtonPair {
    const char* name;
    uint16_t xinput;
};

// Each name is turned into a harness bit by TestButtonFromName and, if held, ORs its mask into the
// pad's button word. Triggers and stick directions are missing because they fill fields of their
// own.
constexpr ButtonPair kButtons[] = {
    {"PAD_DPAD_UP", WinInput::kXInputDpadUp},
    {"PAD_DPAD_DOWN", WinInput::kXInputDpadDown},
    {"PAD_DPAD_LEFT", WinInput::kXInputDpadLeft},
    {"PAD_DPAD_RIGHT", WinInput::kXInputDpadRight},
    {"PAD_START", WinInput::kXInputStart},
    {"PAD_BACK_SELECT", WinInput::kXInputBack},
    {"PAD_LSTICK_PRESS", WinInput::kXInputLeftThumb},
    {"PAD_RSTICK_PRESS", WinInput::kXInputRightThumb},
    {"PAD_LEFT_BUMPER", WinInput::kXInputLeftShoulder},
    {"PAD_RIGHT_BUMPER", WinInput::kXInputRightShoulder},
    {"PAD_A_CROSS", WinInput::kXInputA},
    {"PAD_B_CIRCLE", WinInput::kXInputB},
    {"PAD_X_SQUARE", WinInput::kXInputX},
    {"PAD_Y_TRIANGLE", WinInput::kXInputY},
};

// Negating this gives -32767, so both ends of an axis have the same reach and -32768 never occurs.
constexpr int16_t kStickFull = 32767;

bool Holds(uint32_t testButtons, const char* name) {
    return (testButtons & TestButtonFromName(name)) != 0;
}

// A stick axis from its two directions (both or neither: centred).
int16_t Axis(uint32_t testButtons, const char* plus, const char* minus) {
    const bool p = Holds(testButtons, plus), m = Holds(testButtons, minus);
    // With up, down and right held, the Y axis gets 0 and the X axis 32767.
    return p == m ? int16_t{0} : p ? kStickFull : static_cast<int16_t>(-kStickFull);
}

// The users this harness plugged for the overlay.
bool g_plugged[2] = {false, false};

}  // namespace

WinInput::XInputGamepad TestButtonsToXInput(uint32_t testButtons) {
    WinInput::XInputGamepad pad;
    for (const ButtonPair& b : kButtons)
        if (Holds(testButtons, b.name)) pad.buttons |= b.xinput;
    pad.leftTrigger = Holds(testButtons, "PAD_LEFT_TRIGGER") ? 255 : 0;
    pad.rightTrigger = Holds(testButtons, "PAD_RIGHT_TRIGGER") ? 255 : 0;
    pad.thumbLX = Axis(testButtons, "PAD_LSTICK_RIGHT", "PAD_LSTICK_LEFT");
    pad.thumbLY = Axis(testButtons, "PAD_LSTICK_UP", "PAD_LSTICK_DOWN");
    pad.thumbRX = Axis(testButtons, "PAD_RSTICK_RIGHT", "PAD_RSTICK_LEFT");
    pad.thumbRY = Axis(testButtons, "PAD_RSTICK_UP", "PAD_RSTICK_DOWN");
    return pad;
}

// Works from state, so it must also be called with `shown` false for the pads to be released.
// g_plugged marks the users this code owns, and only those are driven or unplugged.
void FeedOverlayPads(bool shown, const uint32_t buttons[2]) {
    for (uint32_t user = 0; user < 2; ++user) {
        if (shown) {
            if (!g_plugged[user]) {
                // Asked only while the user isn't ours, or the harness's own plug would pass for a
                // real pad. Skipping leaves the flag false, so the question is put again on each
                // update while the overlay is up.
                WinInput::XInputState state;
                // A pad already there (a real one) keeps its own controls.
                if (WinInput::XInputGetState(user, &state) == WinInput::kErrorSuccess) continue;
                WinInput::XInputPlug(user);
                g_plugged[user] = true;
            }
            WinInput::XInputSetGamepad(user, TestButtonsToXInput(buttons[user]));
        } else if (g_plugged[user]) {
            // The controls are centred before the unplug, and clearing the flag lets the next
            // overlay plug this user afresh.
            WinInput::XInputSetGamepad(user, WinInput::XInputGamepad{});
            WinInput::XInputUnplug(user);
            g_plugged[user] = false;
        }
    }
}

}  // namespace Prelk::Yorn::Test
