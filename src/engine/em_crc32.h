// The engine's CRC-32: zlib's CRC of a buffer (the CRC of zip and PNG files).
#pragma once

#include <cstdint>

namespace Prelk::Eva {

// The value returned for a null buffer or a length below 1.
inline constexpr std::uint32_t kEmCrc32Invalid = 0xFFFFFFFF;

std::uint32_t EmCrc32(const void* buffer, int length);

}  // namespace Prelk::Eva
