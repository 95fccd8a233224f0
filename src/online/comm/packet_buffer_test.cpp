/*
 * Checks a packet buffer from both ends: what write mode lays down byte by byte, and what read
 * mode takes back from the same bytes. The first test sends one value of each width and reads them
 * in the same order through a second buffer. The second drives both modes to the end of the area
 * and into calls that belong to the other mode. A dropped call shows only as an unchanged length
 * or output variable.
 */
#include "online/comm/packet_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace Prelk::Comsys {
namespace {

TEST(PacketBufferTest, ValuesTravelInTheirWireOrder) {
    PacketBuffer p;
    p.Init(PacketBuffer::kWrite);
    // The 16-bit and 32-bit values travel high byte first, the 64-bit value low byte first (0x08
    // up to 0x0F).
    p.PutU8(0xAB).PutU16(0x0102).PutU32(0x03040506).PutU64(0x0F0E0D0C0B0A0908ull);
    const uint8_t bytes[2] = {0xEE, 0xFF};
    p.PutBytes(2, bytes);
    ASSERT_EQ(p.GetLength(), 17);
    EXPECT_EQ(std::vector<uint8_t>(p.GetData(), p.GetData() + 17),
              (std::vector<uint8_t>{0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A,
                                    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xEE, 0xFF}));
    PacketBuffer r;
    r.Init(PacketBuffer::kRead);
    r.SetData(p.GetLength(), p.GetData());
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    uint8_t two[2] = {};
    r.GetU8(&u8).GetU16(&u16).GetU32(&u32).GetU64(&u64).GetBytes(2, two);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(u32, 0x03040506u);
    EXPECT_EQ(u64, 0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(two[1], 0xFF);
    EXPECT_EQ(r.GetPosition(), 17);
}

TEST(PacketBufferTest, NothingCrossesTheAreaOrTheMode) {
    PacketBuffer p;
    p.Init(PacketBuffer::kWrite);
    std::vector<uint8_t> block(kPacketBufferBytes - 1, 0x11);
    // The block is one byte shorter than this count, so the refusal has to come before any
    // copying.
    p.PutBytes(kPacketBufferBytes, block.data());  // the whole area never fits
    EXPECT_EQ(p.GetLength(), 0);
    p.PutBytes(kPacketBufferBytes - 2, block.data());
    p.PutU16(0x2222);  // would reach the last byte: dropped
    p.PutU8(0x33);
    EXPECT_EQ(p.GetLength(), kPacketBufferBytes - 1);
    p.PutU8(0x44);
    EXPECT_EQ(p.GetLength(), kPacketBufferBytes - 1);
    uint8_t value = 9;
    p.GetU8(&value);  // write mode: nothing read
    EXPECT_EQ(value, 9);

    PacketBuffer r;
    r.Init(PacketBuffer::kWrite);
    r.SetData(4, block.data());  // only in read mode
    EXPECT_EQ(r.GetLength(), 0);
    r.Init(PacketBuffer::kRead);
    r.SetData(kPacketBufferBytes + 1, block.data());
    EXPECT_EQ(r.GetLength(), 0);
    r.SetData(kPacketBufferBytes - 1, p.GetData());
    std::vector<uint8_t> out(kPacketBufferBytes, 0);
    // Leaves two of the stored bytes unread, too few for the four-byte read that follows.
    r.GetBytes(kPacketBufferBytes - 3, out.data());
    uint32_t word = 7;
    r.GetU32(&word);  // past the area's last byte: dropped
    EXPECT_EQ(word, 7u);
    // The last 0x11 sits just before the 0x33, so reading 0x11 proves the dropped read did not
    // move the position.
    r.GetU8(&value);
    EXPECT_EQ(value, 0x11);
    r.PutU8(1);  // read mode: nothing written
    EXPECT_EQ(r.GetLength(), kPacketBufferBytes - 1);
}

}  // namespace
}  // namespace Prelk::Comsys
