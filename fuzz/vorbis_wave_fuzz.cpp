// libFuzzer target for the Vorbis path of the audio kit stand-in. The input is a control byte,
// a rate byte, a 32-bit length and then an Ogg Vorbis stream, wrapped in a wave block that
// states that rate (one of the common ones), the channel count and length the control byte and
// length give, and maybe a loop region, and played as a voice at a pitch the control byte picks
// (through a seek to the loop's start where it loops). Whatever the stream holds and however
// little it agrees with its header, the reader opens or refuses it, decodes or stops with an
// error that it names, and every mixed sample is a finite number within full scale.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "shim/audio/voice.h"
#include "shim/audio/wave_block.h"
#include "shim/audio/wave_reader.h"

namespace {

using namespace Prelk::AudioKit;
using Prelk::Fuzz::Check;

constexpr uint32_t kRates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr size_t kHeaderBytes = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes || size > (1u << 16)) return 0;
    const uint8_t control = data[0];
    uint32_t frames = 0;
    std::memcpy(&frames, data + 2, 4);
    WaveInfo info;
    info.codec = kWaveCodecVorbis;
    info.rate = kRates[data[1] % std::size(kRates)];
    info.channels = (control & 0x01) != 0 ? 2 : 1;
    // A few seconds at most, so that a run stays short.
    info.frames = 1 + frames % (info.rate * 3);
    const bool loop = (control & 0x02) != 0;
    if (loop) {
        info.loopStart = (frames >> 16) % info.frames;
        info.loopEnd = info.frames;
    }
    std::string error;
    const std::vector<uint8_t> block =
        WriteWaveBlock(info, data + kHeaderBytes, size - kHeaderBytes, &error);
    if (block.empty()) return 0;
    std::unique_ptr<WaveReader> reader =
        WaveReader::Open(std::make_shared<const std::vector<uint8_t>>(block), &error);
    if (reader == nullptr) {
        Check(!error.empty());
        return 0;
    }
    VoiceParams params;
    params.pitchCents = static_cast<float>(static_cast<int32_t>(control >> 2) * 75 - 2400);
    Voice voice(std::move(reader), loop, params);
    std::vector<float> mix(2 * 480);
    for (int chunk = 0; chunk < 4; ++chunk) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        error.clear();
        const bool sounding = voice.Mix(mix.data(), 480, &error);
        // Decoded samples are brought into -1..1 and the gain here is 1.
        for (float sample : mix) Check(std::isfinite(sample) && std::fabs(sample) <= 1.0001f);
        if (!sounding) break;
    }
    return 0;
}
