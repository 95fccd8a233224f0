// The bounded writer and reader of the save data. Values are stored little-endian with no gaps;
// no operation touches a byte outside the caller's buffer, and each reports failure by answering
// 0. Also the conversions between wide (UTF-16) text and UTF-8 that names in the save data and
// the online records go through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Prelk::Cmn {

class Serializer;
class Deserializer;

class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual int Serialize(Serializer& writer) const = 0;
    virtual int Deserialize(Deserializer& reader) = 0;
};

class Serializer {
public:
    virtual ~Serializer() = default;

    // Binds the buffer and fills it with zero bytes; 0 for a null buffer or a count below 1.
    int Attach(uint8_t* buffer, int32_t size);
    int32_t GetPosition() const;
    // Bytes left after the cursor.
    int32_t GetRemaining() const { return start_ == nullptr ? 0 : Remaining(); }
    // The attached buffer (null while unattached).
    uint8_t* GetBuffer() const { return start_; }
    int Skip(int32_t delta);
    int WriteBytes(const void* source, int32_t count);
    int WriteU8(uint8_t value);
    int WriteU16(uint16_t value);
    int WriteU32(uint32_t value);
    int WriteU64(const uint64_t& value);
    // `count` 32-bit words in a row, each little-endian; nothing is written unless all fit.
    int WriteWords(const int32_t* words, int32_t count);
    // A 32-bit length, then the bytes. When the bytes do not fit the length stays written.
    int WriteBlob(const void* data, int32_t count);
    int Write(const ISerializable& record) { return record.Serialize(*this); }

private:
    int32_t Remaining() const;
    int Put(uint64_t value, int32_t bytes);

    uint8_t* start_ = nullptr;
    int32_t capacity_ = 0;
    uint8_t* cursor_ = nullptr;
};

class Deserializer {
public:
    virtual ~Deserializer() = default;

    // Binds the buffer without changing it; 0 for a null buffer or a count below 1.
    int Attach(const uint8_t* buffer, int32_t size);
    int32_t GetPosition() const;
    // Bytes left after the cursor.
    int32_t GetRemaining() const { return start_ == nullptr ? 0 : Remaining(); }
    const uint8_t* GetBuffer() const { return start_; }
    int Skip(int32_t delta);
    int ReadBytes(void* destination, int32_t count);
    int ReadU8(uint8_t* value);
    int ReadU16(uint16_t* value);
    int ReadU32(uint32_t* value);
    int ReadU64(uint64_t* value);
    // `count` 32-bit words in a row; the destination is left unchanged unless all are there.
    int ReadWords(int32_t* words, int32_t count);
    // Points `data` into the buffer (no copy). When the stated length does not fit, the cursor
    // stays after the length word.
    int ReadBlob(const uint8_t** data, uint32_t* count);
    int Read(ISerializable& record) { return record.Deserialize(*this); }

private:
    int32_t Remaining() const;
    int Take(uint64_t* value, int32_t bytes);

    const uint8_t* start_ = nullptr;
    const uint8_t* cursor_ = nullptr;
    int32_t size_ = 0;
};

// Each conversion stops at the input's first NUL and leaves the output as it was when nothing
// precedes that NUL. The output never holds a terminating NUL of its own.
void WideToUtf8(std::u16string_view wide, std::string* out);
// At most `limit` characters, then one character less at a time until the UTF-8 form takes at
// most `limit` bytes: a name of 20 bytes fills a 21-byte field with its NUL. A surrogate pair is
// one character, never cut in half. Nothing happens for a limit below 1 or when not even the
// first character fits.
void WideToUtf8Limited(std::u16string_view wide, std::string* out, int32_t limit);
void Utf8ToWide(std::string_view utf8, std::u16string* out);

}  // namespace Prelk::Cmn
