// The audio kit stand-in's own file formats: the cue sheet (".csb": the sheet's name, cue ids,
// names, lengths, loop flags, user-data texts, each cue's wave by name and its AISAC controls,
// and the waves the sheet carries itself) and the wave-data archive (".cpk": named waves that a
// sheet binds). Waves are "#WAV" blocks (wave_block.h). Readers check every count, offset and
// text length against the image and refuse it whole; writers produce exactly what the readers
// accept. tools/cue_sheet_make.md describes the layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::AudioKit {

// ".csb": header, cue records, AISAC records, wave records, text block, data block. Texts are
// offset + length into the text block, waves offset + size into the data block.
struct CsbHeader {
    char magic[4];        // "#CSB"
    uint16_t version;     // kCsbVersion
    uint16_t reserved;    // 0
    uint32_t cueCount;
    uint32_t aisacCount;
    uint32_t waveCount;
    uint32_t textBytes;
    uint32_t dataBytes;
    uint32_t nameOffset;  // the sheet's name, for messages about its waves
    uint32_t nameLength;
};
static_assert(sizeof(CsbHeader) == 36);

struct CsbCueRecord {
    uint32_t id;
    uint32_t lengthMs;
    uint32_t flags;  // kCsbCueLoop
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t userDataOffset;
    uint32_t userDataLength;
    uint32_t waveOffset;  // the wave's name; length 0: the cue has no wave (a silent timer)
    uint32_t waveLength;
    uint32_t aisacFirst;  // the cue's AISAC records: [first, first + count)
    uint32_t aisacCount;
};
static_assert(sizeof(CsbCueRecord) == 44);

// How an AISAC control's value (0..1) acts on a cue: value at 0 to value at 1, in between
// straight.
struct CsbAisacRecord {
    uint32_t controlOffset;
    uint32_t controlLength;
    uint32_t target;  // kAisacVolume, kAisacPan or kAisacPitch
    float valueAt0;
    float valueAt1;
};
static_assert(sizeof(CsbAisacRecord) == 20);

// Named waves, in sheets and archives alike.
struct CsbWaveRecord {
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t dataOffset;  // into the data block
    uint32_t dataBytes;
};
static_assert(sizeof(CsbWaveRecord) == 16);

inline constexpr uint16_t kCsbVersion = 2;
inline constexpr uint32_t kCsbCueLoop = 0x1;
// Limits that keep a hostile image from asking for much memory.
inline constexpr uint32_t kCsbMaxCues = 4096;
inline constexpr uint32_t kCsbMaxCueId = 0xFFFF;
inline constexpr uint32_t kCsbMaxAisac = 4096;
inline constexpr uint32_t kCsbMaxWaves = 4096;
inline constexpr uint32_t kCueSheetMaxText = 1024;

// AISAC targets: a volume factor (0..4), the pan (0 left .. 1 right) or a pitch shift in cents
// (-2400..2400). A control named "Pan" (any case) that a cue does not map sets its pan.
inline constexpr uint32_t kAisacVolume = 1;
inline constexpr uint32_t kAisacPan = 2;
inline constexpr uint32_t kAisacPitch = 3;

// ".cpk": header, entry records (as CsbWaveRecord), text block, wave data block.
struct CpkHeader {
    char magic[4];  // "#CPK"
    uint16_t version;
    uint16_t reserved;
    uint32_t entryCount;
    uint32_t textBytes;
    uint32_t dataBytes;
};
static_assert(sizeof(CpkHeader) == 20);

using CpkEntryRecord = CsbWaveRecord;

inline constexpr uint16_t kCpkVersion = 1;
inline constexpr uint32_t kCpkMaxEntries = 4096;

struct AisacMap {
    std::string control;
    uint32_t target = kAisacVolume;
    float valueAt0 = 1.0f;
    float valueAt1 = 1.0f;
};

struct Cue {
    Cue() = default;
    Cue(uint32_t id, uint32_t lengthMs, bool loop, std::string name, std::string userData,
        std::string wave = {}, std::vector<AisacMap> aisac = {})
        : id(id), lengthMs(lengthMs), loop(loop), name(std::move(name)),
          userData(std::move(userData)), wave(std::move(wave)), aisac(std::move(aisac)) {}

    uint32_t id = 0;
    uint32_t lengthMs = 0;
    bool loop = false;
    std::string name;
    std::string userData;
    std::string wave;  // the wave's name in the sheet or its bound archive; empty: none
    std::vector<AisacMap> aisac;
};

struct WaveEntry {
    std::string name;
    std::vector<uint8_t> data;
};

struct CueSheetImage {
    std::string name;
    std::vector<Cue> cues;
    std::vector<WaveEntry> waves;  // the sheet's own
};

// False (and *error says why) for anything but a well-formed image; cue ids and the names of a
// sheet's own waves must be unique. The waves' contents are checked when they play.
bool ParseCueSheetImage(const void* data, size_t size, CueSheetImage* sheet, std::string* error);
bool ParseCueSheet(const void* data, size_t size, std::vector<Cue>* cues, std::string* error);
bool ParseWaveArchive(const void* data, size_t size, std::vector<WaveEntry>* entries,
                      std::string* error);

// Empty when the sheet or entries break a limit the reader checks (*error says which).
std::vector<uint8_t> WriteCueSheetImage(const CueSheetImage& sheet, std::string* error);
std::vector<uint8_t> WriteCueSheet(const std::vector<Cue>& cues, std::string* error);
std::vector<uint8_t> WriteWaveArchive(const std::vector<WaveEntry>& entries, std::string* error);

}  // namespace Prelk::AudioKit
