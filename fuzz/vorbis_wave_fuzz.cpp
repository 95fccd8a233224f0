// libFuzzer target for the Vorbis path of the audio kit stand-in: the input, after a control
// byte, is an Ogg Vorbis stream. It is wrapped in a wave block whose header states what
// libvorbisfile finds in it (or, by the control byte, a length, rate or channel count off by
// one, or a loop region), and played as a voice at a pitch the control byte picks, through a
// seek to the loop's start where it loops. Whatever the stream holds, the reader opens or
// refuses it, decodes or stops with an error, and every mixed sample is a finite number within
// the range the voice's gain allows.
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "shim/audio/voice.h"
#include "shim/audio/wave_block.h"
#include "shim/audio/wave_reader.h"

namespace {

using namespace Prelk::AudioKit;
using Prelk::Fuzz::Check;

struct Memory {
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (m->size - m->at) / size);
    std::memcpy(out, m->data + m->at, items * size);
    m->at += items * size;
    return items;
}

// What libvorbisfile itself says of the stream: its rate, channels and length.
bool Probe(const uint8_t* data, size_t size, WaveInfo* info) {
    Memory memory{data, size, 0};
    OggVorbis_File file;
    // Read without seeking: the length is whatever the stream's last granule says, or unknown.
    const ov_callbacks callbacks{&ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return false;
    const vorbis_info* vi = ov_info(&file, -1);
    const bool good = vi != nullptr && (vi->channels == 1 || vi->channels == 2) &&
                      vi->rate >= static_cast<long>(kWaveMinRate) &&
                      vi->rate <= static_cast<long>(kWaveMaxRate);
    if (good) {
        info->rate = static_cast<uint32_t>(vi->rate);
        info->channels = static_cast<uint16_t>(vi->channels);
    }
    ov_clear(&file);
    return good;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > (1u << 16)) return 0;
    const uint8_t control = data[0];
    uint32_t frames = 0;
    std::memcpy(&frames, data + 1, 4);
    const uint8_t* stream = data + 5;
    const size_t streamBytes = size - 5;
    WaveInfo info;
    info.codec = kWaveCodecVorbis;
    if (!Probe(stream, streamBytes, &info)) {
        info.rate = 48000;
        info.channels = 1;
    }
    // The stated length: a few seconds at most, so that a run stays short.
    info.frames = 1 + frames % (info.rate * 3);
    if (control & 0x01) info.rate += 1;
    if (control & 0x02) info.channels = static_cast<uint16_t>(3 - info.channels);
    const bool loop = (control & 0x04) != 0;
    if (loop) {
        info.loopStart = (frames >> 8) % info.frames;
        info.loopEnd = info.frames;
    }
    std::string error;
    const std::vector<uint8_t> block = WriteWaveBlock(info, stream, streamBytes, &error);
    if (block.empty()) return 0;
    std::unique_ptr<WaveReader> reader =
        WaveReader::Open(std::make_shared<const std::vector<uint8_t>>(block), &error);
    if (reader == nullptr) {
        Check(!error.empty());
        return 0;
    }
    VoiceParams params;
    params.volume = 1.0f;
    params.pitchCents = static_cast<float>(static_cast<int32_t>(control >> 3) * 150 - 2400);
    Voice voice(std::move(reader), loop, params);
    std::vector<float> mix(2 * 480);
    for (int chunk = 0; chunk < 8; ++chunk) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        error.clear();
        const bool sounding = voice.Mix(mix.data(), 480, &error);
        // Decoded samples are brought into -1..1 and the gain here is at most 1.
        for (float sample : mix) Check(std::isfinite(sample) && std::fabs(sample) <= 1.0001f);
        if (!sounding) break;
    }
    return 0;
}
