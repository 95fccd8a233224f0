// Fuzz target: movie file bytes through the media stand-in, from memory: the decoder's open (the
// container and the stream checks), the streaming thread's decoding, the pictures handed out on a
// stepped clock with a seek midway, and the stop; then the same bytes as a sound track: the sound
// decoder's open, its decoding and resampling with a seek midway, the sound handed to an audio
// kit sound stream and mixed. Seeds: the sample movies and sound files
// (<build>/fuzz-seeds/movie_file_fuzz/).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shim/audio/audio_kit.h"
#include "shim/media/movie_file.h"
#include "shim/media/movie_stream.h"

using namespace Prelk::Media;

namespace {

// Up to 4 s of game frames, however long the header says the movie is.
constexpr int64_t kLongest = 4 * kUnitsPerSecond;

int64_t Pictures(const uint8_t* data, size_t size) {
    auto decoder = std::make_unique<MovieDecoder>();
    std::string error;
    if (!decoder->OpenMemory(data, size, &error)) return 0;
    const MovieInfo info = decoder->GetInfo();
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxMovieWidth ||
        info.height > kMaxMovieHeight)
        std::abort();  // the open lets no refused size through
    const size_t pictureBytes = static_cast<size_t>(info.width) * info.height +
                                2 * static_cast<size_t>(info.width / 2) * (info.height / 2);
    MoviePicture first;
    if (decoder->Next(&first, &error) != 1) return 0;
    if (first.yv12.size() != pictureBytes) std::abort();
    MovieStream stream(std::move(decoder), std::move(first));
    stream.Start();
    const int64_t step = kUnitsPerSecond / 60;
    const int64_t end = info.duration < kLongest ? info.duration : kLongest;
    int64_t shown = 0;
    for (int64_t at = 0; at <= end; at += step) {
        if (at == end / 2) stream.Seek(at / 3);
        stream.TakeDue(at, [&](const MoviePicture& picture) {
            if (picture.yv12.size() != pictureBytes) std::abort();
            shown += picture.yv12[pictureBytes / 2];
        });
    }
    stream.Stop();
    return shown;
}

double Sound(const uint8_t* data, size_t size) {
    SoundDecoder decoder;
    std::string error;
    if (!decoder.OpenMemory(data, size, &error)) return 0.0;
    Prelk::AudioKit::SoundStream* stream = Prelk::AudioKit::SoundStreamCreate();
    Prelk::AudioKit::SoundStreamSetVolume(stream, 0.5f);
    // As the graph feeds it: a frame's worth of sound at a time, mixed each frame.
    constexpr int64_t kFrames = kSoundRate * kLongest / kUnitsPerSecond;
    std::vector<float> sound;
    int64_t fed = 0;
    double sum = 0.0;
    bool sought = false;
    for (int guard = 0; guard < 4096 && fed < kFrames; ++guard) {
        sound.clear();
        if (decoder.Next(&sound, &error) != 1) break;
        if (sound.size() % 2 != 0) std::abort();  // always whole stereo frames
        const uint32_t frames = static_cast<uint32_t>(sound.size() / 2);
        Prelk::AudioKit::SoundStreamPush(stream, sound.data(), frames);
        if (Prelk::AudioKit::SoundStreamGetQueued(stream) > Prelk::AudioKit::kMaxStreamQueueFrames)
            std::abort();  // the queue is bounded
        Prelk::AudioKit::Execute();
        fed += frames;
        for (float v : sound) sum += std::isfinite(v) ? v : 0.0;
        if (!sought && fed >= kFrames / 2) {
            sought = true;
            decoder.Seek(kUnitsPerSecond / 3);
            Prelk::AudioKit::SoundStreamClear(stream);
        }
    }
    Prelk::AudioKit::SoundStreamDestroy(stream);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t shown = Pictures(data, size);
    const double heard = Sound(data, size);
    return shown == -1 && heard == -1.0 ? 1 : 0;
}
