// The action script file: the compiler's exact layout, its errors, the sections it writes, and
// the load-time check that refuses files reaching past their end or holding values the engine
// cannot play.
#include "battle/action/action_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "battle/action/action_test_support.h"
#include "battle/action/bac_compiler.h"
#include "battle/command/command_data.h"
#include "battle/command/command_data_compiler.h"

namespace Prelk::Game::Battle::Action {
namespace {

// Failure is reported with EXPECT, which does not end the test, so a caller still gets whatever
// bytes the compiler left. The compiler's message is printed with the failure.
std::vector<uint8_t> CompileOk(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileActionSource(text, &bytes, &error)) << error;
    return bytes;
}

// Turns the outcome of a load into one string: "" means accepted, anything else is the refusal. A
// refusal that left no message gets a text of its own, so it can't be mistaken for acceptance.
std::string Check(const std::vector<uint8_t>& bytes) {
    std::string error;
    ActionFile file;
    if (ActionFile::Open(bytes.data(), bytes.size(), &file, &error)) return "";
    return error.empty() ? "refused without a message" : error;
}

// Overwrites `sizeof(T)` bytes in place and never grows the vector, so `at + sizeof(T)` must lie
// within it. The copy goes through memcpy because a file offset need not be aligned for `T`.
// Callers spell out `T` to fix the width of the field: a plain int literal would otherwise write
// four bytes, also over a two-byte field and its neighbour.
template <class T>
void Write(std::vector<uint8_t>& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

TEST(ActionFileTest, TheCompilerLaysOutTheDocumentedBytes) {
    const std::vector<uint8_t> bytes = CompileOk(R"(
header raw4=0x1234 raw8=7
action 0 0      # one action with one speed command
  phases 1 2 3
  length 4
  flags loop keep_speed
  values 5 -6 7
  table speed
    0 4 speed=1.5
end
)");
    // The expected file is built byte by byte instead of from the record structs, so a change to a
    // struct's layout can't slip into both sides of the comparison.
    std::vector<uint8_t> expected;
    // Low byte first: 0x1234 becomes 34 12. Shifting instead of copying memory keeps the expected
    // bytes the same on any host.
    const auto u16 = [&](uint16_t v) {
        expected.insert(expected.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    // The low half goes first, which together with `u16` gives a full little-endian word.
    const auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    };
    expected = {'#', 'B', 'A', 'C'};
    u16(0x1234);                       // raw
    u16(0);                            // no box-size table
    u32(7);                            // raw
    u16(1);                            // actions in table 0
    u16(0);                            // actions in table 1
    u32(0);                            // no hit tables
    // Offsets in the header count from the start of the file. The fields from the signature up to
    // the action name offset take 32 bytes, so the first action table begins at 32.
    u32(32);                           // action table 0
    u32(0);                            // action table 1
    u32(0);                            // no action names
    // The action table has a single 4-byte entry, so the script begins at 32 + 4 = 36. This offset
    // too counts from the start of the file.
    u32(36);                           // action 0's script
    u16(1), u16(2), u16(3), u16(4);    // phase frames, end frame
    // 0x401 is bit 10 for `loop` and bit 0 for `keep_speed`.
    u32(0x401);                        // flags
    // 0xFFFA is -6 as a 16-bit two's complement number.
    u16(5), u16(0xFFFA), u16(7);       // values
    u16(1);                            // one command table
    // From here on offsets count from the record that holds them, not from the start of the file.
    // The script record takes 8 bytes of frames, 4 of flags, 6 of values, 2 for the table count
    // and 4 for this offset, 24 in all, so the command table lies at 36 + 24 = 60.
    u32(24);                           // right after the script
    // Type 4 with one command. The table record is 12 bytes, so the ranges follow it at +12, and
    // one range of two 16-bit frames takes 4 bytes, which puts the records at +16.
    u16(4), u16(1), u32(12), u32(16);  // speed table: ranges at +12, records at +16
    u16(0), u16(4);                    // range
    u32(0x3FC00000);                   // 1.5f
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(Check(bytes), "");
}

TEST(ActionFileTest, TheCompilerNamesTheLineOfAnError) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"action 0 0\n table box\n  0 1 width=1\nend\n", "line 3: unknown field \"width\""},
        {"action 0 0\n table flow\n  0 1 kind=40000\nend\n", "line 3: \"40000\" is outside"},
        {"action 0 0\n length 2\n", "line 3: missing \"end\""},
        {"acton 0 0\n", "line 1: unknown directive \"acton\""},
        {"action 0 0\n 0 1 kind=0\nend\n", "line 2: a command before any \"table\""},
        {"action 0 0\n table sparkle\nend\n", "line 2: unknown command type"},
        {"action 0 0\nend\naction 0 0\nend\n", "line 3: action 0 0 is given twice"},
        {"action 2 0\nend\n", "line 1: \"2\" is outside 0 to 1"},
        {"hittable 0\n entry 12 damage=1\nend\n", "line 2: \"12\" is outside 0 to 11"},
        {"action 0 0\n table speed\n  0 1 speed=fast\nend\n", "line 3: \"fast\" is not a number"},
        {"action 0 0\n fighter posture=8\nend\n", "line 2: \"8\" is outside 0 to 7"},
        {"action 0 0\n fighter pose=1\nend\n", "line 2: unknown fighter value \"pose=1\""},
    };
    for (const auto& c : cases) {
        std::string error;
        // No output vector is passed, as only the message matters here.
        EXPECT_FALSE(CompileActionSource(c.text, nullptr, &error)) << c.text;
        // `rfind` from position 0 compares the beginning only, so a case may leave out the end of
        // a message, such as the limits after "is outside".
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(ActionFileTest, FighterValuesArePackedIntoTheFlagsWord) {
    const std::vector<uint8_t> bytes = CompileOk(
        "action 0 0\n flags loop keep_origin snap_x snap_y\n"
        " fighter posture=5 knockdown=3 landing=12 slide=40\n fighter posture=2\nend\n");
    ActionFile file;
    std::string error;
    ASSERT_TRUE(ActionFile::Open(bytes.data(), bytes.size(), &file, &error)) << error;
    uint32_t flags = 0;
    // The flags word sits 8 bytes into the script, after the four 16-bit frame numbers.
    std::memcpy(&flags, file.GetActionScript(0, 0) + 8, 4);
    // A value given again replaces its bits only.
    EXPECT_EQ(flags, (1u << 10) | (1u << 3) | (1u << 7) | (1u << 8) | (2u << 16) | (3u << 19) |
                         (12u << 22) | (40u << 26));
}

// Loading and this check are separate steps. Each file here opens without an error, since the
// loader also takes scripts that no fighter could use, and only `CheckFighterActions` asks for the
// two actions.
TEST(ActionFileTest, AFighterScriptNeedsAnimatedActionsZeroAnd48) {
    const std::string animated = " table animation\n  0 1 index=0\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"action 0 0\n" + animated + "end\naction 0 48\n" + animated + "end\n", ""},
        {"action 0 0\n" + animated + "end\n", "fighter action script: action 48 is missing"},
        {"action 0 0\n table speed\n  0 1 speed=1\nend\naction 0 48\n" + animated + "end\n",
         "fighter action script: action 0 has no animation command"},
        {"action 1 0\n" + animated + "end\naction 1 48\n" + animated + "end\n",
         "fighter action script: action 0 is missing"},  // table 1 is the projectiles'
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = CompileOk(c.text);
        ActionFile file;
        std::string error;
        ASSERT_TRUE(ActionFile::Open(bytes.data(), bytes.size(), &file, &error)) << error;
        // An empty expected error means the check must accept the file, so the result is compared
        // with that condition and the message is looked at only after a refusal.
        EXPECT_EQ(CheckFighterActions(file, &error), *c.error == '\0') << c.text;
        if (*c.error != '\0') {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(ActionFileTest, BoxSizesAndHitTablesAreFoundThroughTheHeader) {
    std::vector<uint8_t> bytes = CompileOk(R"(
boxsize 27 1 2 3 4 5 6.5
hittable 2
  entry 0 damage=120 effect1=30 effect1_param=0x01020304 flags=5 launch_vy=2.5
  entry 11 stun=9
end
action 0 0
  table box
    0 3 x=0.5 half_width=0.2 group=-1 hit_kind=1 condition=2 max_hits=3 juggle_add=4 class=-1 pool=3 raw27=0xA5 flags=0x2001 part_a=5 part_b=-1 juggle_threshold=6 juggle_limit=-7 attack_id=2 start_value=100 record_flags=0x40
end
)");
    ActionFile file;
    std::string error;
    ASSERT_TRUE(ActionFile::Open(bytes.data(), bytes.size(), &file, &error)) << error;
    ASSERT_NE(file.GetBoxSizeTable(), nullptr);
    // Rows are addressed by their number, so row 27 is found at 27 row sizes even though the
    // source gives no other row.
    const auto row = ReadRecord<BoxSizeRow>(file.GetBoxSizeTable() + 27 * sizeof(BoxSizeRow));
    EXPECT_EQ(row.value[5], 6.5f);
    // Only table 2 is given. Table 0 is a gap below it and table 3 lies beyond the list, and both
    // must read as null so that callers need a single test for "no table".
    EXPECT_EQ(file.GetHitTable(0), nullptr);
    EXPECT_EQ(file.GetHitTable(3), nullptr);
    ASSERT_NE(file.GetHitTable(2), nullptr);
    const auto entry = ReadRecord<HitReactionEntry>(file.GetHitTable(2));
    EXPECT_EQ(entry.damage, 120);
    // The source counts effects from 1, the record from 0: `effect1` is `effect[0]`.
    EXPECT_EQ(entry.effect[0].id, 30);
    // EXPECT_EQ takes its arguments by reference, and a reference must not be bound to a
    // misaligned word, hence the local copy.
    const uint32_t parameter = entry.effect[0].parameter;  // the unaligned word at 18, by value
    EXPECT_EQ(parameter, 0x01020304u);
    EXPECT_EQ(entry.flags, 5u);
    EXPECT_EQ(entry.launchVelocity[1], 2.5f);
    // A hit table has entries 0 to 11, so this reads the last one and shows that the entry number
    // sets the position, whatever entries are left out between.
    const auto last =
        ReadRecord<HitReactionEntry>(file.GetHitTable(2) + 11 * sizeof(HitReactionEntry));
    EXPECT_EQ(last.stun, 9);

    // `first` points to the action's first command table, which is the only one here.
    const uint8_t* table = GetCommandTables(file.GetActionScript(0, 0)).first;
    const CommandList list = GetCommandList(table);
    ASSERT_EQ(list.count, 1u);
    const auto box = ReadRecord<BoxRecord>(list.Record(0));
    EXPECT_EQ(box.offset[0], 0.5f);
    EXPECT_EQ(box.group, -1);
    EXPECT_EQ(box.hitKind, 1);
    EXPECT_EQ(box.condition, 2);
    EXPECT_EQ(box.maxHits, 3);
    EXPECT_EQ(box.juggleAdd, 4);
    EXPECT_EQ(box.boxClass, -1);
    EXPECT_EQ(box.pool, 3);
    // 0xA5 is above 127, so the comparison would fail if the byte were read as signed.
    EXPECT_EQ(box.raw27, 0xA5);
    EXPECT_EQ(box.flags, 0x2001);
    EXPECT_EQ(box.partA, 5);
    EXPECT_EQ(box.partB, -1);
    EXPECT_EQ(box.juggleThreshold, 6);
    EXPECT_EQ(box.juggleLimit, -7);
    EXPECT_EQ(box.attackId, 2);
    EXPECT_EQ(box.startValue, 100);
    EXPECT_EQ(box.recordFlags, 0x40);
}

// A small valid file whose parts the malformed cases below damage one at a time.
constexpr const char* kBase = R"(
boxsize 0 1 1 1 1 1 1
hittable 0
  entry 0 damage=1
end
action 0 0
  length 10
  table speed
    0 10 speed=1.0
  table compact
    0 1 shape=5
end
action 1 0
  length 5
end
)";

// Places in the base file, all counted from its start, so that a case can pass them straight to
// `Write`. `table1` is the place of the action table itself, whose first entry holds the script
// offset of action 1 0, not the place of that script.
struct Layout {
    uint32_t table1 = 0;       // action table 1
    uint32_t script = 0;       // action 0 0
    uint32_t firstTable = 0;   // its speed table
    uint32_t secondTable = 0;  // its compact table
    uint32_t hitSection = 0;
};

// Follows the offsets the way a reader of the file would, without checking any, so it may be used
// only on a file the loader has accepted. The command table offset is relative to the script and
// has to be added to it. The table records lie back to back, so the second is one record size
// after the first.
Layout Find(const std::vector<uint8_t>& bytes) {
    Layout layout;
    const auto header = ReadRecord<ActionFileHeader>(bytes.data());
    layout.table1 = static_cast<uint32_t>(header.actionTableOffset[1]);
    layout.script = ReadRecord<uint32_t>(bytes.data() + header.actionTableOffset[0]);
    const auto script = ReadRecord<ActionScriptRecord>(bytes.data() + layout.script);
    layout.firstTable = layout.script + script.commandTableOffset;
    layout.secondTable = layout.firstTable + sizeof(CommandTableRecord);
    layout.hitSection = header.hitTableSectionOffset;
    return layout;
}

TEST(ActionFileTest, MalformedFilesAreRefusedWithAClearError) {
    const std::vector<uint8_t> base = CompileOk(kBase);
    ASSERT_EQ(Check(base), "");
    const Layout at = Find(base);
    // As an offset from the start of the file this is the first byte past the end. As an offset
    // from a script or a command table it points further out still.
    const uint32_t far = static_cast<uint32_t>(base.size());
    // Each case changes one field or cuts the file, and names the part that must be blamed. Some
    // offsets stay inside the file but leave too little room, such as `far - 2` for the hit
    // section. Counts are tested like offsets: 30000 actions need 120000 bytes of table, and 2000
    // commands need 8000 bytes of ranges. The bare numbers are header fields: 6 is the box-size
    // offset, 12 the action count of table 0, 16 the hit section offset.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* error;
    } cases[] = {
        {"short header", [](auto& b) { b.resize(20); }, "the 28-byte header reaches past"},
        {"signature", [](auto& b) { b[1] = 'X'; }, "the signature is not \"#BAC\""},
        {"box-size table", [&](auto& b) { Write<uint16_t>(b, 6, uint16_t(far - 100)); },
         "the box-size table reaches past"},
        {"hit section", [&](auto& b) { Write<uint32_t>(b, 16, far - 2); },
         "the hit table section reaches past"},
        {"hit table list", [&](auto& b) { Write<uint32_t>(b, at.hitSection, 1000); },
         "the hit table list of 1000 tables reaches past"},
        {"hit table", [&](auto& b) { Write<uint32_t>(b, at.hitSection + 4, far - 900); },
         "hit table 0 reaches past"},
        {"action table", [&](auto& b) { Write<int16_t>(b, 12, 30000); },
         "action table 0 reaches past"},
        {"script", [&](auto& b) { Write<int32_t>(b, at.table1, int32_t(far)); },
         "action table 1 action 0: the script reaches past"},
        {"negative script", [&](auto& b) { Write<int32_t>(b, at.table1, -8); },
         "action table 1 action 0: the script offset is negative"},
        {"command tables", [&](auto& b) { Write<uint32_t>(b, at.script + 20, far); },
         "action table 0 action 0: the command tables reach"},
        {"ranges", [&](auto& b) { Write<uint32_t>(b, at.firstTable + 4, far); },
         "command table 0: the frame ranges reach"},
        {"command count", [&](auto& b) { Write<uint16_t>(b, at.firstTable + 2, 2000); },
         "command table 0: the frame ranges reach"},
        {"records only", [&](auto& b) { Write<uint32_t>(b, at.firstTable + 8, far - 2); },
         "command table 0: the records reach"},
        {"type 13", [&](auto& b) { Write<uint16_t>(b, at.firstTable, 13); },
         "command table 0 has command type 13 (types are 0 to 12)"},
        {"truncated", [&](auto& b) { b.resize(at.secondTable + 6); }, "reaches past the end"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that damage doesn't add up and the error belongs to this
        // change alone.
        std::vector<uint8_t> bytes = base;
        c.damage(bytes);
        const std::string error = Check(bytes);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.rfind("action script file: ", 0), 0u) << c.name;
    }
}

TEST(ActionFileTest, ValuesTheEngineCannotPlayAreRefused) {
    // A 16.16 number runs from -32768 to just under 32768, which is why -32768 and 32767.99 are
    // accepted and 32768 is not. Infinity and NaN need their own refusal, as they have no
    // fixed-point value. The last case gives the table by its type number instead of a name.
    const struct {
        const char* command;
        const char* error;  // empty: accepted
    } cases[] = {
        {"table compact\n 0 1 shape=6", "compact event shape 6 (shapes are 0 to 5)"},
        {"table compact\n 0 1 shape=-1", "compact event shape -1"},
        {"table speed\n 0 1 speed=inf", "the speed is not finite or does not fit 16.16"},
        {"table speed\n 0 1 speed=nan", "the speed is not finite"},
        {"table speed\n 0 1 speed=32768", "the speed is not finite or does not fit 16.16"},
        {"table speed\n 0 1 speed=-32768", ""},
        {"table speed\n 0 1 speed=32767.99", ""},
        {"table blend\n 0 1 rate3=-inf", "a blend rate is not finite"},
        {"table blend\n 0 1 rate5=1e9", "a blend rate is not finite or does not fit 16.16"},
        {"table blend\n 0 1 rate0=0.5 rate5=-2", ""},
        {"table 12\n 0 1 shape=4", ""},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("action 0 0\n length 3\n") + c.command + "\nend\n";
        // `CompileOk` expects success, so the compiler must let these values through. The refusal
        // has to come from the loader, which also sees files that were changed after compiling.
        const std::string error = Check(CompileOk(text));
        if (*c.error == '\0')
            EXPECT_EQ(error, "") << c.command;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.command << ": " << error;
    }
}

// A box that can hit reads its owner's hit reaction table when it lands, so a box of hit kind
// 1 to 3 must name an attack id with a table; a contact-only box (kind 0) reads none.
TEST(ActionFileTest, BoxesThatCanHitNeedTheirHitTable) {
    // Tables 0 and 2 are given and 1 is left out, so an attack id can miss in two ways: in the
    // gap, as 1 does, or past the end of the list, as 3 does.
    const std::string tables =
        "hittable 0\n entry 0 damage=1\nend\nhittable 2\n entry 0 damage=2\nend\n";
    // The messages count tables and commands from 0. In "id between two tables" the box table
    // follows a speed table, so it is table 1, and its first box passes, so the fault is at
    // command 1. The check covers both action tables, as the projectile case shows.
    const struct {
        const char* name;
        std::string text;
        const char* error;  // empty: accepted
    } cases[] = {
        {"strike with its table",
         tables + "action 0 4\n table box\n  0 1 hit_kind=1 attack_id=2\nend\n", ""},
        {"contact-only box", tables + "action 0 4\n table box\n  0 1 hit_kind=0 attack_id=9\nend\n",
         ""},
        {"id between two tables",
         tables + "action 0 4\n table speed\n  0 1 speed=1\n table box\n  0 1 hit_kind=1\n"
                  "  1 2 hit_kind=2 attack_id=1\nend\n",
         "action script file: action table 0 action 4: command table 1 command 1: the box of hit "
         "kind 2 names attack id 1, which has no hit reaction table"},
        {"id past the tables",
         tables + "action 0 0\n table box\n  0 1 hit_kind=1 attack_id=3\nend\n",
         "names attack id 3, which has no hit reaction table"},
        {"negative id", tables + "action 0 0\n table box\n  0 1 hit_kind=1 attack_id=-1\nend\n",
         "names attack id -1"},
        {"projectile box", tables + "action 1 2\n table box\n  0 1 hit_kind=3 attack_id=7\nend\n",
         "action table 1 action 2: command table 0 command 0: the box of hit kind 3 names attack "
         "id 7"},
        {"file without tables", "action 0 0\n table box\n  0 1 hit_kind=1 attack_id=0\nend\n",
         "names attack id 0, which has no hit reaction table"},
    };
    for (const auto& c : cases) {
        const std::string error = Check(CompileOk(c.text));
        if (*c.error == '\0')
            EXPECT_EQ(error, "") << c.name;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ActionFileTest, AbsentPartsAreNotRead) {
    // Zero offsets mean absent: a script without command tables, a table with commands but no
    // ranges, and an action table entry of 0 inside the count.
    std::vector<uint8_t> bytes =
        CompileOk("count 0 3\naction 0 2\n table event\n  0 1 a0=1\nend\n");
    ActionFile file;
    ASSERT_TRUE(ActionFile::Open(bytes.data(), bytes.size(), &file, nullptr));
    // `count 0 3` makes room for actions 0 to 2, but only action 2 has a script. Id 0 is an empty
    // entry, id 3 is past the count, and table 1 has no actions at all: three different causes,
    // each giving null.
    EXPECT_EQ(file.GetActionScript(0, 0), nullptr);
    EXPECT_EQ(file.GetActionScript(0, 3), nullptr);
    EXPECT_EQ(file.GetActionScript(1, 0), nullptr);
    EXPECT_EQ(file.GetActionCount(0), 3);
    // There are only action tables 0 and 1, and a table number beyond them counts as empty.
    EXPECT_EQ(file.GetActionCount(2), 0);
    EXPECT_EQ(file.GetBoxSizeTable(), nullptr);
    EXPECT_EQ(file.GetHitTable(0), nullptr);
    const uint8_t* script = file.GetActionScript(0, 2);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(GetCommandList(GetCommandTables(script).first).count, 1u);
    // The table's range offset 0: the table has no commands.
    const uint32_t scriptAt = static_cast<uint32_t>(script - bytes.data());
    const uint32_t tableAt = scriptAt + sizeof(ActionScriptRecord);
    Write<uint32_t>(bytes, tableAt + 4, 0);
    ASSERT_TRUE(ActionFile::Open(bytes.data(), bytes.size(), &file, nullptr));
    // The table still states one command in its count field. The zero range offset takes
    // precedence, so a reader never looks for ranges at the table's own start.
    EXPECT_EQ(GetCommandList(GetCommandTables(file.GetActionScript(0, 2)).first).count, 0u);
    // The script's table offset 0: no tables.
    Write<uint32_t>(bytes, scriptAt + 20, 0);
    ASSERT_TRUE(ActionFile::Open(bytes.data(), bytes.size(), &file, nullptr));
    // The script's table count is still 1 here as well, and the zero offset alone makes the list
    // empty.
    EXPECT_EQ(GetCommandTables(file.GetActionScript(0, 2)).count, 0u);
}

// The mini-fighters' sources under data-src/fighters/ compile, pass the load check, use every
// command type, carry a projectile in table 1, and play.
TEST(ActionFileTest, MiniFighterSourcesUseEveryTypeAndPlay) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    for (const char* code : {"ZEB", "VAQ"}) {
        SCOPED_TRACE(code);
        std::ifstream in(std::string(root) + "/data-src/fighters/" + code + ".bac.txt");
        ASSERT_TRUE(in) << "missing source";
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const auto compiled = Testing::Compile(text);
        // A reference into `compiled`, which has to stay alive for as long as `file` is used.
        const ActionFile& file = compiled->file;
        EXPECT_NE(file.GetBoxSizeTable(), nullptr);
        EXPECT_NE(file.GetHitTable(0), nullptr);
        EXPECT_GT(file.GetActionCount(1), 0);
        // Collected over both action tables, but anew for each fighter, so each must use all the
        // types on its own.
        std::set<uint16_t> types;
        for (int32_t table = 0; table < kActionTableCount; ++table) {
            for (int32_t id = 0; id < file.GetActionCount(table); ++id) {
                const uint8_t* script = file.GetActionScript(table, id);
                if (script == nullptr) continue;
                const CommandTables tables = GetCommandTables(script);
                for (uint32_t i = 0; i < tables.count; ++i)
                    types.insert(ReadRecord<CommandTableRecord>(tables.At(i)).type);
                // A new actor and engine for each action, so that nothing left over from one
                // action can affect the next.
                Testing::ScriptedActor actor;
                // Table 1 holds the projectiles' actions, so they are played by an effect actor,
                // and those of table 0 by a fighter.
                actor.actorType = table == 1 ? kActorTypeEffect : kActorTypeFighter;
                Engine engine;
                // The engine is tied to the file and the actor first, then handed to the actor,
                // and only then is the action started.
                engine.Init(&file, &actor);
                actor.SetEngine(&engine);
                Actor::StartAction(&actor, id);
                for (int frame = 0; frame < 40; ++frame) {
                    UpdateAction(&actor, Testing::Frames(1.0));
                    DispatchActionEvents(&actor);
                }
                // After 40 frames the engine must still be in the action it was given, so an
                // action that moved on to another by itself would fail here.
                EXPECT_EQ(engine.GetAction(), id);
            }
        }
        // The loader refuses types above 12, so the set can hold nothing but the known ones, and a
        // full count means that none is missing.
        EXPECT_EQ(types.size(), static_cast<std::size_t>(kCommandTypeCount));
    }
}

// The common actions the fighter's state machine plays are in both mini-fighters with the
// postures it reads (posture class in flag bits 16-18, end posture in value 2), and every
// reaction a hit reaction entry names is an action of the same script.
TEST(ActionFileTest, MiniFightersHoldTheCommonActionsAndEveryReaction) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    struct Posture {
        int32_t id, posture, end;
    };
    // `posture` is compared with the flag bits and `end` with the script's second value. They
    // differ where an action leaves the fighter in another posture than it is played in: action 4
    // has 0 in its flags and 2 as its end.
    const Posture postures[] = {
        {0, 0, 0},   {1, 1, 1},   {2, 1, 1},   {3, 0, 0},   {4, 0, 2},   {5, 2, 2},   {6, 1, 1},
        {13, 0, 0},  {14, 1, 1},  {16, 0, 0},  {18, 0, 0},  {21, 0, 0},  {23, 1, 1},  {24, 1, 1},
        {26, 3, 3},  {27, 4, 4},  {32, 3, 3},  {33, 4, 4},  {34, 3, 0},  {35, 4, 0},  {41, 0, 0},
        {48, 0, 0},  {55, 2, 2},  {128, 0, 0}, {137, 1, 1}, {140, 2, 2}, {143, 2, 5}, {144, 0, 3},
        {147, 5, 3}, {148, 5, 3}, {192, 2, 5}, {206, 2, 2}, {210, 2, 2},
    };
    // The ids in the gaps, such as 25, 38 and 39, are not required. Ids 206 and 210 are not in
    // this list, but the posture table above demands them.
    std::vector<int32_t> common;
    for (int32_t id = 0; id <= 24; ++id) common.push_back(id);
    for (int32_t id = 26; id <= 37; ++id) common.push_back(id);
    for (int32_t id : {40, 41, 48, 49, 55, 56, 192}) common.push_back(id);
    for (int32_t id = 128; id <= 148; ++id) common.push_back(id);
    for (const char* code : {"ZEB", "VAQ"}) {
        SCOPED_TRACE(code);
        std::ifstream in(std::string(root) + "/data-src/fighters/" + code + ".bac.txt");
        ASSERT_TRUE(in) << "missing source";
        const auto compiled = Testing::Compile(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        const ActionFile& file = compiled->file;
        for (int32_t id : common) EXPECT_NE(file.GetActionScript(0, id), nullptr) << id;
        for (const Posture& p : postures) {
            const uint8_t* script = file.GetActionScript(0, p.id);
            // Fatal, unlike the check before it, because the next line reads through the pointer.
            ASSERT_NE(script, nullptr) << p.id;
            const auto record = ReadRecord<ActionScriptRecord>(script);
            EXPECT_EQ(static_cast<int32_t>((record.flags >> 16) & 7), p.posture) << p.id;
            EXPECT_EQ(record.value[1], p.end) << p.id;
        }
        // The reaction action of each entry: type 0 by height variant from 128, 2 likewise from
        // 64, 1 and 3 the base, 4 from 192, 5 the base, 6 from 26, 7 the base.
        for (int32_t attack = 0; attack < 64; ++attack) {
            const uint8_t* table = file.GetHitTable(attack);
            if (table == nullptr) continue;
            for (int32_t i = 0; i < kHitEntryCount; ++i) {
                const auto e = ReadRecord<HitReactionEntry>(table + i * sizeof(HitReactionEntry));
                const int32_t u = e.reactionAction;
                // A negative value names no reaction, so there is nothing to look up.
                if (u < 0) continue;
                std::vector<int32_t> actions;
                // The height variants are three ids apart. For type 0 with u = 2 the actions are
                // 130, 133, 136, 139 and 142; for type 2 with u = 0 they are 64, 67, 70 and 73.
                // All variants must exist, since the entry alone doesn't tell which one a hit will
                // pick.
                switch (e.reactionType) {
                    case 0:
                    case 2:
                        // A guard (type 2) has no airborne variant.
                        for (int32_t b = 0; b <= (e.reactionType == 0 ? 4 : 3); ++b)
                            actions.push_back(u + 3 * b + (e.reactionType == 0 ? 128 : 64));
                        break;
                    case 4:
                        actions.push_back(u + 192);
                        break;
                    case 6:
                        actions.push_back(u + 26);
                        break;
                    default:
                        actions.push_back(u);
                        break;
                }
                for (int32_t action : actions)
                    EXPECT_NE(file.GetActionScript(0, action), nullptr)
                        << "attack " << attack << " entry " << i << " plays " << action;
            }
        }
    }
}

// A mini-fighter's command file and action script belong together: every command entry starts
// an action of the script, every command list an action opens (an effect record) is a list of
// the command file, and every cancel entry it offers (an effect record with bit 0) names a
// command entry of a list the same action opens, as the queued move's cancel id is its entry.
TEST(ActionFileTest, MiniFighterCommandsStartActionsOfTheirScript) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    // EXPECT is needed here because a fatal assertion can't be used in a function that returns a
    // value. A missing file is reported and read as an empty text.
    const auto read = [root](const std::string& name) {
        std::ifstream in(std::string(root) + "/data-src/fighters/" + name);
        EXPECT_TRUE(in) << name;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const std::string code : {"ZEB", "VAQ"}) {
        SCOPED_TRACE(code);
        const auto compiled = Testing::Compile(read(code + ".bac.txt"));
        const ActionFile& file = compiled->file;
        // Declared before `commands`, so the bytes that `Load` is given are destroyed after the
        // object loaded from them.
        Command::CompiledCommandData commandBytes;
        Command::CommandData commands;
        std::string error;
        ASSERT_TRUE(Command::CompileCommandData(read(code + ".bcm.txt"), &commandBytes, &error))
            << error;
        ASSERT_TRUE(Command::CommandData::Load(commandBytes.bytes.data(), commandBytes.bytes.size(),
                                               &commands, &error))
            << error;
        for (const auto& [name, index] : commandBytes.entries)
            EXPECT_NE(file.GetActionScript(0, commands.GetEntry(index).action), nullptr)
                << name << " starts " << commands.GetEntry(index).action;
        int32_t cancels = 0;
        for (int32_t id = 0; id < file.GetActionCount(0); ++id) {
            // The records of all the action's effect tables are gathered before any is judged. A
            // cancel may stand before the record that opens its list, so a single pass would
            // depend on their order.
            std::vector<EffectRecord> effects;
            const CommandTables tables = GetCommandTables(file.GetActionScript(0, id));
            for (uint32_t t = 0; t < tables.count; ++t) {
                const CommandList list = GetCommandList(tables.At(t));
                if (list.type != kCommandEffect) continue;
                for (uint32_t k = 0; k < list.count; ++k)
                    effects.push_back(ReadRecord<EffectRecord>(list.Record(k)));
            }
            std::set<int32_t> offered;  // the entries of the lists this action opens
            for (const EffectRecord& e : effects) {
                // Bit 0 decides what `id` means: clear, it is the number of a command list; set,
                // it is the number of a command entry. Only lists are wanted in this pass.
                if ((e.flags & 1) != 0) continue;
                // The range is checked with fatal assertions because the list is dereferenced
                // right after.
                ASSERT_GE(e.id, 0) << "action " << id;
                ASSERT_LT(e.id, commands.GetListCount()) << "action " << id;
                for (int16_t entry : *commands.GetList(e.id)) offered.insert(entry);
            }
            for (const EffectRecord& e : effects) {
                if ((e.flags & 1) == 0) continue;
                // If an action opens a list holding entries 4 and 7, a cancel with id 7 passes and
                // one with id 5 fails, even if entry 5 is in a list that some other action opens.
                EXPECT_EQ(offered.count(e.id), 1u) << "action " << id << " cancel " << e.id;
                ++cancels;
            }
        }
        // Without this a script with no cancel records would pass, as the check above would never
        // run.
        EXPECT_GT(cancels, 0) << "no action offers a cancel";
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Action
