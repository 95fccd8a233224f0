// Fuzz target: movie file bytes through the media stand-in, from memory: the decoder's open (the
// container and the stream checks), the streaming thread's decoding, the pictures handed out on a
// stepped clock with a seek midway, and the stop. Seeds: the sample movies
// (<build>/fuzz-seeds/movie_file_fuzz/).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shim/media/movie_file.h"
#include "shim/media/movie_stream.h"

using namespace Prelk::Media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    // Up to 4 s of game frames, however long the header says the movie is.
    const int64_t step = kUnitsPerSecond / 60;
    const int64_t end = info.duration < 4 * kUnitsPerSecond ? info.duration : 4 * kUnitsPerSecond;
    int64_t shown = 0;
    for (int64_t at = 0; at <= end; at += step) {
        if (at == end / 2) stream.Seek(at / 3);
        stream.TakeDue(at, [&](const MoviePicture& picture) {
            if (picture.yv12.size() != pictureBytes) std::abort();
            shown += picture.yv12[pictureBytes / 2];
        });
    }
    stream.Stop();
    return shown == -1 ? 1 : 0;
}
