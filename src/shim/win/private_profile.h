// Private-profile (.ini) access of the OS-services stand-in, with the semantics the game relies on:
// section and key names compare without regard to letter case, values are trimmed and lose one
// pair of surrounding quotes, lines the reader does not understand (comments, unknown keys,
// junk) stay in the file untouched. Every write replaces the whole file atomically (a temporary
// file beside it, then a rename), so a crash never leaves a half-written file.
#pragma once

#include <cstdint>

namespace Prelk::Win {

// Files are read up to their first zero byte. A file longer than kMaxProfileFileBytes is not a
// configuration a person wrote: only its complete lines within the first
// kKeptBytesOfOversizedFile bytes are read, and the next write replaces the file with them (so
// later reads see everything written).
constexpr uint32_t kMaxProfileFileBytes = 1u << 20;
constexpr uint32_t kKeptBytesOfOversizedFile = 64u << 10;

// Copies the value of key in section (or the default, without its trailing blanks, when the
// file, the section or the key is missing) into out, cut to size - 1 characters and terminated.
// Returns the number of characters copied. A null section or key copies nothing.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* out, uint32_t size, const char* path);

// Sets key in section to value: an existing key keeps its place, a new key goes after the last
// key of its section, a new section is appended at the end of the file. The file is created
// when missing (its folder must exist). Nonzero on success; zero for null arguments, texts with
// line breaks, a section or key name that would not read back, or a failed write.
int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                   const char* path);

}  // namespace Prelk::Win
