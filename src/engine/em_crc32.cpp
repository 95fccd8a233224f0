// CRC-32 over zlib.
#include "engine/em_crc32.h"

#include <zlib.h>

namespace Prelk::Eva {

std::uint32_t EmCrc32(const void* buffer, int length) {
    // The length is signed: without this test a negative one would turn into a huge uInt in the
    // cast below.
    if (buffer == nullptr || length < 1) return kEmCrc32Invalid;
    const uLong initial = crc32(0L, Z_NULL, 0);
    return static_cast<std::uint32_t>(
        crc32(initial, static_cast<const Bytef*>(buffer), static_cast<uInt>(length)));
}

}  // namespace Prelk::Eva
