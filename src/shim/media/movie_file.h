// Movie files behind the media stand-in: the decoder that reads a movie (ASF with Windows Media
// video, from a file or from memory) into YV12 pictures, and the writer that encodes pictures and
// sound into such a movie for the data tools. Movie files are outside bytes: the decoder accepts
// only the ASF container and the Windows Media codecs, refuses a picture size beyond kMaxMovieWidth
// x kMaxMovieHeight, and ends a stream that keeps failing instead of retrying it. One object is
// used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Prelk::Media {

inline constexpr int32_t kMaxMovieWidth = 4096;
inline constexpr int32_t kMaxMovieHeight = 4096;
inline constexpr int64_t kUnitsPerSecond = 10000000;  // the graph's 100 ns units

struct MovieInfo {
    int32_t width = 0;
    int32_t height = 0;
    int64_t duration = 0;       // 100 ns units
    int64_t frameDuration = 0;  // 100 ns units, a guess from the stream's rate
};

// One decoded picture: Y (width x height), then V and U ((width / 2) x (height / 2)).
struct MoviePicture {
    std::vector<uint8_t> yv12;
    int64_t time = 0;  // presentation time, 100 ns units from the movie's start
};

class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // False with the reason in *error. OpenMemory reads `data` until the decoder is destroyed.
    bool OpenFile(const std::string& path, std::string* error);
    bool OpenMemory(const uint8_t* data, size_t size, std::string* error);
    const MovieInfo& GetInfo() const { return info_; }

    // The next picture: 1, or 0 at the end of the stream, or -1 (the reason in *error) when the
    // stream cannot be read further.
    int Next(MoviePicture* picture, std::string* error);
    // Goes back to the key picture at or before `time`; Next then starts there.
    bool Seek(int64_t time);

private:
    struct State;
    bool Start(std::string* error);

    std::unique_ptr<State> state_;
    MovieInfo info_;
};

// The sound of a movie file or of a separate sound file (ASF with Windows Media audio), decoded
// and resampled to the audio kit's rate (kSoundRate, stereo). Rates and channel counts outside
// what such files hold are refused; a stream that keeps failing ends.
inline constexpr int32_t kSoundRate = 48000;

class SoundDecoder {
public:
    SoundDecoder();
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // False with the reason in *error (also when the file holds no sound this game plays).
    bool OpenFile(const std::string& path, std::string* error);
    bool OpenMemory(const uint8_t* data, size_t size, std::string* error);

    // The next stretch of sound, interleaved stereo at kSoundRate in -1..1, appended to *out:
    // 1, or 0 at the end of the stream, or -1 (the reason in *error) when it cannot be read
    // further.
    int Next(std::vector<float>* out, std::string* error);
    // Goes back to `time` (100 ns units); Next then goes on from there.
    bool Seek(int64_t time);

private:
    struct State;
    bool Start(std::string* error);

    std::unique_ptr<State> state_;
};

struct MovieWriterSettings {
    int32_t width = 640;  // 0: sound only
    int32_t height = 360;
    int32_t framesPerSecond = 30;
    int32_t videoBitRate = 1000000;
    int32_t sampleRate = 44100;  // 0: no sound
    int32_t audioBitRate = 64000;
};

// Writes ASF with WMV2 video and WMA2 stereo sound.
class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    bool Open(const std::string& path, const MovieWriterSettings& settings, std::string* error);
    // One picture as planes Y, U, V (4:2:0, the chroma planes at half width and height).
    bool WritePicture(const uint8_t* y, const uint8_t* u, const uint8_t* v, std::string* error);
    // Interleaved stereo samples in -1..1.
    bool WriteSound(const float* samples, size_t frames, std::string* error);
    // Flushes the encoders and closes the file.
    bool Finish(std::string* error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Prelk::Media
