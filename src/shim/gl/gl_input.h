// Real keyboards, mice, game controllers and joysticks behind the input stand-ins. SDL's game
// controllers become XInput users 0-3 (buttons, sticks, triggers, rumble); other joysticks
// become DirectInput game controllers with their SDL names and USB ids; the keyboard becomes one
// raw-input keyboard whose key events reach the game window as WM_INPUT records; the mouse moves
// the system mouse. Injection through the stand-ins' test controls keeps working beside it.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Gl {

// Starts SDL's game controllers and joysticks, plugs the devices present now into the
// stand-ins (before the game enumerates them) and follows every later arrival, removal and
// change through the display's event pump. Needs the display installed: false with the reason
// when it is not. When SDL's controllers cannot start it says so and the keyboard still plays.
bool InstallInput(std::string* error);
// Unplugs every real device from the stand-ins and ends SDL's controllers.
void UninstallInput();
bool IsInputInstalled();

// The XInput user a game controller (by SDL's instance id) stands behind; -1 for none.
int32_t XInputUserOfController(int32_t instanceId);

// A device name as SDL gives it (UTF-8, any length, any bytes), as the device list, the
// configuration file and the log may take it: at most kDeviceNameLimit characters, control
// characters and broken UTF-8 replaced, "?" for an empty or missing name.
constexpr size_t kDeviceNameLimit = 127;
std::u16string SanitiseDeviceName(const char* name);

}  // namespace Prelk::Gl
