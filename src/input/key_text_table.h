// The key text table: for every code the button guide can name (a virtual-key code, an XInput
// device bit, a DirectInput device bit) the identifier of its text in the localisation tables.
#pragma once

#include <cstdint>

namespace Prelk::Pad {

// Codes: 0-255 virtual-key codes, 256 + b XInput device bit b, 288 + b DirectInput device
// bit b, and 320.
constexpr uint32_t kKeyTextXInputBase = 256;
constexpr uint32_t kKeyTextDirectInputBase = 288;
constexpr uint32_t kKeyTextCount = 321;

// The text identifier of a code; codes outside the table read as "ID_OPT_NONE".
const char* GetKeyTextId(uint32_t code);

}  // namespace Prelk::Pad
