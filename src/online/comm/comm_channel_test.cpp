// Comm channel rings: entries come out in order with their senders, the writer wraps behind
// the reader and never fills the ring completely, and closed channels take nothing.
#include "online/comm/comm_channel.h"

#include <gtest/gtest.h>

#include <vector>

namespace Prelk::Comsys {
namespace {

std::vector<uint8_t> Bytes(uint8_t value, uint32_t length) {
    return std::vector<uint8_t>(length, value);
}

TEST(CommChannel, EntriesComeOutInOrderAndTheRingWrapsBehindTheReader) {
    Channel channel;
    channel.Open(3, 100);
    ASSERT_TRUE(channel.IsOpen());
    // 12-byte headers: entries of 30 bytes payload take 42; two fit in 100, a third does not.
    EXPECT_TRUE(channel.Write(7, Bytes(1, 30).data(), 30));
    EXPECT_TRUE(channel.Write(8, Bytes(2, 30).data(), 30));
    EXPECT_FALSE(channel.Write(9, Bytes(3, 30).data(), 30)) << "no room before the reader";
    uint8_t buffer[64];
    uint64_t sender = 0;
    ASSERT_EQ(channel.Receive(&sender, buffer, sizeof(buffer)), 30u);
    EXPECT_EQ(sender, 7u);
    EXPECT_EQ(buffer[0], 1);
    // The reader moved on by 42: a 29-byte payload (41 < 42) wraps to the start.
    EXPECT_TRUE(channel.Write(10, Bytes(4, 29).data(), 29));
    EXPECT_FALSE(channel.Write(11, Bytes(5, 0).data(), 0)) << "the writer stays behind the reader";
    ASSERT_EQ(channel.Receive(&sender, buffer, sizeof(buffer)), 30u);
    EXPECT_EQ(sender, 8u);
    ASSERT_EQ(channel.Receive(&sender, buffer, sizeof(buffer)), 29u);
    EXPECT_EQ(sender, 10u);
    EXPECT_EQ(buffer[28], 4);
    EXPECT_FALSE(channel.HasData());
    EXPECT_EQ(channel.Receive(&sender, buffer, sizeof(buffer)), 0u);
    // Empty again: the whole ring is free (less one byte).
    EXPECT_TRUE(channel.Write(12, Bytes(6, 87).data(), 87));
    // A payload longer than the reader's buffer is cut.
    EXPECT_EQ(channel.Receive(&sender, buffer, 10), 10u);
    EXPECT_FALSE(channel.HasData());
}

TEST(CommChannel, HolderOpensSevenChannelsAndClosedOnesTakeNothing) {
    ChannelHolder holder;
    EXPECT_EQ(holder.OpenChannel(7, kChannelRingBytes), nullptr);
    EXPECT_EQ(holder.OpenChannel(-1, kChannelRingBytes), nullptr);
    Channel* channel = holder.OpenChannel(3, kChannelRingBytes);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetIndex(), 3);
    const uint8_t byte = 1;
    EXPECT_TRUE(channel->Write(1, &byte, 1));
    EXPECT_EQ(holder.OpenChannel(3, 50), channel) << "an open channel stays as it is";
    EXPECT_TRUE(channel->HasData());
    holder.CloseChannel(3);
    EXPECT_FALSE(channel->Write(1, &byte, 1));
    EXPECT_FALSE(channel->HasData());
}

}  // namespace
}  // namespace Prelk::Comsys
