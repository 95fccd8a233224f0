// The "#WAV" block's reader and writer.
#include "shim/audio/wave_block.h"

#include <cstring>

namespace Prelk::AudioKit {

namespace {

// Converts between a wave block's bytes and a WaveInfo plus its codec data. ParseWaveBlock copies
// the header out, checks its identity and size, and hands back a pointer into the caller's block;
// WriteWaveBlock builds a new vector. Both pass through CheckInfo, so the writer refuses what the
// reader would refuse. Failures go through Fail, whose false result lets a check report and return
// in one statement.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

bool CheckInfo(const WaveInfo& info, size_t dataBytes, std::string* error) {
    if (info.codec != kWaveCodecPcm16 && info.codec != kWaveCodecVorbis)
        return Fail(error, "unknown wave codec");
    if (info.rate < kWaveMinRate || info.rate > kWaveMaxRate)
        return Fail(error, "wave rate out of range");
    if (info.channels != 1 && info.channels != 2) return Fail(error, "wave channels not 1 or 2");
    // An end of 0 becomes the wave's length for these tests. With 100 frames, 20 to 100 passes and
    // 20 to 101 fails; an explicit end equal to the start is refused as an empty loop.
    const uint32_t loopEnd = info.loopEnd == 0 ? info.frames : info.loopEnd;
    if (loopEnd > info.frames || info.loopStart > loopEnd ||
        (info.loopEnd != 0 && info.loopStart == loopEnd))
        return Fail(error, "loop region outside the wave");
    // The product is taken in 64 bits so that a large frame count cannot wrap into a match. 100
    // stereo frames need 100 * 2 * 2 = 400 bytes.
    if (info.codec == kWaveCodecPcm16 &&
        uint64_t{info.frames} * info.channels * sizeof(int16_t) != dataBytes)
        return Fail(error, "PCM data does not hold the wave's frames");
    if (info.codec == kWaveCodecVorbis && (info.frames == 0 || dataBytes == 0))
        return Fail(error, "empty Vorbis wave");
    return true;
}

}  // namespace

bool ParseWaveBlock(const void* block, size_t size, WaveInfo* info, const uint8_t** data,
                    size_t* bytes, std::string* error) {
    if (block == nullptr || size < sizeof(WaveBlockHeader))
        return Fail(error, "shorter than a wave header");
    WaveBlockHeader header;
    // Copying the header avoids any demand on the block's alignment.
    std::memcpy(&header, block, sizeof header);
    if (std::memcmp(header.magic, "#WAV", 4) != 0) return Fail(error, "not a wave block");
    if (header.version != kWaveBlockVersion || header.reserved != 0)
        return Fail(error, "unknown wave block version");
    // Trailing bytes are refused as well as missing ones: a 432-byte block must state exactly 400.
    if (header.dataBytes != size - sizeof header)
        return Fail(error, "wave data size does not match the block");
    WaveInfo read;
    read.codec = header.codec;
    read.rate = header.rate;
    read.channels = header.channels;
    read.frames = header.frames;
    read.loopStart = header.loopStart;
    read.loopEnd = header.loopEnd;
    if (!CheckInfo(read, header.dataBytes, error)) return false;
    if (info != nullptr) *info = read;
    // This points into the caller's block, which must outlive its use.
    if (data != nullptr) *data = static_cast<const uint8_t*>(block) + sizeof header;
    if (bytes != nullptr) *bytes = header.dataBytes;
    return true;
}

std::vector<uint8_t> WriteWaveBlock(const WaveInfo& info, const void* data, size_t bytes,
                                    std::string* error) {
    // The size limit keeps header and data together within 32 bits, so the cast to dataBytes below
    // loses nothing.
    if (bytes > 0xFFFFFFFFu - sizeof(WaveBlockHeader) || (bytes > 0 && data == nullptr) ||
        !CheckInfo(info, bytes, error)) {
        if (error != nullptr && error->empty()) *error = "wave data too large";
        return {};
    }
    WaveBlockHeader header{};
    std::memcpy(header.magic, "#WAV", 4);
    header.version = kWaveBlockVersion;
    header.codec = info.codec;
    header.rate = info.rate;
    header.channels = info.channels;
    header.frames = info.frames;
    header.loopStart = info.loopStart;
    header.loopEnd = info.loopEnd;
    header.dataBytes = static_cast<uint32_t>(bytes);
    std::vector<uint8_t> out(sizeof header + bytes);
    std::memcpy(out.data(), &header, sizeof header);
    if (bytes > 0) std::memcpy(out.data() + sizeof header, data, bytes);
    return out;
}

}  // namespace Prelk::AudioKit
