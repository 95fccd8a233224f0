/*
 * Checks the header of a model or material file and makes a small object that keeps its record
 * count. EmModel::Create and EmMaterialSet::Load both go through EmCheckLeastFile before they copy
 * the header for themselves. Null means either refused bytes or a failed allocation; otherwise the
 * caller must delete the object.
 */
#include "render/em_model.h"

#include <cstring>
#include <new>

namespace Prelk::Eva {

bool EmCheckLeastFile(const void* bytes, std::size_t size, const char (&signature)[4]) {
    if (bytes == nullptr || size < sizeof(EmLeastHeader)) return false;
    EmLeastHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.signature, signature, 4) != 0) return false;
    // Multiplied in 64 bits, since 0xffffffff * 0xffffffff would wrap to 1 in 32 bits and look
    // tiny.
    const uint64_t records = static_cast<uint64_t>(header.count) * header.recordSize;
    return records <= size - sizeof(EmLeastHeader);
}

EmModel* EmModel::Create(const void* bytes, std::size_t size, int32_t parameter) {
    if (!EmCheckLeastFile(bytes, size, kEmModelSignature)) return nullptr;
    EmLeastHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return new (std::nothrow) EmModel(header.count, parameter);
}

EmMaterialSet* EmMaterialSet::Load(const void* bytes, std::size_t size) {
    if (!EmCheckLeastFile(bytes, size, kEmMaterialSignature)) return nullptr;
    EmLeastHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return new (std::nothrow) EmMaterialSet(header.count);
}

}  // namespace Prelk::Eva
