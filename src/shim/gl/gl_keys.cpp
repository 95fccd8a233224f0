// The key table from SDL keys to virtual keys, and the message word of a key event.
#include "shim/gl/gl_keys.h"

namespace Prelk::Gl {

// Turns SDL keys into the numbers and messages Windows code expects. VirtualKeyOf is the first
// step of both other functions, and its 0 means "no such key": RawKeyOf and KeyMessageOf then hand
// back their result as constructed. The virtual key follows the key's character or name (SDL's
// keycode), while the make code follows its place on the board (the scancode), so callers must
// pass both from the same event. Nothing is stored between calls.
uint32_t VirtualKeyOf(SDL_Keycode key) {
    // SDL's letter codes are the lower-case characters and virtual keys the upper-case ones: c is
    // 2 past a and gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
    // SDL places the keypad's 0 after its 9, so it cannot join this range and has its own case
    // below. 5 gives 0x61 + 4 = 0x65.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE: return Win::VK_BACK;
        case SDLK_TAB: return 0x09;
        // Pairs like this one, and left and right Shift, Control and Alt, fall together here; only
        // RawKeyOf keeps them apart.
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
        // The punctuation keys, by the character of a US layout (the default battle keys use
        // several of them).
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        default: return 0;
    }
}

// Adds make code and extended flag to the virtual key. If the scancode is in none of the ranges or
// the table, the virtual key is still returned and the other two keep their initial values.
RawKey RawKeyOf(SDL_Keycode key, SDL_Scancode scancode) {
    RawKey raw;
    raw.virtualKey = static_cast<uint16_t>(VirtualKeyOf(key));
    if (raw.virtualKey == 0) return raw;
    // The make codes of the usual first scan code set, by the key's place on the board; the
    // window procedure tells left from right Shift by them, and Control, Alt and the keypad's
    // Enter by the extended flag.
    struct Entry {
        SDL_Scancode scancode;
        uint8_t make;
        bool extended;
    };
    // The arrow and editing keys share make codes with the keypad: Home and keypad 7 are both
    // 0x47, and only the flag separates them. F11 and F12 are listed because 0x57 and 0x58 do not
    // follow on from F10's 0x44.
    static constexpr Entry kTable[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false},  {SDL_SCANCODE_MINUS, 0x0C, false},
        {SDL_SCANCODE_EQUALS, 0x0D, false},  {SDL_SCANCODE_BACKSPACE, 0x0E, false},
        {SDL_SCANCODE_TAB, 0x0F, false},     {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
        {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false}, {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_LCTRL, 0x1D, false},
        {SDL_SCANCODE_RCTRL, 0x1D, true},    {SDL_SCANCODE_SEMICOLON, 0x27, false},
        {SDL_SCANCODE_APOSTROPHE, 0x28, false}, {SDL_SCANCODE_GRAVE, 0x29, false},
        {SDL_SCANCODE_LSHIFT, 0x2A, false},  {SDL_SCANCODE_BACKSLASH, 0x2B, false},
        {SDL_SCANCODE_COMMA, 0x33, false},   {SDL_SCANCODE_PERIOD, 0x34, false},
        {SDL_SCANCODE_SLASH, 0x35, false},   {SDL_SCANCODE_RSHIFT, 0x36, false},
        {SDL_SCANCODE_LALT, 0x38, false},    {SDL_SCANCODE_RALT, 0x38, true},
        {SDL_SCANCODE_SPACE, 0x39, false},   {SDL_SCANCODE_PAUSE, 0x45, false},
        {SDL_SCANCODE_HOME, 0x47, true},     {SDL_SCANCODE_UP, 0x48, true},
        {SDL_SCANCODE_PAGEUP, 0x49, true},   {SDL_SCANCODE_LEFT, 0x4B, true},
        {SDL_SCANCODE_RIGHT, 0x4D, true},    {SDL_SCANCODE_END, 0x4F, true},
        {SDL_SCANCODE_DOWN, 0x50, true},     {SDL_SCANCODE_PAGEDOWN, 0x51, true},
        {SDL_SCANCODE_INSERT, 0x52, true},   {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_F11, 0x57, false},     {SDL_SCANCODE_F12, 0x58, false},
        {SDL_SCANCODE_KP_7, 0x47, false},    {SDL_SCANCODE_KP_8, 0x48, false},
        {SDL_SCANCODE_KP_9, 0x49, false},    {SDL_SCANCODE_KP_4, 0x4B, false},
        {SDL_SCANCODE_KP_5, 0x4C, false},    {SDL_SCANCODE_KP_6, 0x4D, false},
        {SDL_SCANCODE_KP_1, 0x4F, false},    {SDL_SCANCODE_KP_2, 0x50, false},
        {SDL_SCANCODE_KP_3, 0x51, false},    {SDL_SCANCODE_KP_0, 0x52, false},
    };
    // Letters in board order from A, and the digit row from 1.
    static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        raw.makeCode = kLetters[scancode - SDL_SCANCODE_A];
    } else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        // SDL orders the row 1 to 9 and then 0, as the make codes do: 9 gives 0x02 + 8 = 0x0A and
        // 0 gives 0x0B.
        raw.makeCode = static_cast<uint16_t>(0x02 + (scancode - SDL_SCANCODE_1));
    } else if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
        raw.makeCode = static_cast<uint16_t>(0x3B + (scancode - SDL_SCANCODE_F1));
    } else {
        for (const Entry& e : kTable) {
            if (e.scancode != scancode) continue;
            raw.makeCode = e.make;
            raw.extended = e.extended;
            break;
        }
    }
    return raw;
}

// Builds the message and its lParam bit by bit. Releasing A without Alt gives 1 | 0x00040000 |
// bits 30 and 31 = 0xC0040001.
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
    // This is the low byte of SDL's scancode, 4 for A, and not the make code from RawKeyOf.
    word |= (static_cast<uint32_t>(scancode) & 0xFF) << 16;  // a scan code of this key
    // Follows Alt alone, so F10 by itself is a system message with this bit clear.
    if (alt) word |= 1u << 29;
    if (repeat || !down) word |= 1u << 30;  // the key was down before
    if (!down) word |= 1u << 31;
    // Going through a signed 32-bit value carries bit 31 upwards where LPARAM is wider, so a
    // release is negative there too.
    m.lParam = static_cast<Win::LPARAM>(static_cast<int32_t>(word));
    return m;
}

}  // namespace Prelk::Gl
