// The fatal error record: the first error that ends the program, its text and caption, and the
// message box that shows it. The platform application owns one and fills it on its exit path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace Prelk::Afx {

// Codes that end the program without a message: success, another copy running, silent exit.
bool IsSilentExitCode(int32_t code);
// The text shown for a code; empty for the silent codes.
std::u16string FatalErrorText(int32_t code);

class FatalError {
public:
    static constexpr size_t kTextUnits = 256;
    static constexpr size_t kCaptionUnits = 128;

    FatalError() = default;
    FatalError(const FatalError&) = delete;
    FatalError& operator=(const FatalError&) = delete;

    // Records the code's text with the default caption; silent codes record nothing.
    void ReportError(int32_t code);
    // Nothing for a null text or when an error is already recorded (the first one wins). The
    // text keeps at most 255 units, the caption 127; a null caption becomes "Fatal Error".
    void SetFatalError(const char16_t* text, const char16_t* caption);
    // Shows the recorded error in a system-modal error box owned by `owner` (may be null) and
    // returns when it is closed, with the box's result; 0 and no box when nothing is recorded.
    int32_t ShowFatalError(const void* owner) const;

    bool IsSet() const;
    std::u16string GetText() const;
    std::u16string GetCaption() const;

private:
    mutable std::mutex lock_;
    int32_t set_ = 0;
    char16_t text_[kTextUnits] = {};
    char16_t caption_[kCaptionUnits] = {};
};

}  // namespace Prelk::Afx
