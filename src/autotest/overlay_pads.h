// The harness's pads on the platform's gamepad text overlay. The overlay reads the pads the way
// the platform does, through the XInput stand-in, which the harness's injected pads never pass
// through (they go to the pad system). While the overlay is up, the injected buttons of players
// 1 and 2 are held on XInput users 0 and 1 as a real pad's would be; once it is gone the users
// it plugged are let go again.
#pragma once

#include <cstdint>

#include "shim/input/xinput.h"

namespace Prelk::Yorn::Test {

// The XInput controls that a pad holding these harness buttons reports.
WinInput::XInputGamepad TestButtonsToXInput(uint32_t testButtons);

// Once per pad update: `shown` is whether the overlay is up, `buttons` the two players' injected
// harness buttons.
void FeedOverlayPads(bool shown, const uint32_t buttons[2]);

}  // namespace Prelk::Yorn::Test
