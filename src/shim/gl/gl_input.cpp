// The real devices, fed into the input stand-ins from SDL's events as the display pumps them.
// Everything here runs on the thread that pumps the game window's messages, the one the game
// reads its input on.
#include "shim/gl/gl_input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "shim/gl/gl_display.h"
#include "shim/gl/gl_keys.h"
#include "shim/input/dinput.h"
#include "shim/input/raw_input.h"
#include "shim/input/xinput.h"
#include "shim/win/message_queue.h"

namespace Prelk::Gl {

namespace {

using WinInput::DiJoyState;
using WinInput::Guid;

// A raw-input name in the form the keyboard manager reads (it skips names holding "Root" and
// compares the part after the first '#').
constexpr char16_t kKeyboardName[] = u"\\\\?\\HID#SDL_KEYBOARD#0&0000#system";

struct Controller {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
};

struct Joystick {
    SDL_Joystick* joystick = nullptr;  // null while unplugged
    SDL_JoystickGUID sdlGuid{};
    Guid instance;
    DiJoyState state;
};

struct InputState {
    std::mutex lock;
    bool installed = false;
    bool controllers = false;  // SDL's game controllers started
    int32_t sink = 0;
    WinInput::RawDeviceHandle keyboard = nullptr;
    std::array<Controller, WinInput::kXInputUserCount> users;
    // Every joystick met, unplugged ones too: one that comes back takes its old instance, so
    // the gamepad slot that still holds it reads it again.
    std::vector<Joystick> joysticks;
    // Keys down by their scan code, with the record that released them.
    std::map<SDL_Scancode, RawKey> held;
    std::array<uint8_t, 8> mouseButtons{};
};

InputState& State() {
    static InputState* state = new InputState;  // the pump may outlive the statics' order
    return *state;
}

int16_t Flip(int16_t v) {
    return v == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-v);
}

uint8_t Trigger(int16_t v) {
    return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 32767) * 255 / 32767);
}

WinInput::XInputGamepad ReadController(SDL_GameController* c) {
    struct Bit {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    static constexpr Bit kBits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, WinInput::kXInputDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WinInput::kXInputDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WinInput::kXInputDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WinInput::kXInputDpadRight},
        {SDL_CONTROLLER_BUTTON_START, WinInput::kXInputStart},
        {SDL_CONTROLLER_BUTTON_BACK, WinInput::kXInputBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, WinInput::kXInputLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, WinInput::kXInputRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WinInput::kXInputLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WinInput::kXInputRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, WinInput::kXInputA},
        {SDL_CONTROLLER_BUTTON_B, WinInput::kXInputB},
        {SDL_CONTROLLER_BUTTON_X, WinInput::kXInputX},
        {SDL_CONTROLLER_BUTTON_Y, WinInput::kXInputY},
    };
    WinInput::XInputGamepad pad;
    for (const Bit& b : kBits)
        if (SDL_GameControllerGetButton(c, b.button) != 0) pad.buttons |= b.bit;
    pad.leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // SDL's sticks point down for positive Y, the pad's up.
    pad.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    pad.thumbLY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    pad.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.thumbRY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return pad;
}

int UserOf(InputState& s, SDL_JoystickID id) {
    for (size_t u = 0; u < s.users.size(); ++u)
        if (s.users[u].controller != nullptr && s.users[u].id == id) return static_cast<int>(u);
    return -1;
}

void OpenController(InputState& s, int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || UserOf(s, id) >= 0) return;
    // The lowest free user, as a pad plugged in takes the first free light.
    auto free = std::find_if(s.users.begin(), s.users.end(),
                             [](const Controller& c) { return c.controller == nullptr; });
    if (free == s.users.end()) return;  // four pads in use: a fifth waits for a free user
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (c == nullptr) return;
    free->controller = c;
    free->id = id;
    const auto user = static_cast<uint32_t>(free - s.users.begin());
    WinInput::XInputPlug(user);
    WinInput::XInputSetGamepad(user, ReadController(c));
}

void CloseController(InputState& s, SDL_JoystickID id) {
    const int user = UserOf(s, id);
    if (user < 0) return;
    // Gone mid-read: the user reads as not connected from now on, nothing stays held.
    WinInput::XInputUnplug(static_cast<uint32_t>(user));
    SDL_GameControllerClose(s.users[user].controller);
    s.users[user] = Controller{};
}

void UpdateController(InputState& s, SDL_JoystickID id) {
    const int user = UserOf(s, id);
    if (user < 0) return;
    WinInput::XInputSetGamepad(static_cast<uint32_t>(user),
                               ReadController(s.users[user].controller));
}

Joystick* FindJoystick(InputState& s, SDL_JoystickID id) {
    for (Joystick& j : s.joysticks)
        if (j.joystick != nullptr && SDL_JoystickInstanceID(j.joystick) == id) return &j;
    return nullptr;
}

// DirectInput's product GUID of a USB device: product and vendor ids in the first group, the
// fixed tail "PIDVID", as the known-device table names controllers.
Guid ProductGuid(uint16_t vendor, uint16_t product) {
    return Guid{static_cast<uint32_t>(product) << 16 | vendor, 0, 0,
                {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
}

void OpenJoystick(InputState& s, int deviceIndex) {
    if (SDL_IsGameController(deviceIndex)) return;  // a controller: an XInput user
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || FindJoystick(s, id) != nullptr) return;
    SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
    if (j == nullptr) return;
    const SDL_JoystickGUID sdlGuid = SDL_JoystickGetGUID(j);
    for (Joystick& known : s.joysticks) {
        if (known.joystick == nullptr &&
            std::memcmp(&known.sdlGuid, &sdlGuid, sizeof(sdlGuid)) == 0) {
            known.joystick = j;
            known.state = DiJoyState{};
            WinInput::DiSetJoyState(known.instance, known.state);
            WinInput::DiSetAttached(known.instance, true);
            return;
        }
    }
    Joystick entry;
    entry.joystick = j;
    entry.sdlGuid = sdlGuid;
    // An instance GUID of its own per device met in this run.
    entry.instance = Guid{0x534A4F59, static_cast<uint16_t>(s.joysticks.size()), 0x4A53, {}};
    std::memcpy(entry.instance.data4.data(), sdlGuid.data + 8, 8);
    WinInput::DiFakeDevice device;
    device.deviceClass = WinInput::kDi8DevClassGameCtrl;
    device.instance = entry.instance;
    device.product = ProductGuid(SDL_JoystickGetVendor(j), SDL_JoystickGetProduct(j));
    device.name = SanitiseDeviceName(SDL_JoystickName(j));
    const int axes = std::max(0, SDL_JoystickNumAxes(j));
    for (int a = 0; a < std::min(axes, 6); ++a) device.axes[a] = true;
    device.slider = axes > 6;
    device.pov = SDL_JoystickNumHats(j) > 0;
    device.buttons = static_cast<uint32_t>(std::clamp(SDL_JoystickNumButtons(j), 0, 32));
    device.constantForce = SDL_JoystickHasRumble(j) == SDL_TRUE;
    WinInput::DiAddDevice(device);
    s.joysticks.push_back(entry);
}

void CloseJoystick(InputState& s, SDL_JoystickID id) {
    Joystick* j = FindJoystick(s, id);
    if (j == nullptr) return;
    j->state = DiJoyState{};
    WinInput::DiSetJoyState(j->instance, j->state);
    WinInput::DiSetAttached(j->instance, false);
    SDL_JoystickClose(j->joystick);
    j->joystick = nullptr;
}

// An SDL axis (-32768..32767) in the range the game set for it (DirectInput's 0..65535 when
// it set none).
int32_t Scale(int16_t value, const std::array<int32_t, 2>& range) {
    const int64_t lo = range[0] == range[1] ? 0 : range[0];
    const int64_t hi = range[0] == range[1] ? 65535 : range[1];
    return static_cast<int32_t>(lo + (static_cast<int64_t>(value) + 32768) * (hi - lo) / 65535);
}

uint32_t PovOf(uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFFFFFF;
    }
}

void UpdateJoystick(InputState& s, SDL_JoystickID id) {
    Joystick* j = FindJoystick(s, id);
    if (j == nullptr) return;
    const WinInput::DiDeviceRecord record = WinInput::DiInspect(j->instance);
    DiJoyState state;
    int32_t* axes[6] = {&state.x, &state.y, &state.z, &state.rx, &state.ry, &state.rz};
    const int count = std::max(0, SDL_JoystickNumAxes(j->joystick));
    for (int a = 0; a < std::min(count, 8); ++a) {
        const int16_t v = SDL_JoystickGetAxis(j->joystick, a);
        if (a < 6) {
            *axes[a] = Scale(v, record.ranges[a]);
        } else {
            state.slider[a - 6] = Scale(v, {0, 0});
        }
    }
    const int hats = std::min(std::max(0, SDL_JoystickNumHats(j->joystick)), 4);
    for (int h = 0; h < hats; ++h) state.pov[h] = PovOf(SDL_JoystickGetHat(j->joystick, h));
    const int buttons = std::clamp(SDL_JoystickNumButtons(j->joystick), 0, 32);
    for (int b = 0; b < buttons; ++b)
        state.buttons[b] = SDL_JoystickGetButton(j->joystick, b) != 0 ? 0x80 : 0;
    j->state = state;
    WinInput::DiSetJoyState(j->instance, state);
}

void PostKey(InputState& s, uint32_t sdlWindow, const RawKey& key, bool down) {
    WinInput::RawKeyboard record;
    record.makeCode = key.makeCode;
    record.flags = static_cast<uint16_t>((down ? 0 : WinInput::kRiKeyBreak) |
                                         (key.extended ? WinInput::kRiKeyE0 : 0));
    record.vKey = key.virtualKey;
    record.message = down ? Win::WM_KEYDOWN : Win::WM_KEYUP;
    WinInput::RawInputHandle handle = WinInput::RawPostKeyboard(s.keyboard, record);
    const uintptr_t window = FindGameWindow(sdlWindow);
    if (window == 0 || handle == nullptr) return;
    Win::PostMessageW(reinterpret_cast<Win::WindowHandle>(window), Win::WM_INPUT, 0,
                      reinterpret_cast<Win::LPARAM>(handle));
}

void OnKey(InputState& s, const SDL_KeyboardEvent& e) {
    const bool down = e.type == SDL_KEYDOWN;
    if (down) {
        // The game counts its own repeats from the held state.
        if (e.repeat != 0 || s.held.count(e.keysym.scancode) != 0) return;
        const RawKey key = RawKeyOf(e.keysym.sym, e.keysym.scancode);
        if (key.virtualKey == 0) return;
        s.held[e.keysym.scancode] = key;
        PostKey(s, e.windowID, key, true);
        return;
    }
    auto it = s.held.find(e.keysym.scancode);
    if (it == s.held.end()) return;  // released already (focus lost) or never seen down
    const RawKey key = it->second;
    s.held.erase(it);
    PostKey(s, e.windowID, key, false);
}

// Keys let go while another window has the keyboard never come back as releases: every key
// down is released when the game loses the focus.
void ReleaseAllKeys(InputState& s, uint32_t sdlWindow) {
    const auto held = std::move(s.held);
    s.held.clear();
    for (const auto& [scancode, key] : held) PostKey(s, sdlWindow, key, false);
}

void OnMouse(InputState& s, const SDL_Event& e) {
    WinInput::DiMouseState2 state;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            state.x = e.motion.xrel;
            state.y = e.motion.yrel;
            break;
        case SDL_MOUSEWHEEL:
            state.z = e.wheel.y * 120;  // one notch of a wheel
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Left, right, middle, then the side buttons, in the pointer device's order.
            static constexpr int kOrder[] = {-1, 0, 2, 1, 3, 4};
            const int b = e.button.button < 6 ? kOrder[e.button.button] : e.button.button - 1;
            if (b >= 0 && b < 8) s.mouseButtons[b] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            break;
        }
        default:
            return;
    }
    std::memcpy(state.buttons, s.mouseButtons.data(), sizeof(state.buttons));
    WinInput::DiSetMouseState(WinInput::kGuidSysMouse, state);
}

void OnEvent(const SDL_Event& e) {
    InputState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.installed) return;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(s, e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(s, e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            UpdateController(s, e.cbutton.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            UpdateController(s, e.caxis.which);
            break;
        case SDL_JOYDEVICEADDED:
            OpenJoystick(s, e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            CloseJoystick(s, e.jdevice.which);
            break;
        case SDL_JOYAXISMOTION:
            UpdateJoystick(s, e.jaxis.which);
            break;
        case SDL_JOYHATMOTION:
            UpdateJoystick(s, e.jhat.which);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            UpdateJoystick(s, e.jbutton.which);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(s, e.key);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys(s, e.window.windowID);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            OnMouse(s, e);
            break;
        default:
            break;
    }
}

// The game's vibration of a user, on the controller behind it. A pad's motors run until told
// otherwise; SDL's rumble lasts as long as it is asked to, at most about a minute, so each
// change asks for the longest.
void Rumble(uint32_t user, const WinInput::XInputVibration& vibration) {
    InputState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.installed || user >= s.users.size() || s.users[user].controller == nullptr) return;
    SDL_GameControllerRumble(s.users[user].controller, vibration.leftMotorSpeed,
                             vibration.rightMotorSpeed, 0xFFFF);
}

// The constant force the game sets on a joystick, on its rumble motors: the game points the
// force at (left motor, right motor), each out of 10000.
void Force(const Guid& instance, int32_t magnitude, const std::array<int32_t, 2>& direction) {
    InputState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.installed) return;
    for (Joystick& j : s.joysticks) {
        if (j.joystick == nullptr || !(j.instance == instance)) continue;
        const auto motor = [magnitude](int32_t v) {
            return magnitude <= 0 ? uint16_t{0}
                                  : static_cast<uint16_t>(std::clamp(v, 0, 10000) * 65535 / 10000);
        };
        SDL_JoystickRumble(j.joystick, motor(direction[0]), motor(direction[1]), 0xFFFF);
        return;
    }
}

}  // namespace

std::u16string SanitiseDeviceName(const char* name) {
    std::u16string out;
    if (name == nullptr) return u"?";
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    while (*p != 0 && out.size() < kDeviceNameLimit) {
        uint32_t c = *p;
        int extra = 0;
        if (c >= 0xF0 && c < 0xF5) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0 && c < 0xF0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC2 && c < 0xE0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            c = 0xFFFD;  // a stray continuation or an invalid lead byte
        }
        ++p;
        for (int i = 0; i < extra && c != 0xFFFD; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                c = 0xFFFD;  // cut short: the next byte starts afresh
                break;
            }
            c = c << 6 | (*p & 0x3F);
        }
        // Over-long forms, surrogates and values past Unicode are refused too.
        if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) ||
            (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            c = 0xFFFD;
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = u'?';
        if (c >= 0x10000) {
            if (out.size() + 2 > kDeviceNameLimit) break;
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    if (out.empty()) out.push_back(u'?');
    return out;
}

bool InstallInput(std::string* error) {
    InputState& s = State();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.installed) return true;
    }
    if (!IsDisplayInstalled()) {
        if (error) *error = "the display is not installed";
        return false;
    }
    // A pad is read whatever window has the focus, as the platform's pads are.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Without controllers the keyboard still plays.
    const bool controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllers) SDL_Log("game controllers cannot be read: %s", SDL_GetError());
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.installed = true;
        s.controllers = controllers;
        s.keyboard = WinInput::RawPlugDevice(WinInput::kRimTypeKeyboard, kKeyboardName);
        // The devices present now, before the game enumerates them; their arrival events
        // then find them open.
        for (int i = 0; controllers && i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i)) {
                OpenController(s, i);
            } else {
                OpenJoystick(s, i);
            }
        }
    }
    WinInput::XInputSetVibrationSink(&Rumble);
    WinInput::DiSetForceSink(&Force);
    s.sink = AddEventSink(&OnEvent);
    return true;
}

void UninstallInput() {
    InputState& s = State();
    RemoveEventSink(s.sink);
    WinInput::XInputSetVibrationSink(nullptr);
    WinInput::DiSetForceSink(nullptr);
    bool controllers = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.installed) return;
        controllers = s.controllers;
        for (size_t u = 0; u < s.users.size(); ++u)
            if (s.users[u].controller != nullptr) CloseController(s, s.users[u].id);
        for (Joystick& j : s.joysticks) {
            if (j.joystick != nullptr) CloseJoystick(s, SDL_JoystickInstanceID(j.joystick));
        }
        s.joysticks.clear();
        s.held.clear();
        s.mouseButtons.fill(0);
        if (s.keyboard != nullptr) WinInput::RawUnplugDevice(s.keyboard);
        s.keyboard = nullptr;
        s.sink = 0;
        s.installed = false;
        s.controllers = false;
    }
    if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool IsInputInstalled() {
    std::lock_guard<std::mutex> hold(State().lock);
    return State().installed;
}

int32_t XInputUserOfController(int32_t instanceId) {
    std::lock_guard<std::mutex> hold(State().lock);
    return UserOf(State(), instanceId);
}

}  // namespace Prelk::Gl
