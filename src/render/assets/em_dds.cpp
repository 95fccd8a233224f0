// DDS header fields.
#include "render/assets/em_dds.h"

#include <cstring>

#include "engine/em_bytes.h"

namespace Prelk::Eva {

// Recognises a DDS block by its four magic bytes and copies five header fields from fixed offsets,
// checking the size before any header byte is read.
bool EmIsDds(const void* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

bool EmReadDdsInfo(const void* data, size_t size, EmDdsInfo* out) {
    if (!EmIsDds(data, size) || size < kDdsHeaderSize) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    EmDdsInfo info;
    info.flags = EmReadLe32(p + kDdsFlagsOffset);
    info.height = EmReadLe32(p + kDdsHeightOffset);
    info.width = EmReadLe32(p + kDdsWidthOffset);
    info.mipCount = EmReadLe32(p + kDdsMipCountOffset);
    info.caps2 = EmReadLe32(p + kDdsCaps2Offset);
    // The output is written only on success, and a null out makes the call a plain check.
    if (out != nullptr) *out = info;
    return true;
}

}  // namespace Prelk::Eva
