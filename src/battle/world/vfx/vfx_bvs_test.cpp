// The signal-table file: written, checked once and read in place; every corruption a reader
// could trip over is refused with its reason.
#include "battle/world/vfx/vfx_bvs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_bvs_writer.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

// Bytes on a 4-byte boundary, as the file loader hands them over.
struct File {
    // The storage is rounded up to whole words, so 5 bytes take 2 words, and size keeps the exact
    // byte count for validation.
    explicit File(const std::string& bytes) : words((bytes.size() + 3) / 4), size(bytes.size()) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(words.data()); }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(words.data()); }
    // A plain cast without a check; the readers should be given it only after Valid() has passed.
    const BVS_HEADER* Header() const { return reinterpret_cast<const BVS_HEADER*>(Data()); }
    bool Valid(std::string* why = nullptr) const { return ValidateBvs(Data(), size, why); }

    std::vector<uint32_t> words;
    // Counted in bytes and kept apart from the storage, so a test can cut the file short by
    // lowering this number alone.
    std::size_t size;
};

// Intensity is fixed at 1 and the colours stay zero, since the tests that use this look at
// durations.
ColorFadeKey Key(float duration, uint32_t flags = 0) {
    ColorFadeKey key{};
    key.Duration = duration;
    key.Intensity = 1.0f;
    key.Flags = flags;
    return key;
}

// Rows: 0x10100 (one record with two keys and one event), 0x20000 (two records), 0x10100 again.
// Signals 5 (two entries into rows 1 and 0, a fade with one key), -2 (0xFFFE), 5 again; variant
// 7 with one entry.
BvsSource MakeSource() {
    BvsSource source;
    BvsRecordSource first;
    first.record.Flags = 0x2;
    first.record.AttachKind = 1;
    first.record.TimelineKind = 5;
    first.keys = {TimelineKey{0.0f, {1, 2, 3}}, TimelineKey{10.0f, {4, 5, 6}}};
    // The argument 0x20000 is the resource id of the second row, so the event refers to a row
    // present in the same file.
    first.events = {EffectEvent{0.0f, 0x20000, kEventStartEffect, {}}};
    BvsRecordSource plain;
    plain.record.EndKind = 2;
    // The id 0x10100 appears twice with different records, which lets a lookup show which of the
    // two rows it returns.
    source.rows = {{0x10100, {first}}, {0x20000, {plain, plain}}, {0x10100, {plain}}};
    BvsSignalSource five;
    five.signal = 5;
    five.flags = kSignalPoseOverlay;
    five.overlayLength = 20;
    // The fields are row, record, attachment and chance. The first entry points at row 1, record
    // 1, so both indexes differ from zero and a reader that ignored either would be noticed.
    five.entries = {{1, 1, 4, 0.5f}, {0, 0, -1, 1.0f}};
    BvsFadeSource fade;
    fade.block.FadeId = 3;
    fade.block.Priority = 9;
    fade.keys = {Key(30.0f)};
    five.fade = fade;
    BvsSignalSource minusTwo;
    // As a 16-bit pattern -2 is 0xFFFE, the number the lookups below use. This signal has neither
    // entries nor a fade.
    minusTwo.signal = -2;
    BvsSignalSource fiveAgain;
    // Repeats number 5 without entries, so that finding the wrong one of the two would show at
    // once.
    fiveAgain.signal = 5;
    source.signals = {five, minusTwo, fiveAgain};
    BvsVariantSource variant;
    variant.variant = 7;
    variant.followUpBase = 11;
    variant.entries = {{2, 0, -1, 1.0f}};
    source.variants = {variant};
    return source;
}

TEST(VfxBvsTest, AWrittenFileChecksAndReadsInPlace) {
    const File file(WriteBvs(MakeSource()));
    std::string why;
    ASSERT_TRUE(file.Valid(&why)) << why;
    const BVS_HEADER* header = file.Header();

    // The first signal row of a number wins; numbers compare as 16-bit values.
    const SignalRecord* five = FindSignal(header, 5);
    ASSERT_NE(five, nullptr);
    // Comparing addresses proves that the first row was returned; comparing the number could not,
    // as the third row also holds 5.
    EXPECT_EQ(five, GetSignalTable(header));
    EXPECT_EQ(five->OverlayLength, 20);
    EXPECT_EQ(FindSignal(header, 0xFFFE), GetSignalTable(header) + 1);
    // A number between no listed values gives null rather than a neighbouring row.
    EXPECT_EQ(FindSignal(header, 6), nullptr);

    // Entries lead to rows and records.
    const SignalEntry* entries = GetEntries(five);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries[0].Attachment, 4);
    EXPECT_FLOAT_EQ(entries[0].Chance, 0.5f);
    const EffectRow* row = GetRow(&entries[0]);
    ASSERT_EQ(row, GetEffectTable(header) + 1);
    EXPECT_EQ(row->ResourceId, 0x20000u);
    // Row 1 has two records, so index 1 is the last valid one. An index equal to the count and a
    // negative one both give null.
    EXPECT_NE(GetRecord(row, 1), nullptr);
    EXPECT_EQ(GetRecord(row, 2), nullptr);
    EXPECT_EQ(GetRecord(row, -1), nullptr);

    // The last effect row of an id wins; its record's keys and events are in place.
    const EffectRow* last = FindEffectRow(header, 0x10100);
    EXPECT_EQ(last, GetEffectTable(header) + 2);
    // Row 0 is reached through the table because a lookup of 0x10100 returns row 2, whose record
    // has no keys or events.
    const EffectRecord* record = GetRecord(GetEffectTable(header), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->TimelineKind, 5);
    ASSERT_NE(GetKeys(record), nullptr);
    // The second key holds 4, 5, 6, so index 2 gives 6.
    EXPECT_FLOAT_EQ(GetKeys(record)[1].Values[2], 6.0f);
    ASSERT_NE(GetEvents(record), nullptr);
    EXPECT_EQ(GetEvents(record)[0].Argument, 0x20000u);
    EXPECT_EQ(FindEffectRow(header, 0x30000), nullptr);

    // The colour fade of a signal row, the variant table.
    const ColorFadeBlock* fade = GetColorFadeBlock(five);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->Priority, 9);
    ASSERT_NE(GetKeys(fade), nullptr);
    EXPECT_FLOAT_EQ(GetKeys(fade)[0].Duration, 30.0f);
    // A signal without a fade gives null, so callers have to test the result before reading it.
    EXPECT_EQ(GetColorFadeBlock(FindSignal(header, 0xFFFE)), nullptr);
    const VariantRecord* variant = FindVariant(header, 7);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->FollowUpBase, 11);
    // The variant's entry names row 2, and the address separates it from row 0, which has the same
    // id.
    EXPECT_EQ(GetRow(GetEntries(variant)), GetEffectTable(header) + 2);
}

// A file with no rows, signals or variants is still valid, and each lookup returns null. The
// signal lookup also accepts a null header.
TEST(VfxBvsTest, EmptyTablesFindNothing) {
    const File file(WriteBvs(BvsSource{}));
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(FindSignal(file.Header(), 0), nullptr);
    EXPECT_EQ(FindVariant(file.Header(), 0), nullptr);
    EXPECT_EQ(FindEffectRow(file.Header(), 0), nullptr);
    EXPECT_EQ(FindSignal(nullptr, 0), nullptr);
}

// Byte positions of the fixture's parts, found through the readers of the good file.
int64_t PositionOf(const File& file, const void* p) {
    // The pointer must come from this same file's buffer, as the result is a plain distance from
    // its start.
    return static_cast<const uint8_t*>(p) - file.Data();
}

template <class T>
void Poke(File& file, int64_t position, T value) {
    // memcpy allows a write at any position. The caller picks T to match the width of the field,
    // since a wider type would overwrite what follows it.
    std::memcpy(file.Data() + position, &value, sizeof(T));
}

TEST(VfxBvsTest, CorruptFilesAreRefusedWithTheirReason) {
    // Stays unchanged throughout: it supplies the positions and is the source of the copy each
    // case damages.
    const File good(WriteBvs(MakeSource()));
    const BVS_HEADER* h = good.Header();
    // These positions are found by following the good file's own offsets, so they move with the
    // layout of the fixture. The positions written as plain numbers in the cases do not, and must
    // be kept in step with the structures.
    const int64_t signal0 = PositionOf(good, GetSignalTable(h));
    const int64_t entry0 = PositionOf(good, GetEntries(GetSignalTable(h)));
    const int64_t record0 = PositionOf(good, GetRecord(GetEffectTable(h), 0));
    const int64_t fade = PositionOf(good, GetColorFadeBlock(GetSignalTable(h)));
    const int64_t fadeKey = PositionOf(good, GetKeys(GetColorFadeBlock(GetSignalTable(h))));
    struct Case {
        const char* what;
        // Receives a fresh copy to damage. The lambdas capture the positions and the good file by
        // reference, which holds because they run before this test returns.
        std::function<void(File&)> corrupt;
        const char* reason;
    };
    // NaN compares false with everything, so a check written only as "below zero or above the
    // limit" would let it through. That makes it a separate case from the negative and the
    // overlong duration.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"cut before the header ends", [](File& f) { f.size = 31; }, "header"},
        {"signal table past the end",
         [](File& f) { Poke<uint32_t>(f, 20, static_cast<uint32_t>(f.size)); }, "signal table"},
        {"effect table off its boundary", [](File& f) { Poke<uint32_t>(f, 28, 34); },
         "effect table"},
        {"signal table absent with rows", [](File& f) { Poke<uint32_t>(f, 20, 0); },
         "signal table is absent"},
        {"entry between two rows",
         [&](File& f) {
             // Adding 8 to the good offset moves the target from the start of a row to a place
             // between two starts. The new value depends on the old one, so it is read from the
             // good file first.
             Poke<int32_t>(f, entry0, *reinterpret_cast<const int32_t*>(good.Data() + entry0) + 8);
         },
         "names no row"},
        {"entry before the effect table", [&](File& f) { Poke<int32_t>(f, entry0, -4); },
         "names no row"},
        {"entry array past the end", [&](File& f) { Poke<int32_t>(f, signal0 + 44, 1 << 30); },
         "entries"},
        {"entries without an array", [&](File& f) { Poke<int32_t>(f, signal0 + 44, 0); },
         "no entry array"},
        {"record keys past the end", [&](File& f) { Poke<int16_t>(f, record0 + 36, 30000); },
         "time-line keys"},
        {"record events before the file",
         [&](File& f) { Poke<int32_t>(f, record0 + 44, -1 << 20); }, "events"},
        {"fade block past the end", [&](File& f) { Poke<int32_t>(f, signal0 + 40, 1 << 28); },
         "colour fade"},
        {"fade keys past the end", [&](File& f) { Poke<int16_t>(f, fade + 50, 2000); }, "keys"},
        {"fade key of NaN frames", [&](File& f) { Poke<float>(f, fadeKey, nan); }, "lasts"},
        {"fade key of negative frames", [&](File& f) { Poke<float>(f, fadeKey, -1.0f); }, "lasts"},
        {"fade key too long for the clock", [&](File& f) { Poke<float>(f, fadeKey, 40000.0f); },
         "lasts"},
    };
    for (const Case& c : cases) {
        // Each case starts from its own copy, so damage does not add up and the reason found
        // belongs to that case alone.
        File file = good;
        c.corrupt(file);
        std::string why;
        EXPECT_FALSE(file.Valid(&why)) << c.what;
        // The reason may stand anywhere in the message, so the wording around it can change
        // without breaking the case.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    // Negative counts are empty tables, not faults.
    File empty = good;
    // Only the two counts change; the tables and their offsets stay in place. The file still
    // passes, yet signal 5 is no longer found although its row is still there.
    Poke<int16_t>(empty, 12, -1);
    Poke<int16_t>(empty, 14, -5);
    EXPECT_TRUE(empty.Valid());
    EXPECT_EQ(FindSignal(empty.Header(), 5), nullptr);
    // A misplaced buffer is refused rather than read unaligned.
    std::vector<uint8_t> shifted(good.size + 1);
    // The contents are an exact copy of the good file, moved one byte on, so the address is the
    // only thing left to refuse.
    std::memcpy(shifted.data() + 1, good.Data(), good.size);
    std::string why;
    EXPECT_FALSE(ValidateBvs(shifted.data() + 1, good.size, &why));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
