// The packet buffer.
#include "online/comm/packet_buffer.h"

#include <cstring>

namespace Prelk::Comsys {

// Composes or takes apart a packet through one cursor over a fixed area. The typed puts lay out
// their bytes and pass them to Put, the typed gets fetch theirs through Take, and those two check
// mode and room. Calls chain, so a refused one gives no sign: the cursor stays, and the next call
// carries on from there. A new buffer is in write mode, so Init with kRead has to come before
// SetData.
void PacketBuffer::Init(int32_t mode) {
    peer_ = 0;
    length_ = 0;
    sendMode_ = 1;
    mode_ = mode;
    cursor_ = 0;
}

void PacketBuffer::Clear() {
    peer_ = 0;
    cursor_ = 0;
    length_ = 0;
    std::memset(data_, 0, sizeof data_);
}

// A refused call leaves the earlier payload and cursor in place. An accepted one overwrites just
// its own `count` bytes, so older bytes can remain past length_.
void PacketBuffer::SetData(int32_t count, const void* source) {
    if (mode_ != kRead || source == nullptr || count < 0 || count > kPacketBufferBytes) return;
    std::memcpy(data_, source, static_cast<size_t>(count));
    cursor_ = 0;
    length_ = count;
}

PacketBuffer& PacketBuffer::Put(const uint8_t* bytes, int32_t count) {
    // With the cursor at 1098 a PutU32 is dropped (4 is not below 2), yet a PutU8 after it still
    // goes in.
    if (mode_ != kWrite || !Fits(count)) return *this;
    std::memcpy(data_ + cursor_, bytes, static_cast<size_t>(count));
    cursor_ += count;
    length_ += count;
    return *this;
}

// The result tells the typed gets whether to store, so a refused get leaves the caller's value
// alone.
bool PacketBuffer::Take(uint8_t* bytes, int32_t count) {
    if (mode_ != kRead || !Fits(count)) return false;
    std::memcpy(bytes, data_ + cursor_, static_cast<size_t>(count));
    cursor_ += count;
    return true;
}

PacketBuffer& PacketBuffer::PutU8(uint8_t value) {
    return Put(&value, 1);
}

PacketBuffer& PacketBuffer::PutU16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return Put(bytes, 2);
}

PacketBuffer& PacketBuffer::PutU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return Put(bytes, 4);
}

PacketBuffer& PacketBuffer::PutU64(uint64_t value) {
    uint8_t bytes[8];
    // Shifts put the low byte first whatever the host's byte order: 0x0102 becomes 02 01 and six
    // zeros.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return Put(bytes, 8);
}

PacketBuffer& PacketBuffer::PutBytes(int32_t count, const void* source) {
    if (source == nullptr) return *this;
    return Put(static_cast<const uint8_t*>(source), count);
}

PacketBuffer& PacketBuffer::GetU8(uint8_t* value) {
    uint8_t byte = 0;
    if (value != nullptr && Take(&byte, 1)) *value = byte;
    return *this;
}

PacketBuffer& PacketBuffer::GetU16(uint16_t* value) {
    uint8_t b[2] = {};
    if (value != nullptr && Take(b, 2)) *value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return *this;
}

PacketBuffer& PacketBuffer::GetU32(uint32_t* value) {
    uint8_t b[4] = {};
    // The bytes are widened before the shift, since as an int a first byte of 0x80 or more would
    // run into the sign bit.
    if (value != nullptr && Take(b, 4))
        *value = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                 static_cast<uint32_t>(b[2]) << 8 | b[3];
    return *this;
}

PacketBuffer& PacketBuffer::GetU64(uint64_t* value) {
    uint8_t b[8] = {};
    if (value == nullptr || !Take(b, 8)) return *this;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    *value = v;
    return *this;
}

PacketBuffer& PacketBuffer::GetBytes(int32_t count, void* destination) {
    // A negative count is turned away by Fits, before it could become a huge size_t.
    if (destination != nullptr) Take(static_cast<uint8_t*>(destination), count);
    return *this;
}

}  // namespace Prelk::Comsys
