// Default bindings of every device kind: the keyboard key tables, the XInput and generic
// DirectInput button tables, and the controllers known by their product GUID.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/pad_types.h"

namespace Prelk::Pad {

using ButtonTable = std::array<uint32_t, kButtonTableSize>;

// Keyboard defaults: the first keyboard, and every later keyboard.
extern const KeyBinding kFirstKeyboardMenuKeys[kMenuKeyBindingCount];
extern const KeyBinding kOtherKeyboardMenuKeys[kMenuKeyBindingCount];
extern const KeyBinding kFirstKeyboardBattleKeys[kBattleKeyBindingCount];
extern const KeyBinding kOtherKeyboardBattleKeys[kBattleKeyBindingCount];

extern const ButtonTable kXInputBattleButtons;
extern const ButtonTable kXInputMenuButtons;
extern const ButtonTable kDirectInputBattleButtons;
extern const ButtonTable kDirectInputMenuButtons;

// Device bit of the XInput right stick click, dropped from the battle table when the
// latest-edition balance is off.
constexpr int kXInputRightThumbBit = 25;

struct KnownDevice {
    const char* guid;  // product GUID text
    const char* name;  // name given to the slot, or null
    ButtonTable battle;
    ButtonTable menu;
};
constexpr int kKnownDeviceCount = 14;
extern const KnownDevice kKnownDevices[kKnownDeviceCount];

// The row whose product GUID text equals `guidText` exactly, or null.
const KnownDevice* FindKnownDevice(std::string_view guidText);

// A GUID given as its 16 bytes (data1 and the two short words little-endian, then the eight
// data4 bytes) as "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}".
std::string GuidToString(const uint8_t* guid16);

// Keyboard n's default menu and battle keys (first keyboard for n = 0).
void SetDefaultKeys(DeviceBindings& record, int keyboard);

}  // namespace Prelk::Pad
