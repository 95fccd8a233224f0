/*
 * Drives one manager against fake DirectInput devices and checks slot counts, button edges, repeat
 * timing and failed reads. Tests that need devices add them before calling Start, so that the
 * listing in Initialize finds them. The system mouse then takes slot 0 and the first added mouse
 * slot 1, whose values the tests read. One Update stands for one frame.
 */
#include "input/em_mouse_manager.h"

#include <vector>

#include "input/input_world_test_support.h"

namespace Prelk::Eva {
namespace {

namespace WI = WinInput;

// The same n gives the same GUIDs, so Mouse(1).instance names the device added earlier.
WI::DiFakeDevice Mouse(uint32_t n) {
    WI::DiFakeDevice d;
    d.deviceClass = WI::kDi8DevClassPointer;
    d.instance = Testing::TestGuid(0x500 + n);
    d.product = Testing::TestGuid(0x600 + n);
    d.name = u"Mouse";
    d.buttons = 5;
    return d;
}

class MouseTest : public Testing::InputWorldTest {
protected:
    // Create has to come first: Initialize takes the interface from EmDirectInput and does not
    // look for it again once set up.
    void Start() {
        EmDirectInput::GetInstance()->Create(Window());
        mice.Initialize();
    }
    EmMouseManager mice;
};

TEST_F(MouseTest, SystemMouseAndEachMouseTakeOneSlot) {
    WI::DiAddDevice(Mouse(1));
    WI::DiFakeDevice controller;
    controller.instance = Testing::TestGuid(9);
    WI::DiAddDevice(controller);  // a game controller, not a pointer device
    Start();
    EXPECT_EQ(mice.GetDeviceCount(), 2);
    const WI::DiDeviceRecord record = WI::DiInspect(WI::kGuidSysMouse);
    EXPECT_EQ(record.format, &WI::kDataFormatMouse2);
    EXPECT_EQ(record.cooperativeFlags, WI::kDisclNonExclusive | WI::kDisclForeground);
    mice.Refresh();
    EXPECT_EQ(mice.GetDeviceCount(), 2);
    // Eight more mice meet six free slots, so the listing stops once slot 7 is filled.
    for (uint32_t n = 2; n <= 9; ++n) WI::DiAddDevice(Mouse(n));
    mice.Refresh();
    EXPECT_EQ(mice.GetDeviceCount(), 8);
    mice.Finalize();
    EXPECT_EQ(mice.GetDeviceCount(), 0);
}

TEST_F(MouseTest, ButtonsHaveEdgesAndRepeat) {
    WI::DiAddDevice(Mouse(1));
    Start();
    WI::DiMouseState2 state;
    state.x = 5;
    state.y = -3;
    state.z = 120;
    state.buttons[1] = 0x80;
    WI::DiSetMouseState(Mouse(1).instance, state);
    mice.Update();
    EXPECT_EQ(mice.GetHeld(1), 0x2u);
    EXPECT_EQ(mice.GetPressed(1), 0x2u);
    EXPECT_EQ(mice.GetRepeat(1), 0x2u);
    int motion[3] = {};
    mice.GetMotion(1, motion);
    EXPECT_EQ(motion[0], 5);
    EXPECT_EQ(motion[1], -3);
    EXPECT_EQ(motion[2], 120);
    std::vector<int> repeats{1};
    // Frames 2 to 29 stay below the delay of 30; frame 30 gives (30 - 30) % 5 = 0 and frame 35
    // gives 5 % 5 = 0.
    for (int frame = 2; frame <= 35; ++frame) {
        mice.Update();
        EXPECT_EQ(mice.GetHeld(1), 0x2u);
        EXPECT_EQ(mice.GetPressed(1), 0u);
        if (mice.GetRepeat(1)) repeats.push_back(frame);
    }
    EXPECT_EQ(repeats, (std::vector<int>{1, 30, 35}));
    mice.GetMotion(1, motion);
    EXPECT_EQ(motion[0], 0);  // motion is per poll
    WI::DiSetMouseState(Mouse(1).instance, WI::DiMouseState2{});
    mice.Update();
    EXPECT_EQ(mice.GetReleased(1), 0x2u);
}

TEST_F(MouseTest, FailedReadsAnswerZeros) {
    WI::DiAddDevice(Mouse(1));
    Start();
    WI::DiMouseState2 state;
    state.x = 7;
    state.buttons[0] = 1;
    WI::DiSetMouseState(Mouse(1).instance, state);
    // The motion and button set above must not show through: a failed read clears the slot and
    // leaves only state -1.
    WI::DiSetReadFails(Mouse(1).instance, true);
    mice.Update();
    EXPECT_EQ(mice.GetDeviceState(1), -1);
    int motion[3] = {1, 1, 1};
    mice.GetMotion(1, motion);
    EXPECT_EQ(motion[0], 0);
    EXPECT_EQ(motion[1], 0);
    EXPECT_EQ(motion[2], 0);
    EXPECT_EQ(mice.GetHeld(1), 0u);
    // A detached device is expected to fail at Acquire, before the read, hence 0 in place of -1.
    WI::DiSetAttached(Mouse(1).instance, false);
    mice.Update();
    EXPECT_EQ(mice.GetDeviceState(1), 0);
    EXPECT_EQ(mice.GetDeviceState(8), 0);
    mice.GetMotion(0, nullptr);
}

TEST_F(MouseTest, WithoutDirectInputNothingIsListed) {
    mice.Initialize();
    mice.Update();
    EXPECT_EQ(mice.GetDeviceCount(), 0);
}

}  // namespace
}  // namespace Prelk::Eva
