/*
 * Checks the stored form of the fight request, its comparison and its handover to the progress
 * data. WriteWords turns a record into its seven words and Bytes turns words into input for a
 * reader, so the tests can compare whole records as plain lists of numbers. The two helpers
 * convert the byte order themselves and so pin the layout independently of the serializer.
 */
#include "data/records/fight_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/records/progress_data.h"

namespace Prelk::Game {
namespace {

std::vector<int32_t> WriteWords(const FightRequest& request) {
    // The buffer has exactly the stored size, so a record that grew would fail to write here.
    uint8_t buffer[FightRequest::kStoredSize];
    Cmn::Serializer writer;
    EXPECT_EQ(writer.Attach(buffer, sizeof(buffer)), 1);
    EXPECT_TRUE(request.Write(writer));
    EXPECT_EQ(writer.GetPosition(), FightRequest::kStoredSize);
    std::vector<int32_t> words;
    for (int i = 0; i < FightRequest::kStoredWords; ++i) {
        // The low byte comes first. The top byte is made unsigned before the shift, because a byte
        // of 0x80 or more shifted by 24 does not fit a signed int.
        words.push_back(static_cast<int32_t>(buffer[4 * i] | buffer[4 * i + 1] << 8 |
                                             buffer[4 * i + 2] << 16 |
                                             static_cast<uint32_t>(buffer[4 * i + 3]) << 24));
    }
    return words;
}

std::vector<uint8_t> Bytes(const std::vector<int32_t>& words) {
    std::vector<uint8_t> bytes;
    for (int32_t w : words) {
        // The cast keeps the low eight bits of each shift, so -1 gives four bytes of 0xFF.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

TEST(FightRequestTest, DefaultsAreStoredInOrder) {
    EXPECT_EQ(WriteWords(FightRequest{}), (std::vector<int32_t>{-1, 2, 3, 1, 0, 1, -1}));
    // The stored default is -1, but the menu shows it as 0.
    EXPECT_EQ(FightRequest{}.GetDisplaySetting0(), 0);
}

TEST(FightRequestTest, ReadingNormalisesTheFirstSetting) {
    const struct { int32_t first, setting0; } cases[] = {{5, 0}, {1, 1}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const auto bytes = Bytes({c.first, 7, 8, 9, 10, 11, 12});
        Cmn::Deserializer reader;
        ASSERT_EQ(reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size())), 1);
        FightRequest request;
        ASSERT_TRUE(request.Read(reader));
        EXPECT_EQ(request.Setting0, c.setting0);
        EXPECT_EQ(request.RawSetting0, c.first);
        // Writing gives the normalised value, not the raw one: a record read with 5 is written
        // with 0.
        EXPECT_EQ(WriteWords(request), (std::vector<int32_t>{c.setting0, 7, 8, 9, 10, 11, 12}));
    }
}

TEST(FightRequestTest, ShortBufferLeavesTheRecordUnchanged) {
    const auto bytes = Bytes({1, 7, 8, 9, 10, 11, 12});
    // The sizes stop after one word, after six words and one byte before the end, so the read
    // fails early, late and inside the last word.
    for (int32_t size : {4, 24, 27}) {
        SCOPED_TRACE(size);
        Cmn::Deserializer reader;
        ASSERT_EQ(reader.Attach(bytes.data(), size), 1);
        FightRequest request;
        request.Accepting = 1;
        EXPECT_FALSE(request.Read(reader));
        EXPECT_EQ(WriteWords(request), (std::vector<int32_t>{-1, 2, 3, 1, 0, 1, -1}));
        EXPECT_EQ(request.RawSetting0, -1);
    }
    uint8_t small[27];
    Cmn::Serializer writer;
    ASSERT_EQ(writer.Attach(small, sizeof(small)), 1);
    EXPECT_FALSE(FightRequest{}.Write(writer));
}

TEST(FightRequestTest, EqualityComparesTheSevenSettingsOnly) {
    FightRequest a;
    FightRequest b;
    b.Accepting = 1;
    b.Reserved = 9;
    b.RawSetting0 = 4;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Differs(b));
    for (int i = 0; i < FightRequest::kStoredWords; ++i) {
        SCOPED_TRACE(i);
        FightRequest c;
        // 42 is none of the defaults, so each index in turn makes the records differ.
        c.SetSetting(i, 42);
        EXPECT_TRUE(a.Differs(c));
    }
}

TEST(FightRequestTest, ProgressDataMarksChangedOnlyWhenAskedAndDifferent) {
    const struct {
        bool markChanged;
        int32_t setting3;
        bool changed;
    } cases[] = {{true, 1, false}, {true, 5, true}, {false, 5, false}};
    // The first row keeps the default 1 of Setting3, so the request counts as equal even though
    // Accepting differs. Accepting is stored all the same, and the last row stores a different
    // setting without marking the data as changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting3);
        ProgressData data;
        FightRequest request;
        request.Accepting = 1;
        request.Setting3 = c.setting3;
        data.SetFightRequest(request, c.markChanged);
        EXPECT_EQ(data.IsChanged(), c.changed);
        EXPECT_EQ(data.GetFightRequest().Accepting, 1);
        EXPECT_EQ(data.GetFightRequest().Setting3, c.setting3);
    }
}

}  // namespace
}  // namespace Prelk::Game
