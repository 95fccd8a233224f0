#include "input/device_bindings_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/pad_bindings.h"
#include "input/pad_bindings_test_support.h"
#include "input/pad_types.h"

namespace Prelk::Pad {
namespace {

using Testing::TestBinding;
using Testing::TestBindings;

// The first keyboard's default keys.
TestBindings FirstKeyboard() {
    TestBindings b;
    const TestBinding menu[18] = {
        {0x26, 0x1},   {0x28, 0x2},   {0x25, 0x4},   {0x27, 0x8},   {0x0D, 0x40},   {0x0D, 0x40},
        {0x1B, 0x80},  {0x1B, 0x80},  {0x58, 0x10},  {0x59, 0x20},  {0x2D, 0x100},  {0x21, 0x400},
        {0x4C, 0x100}, {0x52, 0x400}, {0x2E, 0x200}, {0x22, 0x800}, {0x20, 0x1000}, {0x23, 0x2000}};
    const TestBinding battle[20] = {
        {0x26, 0x1},    {0x28, 0x2},    {0x25, 0x4},   {0x27, 0x8},     {0x39, 0x10},
        {0x30, 0x20},   {0xBD, 0x400},  {0x4F, 0x40},  {0x50, 0x80},    {0xDB, 0x800},
        {0x4C, 0x50},   {0xBA, 0xa0},   {0xDE, 0xc00}, {0xBB, 0x430},   {0xDD, 0x8c0},
        {0xA1, 0x2000}, {0x0D, 0x1000}, {0xDC, 0xb0},  {0x78, 0x20000}, {0x79, 0x40000}};
    std::copy(std::begin(menu), std::end(menu), b.menuKeys);
    std::copy(std::begin(battle), std::end(battle), b.battleKeys);
    return b;
}

TEST(DeviceBindingsEditTest, BattleKeysMoveFromBindingToBinding) {
    TestBindings b = FirstKeyboard();
    AssignBattleKey(b, 0x4B, 0x10);  // K on X
    EXPECT_EQ(b.battleKeys[4].key, 0x4Bu);
    EXPECT_EQ(FindBattleKey(b, 0x10), 0x4Bu);
    EXPECT_EQ(FindBattleKey(b, 0x20), 0x30u);
    EXPECT_EQ(FindBattleKey(b, 0x8000), 0u);
    // 9 is bound to nothing now; moving O (A's key) to Y leaves A without a key.
    for (const auto& k : b.battleKeys) EXPECT_NE(k.key, 0x39u);
    AssignBattleKey(b, 0x4F, 0x20);
    EXPECT_EQ(b.battleKeys[5].key, 0x4Fu);
    EXPECT_EQ(b.battleKeys[7].key, 0u);
    // A mask no binding has: the key is only taken away.
    AssignBattleKey(b, 0x4F, 0x8000);
    EXPECT_EQ(b.battleKeys[5].key, 0u);

    TestBinding out{1, 1};
    GetBattleKeyBinding(b, out, 19);
    EXPECT_EQ(out.key, 0x79u);
    EXPECT_EQ(out.mask, 0x40000u);
    GetBattleKeyBinding(b, out, 20);
    EXPECT_EQ(out.key, 0u);
    EXPECT_EQ(out.mask, 0u);
}

TEST(DeviceBindingsEditTest, FindBattleKeyUseSkipsAndClears) {
    struct Case {
        uint32_t mask, key;
        bool skip, clear;
        bool found;
        uint32_t keyAfter;  // key of binding 8 (P, B) afterwards
    };
    const Case cases[] = {
        {0x80, 0x50, false, false, true, 0x50},  // P is in use
        {0x80, 0x50, true, false, false, 0x50},  // ... but by the B binding itself
        {0x40, 0x50, true, true, true, 0},       // another mask asks: P is taken away
        {0x40, 0x51, false, true, false, 0x50},  // Q is free
    };
    for (const Case& c : cases) {
        TestBindings b = FirstKeyboard();
        EXPECT_EQ(FindBattleKeyUse(b, c.mask, c.key, c.skip, c.clear), c.found);
        EXPECT_EQ(b.battleKeys[8].key, c.keyAfter);
    }
}

TEST(DeviceBindingsEditTest, ButtonMasksLiveOnOneBitAndMirrorTheDpad) {
    TestBindings b;
    b.battleButtons[16] = 0x20;
    b.menuButtons[16] = 0x20;
    b.battleButtons[18] = 0x40;
    b.menuButtons[18] = 0x40;

    // Bit 4 with mirror on: bit 0 gets the same masks.
    EXPECT_TRUE(SetButtonMask(b, true, 0x1, 0x1, 4, false));
    EXPECT_EQ(b.battleButtons[4], 0x1u);
    EXPECT_EQ(b.battleButtons[0], 0x1u);
    EXPECT_EQ(b.menuButtons[0], 0x1u);

    // Y moves from bit 16 to bit 19 in both tables.
    EXPECT_TRUE(SetButtonMask(b, false, 0x20, 0x20, 19, false));
    EXPECT_EQ(b.battleButtons[16], 0u);
    EXPECT_EQ(b.menuButtons[16], 0u);
    EXPECT_EQ(b.battleButtons[19], 0x20u);

    // Bit 18 holds A: refused without force, nothing changes.
    EXPECT_FALSE(SetButtonMask(b, false, 0x20, 0x20, 18, false));
    EXPECT_EQ(b.battleButtons[18], 0x40u);
    EXPECT_EQ(b.battleButtons[19], 0x20u);
    // Forced, bit 18 takes Y and bit 19 gives it up.
    EXPECT_TRUE(SetButtonMask(b, false, 0x20, 0x430, 18, true));
    EXPECT_EQ(b.battleButtons[18], 0x20u);
    EXPECT_EQ(b.menuButtons[18], 0x430u);
    EXPECT_EQ(b.battleButtons[19], 0u);
    EXPECT_EQ(b.menuButtons[19], 0x20u);  // the menu table was given another mask

    // The menu table alone: same rule, and with mirror on entries 0-3 are not searched.
    EXPECT_FALSE(SetMenuButtonMask(b, false, 0x80, 18, false));
    EXPECT_TRUE(SetMenuButtonMask(b, true, 0x1, 20, false));
    EXPECT_EQ(b.menuButtons[4], 0u);
    EXPECT_EQ(b.menuButtons[0], 0u);  // copied from entry 4
    EXPECT_EQ(b.menuButtons[20], 0x1u);
    EXPECT_FALSE(SetMenuButtonMask(b, false, 0x1, 32, true));
    EXPECT_FALSE(SetButtonMask(b, false, 0x1, 0x1, -1, true));
}

TEST(DeviceBindingsEditTest, FindBindingNamesTheLastUsedDevice) {
    std::vector<TestBindings> records(5);
    records[0] = FirstKeyboard();
    records[1].battleKeys[4] = {0x31, 0x10};  // keyboard 1: no menu keys, 1 on X in battle
    records[1].menuButtons[18] = 0x40;        // gamepad slot 1: A button
    records[1].battleButtons[19] = 0x10;
    records[4].battleButtons[17] = 0x10;  // DirectInput slot 4
    struct Case {
        bool menu;
        int device, kind;
        uint32_t mask, code;
    };
    const Case cases[] = {
        {true, 1, 1, 0x40, 0x0D},   // record 0's menu keys first for keyboard players
        {false, 1, 1, 0x10, 0x31},  // keyboard 1's battle key
        {false, 0, 1, 0x10, 0x39},
        {false, 1, 3, 0x10, 256 + 19},  // XInput slot 1
        {true, 1, 3, 0x40, 256 + 18},
        {false, 4, 4, 0x10, 288 + 17},  // DirectInput slot 4
        {false, 4, 4, 0x8000, 0},       // nowhere
        {false, 4, 4, 0x80, 0x1B},      // falls back to record 0's menu keys
        {false, -1, 0, 0x1000, 0x20},
        {false, 9, 1, 0x10, 0x58},  // no such keyboard: record 0's menu key for X
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        BindingQuery q{c.menu, c.device, c.kind, 2, 5};
        EXPECT_EQ(FindBinding(records, q, c.mask), c.code);
    }
    EXPECT_EQ(FindBinding(std::vector<TestBindings>{}, BindingQuery{}, 0x40), 0u);
}

TEST(DeviceBindingsEditTest, ThePadSystemRecordEditsThroughItsMembers) {
    DeviceBindings b;
    SetDefaultKeys(b, 0);
    b.AssignBattleKey(0x4B, 0x10);
    EXPECT_EQ(b.FindBattleKey(0x10), 0x4Bu);
    KeyBinding out;
    b.GetBattleKeyBinding(&out, 4);
    EXPECT_EQ(out.key, 0x4Bu);
    EXPECT_EQ(out.mask, 0x10u);
    EXPECT_TRUE(b.FindBattleKeyUse(0x20, 0x4F, 1, 1));  // Y asks for O, bound to A
    EXPECT_EQ(b.battleKeys[7].key, 0u);
    EXPECT_TRUE(b.SetButtonMask(1, 0x1, 0x1, 4, 0));
    EXPECT_EQ(b.battleButtons[0], 0x1u);
    EXPECT_EQ(b.menuButtons[0], 0x1u);
    EXPECT_FALSE(b.SetMenuButtonMask(0, 0x2, 4, 0));
}

}  // namespace
}  // namespace Prelk::Pad
