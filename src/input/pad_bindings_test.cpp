/*
 * Checks the default binding tables in two ways: by calling the lookup and fill functions
 * directly, and through a running pad system with fake devices. The plain tests need no fixture
 * and compare GUID text, known controller rows, keyboard keys and the word layout of a record.
 * Each fixture test plugs its devices in before StartPads, then reads holds, names or records
 * through pad and gamepads. Where input is simulated, a state is set first and Frame then makes
 * the pad system take it in, so a hold is read only after Frame.
 */
#include "input/pad_bindings.h"

#include <cstring>

#include "input/pad_world_test_support.h"

namespace Prelk::Pad {
namespace {

namespace WI = WinInput;
using Testing::ProductGuid;

TEST(PadBindingsTest, GuidTextIsUpperCaseHexInItsGroups) {
    const struct {
        WI::Guid guid;
        const char* text;
    } cases[] = {
        {ProductGuid(0x00370F0D), "{00370F0D-0000-0000-0000-504944564944}"},
        {WI::Guid{0xDEADBEEF, 0xA, 0xBC, {1, 2, 0xAB, 0xCD, 0xEF, 0, 0x10, 0xFF}},
         "{DEADBEEF-000A-00BC-0102-ABCDEF0010FF}"},
    };
    for (const auto& c : cases) {
        // The fields are copied one at a time into the byte order GuidToString expects. On a
        // little-endian machine data1 0xDEADBEEF is stored as EF BE AD DE and must print as
        // DEADBEEF again, while the data4 bytes print in the order they are stored.
        uint8_t bytes[16];
        std::memcpy(bytes, &c.guid.data1, 4);
        std::memcpy(bytes + 4, &c.guid.data2, 2);
        std::memcpy(bytes + 6, &c.guid.data3, 2);
        std::memcpy(bytes + 8, c.guid.data4.data(), 8);
        EXPECT_EQ(GuidToString(bytes), c.text);
    }
}

TEST(PadBindingsTest, KnownDevicesAreFoundByExactText) {
    const struct {
        const char* guid;
        const char* name;
        // Mask expected at button index 16 of the row's battle table, a sample showing that the
        // row carries its own table and not just the GUID.
        uint32_t battle16;
    } cases[] = {
        {"{00110079-0000-0000-0000-504944564944}", nullptr, Up},
        {"{88380738-0000-0000-0000-504944564944}", "Madcatz FightStick TE", X},
        {"{08021A34-0000-0000-0000-504944564944}", "SpeedLink 360 Style Gamepad", A},
        {"{00370F0D-0000-0000-0000-504944564944}", "HORI Fighting Edge", X},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guid);
        const KnownDevice* row = FindKnownDevice(c.guid);
        ASSERT_NE(row, nullptr);
        // EXPECT_STREQ treats a null pointer and "" as different, so both sides turn null into ""
        // before they are compared.
        EXPECT_STREQ(row->name != nullptr ? row->name : "", c.name != nullptr ? c.name : "");
        EXPECT_EQ(row->battle[16], c.battle16);
    }
    // Same digits as the HORI row but with lower-case f and d. The match is on exact text, so a
    // GUID has to be spelled in upper case, as GuidToString writes it.
    EXPECT_EQ(FindKnownDevice("{00370f0d-0000-0000-0000-504944564944}"), nullptr);
    EXPECT_EQ(FindKnownDevice(""), nullptr);
    // Every known battle table gives the two combination buttons; menu tables never do.
    for (const KnownDevice& row : kKnownDevices) {
        SCOPED_TRACE(row.guid);
        int combos = 0;
        for (int b = 0; b < kButtonTableSize; ++b) {
            // The whole mask has to equal one of the combinations; an entry with further bits does
            // not count. Each comparison pair yields a bool, so a button adds 0 or 1.
            combos += row.battle[b] == (X | Y | R1) || row.battle[b] == (A | B | R2);
            EXPECT_NE(row.menu[b], static_cast<uint32_t>(X | Y | R1));
        }
        EXPECT_GE(combos, 1);
    }
}

TEST(PadBindingsTest, KeyboardDefaultsAndRecordLayout) {
    DeviceBindings record;
    SetDefaultKeys(record, 0);
    EXPECT_EQ(record.battleKeys[kSelectKeyBinding].key, 0xA1u);
    EXPECT_EQ(record.battleKeys[kStartKeyBinding].key, 0x0Du);
    EXPECT_EQ(record.menuKeys[kStartKeyBinding].key, 0x20u);
    // The same record is filled a second time, so the checks below also show that keyboard 3
    // replaces what keyboard 0 left: the battle Select key goes from 0xA1 to 0xA0.
    SetDefaultKeys(record, 3);
    EXPECT_EQ(record.battleKeys[kSelectKeyBinding].key, 0xA0u);
    EXPECT_EQ(record.battleKeys[kStartKeyBinding].key, 0x09u);
    // An unbound entry has key 0 but still carries its mask, so a key assigned to it later already
    // has a meaning.
    EXPECT_EQ(record.battleKeys[17].key, 0u);
    EXPECT_EQ(record.battleKeys[17].mask, static_cast<uint32_t>(X | Y | B));
    // A later keyboard walks the menus on its battle keys for the moves, A and B (F, V, C, B,
    // Q, W); its other menu buttons have no key.
    const struct {
        int binding;
        uint32_t key;
    } menuKeys[] = {{0, 'F'}, {1, 'V'}, {2, 'C'}, {3, 'B'}, {4, 'Q'}, {6, 'W'}};
    for (const auto& m : menuKeys) {
        EXPECT_EQ(record.menuKeys[m.binding].key, m.key) << m.binding;
        bool inBattle = false;
        // Key and mask must agree in the same battle entry; the same key under another mask would
        // not count.
        for (const KeyBinding& b : record.battleKeys)
            inBattle = inBattle || (b.key == m.key && b.mask == record.menuKeys[m.binding].mask);
        EXPECT_TRUE(inBattle) << m.binding;
    }
    for (int i : {5, 7, 8, 9, 10, 11, 12, 13, 14, 15, kStartKeyBinding, 17})
        EXPECT_EQ(record.menuKeys[i].key, 0u) << i;
    // Word addressing: 19 leading words, then menu keys, battle keys and the two tables.
    record.SetWord(19, 0x26);
    EXPECT_EQ(record.menuKeys[0].key, 0x26u);
    // The menu keys take 18 * 2 = 36 words and the battle keys 20 * 2 = 40, so the battle buttons
    // begin at 19 + 36 + 40 = 95 and the menu buttons at 95 + 32 = 127. Word 158 is therefore menu
    // button 31, the last word.
    record.SetWord(95 + 25, 0x1234);
    EXPECT_EQ(record.battleButtons[25], 0x1234u);
    record.SetWord(158, 7);
    EXPECT_EQ(record.menuButtons[31], 7u);
    // Index 159 is one past the last word and -1 one before the first. Both writes must be
    // dropped, and reading 159 gives 0, not the 9 just passed.
    record.SetWord(159, 9);
    record.SetWord(-1, 9);
    EXPECT_EQ(record.GetWord(159), 0u);
}

class PadDefaultsTest : public Testing::PadWorldTest {};

TEST_F(PadDefaultsTest, KnownControllerIsRenamedAndMapsHatAndStick) {
    const WI::DiFakeDevice hori = Controller(1, ProductGuid(0x00370F0D));
    const WI::DiFakeDevice generic = Controller(2, ProductGuid(0x0BADF00D));
    WI::DiAddDevice(hori);
    WI::DiAddDevice(generic);
    StartPads();
    pad->SetMenuMode(0);
    // The two name lookups count differently: the first DirectInput controller is slot 4 in
    // gamepads, but entry 0 in pad when nothing else is plugged in.
    EXPECT_STREQ(gamepads->GetDeviceName(4), "HORI Fighting Edge");
    EXPECT_STREQ(pad->GetDeviceNameAt(0), "HORI Fighting Edge");  // no keyboard, no XInput pad
    EXPECT_STREQ(gamepads->GetDeviceName(5), "Controller 2");

    struct Step {
        const char* name;
        bool onHori;
        std::initializer_list<int> buttons;
        // Hat angle in hundredths of a degree, clockwise from up: 0 is up, 18000 is down, and
        // 0xFFFFFFFF is a centred hat.
        uint32_t pov;
        int32_t x;
        uint32_t battle, menu;
    };
    const Step steps[] = {
        {"hat up", true, {}, 0, 0, Up, Up},
        {"stick left", true, {}, 0xFFFFFFFF, -10000, Left, Left},
        {"button 0", true, {0}, 0xFFFFFFFF, 0, X, X},
        {"button 4", true, {4}, 0xFFFFFFFF, 0, X | Y | R1, L1},
        {"generic button 0", false, {0}, 0xFFFFFFFF, 0, Y, Y},
        {"generic buttons 8 and 9", false, {8, 9}, 0xFFFFFFFF, 0, Select | Start, Select | Start},
        {"generic buttons 10 and 11", false, {10, 11}, 0xFFFFFFFF, 0, L3 | R3, 0},
        {"generic hat and stick", false, {}, 18000, -10000, Down | Left, Down | Left},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (int menu : {0, 1}) {
            // The mode picks the table that translates the buttons, so the same press is tried in
            // both: button 4 of the HORI pad gives X | Y | R1 in battle and L1 in menus.
            pad->SetMenuMode(menu);
            Buttons(hori, {});
            Buttons(generic, {});
            // A frame with both controllers released comes first, so nothing held in the previous
            // step or mode can show up in this result. Both controllers feed player 0.
            Frame();
            Buttons(s.onHori ? hori : generic, s.buttons, s.pov, s.x);
            Frame();
            EXPECT_EQ(pad->GetHold(0), menu != 0 ? s.menu : s.battle) << menu;
        }
    }
}

TEST_F(PadDefaultsTest, RightStickClickLeavesXInputBattlesWhenTheLatestEditionIsOff) {
    WI::XInputPlug(0);
    StartPads();
    pad->SetMenuMode(0);
    // Runs one frame with nothing pressed and one with only the right stick click, then returns
    // what player 0 holds.
    auto r3 = [&] {
        SetPad(0, 0);
        Frame();
        SetPad(0, WI::kXInputRightThumb);
        Frame();
        return pad->GetHold(0);
    };
    pad->LoadKeyConfig();
    EXPECT_EQ(r3(), R3) << "latest edition on";
    host.latestEditionOff = true;
    // The bindings are loaded again after the flag changes, and the next press is checked against
    // that state.
    pad->LoadKeyConfig();
    EXPECT_EQ(r3(), 0u);
    pad->ResetBindings(0, kPadKindXInput);
    EXPECT_EQ(r3(), 0u) << "also after the defaults are restored";
    // Only the click's own entry is given up; the combination on button 20 is still there after
    // the reset.
    EXPECT_EQ(pad->GetDeviceBindings(0)->battleButtons[20], static_cast<uint32_t>(X | Y | R1));
}

TEST_F(PadDefaultsTest, ResetBindingsRestoresDefaultsByKind) {
    WI::XInputPlug(0);
    const WI::DiFakeDevice hori = Controller(1, ProductGuid(0x00370F0D));
    WI::DiAddDevice(hori);
    PlugKeyboard(1);
    StartPads();
    ASSERT_EQ(pad->GetRecordCount(), 5);
    // Each record gets one changed key and one changed button, so a restored field can be told
    // from an untouched one: the first shows its default, the second still 0x4B or 0x1.
    for (int n = 0; n < 5; ++n) {
        DeviceBindings* record = pad->GetDeviceBindings(n);
        record->battleKeys[4].key = 0x4B;
        record->battleButtons[16] = 0x1;
    }
    gamepads->SetDeviceName(4, "Renamed");
    pad->ResetBindings(1, kPadKindKeyboard);
    pad->ResetBindings(4, kPadKindDirectInput);
    // Index 7 lies beyond the five records, so this call must leave the records checked below as
    // they are.
    pad->ResetBindings(7, 5);
    // Both records of the shared keyboard; key bindings only.
    EXPECT_EQ(pad->GetDeviceBindings(0)->battleKeys[4].key, 0x39u);
    // The two records of one keyboard have different defaults for the same binding, 0x39 and 0x31,
    // so each must be restored from its own table.
    EXPECT_EQ(pad->GetDeviceBindings(1)->battleKeys[4].key, 0x31u);
    EXPECT_EQ(pad->GetDeviceBindings(0)->battleButtons[16], 0x1u);
    // The controller's tables only, and no new name.
    EXPECT_EQ(pad->GetDeviceBindings(4)->battleButtons[16], static_cast<uint32_t>(X));
    EXPECT_EQ(pad->GetDeviceBindings(4)->battleKeys[4].key, 0x4Bu);
    EXPECT_STREQ(gamepads->GetDeviceName(4), "Renamed");
    // No reset named this record, so it keeps the changed value.
    EXPECT_EQ(pad->GetDeviceBindings(2)->battleButtons[16], 0x1u);
    EXPECT_EQ(pad->GetDeviceBindings(5), nullptr);
    // No check follows; the call only has to return.
    pad->ResetSpareBindings(0, kPadKindKeyboard);
}

}  // namespace
}  // namespace Prelk::Pad
