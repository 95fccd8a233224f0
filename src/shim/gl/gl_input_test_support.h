// Tests of the whole game at its window press keys and plug pads as a person would: an SDL key
// event pushed here, or a virtual controller attached here, reaches the game through the
// display's event pump like a real keyboard or pad.
#pragma once

#include <SDL.h>

#include <cstdint>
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

// Plugs in a virtual game controller SDL knows (every button and axis of one); its instance id,
// -1 when SDL refuses.
inline int32_t AttachVirtualController() {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

// Presses or lets go of the button SDL names `buttonName` ("a", "start"...) on a virtual
// controller the game has opened. False when either is unknown.
inline bool SetVirtualButton(int32_t id, const char* buttonName, bool down) {
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(buttonName);
    if (joystick == nullptr || button == SDL_CONTROLLER_BUTTON_INVALID) return false;
    return SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0) == 0;
}

// Unplugs a virtual controller.
inline void DetachVirtual(int32_t id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

}  // namespace Prelk::Gl::Testing
