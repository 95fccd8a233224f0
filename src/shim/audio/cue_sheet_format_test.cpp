// The stand-in's cue-sheet and wave-archive images: what the writers produce reads back whole
// (with the sheet's name, its cues' waves and AISAC maps, and its own waves), and every count,
// offset, text length and AISAC value of a damaged image is refused.
#include "shim/audio/cue_sheet_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Prelk::AudioKit {
namespace {

// Two cues, the second with a wave and one AISAC map; one wave of the sheet's own.
CueSheetImage SheetImage() {
    CueSheetImage sheet;
    sheet.name = "SHEET";
    // The fields are id, length in ms, loop flag, name, user data, then optionally the wave and
    // the AISAC maps. Id 0 matters below: the repeated-id case writes 0 over the second cue's 7.
    sheet.cues = {{0, 2000, false, "SE_DECIDE", "  -12"},
                  {7, 500, true, "BGM", "", "BGM_WAVE", {{"DISTANCE", kAisacVolume, 1.0f, 0.0f}}}};
    // Four data bytes exactly, so that a stated data size of 3 or a wave size of 5 is off by just
    // one.
    sheet.waves = {{"BGM_WAVE", {1, 2, 3, 4}}};
    return sheet;
}

// This must stay an image the writer accepts: the damage cases patch fixed offsets into the
// result, and an empty vector would have nothing there to patch.
std::vector<uint8_t> Sheet() {
    return WriteCueSheetImage(SheetImage(), nullptr);
}

// Overwrites sizeof(T) bytes in place, so callers spell the type out: Put<uint16_t>(i, 4, 1)
// touches bytes 4 and 5 only. memcpy needs no alignment. The offset is not checked and must leave
// room for the whole value.
template <typename T>
void Put(std::vector<uint8_t>& image, size_t offset, T value) {
    std::memcpy(image.data() + offset, &value, sizeof value);
}

TEST(CueSheetFormatTest, WrittenSheetsAndArchivesReadBack) {
    std::vector<Cue> cues;
    std::string error;
    const std::vector<uint8_t> sheet = Sheet();
    ASSERT_TRUE(ParseCueSheet(sheet.data(), sheet.size(), &cues, &error)) << error;
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].name, "SE_DECIDE");
    // The leading spaces count: user data comes back byte for byte, not trimmed.
    EXPECT_EQ(cues[0].userData, "  -12");
    EXPECT_EQ(cues[0].lengthMs, 2000u);
    EXPECT_FALSE(cues[0].loop);
    EXPECT_EQ(cues[1].id, 7u);
    EXPECT_TRUE(cues[1].loop);
    EXPECT_EQ(cues[1].userData, "");
    CueSheetImage whole;
    ASSERT_TRUE(ParseCueSheetImage(sheet.data(), sheet.size(), &whole, &error)) << error;
    EXPECT_EQ(whole.name, "SHEET");
    EXPECT_EQ(whole.cues[0].wave, "");
    EXPECT_TRUE(whole.cues[0].aisac.empty());
    EXPECT_EQ(whole.cues[1].wave, "BGM_WAVE");
    ASSERT_EQ(whole.cues[1].aisac.size(), 1u);
    EXPECT_EQ(whole.cues[1].aisac[0].control, "DISTANCE");
    EXPECT_EQ(whole.cues[1].aisac[0].target, kAisacVolume);
    EXPECT_EQ(whole.cues[1].aisac[0].valueAt0, 1.0f);
    EXPECT_EQ(whole.cues[1].aisac[0].valueAt1, 0.0f);
    ASSERT_EQ(whole.waves.size(), 1u);
    EXPECT_EQ(whole.waves[0].name, "BGM_WAVE");
    EXPECT_EQ(whole.waves[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));

    std::vector<WaveEntry> entries;
    // The empty entry in the middle must neither be dropped nor shift the one after it.
    const std::vector<uint8_t> archive =
        WriteWaveArchive({{"a", {1, 2, 3}}, {"b", {}}, {"c", {9}}}, nullptr);
    ASSERT_TRUE(ParseWaveArchive(archive.data(), archive.size(), &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(entries[1].data.empty());
    EXPECT_EQ(entries[2].name, "c");

    // What the reader would refuse is never written.
    EXPECT_TRUE(WriteCueSheet({{1, 0, false, "a", ""}, {1, 0, false, "b", ""}}, &error).empty());
    // 65536, the first id that does not fit in 16 bits.
    EXPECT_TRUE(WriteCueSheet({{0x10000, 0, false, "a", ""}}, &error).empty());
    EXPECT_TRUE(WriteCueSheet({{0, 0, false, std::string(1025, 'x'), ""}}, &error).empty());
    // The explicit length 3 keeps the zero inside the name; built from the literal alone, the
    // string would stop at "a" and be valid.
    EXPECT_TRUE(WriteCueSheet({{0, 0, false, std::string("a\0b", 3), ""}}, &error).empty());
    EXPECT_TRUE(WriteCueSheet({{0, 0, false, "a", "", "w", {{"Pan", kAisacPan, 0.0f, 2.0f}}}},
                              &error)
                    .empty());
    CueSheetImage twice = SheetImage();
    twice.waves.push_back(twice.waves[0]);
    EXPECT_TRUE(WriteCueSheetImage(twice, &error).empty());
}

TEST(CueSheetFormatTest, DamagedSheetsAreRefused) {
    // Offsets into the image: header 36 bytes, two 44-byte cue records, one 20-byte AISAC
    // record, one 16-byte wave record, then the text block: the sheet's name ("SHEET"), then
    // the first cue's name.
    constexpr size_t kCue0 = 36;
    // The tables follow each other without padding, so each starts where the one before ends: 36 +
    // 2 * 44 = 124 for the AISAC record, 124 + 20 = 144 for the wave and 144 + 16 = 160 for the
    // text.
    constexpr size_t kAisac0 = kCue0 + 2 * 44;
    constexpr size_t kWave0 = kAisac0 + 20;
    constexpr size_t kText = kWave0 + 16;
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    // Each case changes one thing, so a refusal can be put down to it. The near-maximum values aim
    // at sums done in 32 bits: the first cue's name starts at 5, after SHEET, and 5 + 0xFFFFFFFF
    // wraps to 4, which would look inside the text block. Likewise a wave offset of 0xFFFFFFFE
    // plus its 4 bytes wraps to 2.
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& i) { i[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& i) { Put<uint16_t>(i, 4, 1); }},
        {"cue count past the image", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 8, 3); }},
        {"cue count beyond the limit",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 8, 0xFFFFFFFFu); }},
        {"AISAC count beyond the limit",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 12, 0x10000000u); }},
        {"wave count past the image", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 16, 2); }},
        {"text size", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 20, 1000); }},
        {"data size", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 24, 3); }},
        {"sheet name past the text", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 32, 999); }},
        {"truncated", [](std::vector<uint8_t>& i) { i.pop_back(); }},
        {"trailing byte", [](std::vector<uint8_t>& i) { i.push_back(0); }},
        {"repeated id", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 44, 0); }},
        {"unknown flag", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 8, 2); }},
        {"name offset", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 12, 0xFFFFFFF0u); }},
        {"name length wraps",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 16, 0xFFFFFFFFu); }},
        {"user data past the block", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 24, 100); }},
        {"wave name past the block",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 44 + 32, 1000); }},
        {"AISAC records past their table",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 44 + 36, 1); }},
        {"AISAC count wraps",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 44 + 40, 0xFFFFFFFFu); }},
        {"AISAC control unnamed", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kAisac0 + 4, 0); }},
        {"AISAC target unknown", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kAisac0 + 8, 9); }},
        {"AISAC value not a number",
         [](std::vector<uint8_t>& i) { Put<float>(i, kAisac0 + 12, std::nanf("")); }},
        {"AISAC volume beyond its range",
         [](std::vector<uint8_t>& i) { Put<float>(i, kAisac0 + 16, 5.0f); }},
        {"wave past the data block",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kWave0 + 12, 5); }},
        {"wave offset past the data block",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kWave0 + 8, 0xFFFFFFFEu); }},
        {"zero in a name", [](std::vector<uint8_t>& i) { i[kText + 5] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = Sheet();
        c.damage(image);
        std::string error;
        // Asked for the cues only, and with nowhere to put them, the reader must still check the
        // AISAC and wave tables.
        EXPECT_FALSE(ParseCueSheet(image.data(), image.size(), nullptr, &error));
        EXPECT_FALSE(error.empty());
    }
    // No data with a stated size of 16 must be refused before it is read; a null error is allowed
    // too.
    EXPECT_FALSE(ParseCueSheet(nullptr, 16, nullptr, nullptr));
    // A sheet with the same wave name twice is refused (an archive may repeat names: the first
    // is the one played).
    {
        // The writer refuses repeated names itself, so the image is written with two different
        // names and patched afterwards. The extra wave leaves kWave0 where it was, since the cue
        // and AISAC tables before it do not change.
        CueSheetImage sheet = SheetImage();
        sheet.waves.push_back({"OTHER", {5}});
        std::vector<uint8_t> image = WriteCueSheetImage(sheet, nullptr);
        ASSERT_FALSE(image.empty());
        // The second wave's name record now points at the first's name.
        CsbWaveRecord first;
        std::memcpy(&first, image.data() + kWave0, sizeof first);
        // Offset and length go together: OTHER has 5 letters, so the offset alone would make the
        // second name BGM_W, which is no repeat.
        Put<uint32_t>(image, kWave0 + 16, first.nameOffset);
        Put<uint32_t>(image, kWave0 + 16 + 4, first.nameLength);
        EXPECT_FALSE(ParseCueSheetImage(image.data(), image.size(), nullptr, nullptr));
    }
    // The header-only sheet of a sheet with no cues is whole.
    const std::vector<uint8_t> empty = WriteCueSheet({}, nullptr);
    // No cues, waves or name means no tables and no text after the header.
    EXPECT_EQ(empty.size(), sizeof(CsbHeader));
    EXPECT_TRUE(ParseCueSheet(empty.data(), empty.size(), nullptr, nullptr));
}

TEST(CueSheetFormatTest, DamagedArchivesAreRefused) {
    // Header 20 bytes, then 16-byte entry records.
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& i) { i[1] = 'X'; }},
        {"entry count", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 8, 5); }},
        {"data size", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 16, 1); }},
        {"wave offset", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 20 + 8, 3); }},
        {"wave size wraps", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 20 + 12, 0xFFFFFFFFu); }},
        {"name past the block", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 20 + 4, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One wave with a one-byte name and two data bytes: a stated data size of 1, a wave offset
        // of 3 and a name length of 9 each miss what is there.
        std::vector<uint8_t> image = WriteWaveArchive({{"w", {1, 2}}}, nullptr);
        c.damage(image);
        EXPECT_FALSE(ParseWaveArchive(image.data(), image.size(), nullptr, nullptr));
    }
}

}  // namespace
}  // namespace Prelk::AudioKit
