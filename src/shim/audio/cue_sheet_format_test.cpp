// The stand-in's cue-sheet and wave-archive images: what the writers produce reads back whole,
// and every count, offset and text length of a damaged image is refused.
#include "shim/audio/cue_sheet_format.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Prelk::AudioKit {
namespace {

std::vector<uint8_t> Sheet() {
    return WriteCueSheet({{0, 2000, false, "SE_DECIDE", "  -12"}, {7, 500, true, "BGM", ""}},
                         nullptr);
}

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
    EXPECT_EQ(cues[0].userData, "  -12");
    EXPECT_EQ(cues[0].lengthMs, 2000u);
    EXPECT_FALSE(cues[0].loop);
    EXPECT_EQ(cues[1].id, 7u);
    EXPECT_TRUE(cues[1].loop);
    EXPECT_EQ(cues[1].userData, "");

    std::vector<WaveEntry> entries;
    const std::vector<uint8_t> archive =
        WriteWaveArchive({{"a", {1, 2, 3}}, {"b", {}}, {"c", {9}}}, nullptr);
    ASSERT_TRUE(ParseWaveArchive(archive.data(), archive.size(), &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(entries[1].data.empty());
    EXPECT_EQ(entries[2].name, "c");

    // What the reader would refuse is never written.
    EXPECT_TRUE(WriteCueSheet({{1, 0, false, "a", ""}, {1, 0, false, "b", ""}}, &error).empty());
    EXPECT_TRUE(WriteCueSheet({{0x10000, 0, false, "a", ""}}, &error).empty());
    EXPECT_TRUE(WriteCueSheet({{0, 0, false, std::string(1025, 'x'), ""}}, &error).empty());
    EXPECT_TRUE(WriteCueSheet({{0, 0, false, std::string("a\0b", 3), ""}}, &error).empty());
}

TEST(CueSheetFormatTest, DamagedSheetsAreRefused) {
    // Offsets into the image: header 16 bytes, then 28-byte cue records.
    constexpr size_t kCue0 = 16;
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& i) { i[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& i) { Put<uint16_t>(i, 4, 2); }},
        {"cue count past the image", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 8, 3); }},
        {"cue count beyond the limit",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 8, 0xFFFFFFFFu); }},
        {"text size", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, 12, 1000); }},
        {"truncated", [](std::vector<uint8_t>& i) { i.pop_back(); }},
        {"trailing byte", [](std::vector<uint8_t>& i) { i.push_back(0); }},
        {"repeated id", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 28, 0); }},
        {"unknown flag", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 8, 2); }},
        {"name offset", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 12, 0xFFFFFFF0u); }},
        {"name length wraps",
         [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 16, 0xFFFFFFFFu); }},
        {"user data past the block", [](std::vector<uint8_t>& i) { Put<uint32_t>(i, kCue0 + 24, 100); }},
        {"zero in a name", [](std::vector<uint8_t>& i) { i[16 + 2 * 28] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = Sheet();
        c.damage(image);
        std::string error;
        EXPECT_FALSE(ParseCueSheet(image.data(), image.size(), nullptr, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(ParseCueSheet(nullptr, 16, nullptr, nullptr));
    // The header-only sheet of a sheet with no cues is whole.
    const std::vector<uint8_t> empty = WriteCueSheet({}, nullptr);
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
        std::vector<uint8_t> image = WriteWaveArchive({{"w", {1, 2}}}, nullptr);
        c.damage(image);
        EXPECT_FALSE(ParseWaveArchive(image.data(), image.size(), nullptr, nullptr));
    }
}

}  // namespace
}  // namespace Prelk::AudioKit
