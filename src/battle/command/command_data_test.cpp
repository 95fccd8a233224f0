// The command file: the compiler's bytes, the load check that refuses malformed files, the
// compiler's errors, and the mini-fighters' sources.
#include "battle/command/command_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "battle/command/command_data_compiler.h"
#include "battle/command/command_test_support.h"

namespace Prelk::Game::Battle::Command {
namespace {

// Records are numbered per kind in the order they appear: back_forward is sequence 0 and spin 1,
// jab is entry 0 and sonic 1. The layout test and the damage cases both build on this text, so
// adding, removing or reordering a block changes the expected offsets as well as messages such as
// "names sequence 2 of 2". Entry jab omits most fields to show what the compiler fills in, while
// sonic sets nearly everything with distinct values.
constexpr const char* kSource = R"(
charge back
    directions "LEFT"
    direction "INCLUSIVE" "DIRECT"
    exclude-directions "UP"
    frames 40 grace 4 window 10 group 7
end
sequence back_forward
    charge back
    normal directions "RIGHT" direction "EXCLUSIVE" "PRESS" window 12
end
sequence spin
    rotate 2 window 30
end
entry jab
    buttons "LP" button "INCLUSIVE" "PRESS"
end
entry sonic
    sequence back_forward
    buttons "LP" "MP" button "PARALLEL" "PRESS" "RELEASE"
    position "X_GE" 1.5
    flags "TOUCH WALL" "WEAPON 1 OFF"
    selector 1
    requires 0x12
    own "STAND" "CROUCH"
    opponent "AIR"
    super 250 level 3
    action 300
    categories "EX" "THROW" "BACKDASH"
    min-distance 0.5 max-distance 4 ai-flags 4 factor-air 300 band-weights 1 2 3 4 5
end
list base
    jab sonic
end
list empty
end
)";

// Copies the bytes out instead of casting the pointer, so an offset needs no alignment for T.
// There is no bounds check: the caller must know that `at + sizeof(T)` lies within the vector. The
// value comes back in the byte order of the machine running the test.
template <class T>
T Read(const std::vector<uint8_t>& bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// T decides how many bytes are overwritten, so callers spell it out. Write<uint16_t>(b, 16,
// 0xFFFF) changes only the charge count; with T deduced as int it would also overwrite the
// sequence count at 18.
template <class T>
void Write(std::vector<uint8_t>& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

CompiledCommandData Compile(const std::string& text) {
    CompiledCommandData compiled;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one. After a failed compile the caller still receives
    // whatever `compiled` holds.
    EXPECT_TRUE(CompileCommandData(text, &compiled, &error)) << error;
    return compiled;
}

// Checks the bytes at literal offsets first and only then passes them to CommandData::Load. A
// layout mistake shared by the compiler and the loader would survive a plain round trip, but not
// the literal offsets.
TEST(CommandDataTest, TheCompilerWritesTheLayoutTheRecogniserReads) {
    const CompiledCommandData compiled = Compile(kSource);
    const std::vector<uint8_t>& b = compiled.bytes;
    // Stops the test here if the header is incomplete, since the reads below go up to byte 51
    // without a check of their own.
    ASSERT_GE(b.size(), 52u);
    EXPECT_EQ(std::memcmp(b.data(), "#BCM", 4), 0);
    EXPECT_EQ(Read<uint16_t>(b, 16), 1);  // charges
    EXPECT_EQ(Read<uint16_t>(b, 18), 2);  // sequences
    EXPECT_EQ(Read<uint16_t>(b, 20), 2);  // entries
    EXPECT_EQ(Read<uint16_t>(b, 22), 2);  // lists
    // The four table offsets sit eight bytes apart, at 24, 32, 40 and 48, and count from the start
    // of the file.
    const int32_t charges = Read<int32_t>(b, 24);
    const int32_t sequences = Read<int32_t>(b, 32);
    const int32_t entries = Read<int32_t>(b, 40);
    const int32_t lists = Read<int32_t>(b, 48);
    // The tables follow the header without gaps, in the order charges, sequences, entries, lists.
    // With one 16-byte charge, two 196-byte sequences and two 84-byte entries they start at 52,
    // 68, 460 and 628.
    EXPECT_EQ(charges, 52);
    EXPECT_EQ(sequences, 52 + 16);
    EXPECT_EQ(entries, 52 + 16 + 2 * 196);
    EXPECT_EQ(lists, entries + 2 * 84);

    // The charge record.
    EXPECT_EQ(Read<uint16_t>(b, charges + 0), kBitLeft);
    EXPECT_EQ(Read<uint16_t>(b, charges + 2), kBitUp);
    EXPECT_EQ(Read<uint16_t>(b, charges + 4), 0x0401);  // "INCLUSIVE" "DIRECT"
    EXPECT_EQ(Read<int16_t>(b, charges + 6), 40);
    EXPECT_EQ(Read<int16_t>(b, charges + 8), 4);
    EXPECT_EQ(Read<int16_t>(b, charges + 10), 10);
    EXPECT_EQ(Read<int32_t>(b, charges + 12), 7);

    // Sequence 0: a "CHARGE" element naming charge 0, then a "NORMAL" one.
    EXPECT_EQ(Read<int32_t>(b, sequences), 2);
    // A sequence record is a 4-byte element count followed by room for sixteen 12-byte elements, 4
    // + 16 * 12 = 196 bytes, however many are used. Element 0 therefore starts at +4 and element 1
    // at +16.
    EXPECT_EQ(Read<int16_t>(b, sequences + 4), kElementCharge);
    // The name `back` has become its record index, stored in the field where a "NORMAL" element
    // keeps its direction mask.
    EXPECT_EQ(Read<uint16_t>(b, sequences + 4 + 4), 0);
    EXPECT_EQ(Read<int16_t>(b, sequences + 16), kElementNormal);
    EXPECT_EQ(Read<int16_t>(b, sequences + 16 + 2), 12);
    EXPECT_EQ(Read<uint16_t>(b, sequences + 16 + 4), kBitRight);
    EXPECT_EQ(Read<uint16_t>(b, sequences + 16 + 8), 0x0102);  // "EXCLUSIVE" "PRESS"
    // Sequence 1: "ROTATE" keeps the turns in the mask field.
    EXPECT_EQ(Read<int16_t>(b, sequences + 196 + 4), kElementRotate);
    EXPECT_EQ(Read<uint16_t>(b, sequences + 196 + 8), 2);

    // Entry 1, field by field.
    const std::size_t e = entries + 84;
    EXPECT_EQ(Read<uint16_t>(b, e + 0), kBitLp | kBitMp);
    EXPECT_EQ(Read<uint16_t>(b, e + 2), 0x3050);  // "PARALLEL" with "PRESS" and "RELEASE"
    EXPECT_EQ(Read<uint16_t>(b, e + 4), kPositionXGe);
    // The text names only two flags; the third bit comes from the `selector 1` line, whose value
    // is stored separately in the byte at +16.
    EXPECT_EQ(Read<uint16_t>(b, e + 6), kEntryTouchWall | kEntryWeapon1Off | kEntrySelector);
    EXPECT_EQ(Read<uint16_t>(b, e + 8), 0x12);
    EXPECT_EQ(Read<uint16_t>(b, e + 10), kStateStand | kStateCrouch);
    EXPECT_EQ(Read<uint16_t>(b, e + 12), kStateAir);
    EXPECT_EQ(b[e + 16], 1);
    EXPECT_EQ(Read<float>(b, e + 20), 1.5f);
    EXPECT_EQ(Read<int16_t>(b, e + 24), 250);
    EXPECT_EQ(Read<int16_t>(b, e + 28), 3);
    EXPECT_EQ(Read<int32_t>(b, e + 32), 0);
    EXPECT_EQ(Read<int32_t>(b, e + 36), 300);
    EXPECT_EQ(Read<uint32_t>(b, e + 40), kCategoryEx | kCategoryThrow | kCategoryBackdash);
    EXPECT_EQ(Read<float>(b, e + 44), 0.5f);
    EXPECT_EQ(Read<float>(b, e + 48), 4.0f);
    EXPECT_EQ(Read<uint32_t>(b, e + 52), 4u);
    EXPECT_EQ(Read<uint16_t>(b, e + 66), 300);
    // The five band weights are 16-bit values from +74 to +82, and the last one ends exactly at
    // the 84-byte record size. Checking the first and the last pins down both ends of the run.
    EXPECT_EQ(Read<uint16_t>(b, e + 74), 1);
    EXPECT_EQ(Read<uint16_t>(b, e + 82), 5);
    // Entry 0 has no sequence.
    EXPECT_EQ(Read<int32_t>(b, entries + 32), -1);

    // List 0: two indices, its array counted from the list record; list 1 is empty.
    EXPECT_EQ(Read<int16_t>(b, lists), 2);
    // Unlike the table offsets in the header, this one is relative to the list's own record, so
    // the record's position has to be added.
    const int32_t array = lists + Read<int32_t>(b, lists + 4);
    EXPECT_EQ(Read<int16_t>(b, array), 0);
    EXPECT_EQ(Read<int16_t>(b, array + 2), 1);
    // List records are 8 bytes, so this is the length of list 1.
    EXPECT_EQ(Read<int16_t>(b, lists + 8), 0);

    CommandData data;
    std::string error;
    ASSERT_TRUE(CommandData::Load(b.data(), b.size(), &data, &error)) << error;
    EXPECT_EQ(data.GetChargeCount(), 1);
    EXPECT_EQ(data.GetEntry(1).sequenceIndex, 0);
    EXPECT_EQ(data.GetSequence(0).elements[1].window, 12);
    // The checked list entry: the sequence table by index, null outside it.
    const int32_t count = data.GetSequenceCount();
    ASSERT_GE(count, 1);
    // Compares addresses, not contents: the checked lookup must return the very record held in the
    // table, not a copy.
    EXPECT_EQ(data.GetListEntry(0), &data.GetSequence(0));
    EXPECT_EQ(data.GetListEntry(count - 1), &data.GetSequence(count - 1));
    for (int32_t outside : {-1, count, INT32_MIN, INT32_MAX})
        EXPECT_EQ(data.GetListEntry(outside), nullptr) << outside;
    // Fatal on null, because the next check dereferences the pointer.
    ASSERT_NE(data.GetList(0), nullptr);
    EXPECT_EQ(*data.GetList(0), (std::vector<int16_t>{0, 1}));
    // Two lists exist, so 2 is the first id past the end. An existing but empty list is a
    // different case from a null one.
    EXPECT_EQ(data.GetList(2), nullptr);
    EXPECT_EQ(data.GetList(-1), nullptr);
    EXPECT_EQ(data.GetLongestList(), 2);
}

// Each case takes a valid file, damages one spot and expects Load to refuse it for that specific
// reason. The values sit mostly just past a limit: 17 elements where 16 fit, charge 1 when only
// charge 0 exists, entry 2 of 2.
TEST(CommandDataTest, MalformedFilesAreRefusedWithAReason) {
    const CompiledCommandData compiled = Compile(kSource);
    const std::vector<uint8_t>& good = compiled.bytes;
    // Offsets are taken from the intact header, so the cases follow the tables if the fixture
    // grows. The lambdas that need them capture by reference.
    const int32_t sequences = Read<int32_t>(good, 32);
    const int32_t entries = Read<int32_t>(good, 40);
    const int32_t lists = Read<int32_t>(good, 48);
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"a cut header", [](auto& b) { b.resize(51); }, "52-byte header"},
        {"another tag", [](auto& b) { b[1] = 'X'; }, "the tag is not \"#BCM\""},
        {"charges past the end", [](auto& b) { Write<uint16_t>(b, 16, 0xFFFF); }, "charge table"},
        {"a table without offset", [](auto& b) { Write<int32_t>(b, 32, 0); }, "has no offset"},
        {"a negative offset", [](auto& b) { Write<int32_t>(b, 40, -84); }, "entry table"},
        {"a cut entry table", [&](auto& b) { b.resize(entries + 84 + 10); }, "entry table"},
        {"17 elements", [&](auto& b) { Write<int32_t>(b, sequences, 17); }, "at most 16"},
        {"a negative element count", [&](auto& b) { Write<int32_t>(b, sequences, -1); },
         "at most 16"},
        {"a missing charge record", [&](auto& b) { Write<uint16_t>(b, sequences + 8, 1); },
         "names charge record 1 of 1"},
        {"a sequence past the table", [&](auto& b) { Write<int32_t>(b, entries + 84 + 32, 2); },
         "entry 1 names sequence 2 of 2"},
        {"a sequence index below -1", [&](auto& b) { Write<int32_t>(b, entries + 32, -2); },
         "entry 0 names sequence -2"},
        {"a list entry outside the entries",
         [&](auto& b) { Write<int16_t>(b, lists + Read<int32_t>(b, lists + 4) + 2, 2); },
         "list 0 names entry 2 of 2"},
        {"a list array past the end", [&](auto& b) { Write<int32_t>(b, lists + 4, 1 << 20); },
         "list 0 of 2 indices reaches past"},
        {"a negative list length", [&](auto& b) { Write<int16_t>(b, lists + 8, -1); },
         "negative length"},
        {"lists past the end", [](auto& b) { Write<uint16_t>(b, 22, 500); }, "list table"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that damage never adds up and the reported reason belongs
        // to this case alone.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        CommandData data;
        std::string error;
        EXPECT_FALSE(CommandData::Load(bytes.data(), bytes.size(), &data, &error)) << c.what;
        // `reason` need only be part of the message, but it must be the right part: a file refused
        // by some other check fails here.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(error.rfind("command file: ", 0), 0u) << error;
        // `data` starts out empty, so a count of 0 shows that nothing was stored even when the
        // fault lies in the lists, behind entries that are themselves valid.
        EXPECT_EQ(data.GetEntryCount(), 0) << c.what << ": the target stays untouched";
    }
}

TEST(CommandDataTest, TheCompilerNamesTheLineOfEachMistake) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"entry a\n  buttons \"LP\" button \"INCLUSIVE\" \"PRESS\"\n",
         "line 2: the last block has no end"},
        {"entry a\n  buttons \"XP\"\nend\n", "line 2: unknown button \"XP\""},
        {"entry a\n  speed 3\nend\n", "line 2: unknown entry field speed"},
        {"entry a\nend\nentry a\nend\n", "line 3: entry a is defined twice"},
        {"entry a\n  sequence nothing\nend\n", "line 1: unknown sequence nothing"},
        {"list l\n  a\nend\n", "line 2: unknown entry a"},
        {"list l\n  3\nend\n", "line 2: entry 3 does not exist"},
        {"sequence s\n  charge c\nend\n", "line 2: unknown charge c"},
        {"sequence s\n  normal directions \"UP\" direction \"PARALLEL\"\nend\n",
         "line 2: \"PARALLEL\" is a button condition only"},
        {"charge c\n  frames 40000\nend\n", "line 2: frames 40000 is outside -32768..32767"},
        {"entry a\n  buttons \"LP\nend\n", "line 2: a quoted name is not closed"},
        {"entry a\n  categories \"KICK\"\nend\n", "line 2: unknown category \"KICK\""},
        {"end\n", "line 1: end without a block"},
        {"sequence s\n  hop window 3\nend\n", "line 2: unknown element kind hop"},
        {"entry a\n  position \"X_GE\" near\nend\n", "line 2: position takes a finite number"},
    };
    for (const auto& c : cases) {
        CompiledCommandData compiled;
        std::string error;
        EXPECT_FALSE(CompileCommandData(c.text, &compiled, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
    // Seventeen elements are one too many.
    std::string text = "sequence s\n";
    for (int i = 0; i < 17; ++i) text += "  normal directions \"UP\" direction \"INCLUSIVE\"\n";
    text += "end\n";
    CompiledCommandData compiled;
    std::string error;
    EXPECT_FALSE(CompileCommandData(text, &compiled, &error));
    EXPECT_NE(error.find("line 18: sequence s has more than 16 elements"), std::string::npos)
        << error;
}

// The mini-fighters' sources compile into files the game accepts.
TEST(CommandDataTest, TheMiniFightersCompileAndLoad) {
    for (const char* name : {"ZEB", "VAQ"}) {
        const std::filesystem::path path =
            Testing::SourcePath(std::string("data-src/fighters/") + name + ".bcm.txt");
        // An empty path means the source was not found; the test stops before trying to read it.
        ASSERT_FALSE(path.empty()) << name;
        CompiledCommandData compiled;
        CommandData data;
        Testing::CompileAndLoad(Testing::ReadFile(path), &compiled, &data);
        // A command mode selects the list of the same id.
        EXPECT_GE(data.GetListCount(), 6) << name;
        // The position in this array is the id each list must have, so `cancel` has to be the
        // sixth list in the source. More lists may follow, since the count above is only a
        // minimum.
        const char* lists[] = {"ground",    "jump_neutral", "jump_forward",
                               "jump_back", "reversal",     "cancel"};
        for (int32_t id = 0; id < 6; ++id) {
            // Fatal when the name is missing, because at() on the next line would throw.
            ASSERT_EQ(compiled.lists.count(lists[id]), 1u) << name << " " << lists[id];
            EXPECT_EQ(compiled.lists.at(lists[id]), id) << name << " " << lists[id];
        }
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Command
