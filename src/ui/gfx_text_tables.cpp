/*
 * Reads and builds both kinds of table over one set of bounds checks. A reader goes from the
 * header to the entry table and then to each entry's strings, collecting into a local vector that
 * reaches the caller only when all entries have passed. The results point into the caller's bytes,
 * which must therefore outlive them. The writers produce the same layout by reserving the entry
 * table, appending strings behind it and filling in the offsets as they become known.
 */
#include "ui/gfx_text_tables.h"

#include <cstring>

namespace Prelk::Game {

namespace {

// Copies bytes because a word may lie at any alignment. It checks no bounds: the caller must have
// shown that four bytes exist at the offset.
uint32_t Word(const uint8_t* p, size_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

bool HasHeader(const void* data, size_t size, const char magic[4]) {
    // The size is tested before anything is read, so the fixed header offsets used here and in
    // EntryTable lie inside the data.
    if (data == nullptr || size < kTextTableHeaderSize) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t mark;
    std::memcpy(&mark, p + kTextTableMarkOffset, 2);
    return std::memcmp(p, magic, 4) == 0 && mark == kTextTableMark;
}

// The entry table, or false when it does not lie inside the data.
bool EntryTable(const uint8_t* p, size_t size, size_t entrySize, uint32_t* count, size_t* table) {
    *count = Word(p, kTextTableCountOffset);
    *table = Word(p, kTextTableEntriesOffset);
    // The first test keeps the subtraction from wrapping, and the 64-bit product cannot overflow
    // for a 32-bit count. With 64 bytes and the table at 24, 40 bytes remain: five 8-byte entries
    // fit, six are refused.
    return *table <= size && uint64_t(*count) * entrySize <= size - *table;
}

// Absolute offset of a string an entry points at, or false when it starts outside the data.
bool StringAt(size_t entry, uint32_t offset, size_t size, size_t* at) {
    // Added in 64 bits so that a huge offset cannot wrap back into the data: entry 32 with offset
    // 0xFFFFFFF0 gives 0x100000010 and not 16.
    const uint64_t a = uint64_t(entry) + offset;
    if (a >= size) return false;
    *at = static_cast<size_t>(a);
    return true;
}

bool NarrowString(const uint8_t* p, size_t size, size_t at) {
    // The terminator must lie inside the data, or a later reader of the C string would run past
    // the end. The position must already be below the size, which StringAt ensures.
    return std::memchr(p + at, 0, size - at) != nullptr;
}

bool WideString(const uint8_t* p, size_t size, size_t at) {
    if (at % 2 != 0) return false;
    // Steps by whole 16-bit units, so two zero bytes that belong to neighbouring characters do not
    // count as the end: 41 00 00 42 holds no terminator.
    for (size_t i = at; i + 1 < size; i += 2)
        if (p[i] == 0 && p[i + 1] == 0) return true;
    return false;
}

}  // namespace

bool IsM4sTable(const void* data, size_t size) {
    return HasHeader(data, size, "#M4S");
}

bool IsF4sTable(const void* data, size_t size) {
    return HasHeader(data, size, "#F4S");
}

bool ReadM4sTable(const void* data, size_t size, std::vector<M4sText>* out) {
    // Emptied before the first check, so each failing return leaves the caller with no entries.
    out->clear();
    if (!IsM4sTable(data, size)) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t count;
    size_t table;
    if (!EntryTable(p, size, kM4sEntrySize, &count, &table)) return false;
    std::vector<M4sText> texts;
    // The count is bounded by the data size at this point, so a corrupt header cannot ask for an
    // arbitrary amount of memory.
    texts.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = table + size_t(i) * kM4sEntrySize;
        size_t id, text;
        // The order matters: each string check uses the position that StringAt has just stored.
        // Both offsets count from the entry's start, including the one stored four bytes into it.
        if (!StringAt(entry, Word(p, entry), size, &id) || !NarrowString(p, size, id) ||
            !StringAt(entry, Word(p, entry + 4), size, &text) || !WideString(p, size, text))
            return false;
        texts.push_back(M4sText{reinterpret_cast<const char*>(p + id),
                                reinterpret_cast<const char16_t*>(p + text)});
    }
    *out = std::move(texts);
    return true;
}

bool ReadF4sTable(const void* data, size_t size, std::vector<F4sFont>* out) {
    out->clear();
    if (!IsF4sTable(data, size)) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t count;
    size_t table;
    if (!EntryTable(p, size, kF4sEntrySize, &count, &table)) return false;
    std::vector<F4sFont> fonts;
    fonts.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = table + size_t(i) * kF4sEntrySize;
        size_t font, mapped;
        if (!StringAt(entry, Word(p, entry), size, &font) || !NarrowString(p, size, font) ||
            !StringAt(entry, Word(p, entry + 4), size, &mapped) || !NarrowString(p, size, mapped))
            return false;
        F4sFont f{reinterpret_cast<const char*>(p + font), reinterpret_cast<const char*>(p + mapped),
                  Word(p, entry + 8), 0.0f};
        // The scale is stored as raw float bits, so it is copied and not converted from an
        // integer.
        std::memcpy(&f.scale, p + entry + 12, 4);
        fonts.push_back(f);
    }
    *out = std::move(fonts);
    return true;
}

namespace {

// Overwrites in place, so the string must already reach four bytes past the offset.
void PutWord(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

std::string Header(const char magic[4], uint32_t count) {
    std::string out(kTextTableHeaderSize, '\0');
    std::memcpy(out.data(), magic, 4);
    const uint16_t mark = kTextTableMark;
    std::memcpy(out.data() + kTextTableMarkOffset, &mark, 2);
    PutWord(out, kTextTableCountOffset, count);
    PutWord(out, kTextTableEntriesOffset, static_cast<uint32_t>(kTextTableHeaderSize));
    return out;
}

}  // namespace

std::string WriteM4sTable(const std::vector<M4sSource>& texts) {
    std::string out = Header("#M4S", static_cast<uint32_t>(texts.size()));
    // The whole entry table is reserved first, so that strings appended later land behind it and
    // entry positions stay fixed.
    out.resize(kTextTableHeaderSize + texts.size() * kM4sEntrySize, '\0');
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t entry = kTextTableHeaderSize + i * kM4sEntrySize;
        PutWord(out, entry, static_cast<uint32_t>(out.size() - entry));
        out.append(texts[i].id);
        out.push_back('\0');
        // Pads to the boundary that WideString demands. For a single entry with id "ab", the entry
        // is at 24 and the id at 32 (offset 8); its NUL ends at 35, one pad byte makes 36, and the
        // text offset is 12.
        if (out.size() % 2 != 0) out.push_back('\0');
        PutWord(out, entry + 4, static_cast<uint32_t>(out.size() - entry));
        for (char16_t c : texts[i].text) {
            // Low byte first, whatever the byte order of the host.
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
        out.append(2, '\0');
    }
    return out;
}

std::string WriteF4sTable(const std::vector<F4sSource>& fonts) {
    std::string out = Header("#F4S", static_cast<uint32_t>(fonts.size()));
    out.resize(kTextTableHeaderSize + fonts.size() * kF4sEntrySize, '\0');
    for (size_t i = 0; i < fonts.size(); ++i) {
        const size_t entry = kTextTableHeaderSize + i * kF4sEntrySize;
        PutWord(out, entry, static_cast<uint32_t>(out.size() - entry));
        out.append(fonts[i].font);
        out.push_back('\0');
        PutWord(out, entry + 4, static_cast<uint32_t>(out.size() - entry));
        out.append(fonts[i].mapped);
        out.push_back('\0');
        PutWord(out, entry + 8, fonts[i].flags);
        // The address is taken afresh here because the appends above may have moved the string's
        // storage.
        std::memcpy(out.data() + entry + 12, &fonts[i].scale, 4);
    }
    return out;
}

}  // namespace Prelk::Game
