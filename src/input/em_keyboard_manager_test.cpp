/*
 * Tests the keyboard manager with fake raw-input devices and a fake host. A test plugs devices,
 * starts a manager, queues key events and calls Update, then reads the slots. The order matters:
 * the mode is read when the manager is built, devices are listed when it is initialised, and
 * queued events become visible only through an update. The cases cover both keyboard modes, the
 * state byte over time, re-plugging and the limits of slots and keys.
 */
#include "input/em_keyboard_manager.h"

#include <vector>

#include "input/input_world_test_support.h"

namespace Prelk::Eva {
namespace {

namespace WI = WinInput;

constexpr uint16_t kVkA = 0x41;
constexpr uint16_t kVkEscape = 0x1B;

class KeyboardTest : public Testing::InputWorldTest {
protected:
    // The host has to be installed before a manager is built, because the constructor asks it for
    // the mode.
    KeyboardTest() { EmSetInputHost(&host); }

    // A manager built after the configuration is set, started and enabled.
    std::unique_ptr<EmKeyboardManager> Start(const char* multipleKeyboards) {
        // A null argument leaves the key out of the configuration, which is a different case from
        // "OFF" although both give shared mode.
        if (multipleKeyboards != nullptr)
            host.config["SYSTEM/MultipleKeyboards"] = multipleKeyboards;
        // Built directly instead of through GetInstance, so every call reads the configuration
        // again and starts without records from an earlier test.
        auto manager = std::make_unique<EmKeyboardManager>();
        manager->Initialize();
        manager->SetEnabled(1);
        return manager;
    }
    // Only queues the event in the host; the manager sees it at its next enabled update.
    void Key(WI::RawDeviceHandle device, uint16_t virtualKey, bool down) {
        Afx::RawKeyEvent event;
        event.virtualKey = virtualKey;
        event.flags = down ? 0 : Afx::kRawKeyReleased;
        event.device = device;
        host.raw.OnRawKeyEvent(event);
    }
    // Builds a name in the form of a raw-input path. The id stands after the first '#', where the
    // comparison with the mouse ids takes its characters from.
    static WI::RawDeviceHandle PlugKeyboard(const std::u16string& id) {
        return WI::RawPlugDevice(WI::kRimTypeKeyboard,
                                 u"\\\\?\\HID#" + id + u"#7&2a&0&0000#{884b96c3}");
    }
    static WI::RawDeviceHandle PlugMouse(const std::u16string& id) {
        return WI::RawPlugDevice(WI::kRimTypeMouse,
                                 u"\\\\?\\HID#" + id + u"#7&3b&0&0000#{378de44c}");
    }

    Testing::FakeInputHost host;
};

TEST_F(KeyboardTest, OneKeyboardIsSharedByTwoSlots) {
    const auto kb = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    auto manager = Start("OFF");
    // One physical keyboard gives two records with the same handle, so two slots exist although it
    // is registered once.
    EXPECT_EQ(manager->GetRecordCount(), 2);
    EXPECT_EQ(manager->GetDeviceCount(), 2);
    EXPECT_STREQ(manager->GetDeviceName(0), "ID_KEYBOARD@1");
    EXPECT_STREQ(manager->GetDeviceName(1), "ID_KEYBOARD@2");
    EXPECT_EQ(manager->GetDeviceName(2), nullptr);
    // Registered once for keyboard input, with no target window.
    const auto registered = WI::RawRegisteredDevices();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].usagePage, 1);
    EXPECT_EQ(registered[0].usage, 6);
    EXPECT_EQ(WI::RawRegistrationCalls(), 1);

    Key(kb, kVkA, true);
    manager->Update();
    // 0xD0 is held 0x80, pressed 0x40 and repeat 0x10: with auto-repeat on, the press frame also
    // counts as a repeat.
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0xD0);
    EXPECT_EQ(manager->GetKeyState(1, kVkA), 0xD0);
    EXPECT_EQ(manager->GetLastKey(0), kVkA);
    EXPECT_EQ(manager->GetLastKey(1), kVkA);
    EXPECT_TRUE(manager->AnyKeyActive(1));
    EXPECT_TRUE(host.raw.events.empty());
}

TEST_F(KeyboardTest, TwoKeyboardsDriveTheirOwnSlotsInMultipleKeyboardMode) {
    const auto first = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    const auto second = PlugKeyboard(u"VID_04D9&PID_1702&MI_00");
    auto manager = Start("ON");
    ASSERT_TRUE(manager->IsMultipleKeyboards());
    // Three records from two keyboards: the first one takes slots 0 and 1, the second one slot 2.
    EXPECT_EQ(manager->GetRecordCount(), 3);
    EXPECT_EQ(manager->GetDeviceCount(), 3);
    EXPECT_EQ(manager->GetRecord(0)->handle, first);
    EXPECT_EQ(manager->GetRecord(1)->handle, first);
    EXPECT_EQ(manager->GetRecord(2)->handle, second);

    Key(second, kVkEscape, true);
    manager->Update();
    EXPECT_EQ(manager->GetKeyState(0, kVkEscape), 0);
    EXPECT_EQ(manager->GetKeyState(1, kVkEscape), 0);
    EXPECT_EQ(manager->GetKeyState(2, kVkEscape), 0xD0);
    EXPECT_EQ(manager->GetLastKey(2), kVkEscape);
    // The last key is kept per slot, and no event came from the first keyboard, so slot 0 stays at
    // 0.
    EXPECT_EQ(manager->GetLastKey(0), 0);

    Key(first, kVkA, true);
    manager->Update();
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0xD0);
    EXPECT_EQ(manager->GetKeyState(1, kVkA), 0xD0);
    EXPECT_EQ(manager->GetKeyState(2, kVkA), 0);
    // No new event arrived for Escape, but the key remains down until a release is seen. The
    // second frame of holding has neither the press bit nor, before frame 30, the repeat bit.
    EXPECT_EQ(manager->GetKeyState(2, kVkEscape), 0x80);
}

TEST_F(KeyboardTest, ConfigurationChoosesTheMode) {
    const struct {
        const char* value;
        bool multiple;
        int slots;
    } cases[] = {
        {"ON", true, 3}, {"OFF", false, 2}, {"on", false, 2}, {"1", false, 2}, {nullptr, false, 2}};
    PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    PlugKeyboard(u"VID_04D9&PID_1702&MI_00");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "missing");
        // Without this, the row with a null value would still find the setting of the row before
        // it.
        host.config.clear();
        auto manager = Start(c.value);
        EXPECT_EQ(manager->IsMultipleKeyboards(), c.multiple);
        EXPECT_EQ(manager->GetDeviceCount(), c.slots);
        // Both modes list the same three records; what differs is the reported slot count, 3 with
        // "ON" and 2 otherwise.
        EXPECT_EQ(manager->GetRecordCount(), 3);
    }
}

TEST_F(KeyboardTest, KeyboardOfAWirelessReceiverIsSkippedOnlyWithMultipleKeyboards) {
    const struct {
        const char* mode;
        const char16_t* mouseId;
        bool skipped;
    } cases[] = {
        {"ON", u"VID_046D&PID_C52B&MI_01", true},    // same 17 characters after '#': the receiver
        {"OFF", u"VID_046D&PID_C52B&MI_01", false},  // kept, and doubled
        {"ON", u"VID_046D&PID_C52B&MI_02", true},    // differs only after the 17th character
        {"ON", u"VID_046D&PID_C52C&MI_01", false},   // another device
        {"ON", u"VID_046d&PID_C52B&MI_01", false},   // letter case counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.skipped ? " skipped" : " kept"));
        // Removes the devices of the previous row, which would otherwise add records and mouse ids
        // to this one.
        ResetAll();
        EmSetInputHost(&host);
        host.config.clear();
        PlugKeyboard(u"VID_046D&PID_C52B&MI_00");
        const auto other = PlugKeyboard(u"VID_04D9&PID_1702&MI_00");
        PlugMouse(c.mouseId);
        auto manager = Start(c.mode);
        // When the receiver is skipped, the other keyboard is the first one and is doubled, giving
        // 2. When it is kept, it takes two records and the other one a third.
        EXPECT_EQ(manager->GetRecordCount(), c.skipped ? 2 : 3);
        if (c.skipped) {
            EXPECT_EQ(manager->GetRecord(0)->handle, other);
        }
    }
    // A mouse whose name contains "Root" is never noted.
    ResetAll();
    EmSetInputHost(&host);
    PlugKeyboard(u"VID_046D&PID_C52B&MI_00");
    WI::RawPlugDevice(WI::kRimTypeMouse, u"\\\\?\\Root#VID_046D&PID_C52B&MI_01#0000");
    // The ids would match, but the mouse is passed over for its name, so the keyboard is kept and
    // doubled.
    EXPECT_EQ(Start("ON")->GetRecordCount(), 2);
}

TEST_F(KeyboardTest, RootAndNoKeyboardsGiveNoSlots) {
    WI::RawPlugDevice(WI::kRimTypeKeyboard, u"\\\\?\\Root#RDP_KBD#0000#{884b96c3}");
    auto manager = Start("OFF");
    EXPECT_EQ(manager->GetRecordCount(), 0);
    // Shared mode reports two slots only when there is at least one record, so here it is 0 and
    // every slot query falls out of range.
    EXPECT_EQ(manager->GetDeviceCount(), 0);
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0);
    EXPECT_FALSE(manager->AnyKeyActive(0));
    // With no keyboard taken, the registration call is not made at all.
    EXPECT_EQ(WI::RawRegistrationCalls(), 0);
}

TEST_F(KeyboardTest, KeyStateBytesFollowPressHoldAndRelease) {
    const auto kb = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    auto manager = Start("OFF");
    Key(kb, kVkA, true);
    manager->Update();
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0xD0);
    Key(kb, kVkA, false);
    manager->Update();
    // The release bit stands alone for exactly one update; the next one finds the key neither down
    // nor held before and writes 0.
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0x20);
    EXPECT_TRUE(manager->AnyKeyActive(0));
    manager->Update();
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0);
    EXPECT_FALSE(manager->AnyKeyActive(0));

    // Held: auto-repeat on the press, the 30th frame of holding and every fifth after.
    Key(kb, kVkA, true);
    // The press is queued once, and the 41 updates run without further events, so the repeats come
    // from the manager's own counter.
    std::vector<int> repeats;
    for (int frame = 1; frame <= 41; ++frame) {
        manager->Update();
        const uint8_t state = manager->GetKeyState(0, kVkA);
        // The mask 0xE0 leaves out the repeat bit 0x10, which is collected separately below.
        EXPECT_EQ(state & 0xE0, frame == 1 ? 0xC0 : 0x80);
        if (state & kEmKeyRepeat) repeats.push_back(frame);
    }
    EXPECT_EQ(repeats, (std::vector<int>{1, 30, 35, 40}));

    // A negative value changes nothing; interval 0 switches repeat off.
    manager->SetRepeat(10, -1);
    // Each of these calls has one valid value, which must not be stored either.
    manager->SetRepeat(-1, 10);
    // The key is released and polled first; otherwise the next press event would only continue the
    // hold and show 0x80.
    Key(kb, kVkA, false);
    manager->Update();
    manager->SetRepeat(30, 0);
    Key(kb, kVkA, true);
    manager->Update();
    // With interval 0 even the press frame carries no repeat bit, so the byte is 0xC0 instead of
    // 0xD0.
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0xC0);
}

TEST_F(KeyboardTest, AKeyHeldWhenTheStatesAreClearedMustBePressedAgain) {
    constexpr uint16_t kVkF1 = 0x70;
    const auto first = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    const auto second = PlugKeyboard(u"VID_04F2&PID_0112&MI_00");
    auto manager = Start("ON");
    EXPECT_FALSE(manager->IsKeyDown(kVkF1));
    // Any keyboard counts, whichever slot it drives.
    Key(second, kVkF1, true);
    manager->Update();
    EXPECT_TRUE(manager->IsKeyDown(kVkF1));
    EXPECT_FALSE(manager->IsKeyDown(kVkA));
    manager->ClearStates();
    // Checked before any further update: the query reads the records that ClearStates has just
    // emptied.
    EXPECT_FALSE(manager->IsKeyDown(kVkF1));
    // The queue was emptied by the earlier update, so the old press is not applied a second time.
    manager->Update();
    EXPECT_FALSE(manager->IsKeyDown(kVkF1));
    Key(first, kVkF1, true);
    manager->Update();
    EXPECT_TRUE(manager->IsKeyDown(kVkF1));
    EXPECT_FALSE(manager->IsKeyDown(-1));
    EXPECT_FALSE(manager->IsKeyDown(kEmKeyCount));
}

TEST_F(KeyboardTest, EventsWhileDisabledAreAppliedOnTheFirstEnabledFrame) {
    const auto kb = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    auto manager = Start("OFF");
    manager->SetEnabled(0);
    Key(kb, kVkA, true);
    Key(kb, kVkEscape, true);
    Key(kb, kVkEscape, false);
    manager->Update();
    // The disabled update must leave all three events in the queue.
    EXPECT_EQ(host.raw.events.size(), 3u);
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0);
    manager->SetEnabled(1);
    manager->Update();
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0xD0);
    // Escape went down and up within one batch, so its byte never shows a press, yet it is the
    // last key because its press came after that of A.
    EXPECT_EQ(manager->GetKeyState(0, kVkEscape), 0);
    EXPECT_EQ(manager->GetLastKey(0), kVkEscape);
    EXPECT_TRUE(host.raw.events.empty());
}

TEST_F(KeyboardTest, ReplugKeepsCallerValuesWhileTheCountDoesNotGrow) {
    const auto first = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    const auto second = PlugKeyboard(u"VID_04D9&PID_1702&MI_00");
    auto manager = Start("ON");
    // Slot 2 belongs to the second keyboard, the one that is unplugged below.
    manager->SetDeviceTag(2, 42);
    manager->SetKeyTag(2, 7, kVkA);
    EXPECT_EQ(manager->FindKeyTag(2, kVkA), 7);
    EXPECT_EQ(manager->FindKeyTag(2, kVkEscape), 0);

    // Unplugged: the records shrink to two and keep the values of the first two.
    WI::RawUnplugDevice(second);
    host.raw.OnInputDeviceChange();
    manager->Update();
    EXPECT_EQ(host.raw.inputDevicesChanged, 0);
    EXPECT_EQ(manager->GetRecordCount(), 2);
    // The record is gone, so the query answers 0 for a slot out of range.
    EXPECT_EQ(manager->GetDeviceTag(2), 0);

    manager->SetDeviceTag(1, 9);
    const auto third = PlugKeyboard(u"VID_1234&PID_0001&MI_00");
    host.raw.OnInputDeviceChange();
    manager->Update();
    EXPECT_EQ(manager->GetRecordCount(), 3);
    EXPECT_EQ(manager->GetDeviceTag(1), 0);  // the count grew: values start over
    EXPECT_EQ(manager->GetRecord(2)->handle, third);

    host.raw.OnInputDeviceChange();
    // Set after the change was flagged but before the update. It survives because the records are
    // saved inside Update, and the count stays at 3.
    manager->SetDeviceTag(2, 5);
    manager->Update();
    EXPECT_EQ(manager->GetDeviceTag(2), 5);
    (void)first;
}

TEST_F(KeyboardTest, RecordsAreCappedAtEightSlots) {
    std::vector<WI::RawDeviceHandle> keyboards;
    for (int i = 0; i < 9; ++i) {
        keyboards.push_back(
            PlugKeyboard(u"VID_1000&PID_000" + std::u16string(1, u'0' + i) + u"&MI_00"));
    }
    auto manager = Start("ON");
    EXPECT_EQ(manager->GetRecordCount(), 8);
    EXPECT_EQ(manager->GetDeviceCount(), 8);
    // The first keyboard uses slots 0 and 1, so keyboard i sits in slot i + 1 and the seventh one
    // fills slot 7. The last two keyboards are not taken.
    EXPECT_EQ(manager->GetRecord(7)->handle, keyboards[6]);
    // The events of the two keyboards without a record match no handle and are dropped.
    for (auto kb : keyboards) Key(kb, kVkA, true);
    manager->Update();
    EXPECT_EQ(manager->GetKeyState(7, kVkA), 0xD0);
    EXPECT_EQ(manager->GetKeyState(8, kVkA), 0);
}

TEST_F(KeyboardTest, IndexParametersAreChecked) {
    const auto kb = PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    auto manager = Start("OFF");
    Key(kb, kVkA, true);
    // Update must skip this event, since 0x1FF would index past the 256 entries of the key table.
    Afx::RawKeyEvent odd;
    odd.virtualKey = 0x1FF;  // beyond the key table
    odd.device = kb;
    host.raw.OnRawKeyEvent(odd);
    manager->Update();
    // Slot 2 is the first one past the two records, and 8 the first one past the slot table.
    for (int slot : {-1, 2, 8, 100}) {
        SCOPED_TRACE(slot);
        manager->SetDeviceTag(slot, 1);
        manager->SetKeyTag(slot, 1, kVkA);
        EXPECT_EQ(manager->GetDeviceTag(slot), 0);
        EXPECT_EQ(manager->FindKeyTag(slot, kVkA), 0);
        EXPECT_EQ(manager->GetDeviceState(slot), 0);
        EXPECT_EQ(manager->GetDeviceName(slot), nullptr);
        EXPECT_EQ(manager->GetLastKey(slot), 0);
        EXPECT_EQ(manager->GetKeyState(slot, kVkA), 0);
    }
    EXPECT_EQ(manager->GetKeyState(0, -1), 0);
    EXPECT_EQ(manager->GetKeyState(0, 256), 0);
    EXPECT_EQ(manager->GetDeviceState(1), 1);

    manager->ClearStates();
    manager->Update();
    // Clearing empties the records but not the slot bytes, so the next update sees a held key that
    // is no longer down and reports its release.
    EXPECT_EQ(manager->GetKeyState(0, kVkA), 0x20);
}

TEST_F(KeyboardTest, WithoutAHostNothingIsRead) {
    EmSetInputHost(nullptr);
    PlugKeyboard(u"VID_046D&PID_C31C&MI_00");
    EmKeyboardManager manager;
    manager.Initialize();
    manager.SetEnabled(1);
    manager.Update();
    // Listing keyboards needs raw input but no host, and the mode falls back to shared, so two
    // slots exist. Update returns before polling them, which leaves their state at 0.
    EXPECT_EQ(manager.GetDeviceCount(), 2);
    EXPECT_EQ(manager.GetDeviceState(0), 0);
}

}  // namespace
}  // namespace Prelk::Eva
