// Codecs that turn a sequence of 32-bit values (one per frame) into bytes and back. Their output
// is stored in replays, so each record layout is a file format: little-endian, byte-exact.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

// Codec kinds, as stored by the value stream.
enum ValueCodecKind : int {
    kValueCodecWord32 = 0,      // 4-byte value per record
    kValueCodecWord24 = 1,      // 3-byte value per record (low 24 bits)
    kValueCodecRunWord32 = 2,   // 4-byte words: value v << 2, run (n << 2) | 1
    kValueCodecCountedRun = 3,  // 4 bytes: count byte 1..255, then a 24-bit value
    kValueCodecRunWord24 = 4,   // 3-byte words: value v & 0x3FFFFF, run n | 0x400000
    kValueCodecKindCount = 5,
};

// Record layouts of the run-length kinds.
inline constexpr uint32_t kRunWord32RunFlag = 0x1;           // bit 0 marks a run record
inline constexpr uint32_t kRunWord32MaxRun = 0x3FFFFFFF;     // n << 2 must stay in 32 bits
inline constexpr uint32_t kRunWord24PayloadMask = 0x3FFFFF;  // 22-bit payload
inline constexpr uint32_t kRunWord24RunFlag = 0x400000;      // bit 22 marks a run record
inline constexpr uint32_t kRunWord24MaxRun = 0x3FFFFF;
inline constexpr uint32_t kCountedRunMaxCount = 255;
inline constexpr uint32_t kCountedRunValueMask = 0xFFFFFF;

class ValueCodec {
public:
    virtual ~ValueCodec() = default;
    // Starts writing into a buffer of `capacity` bytes; clears counts and the pending run.
    virtual void BeginWrite(uint8_t* buffer, uint32_t capacity) = 0;
    // Writes what is still pending (a run) so that the bytes decode to every value put.
    virtual void EndWrite() = 0;
    // Appends one value. A value is refused (and not counted) when the records it needs,
    // together with a run it leaves pending, would not fit in the buffer.
    virtual void Put(uint32_t value) = 0;
    // The value at `index`; past the end, the last value; 0 for an empty stream.
    virtual uint32_t Get(uint32_t index) const = 0;
    // Takes `length` stored bytes for reading; the buffer is then full. Always 1.
    virtual int BeginRead(uint8_t* data, uint32_t length) = 0;

    uint32_t GetCount() const { return count_; }
    uint32_t GetUsedBytes() const { return position_; }

protected:
    uint32_t count_ = 0;
    uint8_t* start_ = nullptr;
    uint32_t position_ = 0;  // offset of the write position; the end of the data when reading
    uint32_t capacity_ = 0;
    uint32_t previous_ = 0;  // run-length kinds: the last value put
    uint32_t run_ = 0;       // run-length kinds: repeats not yet written
};

// A new codec of the kind, or null for an unknown kind or when memory runs out.
ValueCodec* CreateValueCodec(int kind);

}  // namespace Prelk::Afx
