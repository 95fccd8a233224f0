// Input-method contexts of the OS-services stand-in: each window has one context holding the
// composition being typed and the last result string. Tests type through ImmTest, which sets
// the strings and sends the window the input-method messages a real input method would.
#pragma once

#include <cstdint>
#include <string>

#include "shim/win/message_queue.h"

namespace Prelk::Win {

using InputContext = void*;

// Which string of the context; the bits of WM_IME_COMPOSITION's lParam.
constexpr uint32_t GCS_COMPSTR = 0x0008;
constexpr uint32_t GCS_RESULTSTR = 0x0800;

// Null for a null window.
InputContext ImmGetContext(WindowHandle window);
int32_t ImmReleaseContext(WindowHandle window, InputContext context);
// Copies the string's UTF-16 units into buffer (at most `bytes` bytes, never terminated) and
// returns the bytes copied; with a null buffer or 0 bytes returns the string's byte length.
// A negative result for an unknown context or index.
int32_t ImmGetCompositionStringW(InputContext context, uint32_t index, void* buffer,
                                 uint32_t bytes);

namespace ImmTest {
// Starts a composition (WM_IME_STARTCOMPOSITION) unless one runs, sets its string and sends
// WM_IME_COMPOSITION with GCS_COMPSTR.
void Compose(WindowHandle window, const std::u16string& text);
// Sets the result string, sends WM_IME_COMPOSITION with GCS_RESULTSTR, clears the composition
// and ends it (WM_IME_ENDCOMPOSITION).
void Commit(WindowHandle window, const std::u16string& text);
// Forgets every context.
void Reset();
}  // namespace ImmTest

}  // namespace Prelk::Win
