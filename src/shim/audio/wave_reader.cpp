// The PCM and Vorbis readers.
#include "shim/audio/wave_reader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Prelk::AudioKit {

namespace {

// A decoder's sample that is not a number, or beyond full scale, never reaches the mix as such.
float Sane(float value) {
    // This test must come first, because std::clamp would pass a NaN through unchanged.
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

// Reads samples directly from the block. Since data_ points inside the vector that block_ shares,
// holding block_ is what keeps the pointer valid.
class PcmReader final : public WaveReader {
public:
    PcmReader(WaveBytes block, const WaveInfo& info, const uint8_t* data)
        : block_(std::move(block)), data_(data) {
        info_ = info;
    }

    int32_t Read(float* out, int32_t frames, std::string*) override {
        // Near the end the count shrinks to what is left: at frame 90 of 100, a request for 64
        // gives 10, and the next gives 0.
        const uint32_t left = info_.frames - position_;
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(left, frames));
        const uint32_t channels = info_.channels;
        for (int32_t i = 0; i < count; ++i) {
            for (uint32_t c = 0; c < 2; ++c) {
                // A mono wave has only channel 0, so both output sides take their value from it.
                const uint32_t from = c < channels ? c : 0;
                int16_t sample;
                std::memcpy(&sample, data_ + (size_t{position_ + i} * channels + from) * 2, 2);
                // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just below 1, so no
                // clamp is needed.
                out[2 * i + c] = static_cast<float>(sample) * (1.0f / 32768.0f);
            }
        }
        position_ += static_cast<uint32_t>(count);
        return count;
    }

    bool Seek(uint32_t frame, std::string* error) override {
        // In a wave of 100 frames the last valid target is 99; a refused seek leaves the position
        // as it was.
        if (frame >= info_.frames && info_.frames > 0) {
            if (error != nullptr) *error = "seek past the wave";
            return false;
        }
        position_ = frame;
        return true;
    }

private:
    WaveBytes block_;
    const uint8_t* data_;
    uint32_t position_ = 0;
};

// libvorbisfile reads the stream through these, from the block in memory.
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Follows fread: it gives whole items only and returns their number. With 10 bytes left and items
// of 4, it copies 8 bytes and returns 2. The early return for size 0 avoids a division by zero.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemorySource*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (s->size - s->position) / size);
    std::memcpy(out, s->data + s->position, items * size);
    s->position += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemorySource*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(s->position);
    if (whence == SEEK_END) base = static_cast<int64_t>(s->size);
    // Bounding the offset first keeps the addition below from overflowing.
    if (offset > static_cast<int64_t>(s->size) || offset < -static_cast<int64_t>(s->size))
        return -1;
    const int64_t to = base + offset;
    // The position one past the last byte is allowed, since libvorbisfile seeks to the end to
    // learn the stream's size. For 1000 bytes, SEEK_END with -100 gives 900.
    if (to < 0 || to > static_cast<int64_t>(s->size)) return -1;
    s->position = static_cast<size_t>(to);
    return 0;
}

long TellMemory(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

// Decodes through libvorbisfile. Open must succeed before Read or Seek is used. The library keeps
// the address of source_ from then on, so the object must stay in place, which its creation on the
// heap ensures.
class VorbisReader final : public WaveReader {
public:
    VorbisReader(WaveBytes block, const WaveInfo& info, const uint8_t* data, size_t bytes)
        : block_(std::move(block)), source_{data, bytes, 0} {
        info_ = info;
    }
    ~VorbisReader() override {
        // The flag keeps ov_clear to streams that did open. The members still exist at this point,
        // so the library can let go of them properly.
        if (open_) ov_clear(&file_);
    }

    bool Open(std::string* error) {
        // There is no close callback, as the bytes belong to block_.
        const ov_callbacks callbacks{&ReadMemory, &SeekMemory, nullptr, &TellMemory};
        if (ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks) != 0)
            return Refuse(error, "not an Ogg Vorbis stream");
        // Set before the remaining checks, so that a stream refused by one of them is still
        // cleared by the destructor.
        open_ = true;
        const vorbis_info* vi = ov_info(&file_, -1);
        if (ov_streams(&file_) != 1 || vi == nullptr)
            return Refuse(error, "a Vorbis wave holds one logical stream");
        if (vi->channels != info_.channels || vi->rate != static_cast<long>(info_.rate))
            return Refuse(error, "the Vorbis stream's rate or channels differ from its header");
        if (ov_pcm_total(&file_, -1) != static_cast<ogg_int64_t>(info_.frames))
            return Refuse(error, "the Vorbis stream's length differs from its header");
        return true;
    }

    int32_t Read(float* out, int32_t frames, std::string* error) override {
        int32_t done = 0;
        while (done < frames && position_ < info_.frames) {
            float** pcm = nullptr;
            int link = 0;
            // Never asks beyond the stated length, which also keeps the conversion to int32_t
            // within the caller's request.
            const int32_t want =
                static_cast<int32_t>(std::min<uint32_t>(frames - done, info_.frames - position_));
            // The library may return fewer frames than asked for, hence the loop. Its pcm arrays,
            // one per channel, are its own and last only until the next call, so they are copied
            // out at once.
            const long got = ov_read_float(&file_, &pcm, want, &link);
            if (got == 0) break;  // the stream ended before its stated length: its end
            if (got < 0 || got > want || link != 0) {
                if (error != nullptr) *error = "the Vorbis stream stops decoding";
                return -1;
            }
            for (long i = 0; i < got; ++i) {
                const float left = Sane(pcm[0][i]);
                out[2 * (done + i)] = left;
                out[2 * (done + i) + 1] = info_.channels > 1 ? Sane(pcm[1][i]) : left;
            }
            done += static_cast<int32_t>(got);
            position_ += static_cast<uint32_t>(got);
        }
        return done;
    }

    bool Seek(uint32_t frame, std::string* error) override {
        // The range test runs first, so libvorbisfile never sees a frame outside the wave;
        // position_ changes only after the library has moved.
        if (frame >= info_.frames || ov_pcm_seek(&file_, frame) != 0) {
            if (error != nullptr) *error = "the Vorbis stream does not seek";
            return false;
        }
        position_ = frame;
        return true;
    }

private:
    bool Refuse(std::string* error, const char* why) {
        if (error != nullptr) *error = why;
        return false;
    }

    WaveBytes block_;
    MemorySource source_;
    OggVorbis_File file_{};
    bool open_ = false;
    uint32_t position_ = 0;
};

}  // namespace

std::unique_ptr<WaveReader> WaveReader::Open(WaveBytes block, std::string* error) {
    if (block == nullptr) {
        if (error != nullptr) *error = "no wave";
        return nullptr;
    }
    WaveInfo info;
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    if (!ParseWaveBlock(block->data(), block->size(), &info, &data, &bytes, error)) return nullptr;
    // The parser admits two codecs only, so whatever is not PCM here is Vorbis.
    if (info.codec == kWaveCodecPcm16) return std::make_unique<PcmReader>(block, info, data);
    auto reader = std::make_unique<VorbisReader>(block, info, data, bytes);
    if (!reader->Open(error)) return nullptr;
    return reader;
}

}  // namespace Prelk::AudioKit
