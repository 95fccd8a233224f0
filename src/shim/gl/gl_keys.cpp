// The key table from SDL keys to virtual keys, and the message word of a key event.
#include "shim/gl/gl_keys.h"

namespace Prelk::Gl {

uint32_t VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return Win::VK_BACK;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Win::VK_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return Win::VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return Win::VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return Win::VK_MENU;
        case SDLK_PAUSE: return 0x13;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return Win::VK_SPACE;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        case SDLK_KP_0: return 0x60;
        default: return 0;
    }
}

KeyMessage KeyMessageOf(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers, bool down,
                        bool repeat) {
    KeyMessage m;
    const uint32_t vk = VirtualKeyOf(key);
    if (vk == 0) return m;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    // Alt itself and keys pressed while it is held are the system keys.
    const bool system = alt || vk == Win::VK_MENU || vk == 0x79;
    if (down) {
        m.message = system ? Win::WM_SYSKEYDOWN : Win::WM_KEYDOWN;
    } else {
        m.message = system ? Win::WM_SYSKEYUP : Win::WM_KEYUP;
    }
    m.wParam = vk;
    uint32_t word = 1;                                      // repeat count
    word |= (static_cast<uint32_t>(scancode) & 0xFF) << 16;  // a scan code of this key
    if (alt) word |= 1u << 29;
    if (repeat || !down) word |= 1u << 30;  // the key was down before
    if (!down) word |= 1u << 31;
    m.lParam = static_cast<Win::LPARAM>(static_cast<int32_t>(word));
    return m;
}

}  // namespace Prelk::Gl
