// One wave of the audio kit stand-in: a 32-byte "#WAV" header (codec, rate, channels, length in
// frames, loop region) and its data, 16-bit PCM or an Ogg Vorbis stream. Cue sheets carry such
// blocks for their own waves and wave-data archives hold one per entry (cue_sheet_format.h).
// The header is checked whole before anything is decoded; the Vorbis data itself is decoded by
// libvorbisfile (wave_reader.h), never here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::AudioKit {

struct WaveBlockHeader {
    char magic[4];       // "#WAV"
    uint16_t version;    // kWaveBlockVersion
    uint16_t codec;      // kWaveCodecPcm16 or kWaveCodecVorbis
    uint32_t rate;       // frames a second
    uint16_t channels;   // 1 or 2
    uint16_t reserved;   // 0
    uint32_t frames;     // the wave's length
    uint32_t loopStart;  // first frame of the loop region
    uint32_t loopEnd;    // one past its last frame; 0: the loop region is the whole wave
    uint32_t dataBytes;  // the bytes after the header, all of them
};
static_assert(sizeof(WaveBlockHeader) == 32);

inline constexpr uint16_t kWaveBlockVersion = 1;
inline constexpr uint16_t kWaveCodecPcm16 = 1;   // signed 16-bit little-endian, interleaved
inline constexpr uint16_t kWaveCodecVorbis = 2;  // one Ogg Vorbis stream
inline constexpr uint32_t kWaveMinRate = 8000;
inline constexpr uint32_t kWaveMaxRate = 192000;

struct WaveInfo {
    uint16_t codec = kWaveCodecPcm16;
    uint32_t rate = 48000;
    uint16_t channels = 1;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // as read: 0 stands for `frames`
};

// False (and *error says why) unless the block is a whole wave: known codec, rate and channels,
// a loop region inside the wave, and for PCM exactly `frames` frames of data. *data and *bytes
// receive the codec data.
bool ParseWaveBlock(const void* block, size_t size, WaveInfo* info, const uint8_t** data,
                    size_t* bytes, std::string* error);

// A block of the info and its codec data; empty when the info breaks a rule the reader checks.
std::vector<uint8_t> WriteWaveBlock(const WaveInfo& info, const void* data, size_t bytes,
                                    std::string* error);

}  // namespace Prelk::AudioKit
