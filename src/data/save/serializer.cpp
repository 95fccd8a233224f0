// The save data's bounded writer and reader.
#include "data/save/serializer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "services/utf_text.h"

namespace Prelk::Cmn {

// The buffer stays the caller's and must outlive the writing. A refused call keeps the earlier
// binding. Because of the zero fill, bytes passed over by Skip end up as zeros in the image.
int Serializer::Attach(uint8_t* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    start_ = buffer;
    capacity_ = size;
    cursor_ = buffer;
    std::memset(buffer, 0, static_cast<size_t>(size));
    return 1;
}

int32_t Serializer::GetPosition() const {
    return start_ == nullptr ? 0 : static_cast<int32_t>(cursor_ - start_);
}

// Needs no null check: while unattached both the capacity and the position are 0.
int32_t Serializer::Remaining() const {
    return capacity_ - GetPosition();
}

// Moves the cursor without changing bytes. Landing exactly on the end is allowed, and a step of 0
// succeeds even while unattached.
int Serializer::Skip(int32_t delta) {
    if (delta == 0) return 1;
    if (start_ == nullptr) return 0;
    if (delta > 0 && delta > Remaining()) return 0;
    // Widened before the negation, since the negative of INT32_MIN does not fit 32 bits.
    if (delta < 0 && -static_cast<int64_t>(delta) > GetPosition()) return 0;
    cursor_ += delta;
    return 1;
}

// Compares the count with the room left instead of advancing a pointer first, so no pointer beyond
// the buffer is ever formed.
int Serializer::WriteBytes(const void* source, int32_t count) {
    if (source == nullptr || start_ == nullptr || count < 0 || count > Remaining()) return 0;
    std::memcpy(cursor_, source, static_cast<size_t>(count));
    cursor_ += count;
    return 1;
}

// The limit on `count` must be tested before `count * 4` is computed: 536870911 words still give a
// product that fits, one more would overflow int32_t.
int Serializer::WriteWords(const int32_t* words, int32_t count) {
    if (words == nullptr || count < 0 || count > INT32_MAX / 4 || start_ == nullptr ||
        count * 4 > Remaining())
        return 0;
    // On a little-endian machine the words in memory already have the stored form, so one copy
    // does. Otherwise they go out one by one, and the results of Put can be ignored because the
    // room for the whole run was checked above.
    if constexpr (std::endian::native == std::endian::little) {
        return WriteBytes(words, count * 4);
    } else {
        for (int32_t i = 0; i < count; ++i) Put(static_cast<uint32_t>(words[i]), 4);
        return 1;
    }
}

// Emits the low byte first, whatever the machine's own order: 0x11223344 in 4 bytes becomes 44 33
// 22 11. A value that does not fit writes nothing and leaves the cursor in place.
int Serializer::Put(uint64_t value, int32_t bytes) {
    if (start_ == nullptr || bytes > Remaining()) return 0;
    for (int32_t i = 0; i < bytes; ++i) cursor_[i] = static_cast<uint8_t>(value >> (8 * i));
    cursor_ += bytes;
    return 1;
}

int Serializer::WriteU8(uint8_t value) {
    return Put(value, 1);
}
int Serializer::WriteU16(uint16_t value) {
    return Put(value, 2);
}
int Serializer::WriteU32(uint32_t value) {
    return Put(value, 4);
}
int Serializer::WriteU64(const uint64_t& value) {
    return Put(value, 8);
}

// Null data is refused before the length goes out, so that failure does not move the cursor, while
// one for lack of room leaves it 4 bytes further on.
int Serializer::WriteBlob(const void* data, int32_t count) {
    if (data == nullptr || WriteU32(static_cast<uint32_t>(count)) == 0) return 0;
    return WriteBytes(data, count);
}

// The buffer is borrowed, and pointers handed out by ReadBlob lead into it, so it must stay alive
// as long as they are used.
int Deserializer::Attach(const uint8_t* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    start_ = buffer;
    cursor_ = buffer;
    size_ = size;
    return 1;
}

int32_t Deserializer::GetPosition() const {
    return start_ == nullptr ? 0 : static_cast<int32_t>(cursor_ - start_);
}

int32_t Deserializer::Remaining() const {
    return size_ - GetPosition();
}

int Deserializer::Skip(int32_t delta) {
    if (delta == 0) return 1;
    if (start_ == nullptr) return 0;
    if (delta > 0 && delta > Remaining()) return 0;
    if (delta < 0 && -static_cast<int64_t>(delta) > GetPosition()) return 0;
    cursor_ += delta;
    return 1;
}

int Deserializer::ReadBytes(void* destination, int32_t count) {
    if (destination == nullptr || start_ == nullptr || count < 0 || count > Remaining()) return 0;
    std::memcpy(destination, cursor_, static_cast<size_t>(count));
    cursor_ += count;
    return 1;
}

// Same overflow guard as in WriteWords; checking the whole run first is what keeps the destination
// unchanged on failure.
int Deserializer::ReadWords(int32_t* words, int32_t count) {
    if (words == nullptr || count < 0 || count > INT32_MAX / 4 || start_ == nullptr ||
        count * 4 > Remaining())
        return 0;
    if constexpr (std::endian::native == std::endian::little) {
        return ReadBytes(words, count * 4);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            uint64_t value = 0;
            Take(&value, 4);
            words[i] = static_cast<int32_t>(static_cast<uint32_t>(value));
        }
        return 1;
    }
}

// Collects into a local, so `value` changes only on success. The cast before the shift is needed
// for 8-byte values: a plain byte would be promoted to int, which cannot be shifted by 32 or more.
int Deserializer::Take(uint64_t* value, int32_t bytes) {
    if (value == nullptr || start_ == nullptr || bytes > Remaining()) return 0;
    uint64_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(cursor_[i]) << (8 * i);
    cursor_ += bytes;
    *value = v;
    return 1;
}

// The null test comes before Take, so a refused call does not consume the byte. The wider reads
// follow the same pattern.
int Deserializer::ReadU8(uint8_t* value) {
    uint64_t v = 0;
    if (value == nullptr || Take(&v, 1) == 0) return 0;
    *value = static_cast<uint8_t>(v);
    return 1;
}

int Deserializer::ReadU16(uint16_t* value) {
    uint64_t v = 0;
    if (value == nullptr || Take(&v, 2) == 0) return 0;
    *value = static_cast<uint16_t>(v);
    return 1;
}

int Deserializer::ReadU32(uint32_t* value) {
    uint64_t v = 0;
    if (value == nullptr || Take(&v, 4) == 0) return 0;
    *value = static_cast<uint32_t>(v);
    return 1;
}

int Deserializer::ReadU64(uint64_t* value) {
    return Take(value, 8);
}

// `count` is filled in before the length is checked, so a failed call still reports the stated
// length, while `data` keeps its old value.
int Deserializer::ReadBlob(const uint8_t** data, uint32_t* count) {
    uint32_t length = 0;
    if (data == nullptr || count == nullptr || ReadU32(&length) == 0) return 0;
    *count = length;
    // Taken as unsigned: a length with the top bit set never fits.
    if (length > static_cast<uint32_t>(Remaining())) return 0;
    *data = cursor_;
    cursor_ += length;
    return 1;
}

namespace {

// Returns a view into the caller's text, without a copy; text with no NUL comes back whole.
template <typename Char>
std::basic_string_view<Char> BeforeNul(std::basic_string_view<Char> text) {
    const size_t nul = text.find(Char(0));
    return nul == std::basic_string_view<Char>::npos ? text : text.substr(0, nul);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The length of `text` less its last character (a surrogate pair counts as one); `text` is not
// empty.
size_t WithoutLast(std::u16string_view text) {
    // For "x" and a pair, three units, n starts at 2 and drops to 1, taking both halves. A low
    // half without its high half counts as one character.
    size_t n = text.size() - 1;
    if (n > 0 && IsLowSurrogate(text[n]) && IsHighSurrogate(text[n - 1])) --n;
    return n;
}

}  // namespace

void WideToUtf8(std::u16string_view wide, std::string* out) {
    const std::u16string_view text = BeforeNul(wide);
    if (out == nullptr || text.empty()) return;
    *out = CsSys::WideToUtf8(text);
}

void WideToUtf8Limited(std::u16string_view wide, std::string* out, int32_t limit) {
    std::u16string_view text = BeforeNul(wide);
    if (out == nullptr || text.empty() || limit <= 0) return;
    // This first cut loses nothing that could have fitted, since UTF-8 needs at least one byte per
    // UTF-16 unit. It also bounds the work of the loop below.
    if (text.size() > static_cast<size_t>(limit)) {
        text = text.substr(0, static_cast<size_t>(limit));
        // A pair cut by the character limit leaves no half behind.
        if (IsHighSurrogate(text.back())) text.remove_suffix(1);
    }
    std::string converted = CsSys::WideToUtf8(text);
    // Converts again after each dropped character. Ten characters of three bytes with a limit of
    // 20 go from 30 bytes down to 18, leaving six. The loop ends because every pass shortens the
    // text.
    while (!text.empty() && converted.size() > static_cast<size_t>(limit)) {
        text = text.substr(0, WithoutLast(text));
        converted = CsSys::WideToUtf8(text);
    }
    // Not even one character fits: there is nothing to convert.
    if (text.empty()) return;
    *out = std::move(converted);
}

void Utf8ToWide(std::string_view utf8, std::u16string* out) {
    const std::string_view text = BeforeNul(utf8);
    if (out == nullptr || text.empty()) return;
    *out = CsSys::Utf8ToWide(text);
}

}  // namespace Prelk::Cmn
