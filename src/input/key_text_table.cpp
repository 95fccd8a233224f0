// The key text table, built once on first use.
#include "input/key_text_table.h"

#include <array>
#include <string>

namespace Prelk::Pad {

namespace {

// Pairs a table index with its text. BuildTable uses the code as an unchecked array index, so each
// one must stay below kKeyTextCount.
struct Named {
    uint32_t code;
    const char* text;
};

// Virtual-key codes with a name of their own; every other code is "ID_OPT_NONE".
constexpr Named kKeys[] = {
    {0x08, "KEY_ID_KEY_BACK"},        {0x09, "KEY_ID_KEY_TAB"},
    {0x0C, "KEY_ID_KEY_CLEAR"},       {0x0D, "KEY_ID_KEY_RETURN"},
    {0x0E, "KEY_ID_KEY_NUMPADENTER"}, {0x12, "KEY_ID_unknown0"},
    {0x14, "KEY_ID_KEY_CAPITAL"},     {0x1B, "KEY_ID_KEY_ESCAPE"},
    {0x20, "KEY_ID_KEY_PAUSE"},       {0x21, "KEY_ID_KEY_PRIOR"},
    {0x22, "KEY_ID_KEY_NEXT"},        {0x23, "KEY_ID_KEY_END"},
    {0x24, "KEY_ID_KEY_HOME"},        {0x25, "KEY_ID_KEY_LEFT"},
    {0x26, "KEY_ID_KEY_UP"},          {0x27, "KEY_ID_KEY_RIGHT"},
    {0x28, "KEY_ID_KEY_DOWN"},        {0x2A, "KEY_ID_KEY_PRINT"},
    {0x2C, "KEY_ID_KEY_PRINTSCREEN"}, {0x2D, "KEY_ID_KEY_INSERT"},
    {0x2E, "KEY_ID_KEY_DELETE"},      {0x2F, "KEY_ID_KEY_HELP"},
    {0x5B, "KEY_ID_KEY_LWIN"},        {0x5C, "KEY_ID_KEY_RWIN"},
    {0x6A, "KEY_ID_KEY_MULTIPLY"},    {0x6B, "KEY_ID_KEY_ADD"},
    {0x6D, "KEY_ID_KEY_SUBTRACT"},    {0x6E, "KEY_ID_KEY_DECIMAL"},
    {0x6F, "KEY_ID_KEY_DIVIDE"},      {0x91, "KEY_ID_KEY_SCROLL"},
    {0xA0, "KEY_ID_KEY_LSHIFT"},      {0xA1, "KEY_ID_KEY_RSHIFT"},
    {0xA2, "KEY_ID_KEY_LCONTROL"},    {0xA3, "KEY_ID_KEY_RCONTROL"},
    {0xA4, "KEY_ID_KEY_LMENU"},       {0xA5, "KEY_ID_KEY_RMENU"},
    {0xBA, "KEY_ID_KEY_SEMICOLON"},   {0xBB, "KEY_ID_KEY_EQUALS"},
    {0xBC, "KEY_ID_KEY_COMMA"},       {0xBD, "KEY_ID_KEY_MINUS"},
    {0xBE, "KEY_ID_KEY_PERIOD"},      {0xBF, "KEY_ID_KEY_SLASH"},
    {0xC0, "KEY_ID_KEY_GRAVE"},       {0xDB, "KEY_ID_KEY_LBRACKET"},
    {0xDC, "KEY_ID_KEY_BACKSLASH"},   {0xDD, "KEY_ID_KEY_RBRACKET"},
    {0xDE, "KEY_ID_KEY_APOSTROPHE"},
};

// XInput device bits 0-31.
constexpr const char* kXInputBits[32] = {
    "ID_NAV_POW_UP",     "ID_NAV_POW_DOWN",    "ID_NAV_POW_LEFT", "ID_NAV_POW_RIGHT",
    "ID_NAV_1011",       "ID_NAV_1011",        "ID_NAV_1010",     "ID_NAV_1010",
    "ID_NAV_1009",       "ID_NAV_1008",        "ID_OPT_NONE17",   "ID_NAV_1011",
    "ID_NAV_1011",       "ID_NAV_1010",        "ID_NAV_1010",     "ID_OPT_NONE22",
    "ID_NAV_1003",       "ID_NAV_1001",        "ID_NAV_1000",     "ID_NAV_1002",
    "ID_NAV_1004",       "ID_NAV_1006",        "ID_NAV_1005",     "ID_NAV_1007",
    "ID_NAV_LEFT_STICK", "ID_NAV_RIGHT_STICK", "ID_OPT_NONE25",   "ID_OPT_NONE26",
    "ID_OPT_NONE27",     "ID_OPT_NONE28",      "ID_OPT_NONE29",   "ID_OPT_NONE30",
};

// DirectInput device bits 4-14 (0-3 and 15-31 are numbered buttons).
constexpr const char* kDirectInputBits4To14[11] = {
    "KEY_ID_NAV_YAXIS_POS",  "KEY_ID_NAV_YAXIS_NEG",  "KEY_ID_NAV_XAXIS_NEG",
    "KEY_ID_NAV_XAXIS_POS",  "KEY_ID_NAV_BUTTON25",   "KEY_ID_NAV_BUTTON26",
    "KEY_ID_NAV_BUTTON27",   "KEY_ID_NAV_RYAXIS_POS", "KEY_ID_NAV_RYAXIS_NEG",
    "KEY_ID_NAV_RXAXIS_NEG", "KEY_ID_NAV_RXAXIS_POS",
};

// Fills the whole table: 0-255 from the key steps, 256-287 and 288-319 from the two device ranges,
// and 320 on its own. No entry is left as an empty string.
std::array<std::string, kKeyTextCount> BuildTable() {
    std::array<std::string, kKeyTextCount> t;
    // This fill must come first, since the steps below overwrite single entries of it. Codes they
    // leave alone, such as 0x00 and 0xFF, keep this text.
    for (uint32_t c = 0; c < 256; ++c) t[c] = "ID_OPT_NONE";
    for (const Named& n : kKeys) t[n.code] = n.text;
    // The codes of the digit and letter keys equal their ASCII characters, so the code itself
    // gives the last character: 0x30 becomes '0' and 0x41 becomes 'A'.
    for (uint32_t c = 0x30; c <= 0x39; ++c) t[c] = "KEY_ID_KEY_" + std::string(1, char(c));
    for (uint32_t c = 0x41; c <= 0x5A; ++c) t[c] = "KEY_ID_KEY_" + std::string(1, char(c));
    for (uint32_t c = 0x60; c <= 0x69; ++c) t[c] = "KEY_ID_KEY_NUMPAD" + std::to_string(c - 0x60);
    // Subtracting 0x6F, one below the first code, makes the numbering start at 1: 0x70 gives F1
    // and 0x7B gives F12. The number pad above subtracts its first code instead and starts at 0.
    for (uint32_t c = 0x70; c <= 0x7B; ++c) t[c] = "KEY_ID_KEY_F" + std::to_string(c - 0x6F);
    // These six codes get a numbered variant, 0xF9 ending in 1 and 0xFE in 6, in place of the
    // plain text from the fill.
    for (uint32_t c = 0xF9; c <= 0xFE; ++c) t[c] = "ID_OPT_NONE" + std::to_string(c - 0xF8);
    for (uint32_t b = 0; b < 32; ++b) t[kKeyTextXInputBase + b] = kXInputBits[b];
    // Bits 0-3 continue the button numbers after bit 31, which is BUTTON16: they read BUTTON17 to
    // BUTTON20.
    for (uint32_t b = 0; b < 4; ++b)
        t[kKeyTextDirectInputBase + b] = "KEY_ID_NAV_BUTTON" + std::to_string(17 + b);
    // The array starts at bit 4, hence the shift: bit 14 reads element 10, its last.
    for (uint32_t b = 4; b <= 14; ++b)
        t[kKeyTextDirectInputBase + b] = kDirectInputBits4To14[b - 4];
    // Bits 15-31 are BUTTON0-BUTTON16, so DirectInput button n (device bit 16 + n) reads n + 1.
    for (uint32_t b = 15; b < 32; ++b)
        t[kKeyTextDirectInputBase + b] = "KEY_ID_NAV_BUTTON" + std::to_string(b - 15);
    // The last index of the table, one past DirectInput bit 31 (288 + 31 = 319). It shares its
    // text with DirectInput bit 0.
    t[320] = "KEY_ID_NAV_BUTTON17";
    return t;
}

}  // namespace

// The returned pointer refers to a string inside the static table, which is never changed after it
// is built, so callers may keep it and must not free it.
const char* GetKeyTextId(uint32_t code) {
    static const std::array<std::string, kKeyTextCount> table = BuildTable();
    // Entry 0 serves as the fallback because no step after the fill writes to it. The code is
    // unsigned, so this one comparison also catches a negative value converted to it, such as
    // 0xFFFFFFFF.
    return code < kKeyTextCount ? table[code].c_str() : table[0].c_str();
}

}  // namespace Prelk::Pad
