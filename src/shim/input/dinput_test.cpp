#include "shim/input/dinput.h"

#include <gtest/gtest.h>

#include <vector>

#include "shim/input/xinput.h"

namespace Prelk::WinInput {
namespace {

// Resets on both sides of a test, because devices and failure settings live outside the fixture
// and would otherwise reach the next test.
class DirectInputStandInTest : public ::testing::Test {
protected:
    DirectInputStandInTest() {
        DiReset();
        void* out = nullptr;
        EXPECT_EQ(
            DirectInput8Create(nullptr, kDirectInputVersion, kIidDirectInput8W, &out, nullptr),
            kDiOk);
        di = static_cast<IDirectInput8W*>(out);
    }
    ~DirectInputStandInTest() override {
        di->Release();
        DiReset();
    }
    std::vector<Guid> Enumerate(uint32_t deviceClass, uint32_t flags) {
        std::vector<Guid> out;
        // The callback type is a plain function pointer, so the lambda can capture nothing; the
        // vector travels through the context argument instead.
        di->EnumDevices(
            deviceClass,
            [](const DiDeviceInstance* instance, void* context) {
                static_cast<std::vector<Guid>*>(context)->push_back(instance->guidInstance);
                return kDiEnumContinue;
            },
            &out, flags);
        return out;
    }
    IDirectInput8W* di = nullptr;
};

// Guids from different n differ in data1 alone, which is enough for them to compare unequal.
Guid G(uint32_t n) {
    return Guid{n, 0, 0, {}};
}

TEST_F(DirectInputStandInTest, EnumerationFiltersByClassAndAttachment) {
    DiFakeDevice pad;
    pad.instance = G(1);
    DiFakeDevice mouse;
    mouse.deviceClass = kDi8DevClassPointer;
    mouse.instance = G(2);
    DiAddDevice(pad);
    DiAddDevice(mouse);
    EXPECT_EQ(Enumerate(kDi8DevClassGameCtrl, kDiEdflAttachedOnly), std::vector<Guid>{G(1)});
    EXPECT_EQ(Enumerate(kDi8DevClassPointer, kDiEdflAttachedOnly), std::vector<Guid>{G(2)});
    EXPECT_EQ(Enumerate(kDi8DevClassAll, 0), (std::vector<Guid>{G(1), G(2)}));
    DiSetAttached(G(1), false);
    EXPECT_TRUE(Enumerate(kDi8DevClassGameCtrl, kDiEdflAttachedOnly).empty());
    EXPECT_EQ(Enumerate(kDi8DevClassGameCtrl, 0), std::vector<Guid>{G(1)});
}

TEST_F(DirectInputStandInTest, DeviceStateNeedsFormatAcquisitionAndAttachment) {
    DiFakeDevice pad;
    pad.instance = G(1);
    pad.buttons = 2;
    DiAddDevice(pad);
    IDirectInputDevice8W* device = nullptr;
    ASSERT_EQ(di->CreateDevice(G(1), &device, nullptr), kDiOk);
    DiJoyState state;
    EXPECT_EQ(device->Acquire(), kDiErrInvalidParam);  // no data format yet
    EXPECT_EQ(device->SetDataFormat(&kDataFormatJoystick), kDiOk);
    EXPECT_EQ(device->GetDeviceState(sizeof(state), &state), kDiErrNotAcquired);
    EXPECT_EQ(device->Acquire(), kDiOk);
    DiJoyState fed;
    fed.buttons[1] = 0x80;
    fed.x = -77;
    DiSetJoyState(G(1), fed);
    EXPECT_EQ(device->GetDeviceState(sizeof(state), &state), kDiOk);
    EXPECT_EQ(state.buttons[1], 0x80);
    EXPECT_EQ(state.x, -77);
    // The size must fit the data format: 20 bytes is refused where the joystick state takes 80.
    EXPECT_EQ(device->GetDeviceState(20, &state), kDiErrInvalidParam);
    DiSetAttached(G(1), false);
    EXPECT_EQ(device->GetDeviceState(sizeof(state), &state), kDiErrInputLost);
    EXPECT_EQ(device->Acquire(), kDiErrInputLost);
    // The fixture's interface counts as one live object and the device as the other.
    EXPECT_EQ(DiLiveObjectCount(), 2);
    device->Release();
    EXPECT_EQ(DiLiveObjectCount(), 1);
    // The device is still unplugged here, so no new object can be made for it.
    EXPECT_EQ(di->CreateDevice(G(1), &device, nullptr), kDiErrDeviceNotReg);
}

TEST(XInputStandInTest, PacketNumberMovesOnlyWhenTheControlsChange) {
    XInputReset();
    XInputState state;
    EXPECT_EQ(XInputGetState(0, &state), kErrorDeviceNotConnected);
    EXPECT_EQ(XInputGetState(4, &state), kErrorBadArguments);
    XInputPlug(0);
    ASSERT_EQ(XInputGetState(0, &state), kErrorSuccess);
    const uint32_t first = state.packetNumber;
    XInputGamepad pad;
    pad.buttons = kXInputA;
    XInputSetGamepad(0, pad);
    XInputSetGamepad(0, pad);
    XInputGetState(0, &state);
    // Two identical writes count as one change, so the number rises by 1, not 2.
    EXPECT_EQ(state.packetNumber, first + 1);
    XInputReset();
}

}  // namespace
}  // namespace Prelk::WinInput
