// Plain file helpers over platform handles and memory texts: creating and writing files, whole-
// file reads and writes, a line reader, a tokenizer and the named-entry table lookup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Eva {

using EmFileHandle = void*;

// Creates (or empties) a file for reading and writing; null on failure.
EmFileHandle EmFileCreateForWrite(const char* path);
bool EmFileClose(EmFileHandle handle);
// One write of `count` bytes; true when all of them were written.
bool EmFileWrite(EmFileHandle handle, const void* data, std::uint32_t count);
// The low 16 bits of `value`, little-endian.
bool EmFileWriteChar16(EmFileHandle handle, std::uint32_t value);
bool EmFileWriteInt32(EmFileHandle handle, std::int32_t value);

// Files above this size are refused by EmReadWholeFile (sizes stay positive 32-bit numbers).
inline constexpr std::uint64_t kEmReadWholeFileLimit = 0x7FFFFFF0u;

// Reads a whole file into a 16-byte-aligned block freed with EmFreeFileData; null for an empty
// path, a file that does not open (read-only), a file above kEmReadWholeFileLimit, no memory or a
// failed read. `size` receives the byte count.
void* EmReadWholeFile(std::uint32_t* size, const char* path);
void EmFreeFileData(void* block);
// Writes `count` bytes as the whole content of `path`. The bytes go to a temporary file first
// that then replaces the old one, so a failed write keeps the old content. False on any failure
// (an empty path included).
bool EmWriteWholeFile(const void* data, std::uint32_t count, const char* path);

// Copies the next line of `text` into `destination` (capacity bytes, terminated) and advances
// *position past it. A line ends at a carriage return (with the line feed that follows it), a
// line feed, a zero character, the end of the text, or when capacity - 1 characters are copied.
// An empty line comes back as its one line-end character, so only the end of the text gives null.
char* EmReadTextLine(char* destination, std::uint32_t* position, std::uint32_t capacity,
                     const char* text, std::uint32_t length);

// Cuts `text` at every `delimiter`: two delimiters in a row give an empty piece, a delimiter at
// the very end adds none, and an empty text gives no piece.
std::vector<std::string> EmTokenize(const std::string& text, char delimiter);

// Named-entry tables: a 16-bit entry count at byte 64 and 40-byte entries from byte 68, each
// starting with its zero-terminated name.
inline constexpr std::uint32_t kEmNamedTableCountOffset = 64;
inline constexpr std::uint32_t kEmNamedTableEntriesOffset = 68;
inline constexpr std::uint32_t kEmNamedTableEntrySize = 40;
// Index of the first entry whose name equals `name` ignoring case, else -1 (also for null).
int EmFindNamedEntry(const char* name, const void* table);

}  // namespace Prelk::Eva
