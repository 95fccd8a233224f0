/*
 * Checks the code-to-text lookup against a list of literal expectations, going only through
 * GetKeyTextId, so the table is built by the first lookup and reused by the rest.
 */
#include "input/key_text_table.h"

#include <gtest/gtest.h>

namespace Prelk::Pad {
namespace {

TEST(KeyTextTableTest, NamesKeysAndDeviceBits) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // The cases sit mostly at the edges of the ranges, where an off-by-one would show: 0x70 and
    // 0x7B are the ends of the function keys and 0x7C is the first code after them. The device
    // codes are written as base plus bit, with the bases as plain numbers, so a changed base
    // constant fails here.
    const Case cases[] = {
        {0x00, "ID_OPT_NONE"},
        {0x01, "ID_OPT_NONE"},
        {0x08, "KEY_ID_KEY_BACK"},
        {0x0D, "KEY_ID_KEY_RETURN"},
        {0x12, "KEY_ID_unknown0"},
        {0x20, "KEY_ID_KEY_PAUSE"},
        {0x2B, "ID_OPT_NONE"},
        {0x30, "KEY_ID_KEY_0"},
        {0x39, "KEY_ID_KEY_9"},
        {0x41, "KEY_ID_KEY_A"},
        {0x5A, "KEY_ID_KEY_Z"},
        {0x60, "KEY_ID_KEY_NUMPAD0"},
        {0x69, "KEY_ID_KEY_NUMPAD9"},
        {0x6C, "ID_OPT_NONE"},
        {0x70, "KEY_ID_KEY_F1"},
        {0x7B, "KEY_ID_KEY_F12"},
        {0x7C, "ID_OPT_NONE"},
        {0xA1, "KEY_ID_KEY_RSHIFT"},
        {0xDE, "KEY_ID_KEY_APOSTROPHE"},
        {0xF9, "ID_OPT_NONE1"},
        {0xFE, "ID_OPT_NONE6"},
        {0xFF, "ID_OPT_NONE"},
        {256 + 0, "ID_NAV_POW_UP"},
        {256 + 5, "ID_NAV_1011"},
        {256 + 10, "ID_OPT_NONE17"},
        {256 + 15, "ID_OPT_NONE22"},
        {256 + 18, "ID_NAV_1000"},
        {256 + 25, "ID_NAV_RIGHT_STICK"},
        {256 + 26, "ID_OPT_NONE25"},
        {256 + 31, "ID_OPT_NONE30"},
        {288 + 0, "KEY_ID_NAV_BUTTON17"},
        {288 + 3, "KEY_ID_NAV_BUTTON20"},
        {288 + 4, "KEY_ID_NAV_YAXIS_POS"},
        {288 + 7, "KEY_ID_NAV_XAXIS_POS"},
        {288 + 10, "KEY_ID_NAV_BUTTON27"},
        {288 + 14, "KEY_ID_NAV_RXAXIS_POS"},
        {288 + 15, "KEY_ID_NAV_BUTTON0"},
        {288 + 16, "KEY_ID_NAV_BUTTON1"},  // DirectInput button 0
        {288 + 31, "KEY_ID_NAV_BUTTON16"},
        {320, "KEY_ID_NAV_BUTTON17"},
        {321, "ID_OPT_NONE"},  // outside the table
        {0xFFFFFFFF, "ID_OPT_NONE"},
    };
    // EXPECT_STREQ compares characters, not pointers. A mismatch prints the code in decimal (0x6C
    // as 108) and the loop goes on to the remaining cases.
    for (const Case& c : cases) EXPECT_STREQ(GetKeyTextId(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace Prelk::Pad
