// Default bindings of every device kind and the known-controller table.
#include "input/pad_bindings.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace Prelk::Pad {

namespace {

// One entry of a sparse button table: which input bit it describes and what pressing that bit
// produces.
struct BitMask {
    // Position of the input bit, used directly as the table index, so it is a plain number such as
    // 20 and not a shifted value.
    int bit;
    // May combine several output bits: 0x430 is 0x400, 0x20 and 0x10 together, so one physical
    // button can act as three.
    uint32_t mask;
};

// A button table from its non-zero entries.
constexpr ButtonTable Table(std::initializer_list<BitMask> entries) {
    // The braces zero the whole table first, so a bit that isn't listed produces nothing.
    ButtonTable table{};
    // Entries are assigned, not OR-ed: if a bit were listed twice, the later mask would replace
    // the earlier one. The index isn't checked here, so a bit has to lie below the size of
    // ButtonTable; the highest one used in these tables is 31.
    for (const BitMask& e : entries) table[e.bit] = e.mask;
    return table;
}

}  // namespace

// Return and Escape twice, and L1 and R1 twice, on the first keyboard.
const KeyBinding kFirstKeyboardMenuKeys[kMenuKeyBindingCount] = {
    {0x26, Up},    {0x28, Down},  {0x25, Left}, {0x27, Right}, {0x0D, A},     {0x0D, A},
    {0x1B, B},     {0x1B, B},     {0x58, X},    {0x59, Y},     {0x2D, L1},    {0x21, R1},
    {0x4C, L1},    {0x52, R1},    {0x2E, L2},   {0x22, R2},    {0x20, Start}, {0x23, Select},
};
// Later keyboards have no menu keys until the player assigns some.
const KeyBinding kOtherKeyboardMenuKeys[kMenuKeyBindingCount] = {
    {0, Up}, {0, Down}, {0, Left}, {0, Right}, {0, A},  {0, A},  {0, B},  {0, B},     {0, X},
    {0, Y},  {0, L1},   {0, R1},   {0, L1},    {0, R1}, {0, L2}, {0, R2}, {0, Start}, {0, Select},
};
// Entries such as X | A let one key press several buttons at once. The order of the masks is the
// same as in kOtherKeyboardBattleKeys, so index 10 is X | A in both; keep the two aligned when
// editing.
const KeyBinding kFirstKeyboardBattleKeys[kBattleKeyBindingCount] = {
    {0x26, Up},    {0x28, Down},  {0x25, Left},   {0x27, Right},       {0x39, X},
    {0x30, Y},     {0xBD, R1},    {0x4F, A},      {0x50, B},           {0xDB, R2},
    {0x4C, X | A}, {0xBA, Y | B}, {0xDE, R1 | R2}, {0xBB, X | Y | R1}, {0xDD, A | B | R2},
    {0xA1, Select}, {0x0D, Start}, {0xDC, X | Y | B}, {0x78, L3},       {0x79, R3},
};
// Shares no key code with kFirstKeyboardBattleKeys, so two players can use both sets on one
// physical keyboard without triggering each other. The X | Y | B entry has key 0 but keeps its
// place, so that the later entries stay at the same index as in the first set.
const KeyBinding kOtherKeyboardBattleKeys[kBattleKeyBindingCount] = {
    {0x46, Up},    {0x56, Down},  {0x43, Left},    {0x42, Right},      {0x31, X},
    {0x32, Y},     {0x33, R1},    {0x51, A},       {0x57, B},          {0x45, R2},
    {0x41, X | A}, {0x53, Y | B}, {0x44, R1 | R2}, {0x34, X | Y | R1}, {0x52, A | B | R2},
    {0xA0, Select}, {0x09, Start}, {0, X | Y | B},  {0x71, L3},         {0x72, R3},
};

// Bits 0 to 3 and bits 4 to 7 give the same four masks, so either group can supply them. Bit 20
// gives 0x430, the sum of what bits 16, 19 and 21 give singly (0x20, 0x10, 0x400); bit 22 does the
// same with 0x8C0 for bits 17, 18 and 23.
const ButtonTable kXInputBattleButtons = Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {8, 0x2000}, {9, 0x1000}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {25, 0x40000}});
// Differs from the battle table in bits 20 and 22, which give the single masks 0x100 and 0x200 in
// place of the combinations, and in bit 25, which is left at zero.
const ButtonTable kXInputMenuButtons = Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {8, 0x2000}, {9, 0x1000}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}});
// Masks 0x2000 and 0x1000 sit on bits 24 and 25 here, not on 8 and 9 as for XInput, so the tables
// of the two device kinds can't be swapped.
const ButtonTable kDirectInputBattleButtons = Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}, {26, 0x20000}, {27, 0x40000}});
// Bits 26 and 27 are bound in battle only; here they stay zero, and bits 20 and 22 give single
// masks.
const ButtonTable kDirectInputMenuButtons = Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}});

// Each row holds the GUID text, a name or nullptr, and two button tables. The first table of a row
// has at least one combined mask such as 0x430 or 0x8C0, while the second has single-bit masks
// only. GUIDs must be written exactly as GuidToString prints them, with braces and upper-case hex
// digits, or the lookup misses the row.
const KnownDevice kKnownDevices[kKnownDeviceCount] = {
    {"{00110079-0000-0000-0000-504944564944}", nullptr,
     Table({{16, 0x1}, {17, 0x2}, {18, 0x4}, {19, 0x8}, {20, 0x10}, {21, 0x40}, {22, 0x430}, {23, 0x80}, {24, 0x2000}, {25, 0x1000}}),
     Table({{16, 0x1}, {17, 0x2}, {18, 0x4}, {19, 0x8}, {20, 0x10}, {21, 0x40}, {22, 0x100}, {23, 0x80}, {24, 0x2000}, {25, 0x1000}})},
    {"{262A05FD-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x80}, {17, 0x10}, {18, 0x400}, {19, 0x40}, {20, 0x20}, {21, 0x430}, {22, 0x800}, {23, 0x8C0}, {26, 0x1000}, {27, 0x2000}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x80}, {17, 0x10}, {18, 0x400}, {19, 0x40}, {20, 0x20}, {22, 0x800}, {26, 0x1000}, {27, 0x2000}})},
    {"{C20C046D-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x40}, {17, 0x80}, {18, 0x10}, {19, 0x20}, {20, 0x800}, {21, 0x8C0}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x40}, {17, 0x80}, {18, 0x10}, {19, 0x20}, {20, 0x800}})},
    {"{00030E8F-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x8C0}, {21, 0x800}, {22, 0x430}, {23, 0x400}, {24, 0x2000}, {25, 0x1000}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x200}, {21, 0x800}, {22, 0x100}, {23, 0x400}, {24, 0x2000}, {25, 0x1000}})},
    {"{30130E8F-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x8C0}, {21, 0x800}, {22, 0x430}, {23, 0x400}, {24, 0x2000}, {25, 0x1000}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x200}, {21, 0x800}, {22, 0x100}, {23, 0x400}, {24, 0x2000}, {25, 0x1000}})},
    {"{00320F0D-0000-0000-0000-504944564944}", nullptr,
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}}),
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{00220F0D-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{88380738-0000-0000-0000-504944564944}", "Madcatz FightStick TE",
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{08021A34-0000-0000-0000-504944564944}", "SpeedLink 360 Style Gamepad",
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x40}, {17, 0x80}, {18, 0x10}, {19, 0x20}, {20, 0x430}, {21, 0x400}, {22, 0x2000}, {23, 0x1000}, {24, 0x20000}, {25, 0x40000}, {30, 0x8C0}, {31, 0x800}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x40}, {17, 0x80}, {18, 0x10}, {19, 0x20}, {20, 0x100}, {21, 0x400}, {22, 0x2000}, {23, 0x1000}, {24, 0x200}, {25, 0x800}})},
    {"{00120E8F-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}, {26, 0x50}, {27, 0xA0}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x100}, {21, 0x200}, {22, 0x400}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{00060079-0000-0000-0000-504944564944}", nullptr,
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}, {26, 0x20000}, {27, 0x40000}}),
     Table({{4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{C216046D-0000-0000-0000-504944564944}", nullptr,
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}, {26, 0x20000}, {27, 0x40000}}),
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{00020079-0000-0000-0000-504944564944}", nullptr,
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}, {26, 0x20000}, {27, 0x40000}}),
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x20}, {17, 0x80}, {18, 0x40}, {19, 0x10}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
    {"{00370F0D-0000-0000-0000-504944564944}", "HORI Fighting Edge",
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x430}, {21, 0x400}, {22, 0x8C0}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}}),
     Table({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}, {4, 0x1}, {5, 0x2}, {6, 0x4}, {7, 0x8}, {16, 0x10}, {17, 0x40}, {18, 0x80}, {19, 0x20}, {20, 0x100}, {21, 0x400}, {22, 0x200}, {23, 0x800}, {24, 0x2000}, {25, 0x1000}})},
};

// Scans the rows in order and compares the full text, case included. The result points into the
// static table, so the caller must not free it, and it is nullptr for a controller that isn't
// listed. No GUID appears twice, so row order doesn't affect the result.
const KnownDevice* FindKnownDevice(std::string_view guidText) {
    for (const KnownDevice& row : kKnownDevices) {
        if (guidText == row.guid) return &row;
    }
    return nullptr;
}

// Reads exactly 16 bytes from g, in the memory layout of a Windows GUID. The first three fields
// are integers in host byte order, the last eight bytes are printed as they come: on a
// little-endian machine, leading bytes 79 00 11 00 print as 00110079.
std::string GuidToString(const uint8_t* g) {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    // Copying avoids any demand on the alignment of g, which a cast to an integer pointer would
    // make.
    std::memcpy(&data1, g, 4);
    std::memcpy(&data2, g + 4, 2);
    std::memcpy(&data3, g + 6, 2);
    // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) plus the terminator, so 39 of
    // the 40 bytes are used.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                  static_cast<unsigned>(data3), g[8], g[9], g[10], g[11], g[12], g[13], g[14],
                  g[15]);
    return text;
}

// Overwrites both key sets and leaves the button tables of the record alone.
void SetDefaultKeys(DeviceBindings& record, int keyboard) {
    // Only index 0 counts as the first keyboard; any other value, negative ones included, selects
    // the other set.
    const bool first = keyboard == 0;
    // The size comes from the destination, so the source arrays must have at least as many entries
    // as the record's.
    std::memcpy(record.menuKeys, first ? kFirstKeyboardMenuKeys : kOtherKeyboardMenuKeys,
                sizeof(record.menuKeys));
    std::memcpy(record.battleKeys, first ? kFirstKeyboardBattleKeys : kOtherKeyboardBattleKeys,
                sizeof(record.battleKeys));
}

// Treats the record as a flat run of 32-bit words, so word 3 covers bytes 12 to 15. What an index
// means depends on the order and size of the members: moving one shifts the words behind it. An
// index out of range is ignored.
void DeviceBindings::SetWord(int i, uint32_t value) {
    if (i < 0 || i >= kWordCount) return;
    std::memcpy(reinterpret_cast<char*>(this) + i * 4, &value, 4);
}

// Counterpart of SetWord with the same numbering. An index out of range yields 0, which the caller
// can't tell from a stored 0.
uint32_t DeviceBindings::GetWord(int i) const {
    uint32_t value = 0;
    if (i >= 0 && i < kWordCount) std::memcpy(&value, reinterpret_cast<const char*>(this) + i * 4, 4);
    return value;
}

// Unbinds every battle button by zeroing its mask; menu buttons and keys keep their bindings.
void DeviceBindings::ClearBattleButtons() {
    std::memset(battleButtons, 0, sizeof(battleButtons));
}

void DeviceBindings::ClearMenuButtons() {
    // sizeof covers the whole table only while menuButtons is an array held in the record itself;
    // with a pointer it would give the pointer's size.
    std::memset(menuButtons, 0, sizeof(menuButtons));
}

}  // namespace Prelk::Pad
