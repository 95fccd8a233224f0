// The commit record of a cloud save. A save first writes every file's new bytes under a staged
// name, then this one record listing them; the record's arrival is the moment the whole set
// becomes the current save, so an interrupted save leaves either the old files (no record) or
// the complete new set (record plus staged copies). The record is removed once every file and
// its ".0" companion hold the new bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::CsSys {

// Layout, little-endian: a header, `count` entries each followed by its name's bytes (no
// terminator), then the CRC-32 of every byte before it.
struct SaveCommitHeader {
    char magic[4];  // kSaveCommitMagic
    uint32_t version;
    uint32_t count;
};
static_assert(sizeof(SaveCommitHeader) == 12);

struct SaveCommitEntryHeader {
    uint32_t size;  // bytes of the file, at least 1
    uint32_t crc;   // CRC-32 of those bytes
    uint32_t nameLength;
};
static_assert(sizeof(SaveCommitEntryHeader) == 12);

inline constexpr char kSaveCommitMagic[4] = {'X', 'K', 'C', 'R'};
inline constexpr uint32_t kSaveCommitVersion = 1;
inline constexpr size_t kSaveCommitTrailerBytes = 4;
// Far above any save's file count and cloud name length; bounds what a damaged record can ask.
inline constexpr uint32_t kSaveCommitMaxEntries = 1024;
inline constexpr uint32_t kSaveCommitMaxName = 260;

struct SaveCommitEntry {
    std::string name;  // the file's full cloud name
    uint32_t size = 0;
    uint32_t crc = 0;
};

// Empty when an entry cannot be recorded (empty or overlong name, a NUL in it, size 0, too many
// entries, or a name listed twice).
std::vector<uint8_t> BuildSaveCommitRecord(const std::vector<SaveCommitEntry>& entries);

// False, leaving `out` empty, unless the bytes are exactly a record BuildSaveCommitRecord makes.
bool ParseSaveCommitRecord(const uint8_t* bytes, size_t size, std::vector<SaveCommitEntry>* out);

}  // namespace Prelk::CsSys
