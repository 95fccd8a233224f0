// Real devices behind the input stand-ins, tried with SDL's virtual joysticks and pushed events
// under the offscreen video driver: game controllers as XInput users (buttons, sticks, triggers,
// unplugging while held, plugging back, rumble), other joysticks as DirectInput game controllers
// (their force on their rumble motors), the mouse as the system mouse, the keyboard as raw-input
// records on the game window, and the names SDL gives.
#include "shim/gl/gl_input.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "shim/gl/gl_display.h"
#include "shim/input/dinput.h"
#include "shim/input/raw_input.h"
#include "shim/input/xinput.h"
#include "shim/win/native_windows.h"
#include "shim/win/window.h"

namespace Prelk::Gl {
namespace {

using WinInput::XInputState;

std::vector<WinInput::RawKeyboard> keys;

// For WM_INPUT the lParam is the handle of the record. A record counts only when the whole
// structure was copied and it comes from a keyboard, so a short or failed read leaves `keys` as it
// was and shows up as a wrong count in the test.
Win::LRESULT Procedure(Win::WindowHandle window, uint32_t message, Win::WPARAM wParam,
                       Win::LPARAM lParam) {
    if (message == Win::WM_INPUT) {
        WinInput::RawInput record;
        uint32_t size = sizeof(record);
        if (WinInput::GetRawInputData(reinterpret_cast<WinInput::RawInputHandle>(lParam),
                                      WinInput::kRidInput, &record, &size,
                                      sizeof(WinInput::RawInputHeader)) == sizeof(record) &&
            record.header.type == WinInput::kRimTypeKeyboard)
            keys.push_back(record.keyboard);
        return 0;
    }
    return Win::DefWindowProcW(window, message, wParam, lParam);
}

struct Rumbles {
    int count = 0;
    uint16_t low = 0, high = 0;
};

// SDL calls this with the `userdata` of the joystick's description. Only the latest strengths are
// kept; the count tells a repeated call from none at all. Returning 0 reports success to SDL.
int RecordRumble(void* userdata, uint16_t low, uint16_t high) {
    auto* r = static_cast<Rumbles*>(userdata);
    ++r->count;
    r->low = low;
    r->high = high;
    return 0;
}

class GlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        WinInput::XInputReset();
        WinInput::DiReset();
        WinInput::RawReset();
        keys.clear();
        DisplayOptions options;
        options.offscreen = true;
        std::string why;
        ASSERT_TRUE(InstallDisplay(options, &why)) << why;
        Win::WindowClassEx wc;
        wc.size = sizeof(wc);
        wc.procedure = &Procedure;
        wc.className = u"GlInputTest";
        ASSERT_NE(Win::RegisterClassExW(&wc), 0);
        window_ = Win::CreateWindowExW(0, u"GlInputTest", u"test", Win::WS_OVERLAPPEDWINDOW, 0, 0,
                                       320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        Win::ShowWindow(window_, Win::SW_SHOW);
        // SDL's own id of the window, not the handle: pushed key and focus events carry it to say
        // which window they belong to.
        sdlWindow_ = SDL_GetWindowID(FindSdlWindow(reinterpret_cast<uintptr_t>(window_)));
    }

    void TearDown() override {
        // The values are instance ids, despite the loop variable's name. Each is turned into a
        // device index just before its detach, since every removal can shift the indices of the
        // devices behind it.
        for (int index : attached_) SDL_JoystickDetachVirtual(IndexOf(index));
        // Runs after every fixture test, also when Install was never reached or the test has
        // already uninstalled the input itself, so a call with nothing installed has to be
        // harmless. The input goes before the display it stands on.
        UninstallInput();
        if (window_ != nullptr) Win::DestroyWindow(window_);
        UninstallDisplay();
        Win::WindowTest::Reset();
        WinInput::XInputReset();
        WinInput::DiReset();
        WinInput::RawReset();
    }

    // Kept out of SetUp so that a test can choose whether its devices are present before the start
    // or arrive afterwards. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    void Install() {
        std::string why;
        ASSERT_TRUE(InstallInput(&why)) << why;
    }

    // Lets the window's queue take SDL's events and dispatches what arrived.
    void Pump() {
        Win::Msg msg;
        // Loops until the queue is empty, so one call handles several pushed events together.
        while (Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE) != 0) {
            if (msg.message == Win::WM_QUIT) break;
            Win::DispatchMessageW(&msg);
        }
    }

    // A virtual device; its instance id names it in the other calls.
    int32_t Attach(SDL_JoystickType type, int axes, int buttons, int hats, uint16_t vendor = 0,
                   uint16_t product = 0, const char* name = "virtual pad",
                   Rumbles* rumbles = nullptr) {
        SDL_VirtualJoystickDesc d;
        // Fields left unset must be zero, above all the callbacks, which SDL would otherwise call
        // through stray pointers. SDL also refuses a description whose version does not match.
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = static_cast<Uint16>(type);
        d.naxes = static_cast<Uint16>(axes);
        d.nbuttons = static_cast<Uint16>(buttons);
        d.nhats = static_cast<Uint16>(hats);
        d.vendor_id = vendor;
        d.product_id = product;
        d.name = name;
        d.userdata = rumbles;
        // Set only together with `userdata`, because RecordRumble dereferences it without a check.
        if (rumbles != nullptr) d.Rumble = &RecordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        // An index is just a place in SDL's current list and moves when devices come and go. The
        // instance id stays with the device until it is unplugged, and a device plugged back gets
        // a new one.
        const int32_t id = SDL_JoystickGetDeviceInstanceID(index);
        // The test's own handle sets the virtual controls.
        handles_.push_back(SDL_JoystickOpen(index));
        attached_.push_back(id);
        return id;
    }
    int32_t AttachController(Rumbles* rumbles = nullptr) {
        return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                      SDL_CONTROLLER_BUTTON_MAX, 0, 0, 0, "virtual pad", rumbles);
    }
    // Closes the test's handle, unplugs the device and drops both entries at the same position, so
    // Handle returns null for the id from then on and TearDown does not detach it twice. An id
    // that is not attached changes nothing.
    void Detach(int32_t id) {
        for (size_t i = 0; i < attached_.size(); ++i) {
            if (attached_[i] != id) continue;
            SDL_JoystickClose(handles_[i]);
            SDL_JoystickDetachVirtual(IndexOf(id));
            attached_.erase(attached_.begin() + static_cast<long>(i));
            handles_.erase(handles_.begin() + static_cast<long>(i));
            return;
        }
    }
    SDL_Joystick* Handle(int32_t id) {
        for (size_t i = 0; i < attached_.size(); ++i)
            if (attached_[i] == id) return handles_[i];
        return nullptr;
    }
    // Looks up the present index afresh on each call, for the SDL functions that take an index; -1
    // when the device is gone.
    static int IndexOf(int32_t id) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }

    void PushKey(SDL_Keycode key, SDL_Scancode scancode, bool down, bool repeat = false) {
        SDL_Event e;
        // SDL_Event is a union, so the whole of it is cleared, not just the key part.
        // SDL_PushEvent copies the event, which lets this local one go out of scope before Pump.
        std::memset(&e, 0, sizeof(e));
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = sdlWindow_;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }

    // Pass `result` when it matters whether the user is connected; without it the return code is
    // dropped.
    static XInputState State(uint32_t user, uint32_t* result = nullptr) {
        XInputState state;
        const uint32_t r = WinInput::XInputGetState(user, &state);
        if (result != nullptr) *result = r;
        return state;
    }

    Win::WindowHandle window_ = nullptr;
    uint32_t sdlWindow_ = 0;
    // Runs parallel to `handles_`: the same position in both is the same device, so entries are
    // added and erased in pairs.
    std::vector<int32_t> attached_;
    std::vector<SDL_Joystick*> handles_;
};

// The pad is attached after the start, so it becomes user 0 only through the arrival event that
// Pump delivers. Each button is pressed alone and compared with the exact bit, which also catches
// a button that sets a second one.
TEST_F(GlInputTest, EachControllerButtonIsItsXInputBitWhileHeld) {
    Install();
    const int32_t pad = AttachController();
    Pump();
    ASSERT_EQ(XInputUserOfController(pad), 0);
    struct Case {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, WinInput::kXInputA},
        {SDL_CONTROLLER_BUTTON_B, WinInput::kXInputB},
        {SDL_CONTROLLER_BUTTON_X, WinInput::kXInputX},
        {SDL_CONTROLLER_BUTTON_Y, WinInput::kXInputY},
        {SDL_CONTROLLER_BUTTON_BACK, WinInput::kXInputBack},
        {SDL_CONTROLLER_BUTTON_START, WinInput::kXInputStart},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, WinInput::kXInputLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, WinInput::kXInputRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WinInput::kXInputLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WinInput::kXInputRightShoulder},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, WinInput::kXInputDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WinInput::kXInputDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WinInput::kXInputDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WinInput::kXInputDpadRight},
        // The guide button has no bit: pressing it changes nothing.
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        // A virtual control is only noted here; SDL takes it over at its next joystick update, so
        // the state must not be read before Pump.
        SDL_JoystickSetVirtualButton(Handle(pad), c.button, 1);
        Pump();
        uint32_t result = 1;
        EXPECT_EQ(State(0, &result).gamepad.buttons, c.bit);
        EXPECT_EQ(result, WinInput::kErrorSuccess);
        SDL_JoystickSetVirtualButton(Handle(pad), c.button, 0);
        Pump();
        EXPECT_EQ(State(0).gamepad.buttons, 0);
    }
}

// Checks sign, range and target field of every axis. The end values matter most: negating -32768
// gives 32768, which does not fit in 16 bits, so full up is expected as 32767, while full down,
// 32767, becomes -32767.
TEST_F(GlInputTest, SticksPointUpForUpAndTriggersSpanAByte) {
    Install();
    const int32_t pad = AttachController();
    Pump();
    struct Case {
        SDL_GameControllerAxis axis;
        int16_t value;
        // Exactly one of the two member pointers is set in each case; which one decides the field
        // that is read.
        int16_t WinInput::XInputGamepad::*stick;  // null for a trigger
        uint8_t WinInput::XInputGamepad::*trigger;
        int32_t expected;
    };
    using G = WinInput::XInputGamepad;
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, &G::thumbLX, nullptr, 20000},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, &G::thumbLX, nullptr, -32768},
        // SDL's Y grows downwards: pushed up, the pad's Y is positive.
        {SDL_CONTROLLER_AXIS_LEFTY, -20000, &G::thumbLY, nullptr, 20000},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, &G::thumbLY, nullptr, 32767},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, &G::thumbLY, nullptr, -32767},
        {SDL_CONTROLLER_AXIS_RIGHTX, -9000, &G::thumbRX, nullptr, -9000},
        {SDL_CONTROLLER_AXIS_RIGHTY, 9000, &G::thumbRY, nullptr, -9000},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, nullptr, &G::leftTrigger, 255},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, nullptr, &G::rightTrigger, 255},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768, nullptr, &G::rightTrigger, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SDL_GameControllerGetStringForAxis(c.axis)) + " at " +
                     std::to_string(c.value));
        // Axes are not put back between cases, so earlier values stay on the pad. That does no
        // harm because each case sets its axis anew and reads just its own field.
        SDL_JoystickSetVirtualAxis(Handle(pad), c.axis, c.value);
        Pump();
        const G g = State(0).gamepad;
        EXPECT_EQ(c.stick != nullptr ? g.*c.stick : g.*c.trigger, c.expected);
    }
}

// Two pads are needed: with user 1 still taken, user 0 is both the lowest free place and the one
// the first pad had. The second pad must keep its number throughout.
TEST_F(GlInputTest, UnpluggedWhileHeldNothingStaysHeldAndThePadComesBackAsTheSameUser) {
    Install();
    const int32_t first = AttachController();
    const int32_t second = AttachController();
    Pump();
    ASSERT_EQ(XInputUserOfController(first), 0);
    ASSERT_EQ(XInputUserOfController(second), 1);
    // A held button and a pushed stick at the moment of unplugging are what could linger in user 0
    // and appear on the next pad to take that place.
    SDL_JoystickSetVirtualButton(Handle(first), SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(Handle(first), SDL_CONTROLLER_AXIS_LEFTX, 30000);
    Pump();
    ASSERT_EQ(State(0).gamepad.buttons, WinInput::kXInputA);
    Detach(first);
    Pump();
    uint32_t result = 0;
    State(0, &result);
    EXPECT_EQ(result, WinInput::kErrorDeviceNotConnected);
    // The old instance id must stop resolving, since the returning pad is known to SDL by a new
    // one.
    EXPECT_EQ(XInputUserOfController(first), -1);
    // Plugged back, the pad takes the free user it had, idle.
    const int32_t back = AttachController();
    Pump();
    EXPECT_EQ(XInputUserOfController(back), 0);
    const XInputState state = State(0, &result);
    EXPECT_EQ(result, WinInput::kErrorSuccess);
    EXPECT_EQ(state.gamepad.buttons, 0);
    EXPECT_EQ(state.gamepad.thumbLX, 0);
    EXPECT_EQ(XInputUserOfController(second), 1);
}

// Attaching comes before Install here, so the pad has to be found by the start itself and not
// through an arrival event.
TEST_F(GlInputTest, AControllerPresentAtStartIsAUserBeforeAnyEventAndRumbleReachesIt) {
    Rumbles rumbles;
    const int32_t pad = AttachController(&rumbles);
    Install();
    // No pump yet: the game enumerates its devices before its first frame.
    uint32_t result = 1;
    State(0, &result);
    EXPECT_EQ(result, WinInput::kErrorSuccess);
    EXPECT_EQ(XInputUserOfController(pad), 0);
    const WinInput::XInputVibration vibration{1000, 40000};
    ASSERT_EQ(WinInput::XInputSetState(0, &vibration), WinInput::kErrorSuccess);
    // The call reaches the motor at once, with no Pump between, and the strengths pass unscaled:
    // the first field, 1000, is the low motor and the second, 40000, the high one.
    EXPECT_EQ(rumbles.count, 1);
    EXPECT_EQ(rumbles.low, 1000);
    EXPECT_EQ(rumbles.high, 40000);
    const WinInput::XInputVibration still{};
    // Stopping is a call of its own with both strengths zero; it must be passed on, or the motors
    // would keep running.
    WinInput::XInputSetState(0, &still);
    EXPECT_EQ(rumbles.count, 2);
    EXPECT_EQ(rumbles.low, 0);
    EXPECT_EQ(rumbles.high, 0);
}

// Follows one joystick through enumeration, reading, unplugging and return. The device object `d`
// is created once and kept, so the test shows that the returning joystick is tied to the same
// instance GUID although its SDL id is new.
TEST_F(GlInputTest, OtherJoysticksAreDirectInputControllersThatComeBackToTheirInstance) {
    // Present at start: the game enumerates it.
    const int32_t stick =
        Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 12, 1, 0x1234, 0x5678, "arcade\x01stick");
    Install();
    std::vector<WinInput::DiDeviceInstance> found;
    void* raw = nullptr;
    ASSERT_EQ(WinInput::DirectInput8Create(nullptr, WinInput::kDirectInputVersion,
                                           WinInput::kIidDirectInput8W, &raw, nullptr),
              WinInput::kDiOk);
    auto* di = static_cast<WinInput::IDirectInput8W*>(raw);
    di->EnumDevices(
        WinInput::kDi8DevClassGameCtrl,
        [](const WinInput::DiDeviceInstance* d, void* context) {
            static_cast<std::vector<WinInput::DiDeviceInstance>*>(context)->push_back(*d);
            // A non-zero return asks for the next device, so `found` holds all of them and its
            // size proves there is just one.
            return 1;
        },
        &found, WinInput::kDiEdflAttachedOnly);
    ASSERT_EQ(found.size(), 1u);
    const WinInput::DiDeviceInstance device = found[0];
    // USB ids in the product GUID, as the known-device table reads them; the name made safe.
    EXPECT_EQ(device.guidProduct.data1, 0x56781234u);
    // Compared by length because the text begins with two zero bytes, at which a string comparison
    // would stop.
    EXPECT_EQ(std::memcmp(device.guidProduct.data4.data(), "\0\0PIDVID", 8), 0);
    EXPECT_EQ(std::u16string(device.productName), u"arcade?stick");

    WinInput::IDirectInputDevice8W* d = nullptr;
    ASSERT_EQ(di->CreateDevice(device.guidInstance, &d, nullptr), WinInput::kDiOk);
    d->SetDataFormat(&WinInput::kDataFormatJoystick);
    WinInput::DiPropRange range;
    range.header.size = sizeof(range);
    range.header.headerSize = sizeof(range.header);
    range.header.obj = 0;  // X
    range.header.how = WinInput::kDiphByOffset;
    range.min = -10000;
    range.max = 10000;
    // DirectInput wants the data format and the range set before Acquire; it does not accept a new
    // range on an acquired device.
    d->SetProperty(WinInput::kDipropRange, &range.header);
    ASSERT_EQ(d->Acquire(), WinInput::kDiOk);
    SDL_JoystickSetVirtualAxis(Handle(stick), 0, 32767);
    SDL_JoystickSetVirtualHat(Handle(stick), 0, SDL_HAT_RIGHTDOWN);
    SDL_JoystickSetVirtualButton(Handle(stick), 9, 1);
    Pump();
    WinInput::DiJoyState state;
    ASSERT_EQ(d->GetDeviceState(sizeof(state), &state), WinInput::kDiOk);
    // The axis at its maximum, 32767, lands on the upper end of the range set above. The hat is in
    // hundredths of a degree clockwise from up, so right-down is 135 degrees, or 13500. A pressed
    // button is 0x80, not 1.
    EXPECT_EQ(state.x, 10000);
    EXPECT_EQ(state.pov[0], 13500u);
    EXPECT_EQ(state.buttons[9], 0x80);
    EXPECT_EQ(state.buttons[0], 0);

    // Unplugged, it cannot be read; plugged back, the same device object reads it again, idle.
    Detach(stick);
    Pump();
    EXPECT_NE(d->GetDeviceState(sizeof(state), &state), WinInput::kDiOk);
    const int32_t back =
        Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 12, 1, 0x1234, 0x5678, "arcade\x01stick");
    // Vendor, product and name are the same as before, which is what the returning stick has in
    // common with the one that left.
    Pump();
    EXPECT_TRUE(WinInput::DiInspect(device.guidInstance).attached);
    // Unplugging ends the earlier acquisition, so the device is acquired again before it is read.
    d->Acquire();
    ASSERT_EQ(d->GetDeviceState(sizeof(state), &state), WinInput::kDiOk);
    EXPECT_EQ(state.buttons[9], 0);
    // Must go through the new id: the handle of the old one was closed by Detach.
    SDL_JoystickSetVirtualButton(Handle(back), 1, 1);
    Pump();
    d->GetDeviceState(sizeof(state), &state);
    EXPECT_EQ(state.buttons[1], 0x80);
    d->Release();
    di->Release();
}

// Runs a constant force through a DirectInput effect and watches the motors of the virtual stick.
// The callback is given at attach time, as part of the device's description.
TEST_F(GlInputTest, TheConstantForceOfAJoystickRunsItsRumbleMotors) {
    Rumbles rumbles;
    const int32_t stick = Attach(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 12, 1, 0x1234, 0x5678,
                                 "stick", &rumbles);
    ASSERT_NE(Handle(stick), nullptr);
    Install();
    void* raw = nullptr;
    ASSERT_EQ(WinInput::DirectInput8Create(nullptr, WinInput::kDirectInputVersion,
                                           WinInput::kIidDirectInput8W, &raw, nullptr),
              WinInput::kDiOk);
    auto* di = static_cast<WinInput::IDirectInput8W*>(raw);
    WinInput::Guid instance;
    di->EnumDevices(
        WinInput::kDi8DevClassGameCtrl,
        [](const WinInput::DiDeviceInstance* d, void* context) {
            *static_cast<WinInput::Guid*>(context) = d->guidInstance;
            // Zero ends the enumeration after the first device, whose GUID is all that is needed.
            return 0;
        },
        &instance, WinInput::kDiEdflAttachedOnly);
    WinInput::IDirectInputDevice8W* d = nullptr;
    ASSERT_EQ(di->CreateDevice(instance, &d, nullptr), WinInput::kDiOk);
    WinInput::DiConstantForce force{10000};
    // X at 5000 is half of the full 10000 and comes out on the low motor as 32767, half of 65535
    // rounded down. Y at 10000 comes out on the high motor as 65535.
    int32_t direction[2] = {5000, 10000};
    uint32_t axes[2] = {WinInput::kDijofsX, WinInput::kDijofsY};
    WinInput::DiEffect effect;
    effect.size = sizeof(effect);
    effect.flags = WinInput::kDieffCartesian | WinInput::kDieffObjectOffsets;
    effect.axes = 2;
    // The effect holds pointers to `axes`, `direction` and `force`, so these locals must outlive
    // the calls that use it.
    effect.axisIdentifiers = axes;
    effect.direction = direction;
    effect.typeSpecificParamsSize = sizeof(force);
    effect.typeSpecificParams = &force;
    WinInput::IDirectInputEffect* e = nullptr;
    ASSERT_EQ(d->CreateEffect(WinInput::kGuidConstantForce, &effect, &e, nullptr),
              WinInput::kDiOk);
    // Only the parts named here are taken from the effect, and the start flag makes the change
    // play without a separate call.
    const uint32_t set =
        WinInput::kDiepDirection | WinInput::kDiepTypeSpecificParams | WinInput::kDiepStart;
    ASSERT_EQ(e->SetParameters(&effect, set), WinInput::kDiOk);
    // The number of calls is left open, since creating and setting the effect may each drive the
    // motors; only the last strengths are fixed.
    EXPECT_GE(rumbles.count, 1);
    EXPECT_EQ(rumbles.low, 32767);
    EXPECT_EQ(rumbles.high, 65535);
    // No force: both motors stop.
    force.magnitude = 0;
    // `effect` still points at `force`, so the zero magnitude is picked up without filling the
    // effect again.
    ASSERT_EQ(e->SetParameters(&effect, set), WinInput::kDiOk);
    EXPECT_EQ(rumbles.low, 0);
    EXPECT_EQ(rumbles.high, 0);
    e->Release();
    d->Release();
    di->Release();
}

TEST_F(GlInputTest, KeysReachTheWindowAsRawKeyboardRecordsAndFocusLossReleasesThem) {
    Install();
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        uint16_t vKey;
        uint16_t makeCode;
        uint16_t extendedFlag;
    };
    // Return and the keypad's Enter share virtual key and make code and differ by the E0 flag
    // alone. 'O' is 0x18 and '9' is 0x0A, from the letter table and the digit row of RawKeyOf.
    const Case cases[] = {
        {SDLK_o, SDL_SCANCODE_O, 'O', 0x18, 0},
        {SDLK_9, SDL_SCANCODE_9, '9', 0x0A, 0},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD, 0x0C, 0},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D, 0x1C, 0},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C, WinInput::kRiKeyE0},
        // The procedure tells the Shift keys apart by their make codes, the others by the flag.
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0x10, 0x36, 0},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x11, 0x1D, WinInput::kRiKeyE0},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25, 0x4B, WinInput::kRiKeyE0},
        {SDLK_F10, SDL_SCANCODE_F10, 0x79, 0x44, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        keys.clear();
        PushKey(c.key, c.scancode, true);
        PushKey(c.key, c.scancode, true, /*repeat=*/true);  // the game repeats by itself
        PushKey(c.key, c.scancode, false);
        Pump();
        // Three events go in and two records come out, as the repeated press is dropped.
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].vKey, c.vKey);
        EXPECT_EQ(keys[0].makeCode, c.makeCode);
        EXPECT_EQ(keys[0].flags, c.extendedFlag);
        // F10 too is expected as a plain WM_KEYDOWN here, although KeyMessageOf makes it a system
        // key.
        EXPECT_EQ(keys[0].message, Win::WM_KEYDOWN);
        EXPECT_EQ(keys[1].vKey, c.vKey);
        EXPECT_EQ(keys[1].flags, c.extendedFlag | WinInput::kRiKeyBreak);
        EXPECT_EQ(keys[1].message, Win::WM_KEYUP);
    }

    // Two keys down when the window loses the focus: both are released then, and their own
    // releases later add nothing.
    keys.clear();
    PushKey(SDLK_p, SDL_SCANCODE_P, true);
    PushKey(SDLK_UP, SDL_SCANCODE_UP, true);
    Pump();
    ASSERT_EQ(keys.size(), 2u);
    SDL_Event focus;
    std::memset(&focus, 0, sizeof(focus));
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = sdlWindow_;
    SDL_PushEvent(&focus);
    Pump();
    ASSERT_EQ(keys.size(), 4u);
    // The order of the two releases is not fixed, so the test asks only that both are releases and
    // that they are of different keys.
    EXPECT_NE(keys[2].flags & WinInput::kRiKeyBreak, 0);
    EXPECT_NE(keys[3].flags & WinInput::kRiKeyBreak, 0);
    EXPECT_NE(keys[2].vKey, keys[3].vKey);
    PushKey(SDLK_p, SDL_SCANCODE_P, false);
    Pump();
    // P was already released by the loss of focus; a second release would give a fifth record.
    EXPECT_EQ(keys.size(), 4u);
    // A key with no name in the game posts nothing.
    PushKey(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, true);
    Pump();
    // VirtualKeyOf has no entry for Caps Lock and gives 0.
    EXPECT_EQ(keys.size(), 4u);
}

// Pushes one motion, one button and one wheel event and reads them as a single mouse state. None
// of them carries a window id.
TEST_F(GlInputTest, TheMouseMovesAndPressesTheSystemMouse) {
    Install();
    void* raw = nullptr;
    ASSERT_EQ(WinInput::DirectInput8Create(nullptr, WinInput::kDirectInputVersion,
                                           WinInput::kIidDirectInput8W, &raw, nullptr),
              WinInput::kDiOk);
    auto* di = static_cast<WinInput::IDirectInput8W*>(raw);
    WinInput::IDirectInputDevice8W* mouse = nullptr;
    ASSERT_EQ(di->CreateDevice(WinInput::kGuidSysMouse, &mouse, nullptr), WinInput::kDiOk);
    mouse->SetDataFormat(&WinInput::kDataFormatMouse2);
    // Acquired before the events are pushed, so that the movement falls within the time the device
    // is held.
    ASSERT_EQ(mouse->Acquire(), WinInput::kDiOk);
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -3;
    SDL_PushEvent(&e);
    // Cleared between events because they share storage: the movement left from the last one would
    // otherwise be read as button fields.
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    Pump();
    WinInput::DiMouseState2 state;
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), WinInput::kDiOk);
    EXPECT_EQ(state.x, 5);
    // Mouse Y keeps SDL's sign, unlike the sticks. One wheel step is 120 units, so -1 reads as
    // -120.
    EXPECT_EQ(state.y, -3);
    EXPECT_EQ(state.z, -120);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 0x80);  // the right button is the pointer device's second
    mouse->Release();
    di->Release();
}

TEST_F(GlInputTest, TheKeyboardIsOneRawInputDeviceTheGameCanList) {
    Install();
    uint32_t count = 0;
    // With no list given, the call returns 0 and only writes the number of devices to `count`.
    ASSERT_EQ(WinInput::GetRawInputDeviceList(nullptr, &count, sizeof(WinInput::RawInputDeviceList)),
              0u);
    ASSERT_EQ(count, 1u);
    WinInput::RawInputDeviceList entry;
    // `count` now goes in as the room available; the single entry is enough because the count was
    // just checked to be 1.
    WinInput::GetRawInputDeviceList(&entry, &count, sizeof(entry));
    EXPECT_EQ(entry.type, WinInput::kRimTypeKeyboard);
    char16_t name[256] = {};
    // Counted in characters, not bytes, when the device name is asked for.
    uint32_t size = 256;
    ASSERT_NE(WinInput::GetRawInputDeviceInfoW(entry.device, WinInput::kRidiDeviceName, name, &size),
              WinInput::kRawError);
    // The keyboard manager skips devices whose names hold "Root".
    EXPECT_EQ(std::u16string(name).find(u"Root"), std::u16string::npos);
    UninstallInput();
    // `count` still holds 1 from before, so the zero below must have been written by this call.
    WinInput::GetRawInputDeviceList(nullptr, &count, sizeof(WinInput::RawInputDeviceList));
    EXPECT_EQ(count, 0u);
}

TEST(DeviceNameTest, NamesAreBoundedPrintableText) {
    struct Case {
        const char* in;
        std::u16string out;
    };
    // Must outlive `cases`, which keeps a pointer to its characters.
    const std::string longName(400, 'x');
    // Some literals are split, as in "a\x80" "b", because b is a hex digit and would be read as
    // part of the escape. The over-long pair gives two replacement marks but the three-byte
    // surrogate only one, and the name of 400 characters is cut to 127.
    const Case cases[] = {
        {"Pad", u"Pad"},
        {nullptr, u"?"},
        {"", u"?"},
        {"tab\there\nnew", u"tab?here?new"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xF0\x9F\x8E\xAE pad", u"\U0001F3AE pad"},
        // Broken UTF-8: a stray continuation, a lead cut short, an over-long slash, a surrogate.
        {"a\x80" "b", u"a\uFFFDb"},
        {"a\xC3" "b", u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD"},
        {longName.c_str(), std::u16string(kDeviceNameLimit, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in != nullptr ? c.in : "(null)");
        EXPECT_EQ(SanitiseDeviceName(c.in), c.out);
    }
}

// Uses no fixture on purpose, so no display is installed. It relies on the fixture's TearDown
// having removed the display of any test that ran before it.
TEST(GlInputInstallTest, NeedsTheDisplay) {
    std::string why;
    EXPECT_FALSE(InstallInput(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(IsInputInstalled());
}

}  // namespace
}  // namespace Prelk::Gl
