// SDL key events as the window messages of a key: the virtual key, the repeat and Alt bits of
// the message word, and the system variants while Alt is held (Alt+Enter reaches the procedure as
// WM_SYSKEYDOWN with bit 29 set).
#pragma once

#include <cstdint>

#include <SDL.h>

#include "shim/win/message_queue.h"

namespace Prelk::Gl {

struct KeyMessage {
    uint32_t message = 0;  // 0: no message for that key
    Win::WPARAM wParam = 0;
    Win::LPARAM lParam = 0;
};

// What a raw-input keyboard record says of a key: its virtual key (0: a key the game has no
// name for), its make code and whether it is one of the extended keys.
struct RawKey {
    uint16_t virtualKey = 0;
    uint16_t makeCode = 0;
    bool extended = false;
};

// The virtual key of an SDL key; 0 for keys without one.
uint32_t VirtualKeyOf(SDL_Keycode key);
RawKey RawKeyOf(SDL_Keycode key, SDL_Scancode scancode);
KeyMessage KeyMessageOf(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers, bool down,
                        bool repeat);

}  // namespace Prelk::Gl
