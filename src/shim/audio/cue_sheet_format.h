// The audio kit stand-in's own file formats: the cue sheet (".csb": cue ids, names, lengths,
// loop flags, user-data texts) and the wave-data archive (".cpk": named wave blocks). Readers
// check every count, offset and text length against the image and refuse it whole; writers
// produce exactly what the readers accept. tools/cue_sheet_make.md describes the layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::AudioKit {

// ".csb": header, cue records, text block (texts are offset + length into the text block).
struct CsbHeader {
    char magic[4];       // "#CSB"
    uint16_t version;    // kCsbVersion
    uint16_t reserved;   // 0
    uint32_t cueCount;
    uint32_t textBytes;
};
static_assert(sizeof(CsbHeader) == 16);

struct CsbCueRecord {
    uint32_t id;
    uint32_t lengthMs;
    uint32_t flags;  // kCsbCueLoop
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t userDataOffset;
    uint32_t userDataLength;
};
static_assert(sizeof(CsbCueRecord) == 28);

inline constexpr uint16_t kCsbVersion = 1;
inline constexpr uint32_t kCsbCueLoop = 0x1;
// Limits that keep a hostile image from asking for much memory.
inline constexpr uint32_t kCsbMaxCues = 4096;
inline constexpr uint32_t kCsbMaxCueId = 0xFFFF;
inline constexpr uint32_t kCueSheetMaxText = 1024;

// ".cpk": header, entry records, text block, wave data block.
struct CpkHeader {
    char magic[4];  // "#CPK"
    uint16_t version;
    uint16_t reserved;
    uint32_t entryCount;
    uint32_t textBytes;
    uint32_t dataBytes;
};
static_assert(sizeof(CpkHeader) == 20);

struct CpkEntryRecord {
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t dataOffset;  // into the data block
    uint32_t dataBytes;
};
static_assert(sizeof(CpkEntryRecord) == 16);

inline constexpr uint16_t kCpkVersion = 1;
inline constexpr uint32_t kCpkMaxEntries = 4096;

struct Cue {
    uint32_t id = 0;
    uint32_t lengthMs = 0;
    bool loop = false;
    std::string name;
    std::string userData;
};

struct WaveEntry {
    std::string name;
    std::vector<uint8_t> data;
};

// False (and *error says why) for anything but a well-formed image; ids must be unique.
bool ParseCueSheet(const void* data, size_t size, std::vector<Cue>* cues, std::string* error);
bool ParseWaveArchive(const void* data, size_t size, std::vector<WaveEntry>* entries,
                      std::string* error);

// Empty when the cues or entries break a limit the reader checks (*error says which).
std::vector<uint8_t> WriteCueSheet(const std::vector<Cue>& cues, std::string* error);
std::vector<uint8_t> WriteWaveArchive(const std::vector<WaveEntry>& entries, std::string* error);

}  // namespace Prelk::AudioKit
