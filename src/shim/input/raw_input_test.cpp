#include "shim/input/raw_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk::WinInput {
namespace {

class RawInputTest : public ::testing::Test {
protected:
    // Resetting on both sides makes the expected counts exact: a device left by another test would
    // turn the 2 listed below into 3.
    RawInputTest() { RawReset(); }
    ~RawInputTest() override { RawReset(); }
};

TEST_F(RawInputTest, DeviceListAndNamesUseTheSizeProtocol) {
    const auto keyboard = RawPlugDevice(kRimTypeKeyboard, u"\\\\?\\HID#VID_1#1");
    const auto mouse = RawPlugDevice(kRimTypeMouse, u"\\\\?\\HID#VID_2#1");
    uint32_t count = 0;
    EXPECT_EQ(GetRawInputDeviceList(nullptr, &count, sizeof(RawInputDeviceList)), 0u);
    EXPECT_EQ(count, 2u);
    std::vector<RawInputDeviceList> list(1);
    // Room for one entry with two devices plugged: the call must fail and still report 2, so a
    // caller can grow its buffer and retry.
    count = 1;
    EXPECT_EQ(GetRawInputDeviceList(list.data(), &count, sizeof(RawInputDeviceList)), kRawError);
    EXPECT_EQ(count, 2u);
    list.resize(2);
    EXPECT_EQ(GetRawInputDeviceList(list.data(), &count, sizeof(RawInputDeviceList)), 2u);
    EXPECT_EQ(list[0].device, keyboard);
    EXPECT_EQ(list[0].type, kRimTypeKeyboard);
    EXPECT_EQ(list[1].device, mouse);

    uint32_t size = 0;
    EXPECT_EQ(GetRawInputDeviceInfoW(keyboard, kRidiDeviceName, nullptr, &size), 0u);
    // The size counts characters with the terminator: 15 in the name plus 1.
    EXPECT_EQ(size, 16u);
    std::u16string name(size, u'\0');
    size = 4;
    EXPECT_EQ(GetRawInputDeviceInfoW(keyboard, kRidiDeviceName, name.data(), &size), kRawError);
    // Succeeds without setting size again, because the failed call above must have raised it from
    // 4 to the needed 16.
    EXPECT_EQ(GetRawInputDeviceInfoW(keyboard, kRidiDeviceName, name.data(), &size), 16u);
    EXPECT_EQ(std::u16string(name.c_str()), u"\\\\?\\HID#VID_1#1");

    RidDeviceInfo info;
    info.size = sizeof(info);
    size = sizeof(info);
    EXPECT_EQ(GetRawInputDeviceInfoW(keyboard, kRidiDeviceInfo, &info, &size), sizeof(info));
    EXPECT_EQ(info.type, kRimTypeKeyboard);

    RawUnplugDevice(keyboard);
    // A handle goes stale on unplug, even for the plain size query.
    EXPECT_EQ(GetRawInputDeviceInfoW(keyboard, kRidiDeviceName, nullptr, &size), kRawError);
}

TEST_F(RawInputTest, PostedKeyboardRecordsAreReadBackByHandle) {
    const auto keyboard = RawPlugDevice(kRimTypeKeyboard, u"kb#1");
    RawKeyboard key;
    key.makeCode = 0x36;
    key.vKey = 0x10;
    key.flags = kRiKeyBreak;
    key.message = 0x101;
    const RawInputHandle input = RawPostKeyboard(keyboard, key);
    uint32_t size = 0;
    EXPECT_EQ(GetRawInputData(input, kRidInput, nullptr, &size, sizeof(RawInputHeader)), 0u);
    // Fatal on a mismatch, since the next call takes this size as the room in record.
    ASSERT_EQ(size, sizeof(RawInput));
    RawInput record;
    EXPECT_EQ(GetRawInputData(input, kRidInput, &record, &size, sizeof(RawInputHeader)), size);
    EXPECT_EQ(record.header.type, kRimTypeKeyboard);
    EXPECT_EQ(record.header.device, keyboard);
    EXPECT_EQ(record.keyboard.makeCode, 0x36);
    EXPECT_EQ(record.keyboard.flags, kRiKeyBreak);
    // A header size other than that of RawInputHeader is refused, though handle and buffer are
    // good.
    EXPECT_EQ(GetRawInputData(input, kRidInput, &record, &size, 8), kRawError);
    EXPECT_EQ(GetRawInputData(nullptr, kRidInput, &record, &size, sizeof(RawInputHeader)),
              kRawError);
}

TEST_F(RawInputTest, RegistrationKeepsOneEntryPerUsage) {
    RawInputDevice keyboards[2];
    keyboards[0].usagePage = keyboards[1].usagePage = 1;
    keyboards[0].usage = keyboards[1].usage = 6;
    EXPECT_NE(RegisterRawInputDevices(keyboards, 2, sizeof(RawInputDevice)), 0);
    // Both array entries name page 1, usage 6, so they collapse into one registration.
    EXPECT_EQ(RawRegisteredDevices().size(), 1u);
    RawInputDevice joystick;
    joystick.usagePage = 1;
    joystick.usage = 4;
    EXPECT_EQ(RegisterRawInputDevices(&joystick, 1, sizeof(RawInputDevice)), 0);
    // Counts calls, not entries: the array of two is one call, and the refused joystick is the
    // other.
    EXPECT_EQ(RawRegistrationCalls(), 2);
}

}  // namespace
}  // namespace Prelk::WinInput
