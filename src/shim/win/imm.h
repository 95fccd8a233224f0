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

// The input method as a real display drives it. Compose starts a composition
// (WM_IME_STARTCOMPOSITION) unless one runs, sets its string and sends WM_IME_COMPOSITION with
// GCS_COMPSTR; Commit sets the result string, sends WM_IME_COMPOSITION with GCS_RESULTSTR, clears
// the composition and ends it (WM_IME_ENDCOMPOSITION); Cancel empties a running composition and
// ends it without a result.
bool ImmIsComposing(WindowHandle window);
void ImmCompose(WindowHandle window, const std::u16string& text);
void ImmCommit(WindowHandle window, const std::u16string& text);
void ImmCancel(WindowHandle window);

// A text the display's text input typed (UTF-8, any bytes: each byte of an invalid sequence
// becomes U+FFFD) reaches the window: the result of a running composition, else one WM_CHAR per
// UTF-16 unit (a pair for a character past U+FFFF).
void TypeText(WindowHandle window, const std::string& utf8);
// The display's text being composed: an empty text cancels a running composition.
void EditText(WindowHandle window, const std::string& utf8);
// The UTF-16 units of a UTF-8 text, with each byte of an invalid sequence (a cut, overlong or
// surrogate sequence, or one past U+10FFFF) one U+FFFD.
std::u16string DecodeTypedText(const std::string& utf8);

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
