// The WAV writer of the mix.
#include "shim/audio/mix_recording.h"

#include <cerrno>
#include <cstring>

#include "shim/audio/audio_output.h"

namespace Prelk::AudioKit {

namespace {

// 12 bytes of RIFF and WAVE tags, 24 of the format chunk and 8 before the samples.
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = kOutputChannels * sizeof(int16_t);
// The header counts its sizes in 32 bits: a recording stops growing before they would wrap.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - kHeaderBytes) / kFrameBytes;

// Copies in the machine's byte order; WAV wants the low byte first, so this relies on a
// little-endian machine.
void Put16(uint8_t* at, uint16_t value) {
    std::memcpy(at, &value, sizeof value);
}
void Put32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

bool MixRecording::Open(const std::string& path, std::string* error) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        if (error != nullptr) *error = std::strerror(errno);
        return false;
    }
    path_ = path;
    frames_ = 0;
    framesAtSizes_ = 0;
    failed_ = false;
    // Puts the 44 header bytes in place before any samples, so that later rewrites have room of
    // their own.
    WriteSizes();
    return !failed_;
}

void MixRecording::Append(const int16_t* samples, uint32_t frames) {
    if (file_ == nullptr || failed_) return;
    // frames_ is 64-bit, so the sum cannot wrap. At the limit the chunk is cut short, and later
    // ones come out as 0 frames and are dropped.
    if (frames_ + frames > kMaxFrames) frames = static_cast<uint32_t>(kMaxFrames - frames_);
    if (frames == 0) return;
    if (std::fwrite(samples, kFrameBytes, frames, file_) != frames) {
        failed_ = true;
        std::fprintf(stderr, "audio: the mix recording %s stopped: %s\n", path_.c_str(),
                     std::strerror(errno));
        return;
    }
    frames_ += frames;
    if (frames_ - framesAtSizes_ >= static_cast<uint64_t>(kOutputRate)) WriteSizes();
}

void MixRecording::WriteSizes() {
    uint8_t header[kHeaderBytes];
    const uint32_t dataBytes = static_cast<uint32_t>(frames_ * kFrameBytes);
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
    Put32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);  // PCM
    Put16(header + 22, kOutputChannels);
    Put32(header + 24, kOutputRate);
    Put32(header + 28, kOutputRate * kFrameBytes);
    Put16(header + 32, kFrameBytes);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, dataBytes);
    const long end = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file_) !=
                                                   sizeof header) {
        failed_ = true;
        return;
    }
    // When called from Open the old position is 0 and the file must stay just behind the header;
    // going back would let the first samples overwrite it.
    if (end > 0) std::fseek(file_, end, SEEK_SET);
    framesAtSizes_ = frames_;
}

void MixRecording::Close() {
    if (file_ == nullptr) return;
    // After a failed write the header is left alone.
    if (!failed_) WriteSizes();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace Prelk::AudioKit
