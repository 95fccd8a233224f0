// Tests of the whole game at its window press keys as a person would: an SDL key event pushed
// here reaches the game through the display's event pump, like a key on the real keyboard.
#pragma once

#include <SDL.h>

#include <cstring>

namespace Prelk::Gl::Testing {

// Presses or lets go of the key SDL names `keyName` ("Return", "9", "Left"...). False for a
// name SDL does not know.
inline bool PushKey(const char* keyName, bool down) {
    const SDL_Keycode key = SDL_GetKeyFromName(keyName);
    if (key == SDLK_UNKNOWN) return false;
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return SDL_PushEvent(&e) == 1;
}

}  // namespace Prelk::Gl::Testing
