// "#EMB" bundle view.
#include "render/em_bundle.h"

#include <cstring>

#include "engine/em_bytes.h"

namespace Prelk::Eva {

bool EmIsBundle(const void* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, "#EMB", 4) == 0;
}

bool EmBundleView::Open(const void* data, size_t size) {
    *this = EmBundleView{};
    if (!EmIsBundle(data, size) || size < kEmBundleHeaderSize) return false;
    const auto* base = static_cast<const uint8_t*>(data);
    const uint32_t count = EmReadLe32(base + kEmBundleCountOffset);
    const uint32_t entries = EmReadLe32(base + kEmBundleEntriesOffset);
    // Testing entries first keeps the subtraction from wrapping, and dividing avoids a product
    // that could overflow. In a 64-byte bundle with its table at 32, up to (64 - 32) / 8 = 4
    // entries pass.
    if (entries > size || count > (size - entries) / kEmBundleEntrySize) return false;
    base_ = base;
    size_ = size;
    count_ = count;
    entries_ = entries;
    return true;
}

bool EmBundleView::GetEntry(uint32_t i, const uint8_t** data, uint32_t* size) const {
    if (i >= count_) return false;
    // Widened to 64 bits so that the sums here and in the bounds check below cannot wrap. Entry 2
    // of a table at 32 sits at 32 + 8 * 2 = 48; an offset of 16 there puts its data at 64.
    const uint64_t at = entries_ + uint64_t{kEmBundleEntrySize} * i;
    const uint32_t offset = EmReadLe32(base_ + at);
    const uint32_t length = EmReadLe32(base_ + at + 4);
    if (offset == 0) {
        *data = nullptr;
        *size = 0;
        return true;
    }
    if (at + offset + length > size_) return false;
    *data = base_ + at + offset;
    *size = length;
    return true;
}

const char* EmBundleView::GetName(uint32_t i) const {
    if (i >= count_) return nullptr;
    const uint32_t names = EmReadLe32(base_ + kEmBundleNamesOffset);
    // The name table is checked here and not in Open, so a bundle with a bad one still opens and
    // serves its entries.
    if (names > size_ || i >= (size_ - names) / 4) return nullptr;
    const uint32_t offset = EmReadLe32(base_ + names + 4 * uint64_t{i});
    if (offset >= size_) return nullptr;
    // A name's offset counts from the start of the bundle, unlike an entry's data offset. The
    // search stops at the bundle's end.
    const void* zero = std::memchr(base_ + offset, 0, size_ - offset);
    return zero == nullptr ? nullptr : reinterpret_cast<const char*>(base_ + offset);
}

}  // namespace Prelk::Eva
