// The input method's strings of a window, for the layers that type them into text fields.
#pragma once

#include <cstdint>
#include <string>

#include "platform/afx_ievent.h"

namespace Prelk::Afx {

// The lParam bits of a composition message.
constexpr intptr_t kImeCompositionString = 0x0008;
constexpr intptr_t kImeResultString = 0x0800;

// The composition or result string (by the bit above) of the window's input method; empty when
// the window has none.
std::u16string GetImeString(WindowHandle window, intptr_t which);

}  // namespace Prelk::Afx
