// Readers of the localised text tables ("#M4S": text id to UTF-16 text) and font maps ("#F4S":
// font name to mapped name, flags and scale) that movies and font movies come with. Both read in
// place and check the whole table first: a table with an entry or string outside the file (or a
// text not on a 16-bit boundary) is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Game {

// Layout shared by both tables (little-endian): magic at 0, 0xFFFE at 8, entry count at 16,
// offset of the entry table at 20. String offsets count from the start of their entry.
inline constexpr size_t kTextTableHeaderSize = 24;
inline constexpr size_t kTextTableMarkOffset = 8;
inline constexpr size_t kTextTableCountOffset = 16;
inline constexpr size_t kTextTableEntriesOffset = 20;
inline constexpr uint16_t kTextTableMark = 0xFFFE;
inline constexpr size_t kM4sEntrySize = 8;   // id offset, text offset
inline constexpr size_t kF4sEntrySize = 16;  // name offset, mapped-name offset, flags, scale

struct M4sText {
    const char* id;
    const char16_t* text;  // points into the table's bytes
};
struct F4sFont {
    const char* font;
    const char* mapped;
    uint32_t flags;
    float scale;
};

bool IsM4sTable(const void* data, size_t size);
bool IsF4sTable(const void* data, size_t size);
// False (and nothing in *out) for another magic, a missing mark or any entry out of bounds.
// The data must be 2-byte aligned (file data is).
bool ReadM4sTable(const void* data, size_t size, std::vector<M4sText>* out);
bool ReadF4sTable(const void* data, size_t size, std::vector<F4sFont>* out);

// Writers (tools and tests): the entry table right after the header, then the strings, texts
// on 16-bit boundaries.
struct M4sSource {
    std::string id;
    std::u16string text;
};
struct F4sSource {
    std::string font;
    std::string mapped;
    uint32_t flags = 0;
    float scale = 1.0f;
};
std::string WriteM4sTable(const std::vector<M4sSource>& texts);
std::string WriteF4sTable(const std::vector<F4sSource>& fonts);

}  // namespace Prelk::Game
