// Run-length writer of recorded pad input.
#include "autotest/pad_recorder.h"

#include "autotest/test_buttons.h"

namespace Prelk::Yorn::Test {

PadRecorder::PadRecorder(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {}

PadRecorder::~PadRecorder() {
    if (file_ != nullptr) std::fclose(file_);
}

void PadRecorder::Record(uint32_t buttons, uint32_t frames) {
    if (file_ == nullptr) return;
    // Added before the comparison, so the frame that brings a new word counts towards the old run:
    // ten idle frames and then a press give a wait of 11.
    frames_ += frames;
    if (buttons == last_) return;
    WriteRun();
    last_ = buttons;
    frames_ = 0;
}

void PadRecorder::WriteRun() {
    if (last_ == 0) {
        std::fprintf(file_, "\twait( %u )\n", frames_);
        return;
    }
    std::fputs("\tinput( { ", file_);
    bool first = true;
    for (int bit = 0; bit < kTestButtonCount; ++bit) {
        if ((last_ & (1u << bit)) == 0) continue;
        std::fprintf(file_, first ? "[[%s]]" : ", [[%s]]", kTestButtonNames[bit]);
        first = false;
    }
    if (frames_ == 1) {
        std::fputs(" } )\n", file_);
    } else {
        std::fprintf(file_, " }, %u )\n", frames_);
    }
}

void PadRecorder::Close() {
    if (file_ == nullptr) return;
    // A run of zero frames has only its first frame, already counted in the run before.
    if (frames_ > 0) WriteRun();
    std::fclose(file_);
    // Null turns later Record and Close calls into no-ops and keeps the destructor from closing
    // twice.
    file_ = nullptr;
}

}  // namespace Prelk::Yorn::Test
