// Textures from image files in memory, as the platform's texture helper library offers them.
// The stand-in reads DDS images only (uncompressed 32/16/8-bit and DXT1-5); any other data is
// reported as invalid data. Every header field is checked against the data length first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shim/d3d9/d3d9_types.h"

namespace Prelk::D3D9 {

class Device;
class Texture;

constexpr Result kErrInvalidData = static_cast<Result>(0x88760B59u);
constexpr uint32_t kDefault = 0xFFFFFFFFu;         // size or mip count taken from the file
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;  // the file's size, not rounded up
constexpr uint32_t kFilterNone = 1;

constexpr uint32_t kDdsMagic = FourCC('D', 'D', 'S', ' ');
constexpr uint32_t kDdsFlagMipCount = 0x20000;
constexpr uint32_t kDdsCaps2CubeMap = 0x200;
constexpr uint32_t kDdsPixelFourCC = 0x4;
constexpr uint32_t kDdsPixelRgb = 0x40;
constexpr uint32_t kDdsPixelLuminance = 0x20000;

// The file header after the four magic bytes.
struct DdsHeader {
    uint32_t size;  // 124
    uint32_t flags;
    uint32_t height;
    uint32_t width;
    uint32_t pitchOrLinearSize;
    uint32_t depth;
    uint32_t mipMapCount;
    uint32_t reserved1[11];
    uint32_t pfSize;  // 32
    uint32_t pfFlags;
    uint32_t pfFourCC;
    uint32_t pfRgbBitCount;
    uint32_t pfMasks[4];
    uint32_t caps;
    uint32_t caps2;
    uint32_t caps3;
    uint32_t caps4;
    uint32_t reserved2;
};
static_assert(sizeof(DdsHeader) == 124);
constexpr size_t kDdsHeaderBytes = 4 + sizeof(DdsHeader);

// True when the data holds the magic and a whole header with its declared sizes.
bool ReadDdsHeader(const void* data, size_t size, DdsHeader* out);
// The texture format of a header's pixel format; kFmtUnknown for formats not read here.
uint32_t DdsFormat(const DdsHeader& header);

Result CreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                       uint32_t width, uint32_t height, uint32_t mipLevels,
                                       uint32_t usage, uint32_t format, uint32_t pool,
                                       uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                       Texture** out);
Result CreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                           uint32_t edge, uint32_t mipLevels, uint32_t usage,
                                           uint32_t format, uint32_t pool, uint32_t filter,
                                           uint32_t mipFilter, uint32_t colorKey, Texture** out);

}  // namespace Prelk::D3D9
