// Reading the input method's strings through the window's input context.
#include "platform/afx_ime.h"

#include "shim/win/imm.h"

namespace Prelk::Afx {

// Asks the window's input context twice for the chosen string, first with a null buffer for its
// length in bytes, then into text of that size, so 6 bytes make 3 units. The second count trims
// the text, and zero or an error leaves it empty. An obtained context is released before
// returning.
std::u16string GetImeString(WindowHandle window, intptr_t which) {
    Win::WindowHandle handle = static_cast<Win::WindowHandle>(window);
    Win::InputContext context = Win::ImmGetContext(handle);
    if (context == nullptr) return {};
    const uint32_t index = static_cast<uint32_t>(which);
    std::u16string text;
    const int32_t bytes = Win::ImmGetCompositionStringW(context, index, nullptr, 0);
    if (bytes > 0) {
        text.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
        const int32_t copied = Win::ImmGetCompositionStringW(context, index, text.data(),
                                                             static_cast<uint32_t>(bytes));
        text.resize(copied > 0 ? static_cast<size_t>(copied) / sizeof(char16_t) : 0);
    }
    Win::ImmReleaseContext(handle, context);
    return text;
}

}  // namespace Prelk::Afx
