/*
 * Covers the order and limit of the search history, the cutting of long names and the stored form.
 * The storage test edits the written bytes by hand before reading them back, so its offsets depend
 * on each field taking 37 bytes: a 4-byte length and 33 bytes of text.
 */
#include "data/records/search_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk::GameEvents::Network::ReplayChannel::MyChannelAdvanced {
namespace {

std::vector<std::string> Texts(const SearchHistory& history) {
    std::vector<std::string> texts;
    for (int i = 0; i < history.GetCount(); ++i) texts.emplace_back(history.GetAt(i));
    return texts;
}

TEST(SearchHistoryTest, NamesGoToTheFrontOnceAndTheOldestDropsAtThirty) {
    SearchHistory history;
    // The second A moves from the back to the front, giving A, C, B; the lower-case a is a
    // different name and goes before it.
    for (const char* name : {"A", "B", "C", "A", "a"}) history.Add(name);
    EXPECT_EQ(Texts(history), (std::vector<std::string>{"a", "A", "C", "B"}));
    // Thirty new names push out the four already listed, which leaves n0 as the oldest.
    for (int i = 0; i < 30; ++i) history.Add("n" + std::to_string(i));
    EXPECT_EQ(history.GetCount(), 30);
    EXPECT_EQ(Texts(history).back(), "n0");
    EXPECT_EQ(history.GetAt(30), nullptr);
}

TEST(SearchHistoryTest, TextsOverThirtyTwoBytesAreCutAtACharacterBoundary) {
    // 31 ASCII bytes and a two-byte character: the character would end at byte 33.
    const std::string tail = std::string(31, 'x') + "\xC3\xA9";
    EXPECT_EQ(SearchHistory::CutText(tail), std::string(31, 'x'));
    EXPECT_EQ(SearchHistory::CutText(std::string(32, 'y') + "z"), std::string(32, 'y'));
    // Here the character ends exactly at byte 32, so nothing is cut.
    EXPECT_EQ(SearchHistory::CutText(std::string(30, 'y') + "\xC3\xA9"),
              std::string(30, 'y') + "\xC3\xA9");
}

TEST(SearchHistoryTest, StoredAsThirtyFieldsAndReadBackSkippingEmptyOnes) {
    SearchHistory history;
    history.Add("first");
    history.Add(std::string(40, 'L'));
    std::vector<uint8_t> bytes(SearchHistory::kStoredBytes + 8, 0xEE);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(history.Serialize(writer), 1);
    // 30 fields x 37 bytes; the 8 spare bytes of the buffer stay unused.
    EXPECT_EQ(writer.GetPosition(), 1110);
    EXPECT_EQ(bytes[4 + 32], 0) << "a field keeps a NUL after its text";
    // An empty field between two texts is skipped without ending the read; a field's text ends
    // at its first NUL.
    std::vector<uint8_t> fields = bytes;
    // Swaps field 1, holding "first", with the empty field 2. The long name, added last, stays in
    // field 0.
    std::swap_ranges(fields.begin() + 37, fields.begin() + 74, fields.begin() + 74);
    // Field 2 starts at 74 and its text at 78, so this overwrites the fourth letter.
    fields[74 + 4 + 3] = 0;  // "fir"
    SearchHistory read;
    Cmn::Deserializer reader;
    reader.Attach(fields.data(), 1110);
    ASSERT_EQ(read.Deserialize(reader), 1);
    EXPECT_EQ(Texts(read), (std::vector<std::string>{std::string(32, 'L'), "fir"}));
    reader.Attach(fields.data(), 1109);
    EXPECT_EQ(read.Deserialize(reader), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents::Network::ReplayChannel::MyChannelAdvanced
