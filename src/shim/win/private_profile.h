// Private-profile (.ini) access of the OS-services stand-in, with the semantics the game relies on:
// section and key names compare without regard to letter case, values are trimmed and lose one
// pair of surrounding quotes, lines the reader does not understand (comments, unknown keys,
// junk) stay in the file untouched. Every write replaces the whole file atomically (a temporary
// file beside it, then a rename), so a crash never leaves a half-written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Prelk::Win {

// Files are read up to their first zero character. A file longer than kMaxProfileFileBytes is
// not a configuration a person wrote: only its complete lines within the first
// kKeptBytesOfOversizedFile bytes are read, and the next write replaces the file with them (so
// later reads see everything written).
constexpr uint32_t kMaxProfileFileBytes = 1u << 20;
constexpr uint32_t kKeptBytesOfOversizedFile = 64u << 10;

// Text forms a file may be in. Files edited by hand on other systems come as UTF-16 (with a
// byte-order mark, or without one when the first character is plain ASCII) or as UTF-8 with a
// mark; the text is read as UTF-8 and a write keeps the file's own form and mark. Carriage
// returns, line feeds and the pair of both each end a line; writes end lines with the pair.
//
// Only regular files are read: anything else in the file's place (a folder, a pipe, a device)
// is never opened for long, waited on or replaced; it reads as unreadable and writes fail.

// The name of the temporary file a write makes beside its target: the target's name, this
// marker and six random letters or digits. A write holds a lock on it until its rename is done.
inline constexpr std::string_view kProfileTemporaryMarker = ".partial-";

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

// One key of a write of several keys at once.
struct PrivateProfileEntry {
    const char* section;
    const char* key;
    const char* value;
};

// Sets every entry in order as WritePrivateProfileStringA would, with one read and one
// replacement of the file instead of one per key: a whole configuration is saved with a single
// durable write. Entries WritePrivateProfileStringA would refuse are skipped; the file is not
// touched when none is left. Returns the number of entries set, zero when the write failed.
int32_t WritePrivateProfileStringsA(const PrivateProfileEntry* entries, size_t count,
                                    const char* path);

// Why the last write of this thread that reached the file failed: the system's words for its
// error, or what is in the file's place. Empty after a write that succeeded.
std::string GetPrivateProfileWriteError();

// How many times this process has replaced a profile file (every successful write is one).
uint64_t PrivateProfileWriteCount();

// Start-of-run care of a profile file: removes the temporaries that writes interrupted by a
// crash left beside it (a write still in progress holds its lock and keeps its file). False
// when something other than a regular file is in the file's place (then it is skipped).
bool PreparePrivateProfile(const char* path);

// The two calls above over the bytes of a whole file held in memory: the reader sees exactly
// what it would see in a file of these bytes, and the writer changes the bytes as the file would
// change (false where the file call would fail before writing). For tests and fuzzing.
uint32_t GetPrivateProfileStringFromBytes(std::string_view file, const char* section,
                                          const char* key, const char* defaultValue, char* out,
                                          uint32_t size);
bool WritePrivateProfileStringToBytes(std::string& file, const char* section, const char* key,
                                      const char* value);

}  // namespace Prelk::Win
