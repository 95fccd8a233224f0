// A read-only view of an "#EMB" bundle held in memory: the entry table and the name table,
// checked against the bundle's size before anything is handed out. Shader tables, texture
// lists and the other bundle readers walk bundles through it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Eva {

// Header layout (little-endian): magic at 0, 0xFFFE at 4, entry count at 12, offset of the
// entry table at 24, offset of the name-offset table at 28. An entry is 8 bytes: the offset of
// its data counted from the entry itself (0 = empty entry) and its size.
inline constexpr uint32_t kEmBundleHeaderSize = 32;
inline constexpr uint32_t kEmBundleCountOffset = 12;
inline constexpr uint32_t kEmBundleEntriesOffset = 24;
inline constexpr uint32_t kEmBundleNamesOffset = 28;
inline constexpr uint32_t kEmBundleEntrySize = 8;

// True when the data is at least four bytes long and starts with "#EMB".
bool EmIsBundle(const void* data, size_t size);

class EmBundleView {
public:
    // False for another magic, a bundle shorter than its header or an entry table that does
    // not lie inside the bundle (the view is then empty).
    bool Open(const void* data, size_t size);

    uint32_t GetCount() const { return count_; }
    // The data of entry i: null and 0 for an empty entry. False when i is out of range or the
    // entry's data does not lie inside the bundle.
    bool GetEntry(uint32_t i, const uint8_t** data, uint32_t* size) const;
    // The zero-terminated name of entry i; null when the name table, the name offset or the
    // name's terminator lies outside the bundle.
    const char* GetName(uint32_t i) const;

private:
    const uint8_t* base_ = nullptr;
    size_t size_ = 0;
    uint32_t count_ = 0;
    uint32_t entries_ = 0;
};

}  // namespace Prelk::Eva
