// A read-only view of an "#EMB" bundle held in memory: the entry table and the name table,
// checked against the bundle's size before anything is handed out. Shader tables, texture
// lists and the other bundle readers walk bundles through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Eva {

// Header layout (little-endian): magic at 0, 0xFFFE at 4, entry count at 12, offset of the
// entry table at 24, offset of the name-offset table at 28. An entry is 8 bytes: the offset of
// its data counted from the entry itself (0 = empty entry) and its size.
inline constexpr uint32_t kEmBundleHeaderSize = 32;
inline constexpr uint32_t kEmBundleCountOffset = 12;
inline constexpr uint32_t kEmBundleEntriesOffset = 24;
inline constexpr uint32_t kEmBundleNamesOffset = 28;
inline constexpr uint32_t kEmBundleEntrySize = 8;
inline constexpr uint32_t kEmBundleVersionOffset = 4;
inline constexpr uint16_t kEmBundleVersion = 0xFFFE;

// The bundle header as it lies in the file.
struct EMB_HEADER {
    char Signature[4];  // "#EMB"
    uint16_t Version;   // 0xFFFE
    uint16_t HeaderSize;
    uint32_t Reserved0;
    uint32_t Count;
    uint32_t Reserved1;
    uint32_t Reserved2;
    uint32_t EntriesOffset;
    uint32_t NamesOffset;
};
static_assert(sizeof(EMB_HEADER) == kEmBundleHeaderSize);

// True when the data is at least four bytes long and starts with "#EMB".
bool EmIsBundle(const void* data, size_t size);

class EmBundleView {
public:
    // False for another magic, a bundle shorter than its header or an entry table that does
    // not lie inside the bundle (the view is then empty).
    bool Open(const void* data, size_t size);

    uint32_t GetCount() const { return count_; }
    // Whether the 16-bit version word at byte 4 is 0xFFFE (the containers that nest bundles
    // insist on it; texture and shader bundles do not look at it).
    bool HasVersion() const;
    // Whether the bundle has a name table (its offset is not 0).
    bool HasNames() const;
    // The data of entry i: null and 0 for an empty entry. False when i is out of range or the
    // entry's data does not lie inside the bundle.
    bool GetEntry(uint32_t i, const uint8_t** data, uint32_t* size) const;
    // The zero-terminated name of entry i; null when the name table, the name offset or the
    // name's terminator lies outside the bundle.
    const char* GetName(uint32_t i) const;
    // The first entry whose name equals `name` ignoring letter case; -1 for a null or empty
    // name, a bundle without a name table, or no match. Entries whose names cannot be read are
    // passed over.
    int32_t Find(const char* name) const;
    // Whether every entry's data (and, with `names`, its name) lies inside the bundle; on false
    // *bad (when given) is the first faulty entry. Readers that hand entries on unread check
    // the whole bundle first, so a faulty bundle is refused before any of it is used.
    bool CheckEntries(bool names, uint32_t* bad = nullptr) const;

private:
    const uint8_t* base_ = nullptr;
    size_t size_ = 0;
    uint32_t count_ = 0;
    uint32_t entries_ = 0;
};

// Writing bundles (tools and tests): entries in order, each with its name and bytes; an entry
// marked absent gets data offset 0. Data starts 16-byte aligned. Without names the name-table
// offset is 0.
struct EmBundleEntry {
    std::string name;
    std::string data;
    bool present = true;
};
std::string EmWriteBundle(const std::vector<EmBundleEntry>& entries, bool names = true);

}  // namespace Prelk::Eva
