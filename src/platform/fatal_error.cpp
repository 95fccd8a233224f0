// Fatal error texts and the record shown before the program ends.
#include "platform/fatal_error.h"

#include <cstdio>

#include "platform/error_codes.h"
#include "shim/win/message_box.h"

namespace Prelk::Afx {

namespace {

constexpr const char16_t* kDefaultCaption = u"Fatal Error";

// Copies at most capacity - 1 units and terminates; the rest of the buffer stays zero.
void CopyLimited(char16_t* destination, size_t capacity, const char16_t* source) {
    size_t i = 0;
    // The bound i + 1 leaves room for the terminator: with 256 units, at most indexes 0 to 254 are
    // copied and the zero goes to 255 or earlier.
    for (; i + 1 < capacity && source[i] != u'\0'; ++i) destination[i] = source[i];
    destination[i] = u'\0';
}

std::u16string GeneralText(int32_t code) {
    char narrow[FatalError::kTextUnits];
    std::snprintf(narrow, sizeof(narrow), "An unhandled error occurred. (%d)", code);
    std::u16string text;
    // The message is plain ASCII, so widening byte by byte gives valid UTF-16.
    for (const char* p = narrow; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
    return text;
}

}  // namespace

bool IsSilentExitCode(int32_t code) {
    return code == kOk || code == kErrAlreadyRunning || code == kErrSilentExit;
}

std::u16string FatalErrorText(int32_t code) {
    switch (code) {
        case kOk:
        case kErrAlreadyRunning:
        case kErrSilentExit:
            return std::u16string();
        case kErrOutOfMemory:
            return u"Out of memory.";
        case kErrCannotOpenFile:
            return u"Can not open file.";
        case kErrOutOfVideoMemory:
            return u"Out of video memory.";
        case kErrCreateDevice:
            return u"Failed creating the Direct3D device.";
        case kErrResetDevice:
            return u"Failed resetting the Direct3D device.";
        case kErrDevice:
            return u"An error occurred in the Direct3D device.";
        // Also reached by kErrGeneral, kErrInvalidCall and kErrDeviceLost, so code -3 ends in
        // "(-3)".
        default:
            return GeneralText(code);
    }
}

void FatalError::ReportError(int32_t code) {
    // Must come first: SetFatalError refuses only a null text, so the empty text of a silent code
    // would be recorded and block later errors.
    if (IsSilentExitCode(code)) return;
    char16_t text[kTextUnits] = {};
    // The temporary string lives until the end of this statement, long enough for the copy.
    CopyLimited(text, kTextUnits, FatalErrorText(code).c_str());
    SetFatalError(text, nullptr);
}

void FatalError::SetFatalError(const char16_t* text, const char16_t* caption) {
    if (text == nullptr) return;
    std::lock_guard<std::mutex> lock(lock_);
    // Test and set happen under one lock, so of two threads reporting at once exactly one fills
    // the record.
    if (set_ != 0) return;
    set_ = 1;
    CopyLimited(text_, kTextUnits, text);
    CopyLimited(caption_, kCaptionUnits, caption != nullptr ? caption : kDefaultCaption);
}

int32_t FatalError::ShowFatalError(const void* owner) const {
    std::u16string text;
    std::u16string caption;
    {
        // Copies are taken so the lock is free while the box is open; holding it would block other
        // threads in SetFatalError or IsSet until the user closes the box.
        std::lock_guard<std::mutex> lock(lock_);
        if (set_ == 0) return 0;
        text = text_;
        caption = caption_;
    }
    return Win::MessageBoxW(owner, text.c_str(), caption.c_str(),
                            Win::kMbSystemModal | Win::kMbIconError);
}

bool FatalError::IsSet() const {
    std::lock_guard<std::mutex> lock(lock_);
    return set_ != 0;
}

std::u16string FatalError::GetText() const {
    std::lock_guard<std::mutex> lock(lock_);
    return text_;
}

std::u16string FatalError::GetCaption() const {
    std::lock_guard<std::mutex> lock(lock_);
    return caption_;
}

}  // namespace Prelk::Afx
