// XInput stand-in: four controller users whose states, capabilities and batteries tests set, and
// the last vibration each user was sent.
#pragma once

#include <cstdint>
#include <functional>

namespace Prelk::WinInput {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorBadArguments = 160;
constexpr uint32_t kErrorDeviceNotConnected = 1167;

constexpr uint32_t kXInputUserCount = 4;

// Button bits of XInputGamepad::buttons.
constexpr uint16_t kXInputDpadUp = 0x0001;
constexpr uint16_t kXInputDpadDown = 0x0002;
constexpr uint16_t kXInputDpadLeft = 0x0004;
constexpr uint16_t kXInputDpadRight = 0x0008;
constexpr uint16_t kXInputStart = 0x0010;
constexpr uint16_t kXInputBack = 0x0020;
constexpr uint16_t kXInputLeftThumb = 0x0040;
constexpr uint16_t kXInputRightThumb = 0x0080;
constexpr uint16_t kXInputLeftShoulder = 0x0100;
constexpr uint16_t kXInputRightShoulder = 0x0200;
constexpr uint16_t kXInputA = 0x1000;
constexpr uint16_t kXInputB = 0x2000;
constexpr uint16_t kXInputX = 0x4000;
constexpr uint16_t kXInputY = 0x8000;

// XInputGetCapabilities flag asking for gamepads only; battery query device type of the pad.
constexpr uint32_t kXInputFlagGamepad = 0x1;
constexpr uint8_t kBatteryDevTypeGamepad = 0;
// Battery types.
constexpr uint8_t kBatteryTypeDisconnected = 0;
constexpr uint8_t kBatteryTypeWired = 1;
constexpr uint8_t kBatteryTypeAlkaline = 2;

struct XInputGamepad {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

struct XInputState {
    uint32_t packetNumber = 0;
    XInputGamepad gamepad;
};

struct XInputVibration {
    uint16_t leftMotorSpeed = 0;
    uint16_t rightMotorSpeed = 0;
};

struct XInputCapabilities {
    uint8_t type = 0;
    uint8_t subType = 0;
    uint16_t flags = 0;
    XInputGamepad gamepad;
    XInputVibration vibration;
};

struct XInputBatteryInformation {
    uint8_t batteryType = 0;
    uint8_t batteryLevel = 0;
};

uint32_t XInputGetState(uint32_t user, XInputState* state);
uint32_t XInputSetState(uint32_t user, const XInputVibration* vibration);
uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, XInputCapabilities* capabilities);
uint32_t XInputGetBatteryInformation(uint32_t user, uint8_t deviceType,
                                     XInputBatteryInformation* information);

// A real controller behind a user hears every vibration the game sends it through this sink
// (null: none). It is called on the caller's thread, after the vibration is stored.
using XInputVibrationSink = std::function<void(uint32_t user, const XInputVibration& vibration)>;
void XInputSetVibrationSink(XInputVibrationSink sink);

// Test control. A plugged pad starts with an idle state, packet number 1, sub-type 1 (gamepad)
// and a wired battery.
void XInputPlug(uint32_t user);
void XInputUnplug(uint32_t user);
// Sets the pad's controls; the packet number moves on only when something changed.
void XInputSetGamepad(uint32_t user, const XInputGamepad& gamepad);
// Sets the whole state, packet number included.
void XInputSetState(uint32_t user, const XInputState& state);
// A nonzero code makes XInputGetState of a plugged pad fail with it; 0 clears.
void XInputSetReadError(uint32_t user, uint32_t code);
void XInputSetSubType(uint32_t user, uint8_t subType);
void XInputSetBatteryType(uint32_t user, uint8_t batteryType);
// The last vibration sent to the user, and how many times XInputSetState reached it.
XInputVibration XInputLastVibration(uint32_t user);
int XInputVibrationCount(uint32_t user);
// All users unplugged, every record cleared.
void XInputReset();

}  // namespace Prelk::WinInput
