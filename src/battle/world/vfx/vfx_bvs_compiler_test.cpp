// The signal-table text compiler: a source naming every kind of line compiles to a file the
// game accepts and reads back; malformed lines are refused with their line.
#include "battle/world/vfx/vfx_bvs_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Prelk::Game::Battle::Vfx {
namespace {

// Checks the text compiler from both ends. This source holds each kind of line, and the first test
// compiles it, validates the bytes and reads the values back through the file's readers, so a
// change here needs a matching change in the expectations. The second test feeds short faulty
// sources and compares the start of the error text. The third stops after ParseBvsSource and looks
// at how row names become row numbers.
const char* const kSource = R"(# a hit spark with a flash
row 0x01000000
record flags 0x2 attach 1 orient 3 end 2 timeline 5 light 0 blend 1 depth 0.5
event 0 start 0x01000100
event -1 signal 301
key 0 0.5 0.5 0.5
key 10 1 1 1
row 0x01000100
record
signal 300 flags 3 overlay 20
entry 0 attach 4 chance 0.75
entry 1 record 0
fade id 2 priority 9 flags 0x101 factor 0.5 command 3
fadekey 8 1.5 1 1 1 1  1 0.5 0.5 1  0 0 0 0 flags 0x102
variant 12 followup 5
entry -1
)";

TEST(VfxBvsCompilerTest, ASourceOfEveryLineCompilesToAnAcceptedFile) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileBvs(kSource, &bytes, &error)) << error;
    // The byte vector is copied into 32-bit words so that the data is aligned for the structures
    // read from it. The word count is rounded up, so 5 bytes take 2 words, while validation still
    // gets the exact byte length.
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(words.data());
    // Validation comes before any reader is used, since the readers follow offsets stored in the
    // data.
    ASSERT_TRUE(ValidateBvs(data, bytes.size(), &error)) << error;
    const auto* header = reinterpret_cast<const BVS_HEADER*>(data);

    const SignalRecord* signal = FindSignal(header, 300);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->Flags, 3);
    EXPECT_EQ(signal->OverlayLength, 20);
    ASSERT_EQ(signal->EntryCount, 2);
    const SignalEntry* entries = GetEntries(signal);
    EXPECT_EQ(entries[0].Attachment, 4);
    EXPECT_FLOAT_EQ(entries[0].Chance, 0.75f);
    // The second entry names row 1, so its resource id proves that the link leads to the second
    // row and not the first.
    EXPECT_EQ(GetRow(&entries[1])->ResourceId, 0x01000100u);

    const EffectRecord* record = GetRecord(GetRow(&entries[0]), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Flags, 0x2u);
    EXPECT_EQ(record->AttachKind, 1);
    EXPECT_EQ(record->OrientationMode, 3);
    EXPECT_EQ(record->EndKind, 2);
    EXPECT_EQ(record->TimelineKind, 5);
    EXPECT_EQ(record->LightAnimation, 0);
    EXPECT_EQ(record->BlendKind, 1);
    EXPECT_FLOAT_EQ(record->DepthOffset, 0.5f);
    ASSERT_EQ(record->EventCount, 2);
    EXPECT_EQ(GetEvents(record)[0].Argument, 0x01000100u);
    EXPECT_EQ(GetEvents(record)[1].Action, kEventSendSignal);
    // The source gives this event a time of -1, which must survive unchanged, and it stays second
    // because events keep their written order.
    EXPECT_FLOAT_EQ(GetEvents(record)[1].Time, -1.0f);
    ASSERT_EQ(record->KeyCount, 2);
    EXPECT_FLOAT_EQ(GetKeys(record)[1].Values[2], 1.0f);
    // Row 1 has a bare "record" line, so this reads the default for light rather than a written
    // value.
    EXPECT_EQ(GetRecord(GetRow(&entries[1]), 0)->LightAnimation, -1);

    const ColorFadeBlock* fade = GetColorFadeBlock(signal);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->FadeId, 2);
    EXPECT_EQ(fade->Priority, 9);
    EXPECT_EQ(fade->Flags, 0x101u);
    EXPECT_EQ(fade->Command, 3);
    // The fade line gives no group, so the default must come through.
    EXPECT_EQ(fade->Group, kFadeNoGroup);
    ASSERT_EQ(fade->KeyCount, 1);
    // Colour 1, component 1 is word 3 + 4 + 1 = 8 of the fadekey line, the first 0.5 after the
    // four ones and another one.
    EXPECT_FLOAT_EQ(GetKeys(fade)[0].Colors[1][1], 0.5f);
    EXPECT_EQ(GetKeys(fade)[0].Flags, 0x102u);

    const VariantRecord* variant = FindVariant(header, 12);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->FollowUpBase, 5);
    // "entry -1" compiles without error and leads to a null row.
    EXPECT_EQ(GetRow(GetEntries(variant)), nullptr);
}

TEST(VfxBvsCompilerTest, MalformedLinesAreRefusedWithTheirLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    // Most expectations begin with the line number. The missing row has none, because it is found
    // only after the whole text is read. The last case shows that an unknown row name is tried as
    // a number and reported as such.
    const Case cases[] = {
        {"record\n", "line 1: a record needs a row above it"},
        {"row 1\nrecord attach 5\n", "line 2: attach 5 lies outside 0..4"},
        {"row 1\nrecord colour 2\n", "line 2: unknown option \"colour\""},
        {"row 1\nrecord\nevent 0 jump 3\n", "line 3: \"jump\" is not start, signal or variant"},
        {"row 1\nrecord\nevent 0 signal 70000\n", "line 3: a signal or variant number"},
        {"row 1\nrecord\nkey 5 1\nkey 2 1\n", "line 4: keys go in ascending time"},
        {"entry 0\n", "line 1: an entry needs a signal or variant above it"},
        {"variant 3\nfade id 1\n", "line 2: a fade needs a signal above it"},
        {"signal 3\nfade\nfadekey 1 1 0 0 0\n", "line 3: a fade key is"},
        {"signal 3\nfade\nfadekey 40000 1 0 0 0 0 0 0 0 0 0 0 0 0\n", "line 3: the duration"},
        {"signal 3\nentry 2\n", "signal 3 names row 2, which does not exist"},
        {"signal x\n", "line 1: \"x\" is not a number"},
        {"frame 3\n", "line 1: unknown line \"frame\""},
        {"row 1 name a\nrow 2 name a\n", "line 2: the row name a is taken"},
        {"row 1 name\n", "line 1: a row takes its resource id and an optional name"},
        {"row 1 name a\nsignal 3\nentry b\n", "line 3: \"b\" is not a number"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CompileBvs(c.source, &bytes, &error)) << c.source;
        // A position of 0 means the message starts with the expected text, so a case may list just
        // the beginning of a long message.
        EXPECT_EQ(error.find(c.error), 0u) << c.source << " gave: " << error;
    }
}

// A named row is found by its word wherever an entry names it, as by its number.
TEST(VfxBvsCompilerTest, EntriesNameRowsByTheirWords) {
    BvsSource source;
    std::string error;
    // Row 0 has no name but still takes a number, so "glow" is 1 and "spark" is 2. The entries
    // name them out of order to show that the result follows the name, not the position.
    ASSERT_TRUE(ParseBvsSource("row 0x1000000\nrow 0x1000100 name glow\nrow 0x1000200 name spark\n"
                               "signal 3\nentry spark\nentry glow record 0\nentry 0\n",
                               &source, &error))
        << error;
    ASSERT_EQ(source.signals.size(), 1u);
    ASSERT_EQ(source.signals[0].entries.size(), 3u);
    EXPECT_EQ(source.signals[0].entries[0].row, 2);
    EXPECT_EQ(source.signals[0].entries[1].row, 1);
    EXPECT_EQ(source.signals[0].entries[2].row, 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
