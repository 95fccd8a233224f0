// What the fighter file checks share: unaligned reads of little-endian records and the test that
// a table of records lies wholly inside its file, in 64 bits so that no offset or count wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Prelk::Game::Chara::CheckedBytes {

template <class T>
T Read(const uint8_t* bytes, int64_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

// `count` records of `recordSize` bytes from `offset` fit in `size` bytes.
inline bool Inside(int64_t offset, int64_t count, int64_t recordSize, std::size_t size) {
    return offset >= 0 && count >= 0 && offset <= static_cast<int64_t>(size) &&
           count <= (static_cast<int64_t>(size) - offset) / recordSize;
}

// Writes "<file>: <what> (<index>)" to `error` (may be null) and answers false.
inline bool Fail(std::string* error, const char* file, const char* what, int64_t index) {
    if (error != nullptr) {
        char text[160];
        std::snprintf(text, sizeof(text), "%s: %s (%lld)", file, what,
                      static_cast<long long>(index));
        *error = text;
    }
    return false;
}

}  // namespace Prelk::Game::Chara::CheckedBytes
