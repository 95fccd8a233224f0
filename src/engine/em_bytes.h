// Little-endian fields of the game's file formats, read from unaligned bytes.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

inline uint32_t EmReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace Prelk::Eva
