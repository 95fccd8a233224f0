// The whole mix of a run written to a WAV file (48 kHz, 16-bit stereo PCM), chunk by chunk as
// the kit mixes them, so that a person or a test can hear what the run played, headless too.
// The sizes in the header are brought up to date about once a second and when the recording
// ends, so a run cut short still leaves a file that plays up to its last second. Main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Prelk::AudioKit {

class MixRecording {
public:
    MixRecording() = default;
    ~MixRecording() { Close(); }
    MixRecording(const MixRecording&) = delete;
    MixRecording& operator=(const MixRecording&) = delete;

    // Creates (or empties) the file; false (and *error says why) when it cannot be written.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return file_ != nullptr; }
    void Append(const int16_t* samples, uint32_t frames);
    // Writes the final sizes and closes the file.
    void Close();

    uint64_t GetFrames() const { return frames_; }

private:
    void WriteSizes();

    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t frames_ = 0;
    uint64_t framesAtSizes_ = 0;
    bool failed_ = false;
};

}  // namespace Prelk::AudioKit
