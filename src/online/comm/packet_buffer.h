// The writer and reader of network payloads: a plain value whose 1,100-byte data area lives in
// the object. A packet is composed in write mode and taken apart in read mode, field by field in
// the same order; 16- and 32-bit values travel big-endian, 64-bit values as stored
// (little-endian), byte blocks unchanged. Least form: the fields the replay meta info sends.
//
// Nothing is written or read outside the area: a put that would reach its last byte is dropped,
// as is a get that would; a get outside read mode leaves its destination as it was. Gets are not
// held to the received length (what lies past it reads as the area holds it), so readers keep to
// the fields their message sends.
#pragma once

#include <cstdint>

namespace Prelk::Comsys {

inline constexpr int32_t kPacketBufferBytes = 1100;

class PacketBuffer {
public:
    enum Mode : int32_t { kWrite = 0, kRead = 1 };

    // Peer 0, length 0, unreliable sending, the cursor at the start; the area is not touched.
    void Init(int32_t mode);
    // Peer 0, the cursor at the start, length 0, the area zero; the modes stay.
    void Clear();
    // A received payload, in read mode only and when it fits the area.
    void SetData(int32_t count, const void* source);
    int32_t GetPosition() const { return cursor_; }
    int32_t GetLength() const { return length_; }
    const uint8_t* GetData() const { return data_; }
    int32_t GetMode() const { return mode_; }
    uint64_t GetPeer() const { return peer_; }
    void SetPeer(uint64_t peer) { peer_ = peer; }
    // 1 sends unreliably, anything else reliably.
    int32_t GetSendMode() const { return sendMode_; }
    void SetSendMode(int32_t mode) { sendMode_ = mode; }

    PacketBuffer& PutU8(uint8_t value);
    PacketBuffer& PutU16(uint16_t value);
    PacketBuffer& PutU32(uint32_t value);
    PacketBuffer& PutU64(uint64_t value);
    PacketBuffer& PutBytes(int32_t count, const void* source);
    PacketBuffer& GetU8(uint8_t* value);
    PacketBuffer& GetU16(uint16_t* value);
    PacketBuffer& GetU32(uint32_t* value);
    PacketBuffer& GetU64(uint64_t* value);
    PacketBuffer& GetBytes(int32_t count, void* destination);

private:
    // Whether `count` more bytes fit before the area's last byte.
    bool Fits(int32_t count) const {
        return count >= 0 && count < kPacketBufferBytes - cursor_;
    }
    PacketBuffer& Put(const uint8_t* bytes, int32_t count);
    bool Take(uint8_t* bytes, int32_t count);

    uint64_t peer_ = 0;
    int32_t sendMode_ = 1;
    int32_t mode_ = kWrite;
    int32_t cursor_ = 0;
    int32_t length_ = 0;
    uint8_t data_[kPacketBufferBytes] = {};
};

}  // namespace Prelk::Comsys
