// "#EMB" bundle view.
#include "render/core/em_bundle.h"

#include <cctype>
#include <cstring>

#include "engine/em_bytes.h"

namespace Prelk::Eva {

bool EmIsBundle(const void* data, size_t size) {
    return data != nullptr && size >= 4 && std::memcmp(data, "#EMB", 4) == 0;
}

bool EmBundleView::Open(const void* data, size_t size) {
    *this = EmBundleView{};
    // Because the view was reset just before, each refusal leaves it empty: GetCount is 0 and the
    // accessors return at their first check without touching base_.
    if (!EmIsBundle(data, size) || size < kEmBundleHeaderSize) return false;
    const auto* base = static_cast<const uint8_t*>(data);
    const uint32_t count = EmReadLe32(base + kEmBundleCountOffset);
    const uint32_t entries = EmReadLe32(base + kEmBundleEntriesOffset);
    // The first test keeps size - entries from wrapping. Dividing the room instead of multiplying
    // the count avoids overflow: 0x20000000 entries of 8 bytes would come to 0 in 32 bits.
    if (entries > size || count > (size - entries) / kEmBundleEntrySize) return false;
    base_ = base;
    size_ = size;
    count_ = count;
    entries_ = entries;
    return true;
}

bool EmBundleView::GetEntry(uint32_t i, const uint8_t** data, uint32_t* size) const {
    if (i >= count_) return false;
    // Open has proved that the entry record itself lies inside the bundle. The position is kept in
    // 64 bits so that adding two 32-bit values from the file to it below cannot wrap.
    const uint64_t at = entries_ + uint64_t{kEmBundleEntrySize} * i;
    const uint32_t offset = EmReadLe32(base_ + at);
    const uint32_t length = EmReadLe32(base_ + at + 4);
    if (offset == 0) {
        *data = nullptr;
        *size = 0;
        // An empty entry succeeds whatever size it has stored, since that size is never looked at.
        // On failure the outputs are left untouched.
        return true;
    }
    if (at + offset + length > size_) return false;
    *data = base_ + at + offset;
    *size = length;
    return true;
}

bool EmBundleView::HasVersion() const {
    // Comparing byte by byte, 0xFE and then 0xFF, gives the same answer on any host byte order.
    return base_ != nullptr && base_[kEmBundleVersionOffset] == (kEmBundleVersion & 0xFF) &&
           base_[kEmBundleVersionOffset + 1] == (kEmBundleVersion >> 8);
}

bool EmBundleView::HasNames() const {
    return base_ != nullptr && EmReadLe32(base_ + kEmBundleNamesOffset) != 0;
}

const char* EmBundleView::GetName(uint32_t i) const {
    if (i >= count_) return nullptr;
    const uint32_t names = EmReadLe32(base_ + kEmBundleNamesOffset);
    // Slot i needs four whole bytes after the table's start. A table starting 2 bytes before the
    // end has room for 2 / 4 = 0 slots, so no entry gets a name.
    if (names == 0 || names > size_ || i >= (size_ - names) / 4) return nullptr;
    const uint32_t offset = EmReadLe32(base_ + names + 4 * uint64_t{i});
    if (offset >= size_) return nullptr;
    // The search stops at the bundle's end, so callers may treat the returned pointer as an
    // ordinary C string. It points into the bundle and is valid only as long as that memory.
    const void* zero = std::memchr(base_ + offset, 0, size_ - offset);
    return zero == nullptr ? nullptr : reinterpret_cast<const char*>(base_ + offset);
}

int32_t EmBundleView::Find(const char* name) const {
    if (name == nullptr || name[0] == '\0' || !HasNames()) return -1;
    for (uint32_t i = 0; i < count_; ++i) {
        const char* entry = GetName(i);
        if (entry == nullptr) continue;
        size_t k = 0;
        // No test for the end of entry is needed: its terminator differs from any non-zero
        // character of name and ends the loop.
        while (name[k] != '\0' && std::tolower(static_cast<unsigned char>(name[k])) ==
                                      std::tolower(static_cast<unsigned char>(entry[k])))
            ++k;
        // Both strings must end together, otherwise "beta" would match "beta.lua".
        if (name[k] == '\0' && entry[k] == '\0') return static_cast<int32_t>(i);
    }
    return -1;
}

bool EmBundleView::CheckEntries(bool names, uint32_t* bad) const {
    for (uint32_t i = 0; i < count_; ++i) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!GetEntry(i, &data, &size) || (names && GetName(i) == nullptr)) {
            if (bad != nullptr) *bad = i;
            return false;
        }
    }
    return true;
}

namespace {
// Overwrites four bytes in place, so the string must already reach at + 4.
void PutLe32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void AlignTo16(std::string& out) {
    // Rounds up to a multiple of 16 with zero bytes: 75 becomes 80, while 80 stays 80.
    out.resize((out.size() + 15) / 16 * 16, '\0');
}
}  // namespace

std::string EmWriteBundle(const std::vector<EmBundleEntry>& entries, bool names) {
    const auto count = static_cast<uint32_t>(entries.size());
    std::string out(kEmBundleHeaderSize, '\0');
    std::memcpy(out.data(), "#EMB", 4);
    out[kEmBundleVersionOffset] = static_cast<char>(kEmBundleVersion & 0xFF);
    out[kEmBundleVersionOffset + 1] = static_cast<char>(kEmBundleVersion >> 8);
    out[6] = static_cast<char>(kEmBundleHeaderSize);
    PutLe32(out, kEmBundleCountOffset, count);
    const size_t table = out.size();
    PutLe32(out, kEmBundleEntriesOffset, static_cast<uint32_t>(table));
    out.resize(table + size_t{kEmBundleEntrySize} * count, '\0');
    if (names) {
        const size_t nameTable = out.size();
        PutLe32(out, kEmBundleNamesOffset, static_cast<uint32_t>(nameTable));
        out.resize(nameTable + 4 * size_t{count}, '\0');
        for (uint32_t i = 0; i < count; ++i) {
            // Name offsets count from the start of the bundle, unlike data offsets, and are taken
            // before the name is appended.
            PutLe32(out, nameTable + 4 * i, static_cast<uint32_t>(out.size()));
            out += entries[i].name;
            out += '\0';
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = table + size_t{kEmBundleEntrySize} * i;
        PutLe32(out, at + 4, static_cast<uint32_t>(entries[i].data.size()));
        // An absent entry keeps the zero offset from the resize, which GetEntry reads as empty.
        if (!entries[i].present) continue;
        AlignTo16(out);
        // The offset counts from the entry's own record. With two entries and no names, the table
        // ends at 48, so the first data, at 48, is stored as 48 - 32 = 16.
        PutLe32(out, at, static_cast<uint32_t>(out.size() - at));
        out += entries[i].data;
    }
    AlignTo16(out);
    return out;
}

}  // namespace Prelk::Eva
