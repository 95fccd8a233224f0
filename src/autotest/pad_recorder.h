// Pad recorder: writes the buttons a player really pressed as the lines of a Lua test body,
// one `input` or `wait` line per run of frames with the same buttons.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Prelk::Yorn::Test {

class PadRecorder {
public:
    // Opens (replaces) the text file at the OS path; without a file, Record does nothing.
    explicit PadRecorder(const std::string& path);
    ~PadRecorder();
    PadRecorder(const PadRecorder&) = delete;
    PadRecorder& operator=(const PadRecorder&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

    // Counts frames of the same test button word; a change writes the run that just ended,
    // counting the frame in which the new word appeared.
    void Record(uint32_t buttons, uint32_t frames);

    // Writes the run still open and closes the file, so that stopping loses no frames.
    void Close();

private:
    void WriteRun();

    std::FILE* file_ = nullptr;
    uint32_t frames_ = 0;
    uint32_t last_ = 0;
};

}  // namespace Prelk::Yorn::Test
