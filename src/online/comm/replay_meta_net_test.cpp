/*
 * Pins the byte layout of the replay meta info and shows that reading undoes writing. Both tests
 * start from the same sample, whose second player holds distinct bytes so that a swapped or
 * shifted field shows. One test compares the sent bytes with literals; the other reads them into a
 * fresh struct, checks it and sends it again.
 */
#include "online/comm/replay_meta_net.h"

#include <gtest/gtest.h>

#include <vector>

namespace Prelk::Game {
namespace {

ReplayDataMetaInfo Sample() {
    ReplayDataMetaInfo meta;
    meta.formatVersion = 2;
    meta.setting1 = 14;
    meta.setting2 = 7;
    meta.setting3 = 1;
    meta.year = 0x07DD;  // 2013
    meta.month = 7;
    meta.day = 15;
    meta.hour = 12;
    meta.minute = 34;
    // Set although the packet does not carry it, as is userIdSet below, so the read test can tell
    // that both keep their defaults.
    meta.perPlayer[0] = 13;
    ReplayDataMetaInfo::Player& p = meta.players[1];
    p.value1 = 0x01020304;
    // A negative value, to show that the sign survives the unsigned form: it travels as FF FF FF
    // FE.
    p.value2 = -2;
    p.value3 = 0x0A0B0C0D;
    p.short1 = 0x1122;
    p.short2 = 0x3344;
    for (uint8_t i = 0; i < 6; ++i) p.bytes[i] = static_cast<uint8_t>(0x50 + i);
    for (uint8_t i = 0; i < 8; ++i) p.userId[i] = static_cast<uint8_t>(0x80 + i);
    p.userIdSet = true;
    return meta;
}

TEST(ReplayMetaNetTest, SeventyBytesBigEndianWithTheUserIdAsStored) {
    Comsys::PacketBuffer packet;
    packet.Init(Comsys::PacketBuffer::kWrite);
    PutReplayMetaInfo(packet, Sample());
    ASSERT_EQ(packet.GetLength(), kReplayMetaPacketBytes);
    const uint8_t* d = packet.GetData();
    EXPECT_EQ(std::vector<uint8_t>(d, d + 10),
              (std::vector<uint8_t>{2, 14, 7, 1, 0x07, 0xDD, 7, 15, 12, 34}));
    // Ten leading bytes and the first player's 30 put the second player at offset 40, ending at
    // 70.
    const uint8_t* second = d + 10 + 30;
    EXPECT_EQ(std::vector<uint8_t>(second, second + 30),
              (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFE, 0x0A, 0x0B,
                                    0x0C, 0x0D, 0x11, 0x22, 0x33, 0x44, 0x50, 0x51, 0x52, 0x53,
                                    0x54, 0x55, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}));
}

TEST(ReplayMetaNetTest, AReceivedMetaInfoReadsBackWithoutTheIdMarkedSet) {
    Comsys::PacketBuffer out;
    out.Init(Comsys::PacketBuffer::kWrite);
    PutReplayMetaInfo(out, Sample());
    Comsys::PacketBuffer in;
    in.Init(Comsys::PacketBuffer::kRead);
    in.SetData(out.GetLength(), out.GetData());
    ReplayDataMetaInfo read;
    GetReplayMetaInfo(in, &read);
    // Position 70 means the reader consumed exactly what the writer produced.
    EXPECT_EQ(in.GetPosition(), kReplayMetaPacketBytes);
    const ReplayDataMetaInfo sample = Sample();
    EXPECT_EQ(read.setting1, 14);
    EXPECT_EQ(read.year, 2013);
    EXPECT_EQ(read.minute, 34);
    EXPECT_EQ(read.players[1].value2, -2);
    EXPECT_EQ(read.players[1].short2, 0x3344);
    EXPECT_EQ(read.players[1].bytes[5], 0x55);
    EXPECT_EQ(read.players[1].userId[7], 0x87);
    EXPECT_FALSE(read.players[1].userIdSet);
    EXPECT_EQ(read.perPlayer[0], 0);  // not sent
    // Sent again, the same bytes.
    Comsys::PacketBuffer again;
    // Comparing whole packets also covers the sent fields that are not checked one by one above.
    again.Init(Comsys::PacketBuffer::kWrite);
    PutReplayMetaInfo(again, read);
    EXPECT_EQ(std::vector<uint8_t>(again.GetData(), again.GetData() + again.GetLength()),
              std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetLength()));
}

}  // namespace
}  // namespace Prelk::Game
