/*
 * Checks the follow list's byte layout and its way back from storage. One buffer serves
 * throughout: a new list is written to it, then the same list with its last entry filled, and a
 * second list reads the result.
 */
#include "data/records/replay_follower_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace Prelk::GameEvents::Network {
namespace {

TEST(ReplayFollowerListTest, ANewListStoresFiveEmptyEntriesAndReadsBackWhatItHeld) {
    ReplayFollowerList list;
    // The filler differs from 0, so a byte Serialize skipped would fail the comparison with the
    // expected zeros.
    std::vector<uint8_t> bytes(ReplayFollowerList::kStoredBytes, 0xEE);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(list.Serialize(writer), 1);
    for (int e = 0; e < 5; ++e) {
        const std::vector<uint8_t> entry(bytes.begin() + 20 * e, bytes.begin() + 20 * e + 20);
        EXPECT_EQ(entry, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0}))
            << e;
    }
    list.SetEntry(4, {1, -3, 0x0102030405060708ull, true});
    list.SetEntry(5, {1, 1, 1, true});  // no such entry
    EXPECT_EQ(list.GetCount(), 1);
    ASSERT_EQ(writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size())), 1);
    ASSERT_EQ(list.Serialize(writer), 1);
    // Entry 4 starts at 4 x 20 = 80; its flag, value and blob length take 4 bytes each, which puts
    // the id at 92.
    EXPECT_EQ(bytes[80 + 12], 0x08);  // the id, low byte first
    ReplayFollowerList read;
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(read.Deserialize(reader), 1);
    EXPECT_EQ(read, list);
    EXPECT_EQ(read.GetEntry(4)->value, -3);
    EXPECT_EQ(read.GetEntry(5), nullptr);
    // Cut short, the read fails.
    reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size()) - 1);
    // With 99 of 100 bytes, the fifth id blob lacks its last byte.
    EXPECT_EQ(read.Deserialize(reader), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents::Network
