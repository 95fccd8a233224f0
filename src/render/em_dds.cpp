// DDS header fields.
#include "render/em_dds.h"

#include <cstring>

namespace Prelk::Eva {

namespace {

uint32_t ReadWord(const uint8_t* p) {
    uint32_t v = 0;
    // Copied bytewise because p need not be aligned for a 32-bit read; the value comes out in the
    // host's byte order.
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

bool EmIsDds(const void* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

bool EmReadDdsInfo(const void* data, size_t size, EmDdsInfo* out) {
    if (!EmIsDds(data, size) || size < kDdsHeaderSize) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    EmDdsInfo info;
    info.flags = ReadWord(p + kDdsFlagsOffset);
    info.height = ReadWord(p + kDdsHeightOffset);
    info.width = ReadWord(p + kDdsWidthOffset);
    info.mipCount = ReadWord(p + kDdsMipCountOffset);
    info.caps2 = ReadWord(p + kDdsCaps2Offset);
    // A null out turns the call into a plain check for a complete header. On failure the caller's
    // structure is left untouched.
    if (out != nullptr) *out = info;
    return true;
}

}  // namespace Prelk::Eva
