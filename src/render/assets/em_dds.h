// The fields of a DDS image header that texture creation reads: magic, flags, size, mipmap
// count and the cube-map capability. Everything is read with bounds checks, so a short or
// foreign block is refused instead of read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Eva {

// Byte offsets in the file (the magic "DDS " at 0 is followed by the 124-byte header).
inline constexpr size_t kDdsFlagsOffset = 8;
inline constexpr size_t kDdsHeightOffset = 12;
inline constexpr size_t kDdsWidthOffset = 16;
inline constexpr size_t kDdsMipCountOffset = 28;
inline constexpr size_t kDdsCaps2Offset = 112;
inline constexpr size_t kDdsHeaderSize = 128;  // magic and header

inline constexpr uint32_t kDdsFlagMipCountValid = 0x20000;
inline constexpr uint32_t kDdsCaps2CubeMap = 0x200;

struct EmDdsInfo {
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipCount = 0;
    uint32_t caps2 = 0;

    // The header's mipmap count when its flag says it is valid, else 1 (also 1 for 0).
    uint32_t MipLevels() const {
        return (flags & kDdsFlagMipCountValid) != 0 && mipCount != 0 ? mipCount : 1;
    }
    bool IsCube() const { return (caps2 & kDdsCaps2CubeMap) != 0; }
};

// True when the data starts with the magic "DDS " (at least four bytes).
bool EmIsDds(const void* data, size_t size);
// False when the data is not DDS or is too short to hold the whole header.
bool EmReadDdsInfo(const void* data, size_t size, EmDdsInfo* out);

}  // namespace Prelk::Eva
