/*
 * Drives the gamepad manager against fake XInput, DirectInput and WMI back ends and compares its
 * button words, sticks, names and rumble with worked values. A test plugs fake devices first, then
 * creates DirectInput and initializes the manager, because controllers are looked for at that
 * point. After that it sets a device's controls, calls Update once per simulated frame and reads
 * the getters. XInput pads show up in slots 0-3 and the first DirectInput controller in slot 4.
 * Tests that loop over setups reset the fakes and build a new manager for each case.
 */
#include "input/em_gamepad_manager.h"

#include <cstring>
#include <vector>

#include "input/input_world_test_support.h"

namespace Prelk::Eva {
namespace {

namespace WI = WinInput;
using Testing::TestGuid;

// The fixture owns its own manager instead of using the singleton, so slots, repeat counters and
// button maps begin fresh in each test.
class GamepadTest : public Testing::InputWorldTest {
protected:
    // Fake devices have to be added before this call. DirectInput is created first so that
    // Initialize has an interface to search for controllers.
    void Start() {
        EmDirectInput::GetInstance()->Create(Window());
        manager.Initialize();
    }
    // A pad whose controls are set on user 0, then one poll.
    uint32_t PollPad(const WI::XInputGamepad& pad) {
        // Update decodes a pad only when its packet number has changed, so the controls go in
        // through the setter that stands for a new packet. The packet number test below uses
        // XInputSetState to get the opposite.
        WI::XInputSetGamepad(0, pad);
        manager.Update();
        return manager.GetHeld(0);
    }

    EmGamepadManager manager;
};

// A DirectInput controller: product word 0xBEEF0000 | n, axes X, Y, Z, Rx, a hat, `buttons`.
WI::DiFakeDevice Controller(uint32_t n, uint32_t buttons = 10) {
    WI::DiFakeDevice d;
    // The instance GUID depends on n alone, so a test can call Controller(1) again just to address
    // the fake it added earlier.
    d.instance = TestGuid(0x1000 + n);
    d.product = TestGuid(0xBEEF0000u | n);
    // The suffix is the single character '0' + n, so it is a digit only for n from 0 to 9.
    d.name = u"Arcade Stick " + std::u16string(1, static_cast<char16_t>(u'0' + n));
    // The flags follow the axis order X, Y, Z, Rx, Ry, Rz. The first four present become the
    // sticks, so here Z and Rx act as the right stick.
    d.axes = {true, true, true, true, false, false};
    d.pov = true;
    d.buttons = buttons;
    d.constantForce = true;
    return d;
}

TEST_F(GamepadTest, XInputControlsFillTheirBitsOfTheWord) {
    struct Case {
        uint16_t buttons;
        uint8_t leftTrigger, rightTrigger;
        uint32_t word;
    };
    // A d-pad direction sets two bits, its own in bits 0-3 and the matching one in bits 4-7, which
    // the left stick also uses: up gives 0x1 | 0x10 = 0x11. A trigger counts as a button only
    // above 30, hence the pair 31 and 30.
    const Case cases[] = {
        {WI::kXInputDpadUp, 0, 0, 0x11},
        {WI::kXInputDpadDown, 0, 0, 0x22},
        {WI::kXInputDpadLeft, 0, 0, 0x44},
        {WI::kXInputDpadRight, 0, 0, 0x88},
        {WI::kXInputBack, 0, 0, 0x100},
        {WI::kXInputStart, 0, 0, 0x200},
        {WI::kXInputY, 0, 0, 0x10000},
        {WI::kXInputB, 0, 0, 0x20000},
        {WI::kXInputA, 0, 0, 0x40000},
        {WI::kXInputX, 0, 0, 0x80000},
        {WI::kXInputLeftShoulder, 0, 0, 0x100000},
        {WI::kXInputRightShoulder, 0, 0, 0x200000},
        {WI::kXInputLeftThumb, 0, 0, 0x1000000},
        {WI::kXInputRightThumb, 0, 0, 0x2000000},
        {0, 31, 0, 0x400000},
        {0, 30, 0, 0},
        {0, 0, 255, 0x800000},
        {WI::kXInputA | WI::kXInputDpadUp, 0, 0, 0x40011},
    };
    WI::XInputPlug(0);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // A neutral poll between cases releases everything, so the whole word of the next case is
        // new and the pressed edges equal the held word.
        PollPad({});
        WI::XInputGamepad pad;
        pad.buttons = c.buttons;
        pad.leftTrigger = c.leftTrigger;
        pad.rightTrigger = c.rightTrigger;
        EXPECT_EQ(PollPad(pad), c.word);
        EXPECT_EQ(manager.GetPressed(0), c.word);
        // The analog value is reported even when the trigger bit is off: 30 reads back as 30 while
        // the word stays 0. A kind other than 4 or 5 reads 0.
        EXPECT_EQ(manager.GetTrigger(0, 4), c.leftTrigger);
        EXPECT_EQ(manager.GetTrigger(0, 5), c.rightTrigger);
        EXPECT_EQ(manager.GetTrigger(0, 3), 0);
    }
}

TEST_F(GamepadTest, XInputSticksAreDeadZonedAndScaled) {
    struct Case {
        int16_t raw;
        int value;
        uint32_t leftXBits;   // against the dead zone, 2500
        uint32_t rightXBits;  // against the threshold, 3000
    };
    // The raw value is brought to a scale of 10000, the dead zone is taken off and the rest is
    // stretched back to full range. 16384 is about 5000, which leaves 2500 of 7500, so 3333. 13107
    // is about 4000 and gives 2000, too little for either direction bit. 8191 falls just inside
    // the dead zone.
    const Case cases[] = {
        {13107, 2000, 0, 0},
        {16384, 3333, 0x80, 0x4000},
        {-32768, -10000, 0x40, 0x2000},
        {32767, 10000, 0x80, 0x4000},
        {8191, 0, 0, 0},
        {0, 0, 0, 0},
        {-16384, -3333, 0x40, 0x2000},
    };
    WI::XInputPlug(0);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(EmXInputStickValue(c.raw, 2500), c.value);
        WI::XInputGamepad pad;
        pad.thumbLX = c.raw;
        EXPECT_EQ(PollPad(pad), c.leftXBits);
        EXPECT_EQ(manager.GetStickLeftX(0), c.value);
        // The raw axis getter bypasses both scaling and dead zone and returns the XInput number
        // itself.
        EXPECT_EQ(manager.GetRawAxisX(0), c.raw);
        pad = {};
        pad.thumbRX = c.raw;
        EXPECT_EQ(PollPad(pad), c.rightXBits);
        EXPECT_EQ(manager.GetStickRightX(0), c.value);
    }
    // The Y axes: up is positive.
    WI::XInputGamepad pad;
    pad.thumbLY = 16384;
    pad.thumbRY = -16384;
    // The left stick up sets 0x10 and the right stick down sets 0x1000. The two sticks have
    // separate direction bits, so they can be told apart in one word.
    EXPECT_EQ(PollPad(pad), 0x10u | 0x1000u);
    EXPECT_EQ(manager.GetRightStickDirections(0), 2);
    pad.thumbRX = -32768;
    pad.thumbRY = 32767;
    PollPad(pad);
    EXPECT_EQ(manager.GetRightStickDirections(0), 4 | 1);
}

TEST_F(GamepadTest, UnchangedPacketNumberKeepsHeldAndClearsEdges) {
    WI::XInputPlug(0);
    Start();
    WI::XInputGamepad pad;
    pad.buttons = WI::kXInputA;
    ASSERT_EQ(PollPad(pad), 0x40000u);
    // Different controls under the same packet number are not read again.
    WI::XInputState same;
    // Reading the state, changing only the buttons and writing it back leaves the packet number as
    // it was, which is what makes Update skip the new buttons.
    WI::XInputGetState(0, &same);
    same.gamepad.buttons = WI::kXInputB;
    WI::XInputSetState(0, same);
    manager.Update();
    EXPECT_EQ(manager.GetHeld(0), 0x40000u);
    EXPECT_EQ(manager.GetPressed(0), 0u);
    EXPECT_EQ(manager.GetReleased(0), 0u);
    // The repeat word is cleared along with the edges, so a skipped packet does not report the
    // press frame's repeat a second time.
    EXPECT_EQ(manager.GetRepeat(0), 0u);
}

TEST_F(GamepadTest, ButtonHeldThroughClearStatesReadsHeldWithoutANewPacket) {
    WI::XInputPlug(0);
    Start();
    WI::XInputGamepad pad;
    pad.buttons = WI::kXInputA;
    ASSERT_EQ(PollPad(pad), 0x40000u);
    manager.ClearStates();
    EXPECT_EQ(manager.GetHeld(0), 0u);
    // The pad sends no new packet: the held button must come back as held, and as a press
    // edge from the cleared state, never as a release.
    manager.Update();
    EXPECT_EQ(manager.GetHeld(0), 0x40000u);
    EXPECT_EQ(manager.GetReleased(0), 0u);
    // The second Update shows that the forced decode happens once: the press edge is gone while
    // the button stays held.
    manager.Update();
    EXPECT_EQ(manager.GetHeld(0), 0x40000u);
    EXPECT_EQ(manager.GetPressed(0), 0u);
}

TEST_F(GamepadTest, AutoRepeatCountsThePressFrameAsTheFirst) {
    struct Case {
        int delay, interval;
        std::vector<int> frames;
    };
    // The press frame is frame 1 and the delay counts from it, so 30 and 5 fire on 1, 30, 35 and
    // so on, not on 31. An interval of 0 turns repeat off completely, even on the press frame,
    // while the pressed edge still arrives.
    const Case cases[] = {
        {30, 5, {1, 30, 35, 40, 45}},
        {3, 2, {1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23,
                25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45}},
        {30, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay * 100 + c.interval);
        ResetAll();
        EmGamepadManager pads;
        WI::XInputPlug(0);
        pads.Initialize();
        pads.SetRepeat(c.delay, c.interval);
        WI::XInputGamepad pad;
        pad.buttons = WI::kXInputA;
        WI::XInputSetGamepad(0, pad);
        std::vector<int> frames;
        int pressedFrames = 0;
        for (int frame = 1; frame <= 45; ++frame) {
            pads.Update();
            if (pads.GetRepeat(0) & 0x40000) frames.push_back(frame);
            if (pads.GetPressed(0) & 0x40000) ++pressedFrames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(pressedFrames, 1);
        // Released: no repeat, and a new press starts over.
        WI::XInputSetGamepad(0, {});
        pads.Update();
        EXPECT_EQ(pads.GetReleased(0), 0x40000u);
        EXPECT_EQ(pads.GetRepeat(0), 0u);
    }
}

TEST_F(GamepadTest, WithoutControllersTheXInputSlotsReadNothing) {
    Start();
    manager.Update();
    EXPECT_EQ(manager.GetDeviceCount(), 4);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(manager.GetDeviceState(slot), 0);
        EXPECT_EQ(manager.GetHeld(slot), 0u);
        EXPECT_EQ(manager.GetStickLeftX(slot), 0);
        EXPECT_EQ(manager.GetXInputSubType(slot), 0);
    }
    // The number in the name is the slot plus one, and the name is there without a pad in the
    // slot.
    EXPECT_STREQ(manager.GetDeviceName(0), "ID_X360_CONTROLLER@1");
    EXPECT_EQ(manager.GetConnectedCount(), 0);
    EXPECT_EQ(manager.GetXInputSlotCount(), 0);
}

TEST_F(GamepadTest, XInputFailuresKeepTheWords) {
    WI::XInputPlug(1);
    Start();
    WI::XInputGamepad pad;
    pad.buttons = WI::kXInputX;
    WI::XInputSetGamepad(1, pad);
    manager.Update();
    ASSERT_EQ(manager.GetHeld(1), 0x80000u);
    // One connected pad, here user 1, is enough for the XInput slots to count as four, in this
    // count and in the total below.
    EXPECT_EQ(manager.GetXInputSlotCount(), 4);
    EXPECT_EQ(manager.GetConnectedCount(), 4);

    WI::XInputSetReadError(1, 5);
    manager.Update();
    EXPECT_EQ(manager.GetDeviceState(1), -1);
    EXPECT_EQ(manager.GetHeld(1), 0u);  // readers answer 0 for a slot that is not connected
    // The failed read changes the state but not the stored word. GetHeld hides it because the slot
    // is not connected, so only GetSlot shows the old value.
    EXPECT_EQ(manager.GetSlot(1).held, 0x80000u);

    WI::XInputSetReadError(1, 0);
    WI::XInputUnplug(1);
    manager.Update();
    EXPECT_EQ(manager.GetDeviceState(1), 0);
    EXPECT_EQ(manager.GetSlot(1).held, 0x80000u);
    // The press edge is also still the one from the last good poll, since neither the failed read
    // nor the unplugged poll recomputes edges.
    EXPECT_EQ(manager.GetSlot(1).pressed, 0x80000u);
}

TEST_F(GamepadTest, NothingIsPolledWhileTheWindowHasNoInput) {
    Testing::FakeInputHost host;
    EmSetInputHost(&host);
    WI::XInputPlug(0);
    Start();
    host.focus = false;
    WI::XInputGamepad pad;
    pad.buttons = WI::kXInputA;
    EXPECT_EQ(PollPad(pad), 0u);
    // The pad is plugged in, yet the slot stays at state 0 until an Update runs with focus.
    EXPECT_EQ(manager.GetDeviceState(0), 0);
    host.focus = true;
    EXPECT_EQ(PollPad(pad), 0x40000u);
}

TEST_F(GamepadTest, DirectInputHatAnglesSetDirectionBits) {
    struct Case {
        uint32_t pov;
        uint32_t low;
    };
    // Angles are in hundredths of a degree and only exact multiples of 45 degrees count: 9000 is
    // right, 9001 is nothing. 4500 is up and right, 1 | 8 = 9, repeated in bits 4-7 to give 0x99.
    // 36000 is taken as up like 0, and 0xFFFF is a centred hat.
    const Case cases[] = {
        {0, 0x11},     {4500, 0x99},  {9000, 0x88},    {13500, 0xAA}, {18000, 0x22},
        {22500, 0x66}, {27000, 0x44}, {31500, 0x55},   {36000, 0x11}, {0xFFFF, 0},
        {1000, 0},     {9001, 0},     {0xFFFFFFFF, 0},
    };
    WI::DiAddDevice(Controller(1));
    Start();
    ASSERT_EQ(manager.GetDeviceCount(), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pov);
        WI::DiJoyState state;
        state.pov[0] = c.pov;
        WI::DiSetJoyState(Controller(1).instance, state);
        manager.Update();
        EXPECT_EQ(manager.GetHeld(4) & 0xFF, c.low);
        EXPECT_EQ(EmHatDirections(c.pov), c.low & 0xF);
    }
}

TEST_F(GamepadTest, DirectInputControllerGetsTheDefaultMap) {
    WI::DiFakeDevice d = Controller(1);
    // Five axes are present but the sticks take only four, so Ry stays out of the default map
    // although its range is still set.
    d.axes = {true, true, true, true, true, false};
    d.slider = true;
    WI::DiAddDevice(d);
    Start();
    ASSERT_EQ(manager.GetDeviceCount(), 5);
    const EmButtonMap& map = manager.GetButtonMap(4);
    // Buttons 0-9 land in entries 11-20. Entries 5-10 stay unmapped, so by default the directions
    // come from the hat and sticks, and bits 8-9 from nothing.
    const uint32_t expected[28] = {
        0x10100, 0x10200, 0x10400, 0x10800,  // X, Y, Z, Rx: the first four axes
        0x20000,                             // the hat
        0,       0,       0,       0,       0,       0, 0x80000, 0x80001, 0x80002, 0x80003, 0x80004,
        0x80005, 0x80006, 0x80007, 0x80008, 0x80009, 0, 0,       0,       0,       0,       0,
        0x40000,  // the slider
    };
    for (int e = 0; e < 28; ++e) EXPECT_EQ(map.entries[e], expected[e]) << "entry " << e;

    const WI::DiDeviceRecord record = WI::DiInspect(d.instance);
    EXPECT_EQ(record.format, &WI::kDataFormatJoystick);
    // DirectInput gives force feedback only to a device held exclusively, so the rumble effect
    // depends on this flag.
    EXPECT_EQ(record.cooperativeFlags, WI::kDisclExclusive | WI::kDisclBackground);
    EXPECT_EQ(record.cooperativeWindow, Window());
    for (int a = 0; a < 5; ++a)
        EXPECT_EQ(record.ranges[a], (std::array<int32_t, 2>{-10000, 10000}));
    EXPECT_EQ(record.effectsCreated, 1);
    EXPECT_EQ(record.effectAtCreation.duration, WI::kInfinite);
    EXPECT_EQ(record.effectAtCreation.gain, 10000u);
    EXPECT_EQ(record.effectAtCreation.axes, 2u);
    // The effect is made once with endless duration and no force. The pad stays still until
    // SetVibration changes the magnitude.
    EXPECT_EQ(record.effectMagnitude, 0);
    EXPECT_TRUE(manager.HasObject(4, 6));
    EXPECT_TRUE(manager.HasObject(4, 7));
    // Buttons are numbered from object 8, so with ten of them 17 is the last one present.
    EXPECT_TRUE(manager.HasObject(4, 8 + 9));
    EXPECT_FALSE(manager.HasObject(4, 8 + 10));
    EXPECT_STREQ(manager.GetDeviceName(4), "Arcade Stick 1");

    // The k-th button sets bit 16 + k (the slider rests at its centre).
    WI::DiJoyState state;
    state.buttons[3] = 0x80;
    // A controller with few buttons also reads its slider as two buttons, so a slider away from
    // the centre could add bit 30 or 31 to the word checked below.
    state.slider[0] = 0x7FFF;
    WI::DiSetJoyState(d.instance, state);
    manager.Update();
    EXPECT_EQ(manager.GetHeld(4), 1u << 19);
}

TEST_F(GamepadTest, DirectInputSticksAreNegatedOnYAndDeadZoned) {
    WI::DiAddDevice(Controller(1));
    Start();
    WI::DiJoyState state;
    state.x = 6000;
    state.y = -6000;  // DirectInput's Y grows downwards: this is up
    state.z = -10000;
    state.rx = 2000;
    WI::DiSetJoyState(Controller(1).instance, state);
    manager.Update();
    // 6000 lies 3500 above the dead zone of 2500, and 3500 * 10000 / 7500 is cut to 4666. Y gives
    // the same after its sign is turned.
    EXPECT_EQ(manager.GetStickLeftX(4), 4666);
    EXPECT_EQ(manager.GetStickLeftY(4), 4666);
    EXPECT_EQ(manager.GetStickRightX(4), -10000);
    EXPECT_EQ(manager.GetStickRightY(4), 0);
    EXPECT_EQ(manager.GetHeld(4), 0x80u | 0x10u | 0x2000u);
    // Raw axes keep DirectInput's own sign and skip the dead zone, so Y is -6000 here although the
    // stick getter reports up as positive.
    EXPECT_EQ(manager.GetRawAxisY(4), -6000);
    EXPECT_EQ(manager.GetRawAxisRx(4), 2000);

    const struct {
        int value, deadZone, result;
    } cases[] = {{2500, 2500, 0},        {-2500, 2500, 0}, {2501, 2500, 1}, {10000, 2500, 10000},
                 {-10000, 2500, -10000}, {300, 0, 300},    {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(EmDirectInputStickValue(c.value, c.deadZone), c.result) << c.value;
    }
}

TEST_F(GamepadTest, XInputDevicesAreSkippedFromDirectInput) {
    struct Case {
        const char16_t* pnpId;  // null: no entity at all
        bool wmiFails;
        bool listed;
    };
    // A device is left out only if a PnP id contains its vendor and product ids, in either letter
    // case, together with the IG_ mark of XInput devices. Missing any of these, or without an
    // answer from WMI, the controller is listed, so a failed query does not hide it.
    const Case cases[] = {
        {u"USB\\VID_BEEF&PID_0001&IG_00\\6&1A2B", false, false},
        {u"HID\\VID_beef&PID_0001&IG_01\\7&0", false, false},
        {u"USB\\VID_BEEF&PID_0001\\6&1A2B", false, true},  // same ids but not an XInput device
        {u"USB\\VID_BEEF&PID_0002&IG_00\\6&1A2B", false, true},
        {u"USB\\VID_BEEF&PID_0001&IG_00\\6&1A2B", true, true},  // no answer: not XInput
        {nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pnpId != nullptr ? std::string(c.pnpId, c.pnpId + 10) : "none");
        ResetAll();
        // An entity that has no id comes first, so the search has to step over it to reach the one
        // that matters.
        WI::WmiAddPnpEntityWithoutId();
        if (c.pnpId != nullptr) WI::WmiAddPnpEntity(c.pnpId);
        WI::WmiSetFails(c.wmiFails);
        WI::DiFakeDevice d = Controller(1);
        // The product word holds the product id in the high half and the vendor id in the low
        // half, here 0x0001BEEF, matching VID_BEEF and PID_0001.
        d.product = TestGuid((0x0001u << 16) | 0xBEEF);
        WI::DiAddDevice(d);
        EmGamepadManager pads;
        EmDirectInput::GetInstance()->Create(Window());
        pads.Initialize();
        EXPECT_EQ(pads.GetDeviceCount(), c.listed ? 5 : 4);
    }
}

TEST_F(GamepadTest, AtMostEightDirectInputControllersEachOnce) {
    for (uint32_t n = 1; n <= 9; ++n) WI::DiAddDevice(Controller(n));
    Start();
    // Four XInput slots plus eight controllers fill all twelve, so the ninth controller finds no
    // slot.
    EXPECT_EQ(manager.GetDeviceCount(), 12);
    EXPECT_STREQ(manager.GetDeviceName(11), "Arcade Stick 8");
    EXPECT_EQ(WI::DiInspect(Controller(9).instance).format, nullptr);  // never opened
    EXPECT_EQ(manager.GetDeviceName(12), nullptr);
    EXPECT_EQ(manager.GetDeviceName(-1), nullptr);

    manager.ReleaseDevices();
    WI::DiAddDevice(Controller(1));
    manager.Refresh();
    manager.Refresh();  // nothing new: the controllers held are not added again
    EXPECT_EQ(manager.GetDeviceCount(), 12);
    manager.Finalize();
    EXPECT_EQ(manager.GetDeviceCount(), 4);
    // The live count covers the DirectInput interface as well as devices and effects, so it can
    // reach zero only after this release.
    EmDirectInput::GetInstance()->Release();
    EXPECT_EQ(WI::DiLiveObjectCount(), 0);
}

TEST_F(GamepadTest, UnpluggedDirectInputControllerKeepsItsSlot) {
    WI::DiAddDevice(Controller(1));
    Start();
    WI::DiJoyState state;
    // A button byte of 1 counts as down although DirectInput itself reports 0x80: the word
    // expected below contains bit 16.
    state.buttons[0] = 1;
    state.x = 10000;
    WI::DiSetJoyState(Controller(1).instance, state);
    manager.Update();
    ASSERT_EQ(manager.GetHeld(4), 0x10000u | 0x80u);
    EXPECT_EQ(manager.GetConnectedCount(), 1);

    WI::DiSetAttached(Controller(1).instance, false);
    manager.Update();
    EXPECT_EQ(manager.GetDeviceState(4), 0);
    // Unlike an XInput slot, a DirectInput slot drops its stored words and sticks when the
    // controller is lost. That is why a button still down on its return gives a new press edge.
    EXPECT_EQ(manager.GetSlot(4).held, 0u);
    EXPECT_EQ(manager.GetSlot(4).sticks[0], 0);
    EXPECT_EQ(manager.GetDeviceCount(), 5);

    WI::DiSetAttached(Controller(1).instance, true);
    manager.Update();
    EXPECT_EQ(manager.GetDeviceState(4), 1);
    EXPECT_EQ(manager.GetPressed(4), 0x10000u | 0x80u);

    WI::DiSetReadFails(Controller(1).instance, true);
    manager.Update();
    EXPECT_EQ(manager.GetDeviceState(4), -1);
    EXPECT_EQ(manager.GetSlot(4).held, 0u);
}

TEST_F(GamepadTest, FewButtonsControllerReadsItsSliderAsTwoButtons) {
    struct Case {
        uint32_t buttons;
        int32_t slider;
        uint32_t top;
    };
    // The centre is 0x7FFF and the distance must exceed the threshold of 3000: 3001 above sets bit
    // 31, 3000 does not, and the low end sets bit 30. Fourteen buttons fill bits 16-29 and leave
    // those two free; a fifteenth needs bit 30, so the slider is then not read as buttons.
    const Case cases[] = {
        {12, 0xFFFF, 0x80000000u},        {12, 0, 0x40000000u},   {12, 0x7FFF, 0},
        {14, 0x7FFF + 3001, 0x80000000u}, {14, 0x7FFF + 3000, 0}, {15, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons * 100000 + c.slider);
        ResetAll();
        WI::DiFakeDevice d = Controller(1, c.buttons);
        d.slider = true;
        WI::DiAddDevice(d);
        EmGamepadManager pads;
        // The controller is opened even without a window, as the count of 5 below confirms.
        EmDirectInput::GetInstance()->Create(nullptr);
        pads.Initialize();
        ASSERT_EQ(pads.GetDeviceCount(), 5);
        WI::DiJoyState state;
        state.slider[0] = c.slider;
        WI::DiSetJoyState(d.instance, state);
        pads.Update();
        EXPECT_EQ(pads.GetHeld(4) & 0xC0000000u, c.top);
        EXPECT_EQ(pads.GetSlot(4).slider, c.slider);
    }
}

TEST_F(GamepadTest, RumbleIsScaledPerKindOfPad) {
    WI::XInputPlug(0);
    WI::DiAddDevice(Controller(1));
    Start();
    // Rumble goes only to connected slots, and a slot becomes connected in Update, so one poll has
    // to come first.
    manager.Update();
    // A motor value above 16 bits is held at 0xFFFF, not cut to its low half, which would be 0 for
    // 0x20000.
    const uint32_t strong[2] = {0x20000, 5};
    manager.SetVibration(0, strong);
    EXPECT_EQ(WI::XInputLastVibration(0).leftMotorSpeed, 0xFFFF);
    EXPECT_EQ(WI::XInputLastVibration(0).rightMotorSpeed, 5);

    struct Case {
        uint32_t left, right;
        int32_t x, y, magnitude;
    };
    // Each motor is scaled from 65535 to 10000 and becomes one part of a direction, left as x and
    // right as y. The magnitude is the length of that vector: 5000 and 5000 give 7071. For 999 and
    // 10000 it is 10049, which exceeds DirectInput's limit and is sent as 10000.
    const Case cases[] = {
        {65535, 0, 10000, 0, 10000},
        {32768, 32768, 5000, 5000, 7071},
        {0, 0, 0, 0, 0},
        {0x20000, 0x20000, 10000, 10000, 10000},
        {6553, 65535, 999, 10000, 10049},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        const uint32_t motors[2] = {c.left, c.right};
        manager.SetVibration(4, motors);
        const WI::DiDeviceRecord record = WI::DiInspect(Controller(1).instance);
        EXPECT_EQ(record.effectDirection, (std::array<int32_t, 2>{c.x, c.y}));
        EXPECT_EQ(record.effectMagnitude, std::min(c.magnitude, 10000));
        EXPECT_EQ(record.effectLastFlags, 0x20000140u);
    }
    // Only connected slots rumble.
    const int sent = WI::XInputVibrationCount(1);
    manager.SetVibration(1, strong);
    EXPECT_EQ(WI::XInputVibrationCount(1), sent);
}

TEST_F(GamepadTest, NamesTagsAndIndexChecks) {
    WI::XInputPlug(1);
    WI::XInputSetBatteryType(1, WI::kBatteryTypeAlkaline);
    WI::XInputSetSubType(1, 8);
    WI::DiAddDevice(Controller(1));
    Start();
    manager.Update();
    // The battery type decides between the wired and the wireless name, so the alkaline pad in
    // slot 1 differs from the empty slot 2.
    EXPECT_STREQ(manager.GetDeviceName(1), "ID_X360_WIRELESS_CONTROLLER@2");
    EXPECT_STREQ(manager.GetDeviceName(2), "ID_X360_CONTROLLER@3");
    EXPECT_EQ(manager.GetXInputSubType(1), 8);
    manager.SetDeviceName(4, "My Stick");
    manager.SetDeviceName(4, "");
    manager.SetDeviceName(0, "Not Here");
    EXPECT_STREQ(manager.GetDeviceName(4), "My Stick");
    // Renaming works on the DirectInput slot but leaves an XInput slot with its built-in name.
    EXPECT_STREQ(manager.GetDeviceName(0), "ID_X360_CONTROLLER@1");

    uint8_t guid[16];
    manager.GetProductGuid(4, guid);
    const uint32_t productWord = 0xBEEF0001;
    EXPECT_EQ(std::memcmp(guid, &productWord, 4), 0);
    manager.GetProductGuid(0, guid);
    EXPECT_EQ(std::count(guid, guid + 16, 0), 16);

    manager.SetDeviceTag(4, 77);
    manager.SetDeviceSubTag(4, 5, 1);
    manager.SetDeviceTag(12, 1);
    manager.SetDeviceTag(-1, 1);
    manager.SetDeviceSubTag(4, 9, 2);
    manager.SetDeviceSubTag(-3, 9, 0);
    EXPECT_EQ(manager.GetDeviceTag(4), 77);
    // Tags written to a bad slot are dropped, not redirected to slot 0 as the inspection getters
    // do with a bad index.
    EXPECT_EQ(manager.GetDeviceTag(12), 0);
    EXPECT_EQ(manager.GetDeviceSubTag(4, 1), 5);
    EXPECT_EQ(manager.GetDeviceSubTag(4, 0), 0);
    EXPECT_EQ(manager.GetDeviceSubTag(4, 2), 0);
    manager.SetListEntry(0, 3);
    // Writing an entry the list does not have does not enlarge it, so the value 3 is lost and the
    // read gives 0.
    EXPECT_EQ(manager.GetListEntry(0), 0);
    EXPECT_EQ(manager.GetListEntry(-1), 0);
    EXPECT_EQ(manager.GetDeviceState(40), 0);
    EXPECT_EQ(manager.GetHeld(-1), 0u);
    manager.InjectButtons(99, 1);
    // The slot is checked before the motor pointer is used, so a null pointer does no harm with a
    // bad slot.
    manager.SetVibration(-2, nullptr);

    int range[2] = {};
    manager.GetAnalogRange(range);
    EXPECT_EQ(range[0], 10000);
    EXPECT_EQ(range[1], 10000);
    int cleared = 5;
    manager.ReservedClear(&cleared);
    EXPECT_EQ(cleared, 0);
}

TEST_F(GamepadTest, InjectedButtonsAndInstalledMaps) {
    WI::DiAddDevice(Controller(1));
    Start();
    manager.Update();
    manager.InjectButtons(4, 0x40000);
    // An injected word takes effect at once, with its press edges, without waiting for an Update.
    EXPECT_EQ(manager.GetHeld(4), 0x40000u);
    EXPECT_EQ(manager.GetPressed(4), 0x40000u);
    EXPECT_EQ(manager.GetReleased(4), 0u);

    // An XInput-like layout: button 2 as A (entry 13), the X axis pushed left as d-pad left.
    EmButtonMap map;
    map.entries[13] = EmButtonCode(2);
    // Entry 7 is the left direction, which sets 0x4 and 0x40. With the negative flag it is on once
    // X drops below -3000, and the test uses -5000.
    map.entries[7] = EmAxisCode(0) | kEmCodeAxisNegative;
    map.entries[5] = kEmCodeHat | (1u << 8);
    manager.SetButtonMap(4, &map);
    // Installing a map clears the slot's words, so the injected button does not linger, but the
    // slot stays connected.
    EXPECT_EQ(manager.GetSlot(4).held, 0u);
    EXPECT_EQ(manager.GetDeviceState(4), 1);
    WI::DiJoyState state;
    state.buttons[2] = 0x80;
    state.x = -5000;
    // 31500 is up and left, and entry 5 asks only for up, so it matches. The hat's left adds
    // nothing because entry 4 is empty in this map; the left bits come from the X axis.
    state.pov[0] = 31500;
    WI::DiSetJoyState(Controller(1).instance, state);
    manager.Update();
    EXPECT_EQ(manager.GetHeld(4), 0x40000u | 0x4u | 0x40u | 0x1u | 0x10u);
    manager.ClearStates();
    EXPECT_EQ(manager.GetHeld(4), 0u);
}

TEST_F(GamepadTest, AFullDeadZoneDoesNotDivideByZero) {
    WI::XInputPlug(0);
    Start();
    // A dead zone of 10000 leaves a range of 10000 - 10000 = 0 to stretch over. The test fixes
    // only the bounds and sign of the result, not its exact value.
    manager.SetAnalogThresholds(10000, 3000);
    WI::XInputGamepad pad;
    pad.thumbLX = -32768;
    PollPad(pad);
    EXPECT_GE(manager.GetStickLeftX(0), -10000);
    EXPECT_LE(manager.GetStickLeftX(0), 0);
}

}  // namespace
}  // namespace Prelk::Eva
