// Message box of the OS-services stand-in. There is no display: the caption and text go to
// standard error (UTF-8) and to a hook that tests install to see what would have been shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Prelk::Win {

constexpr uint32_t kMbIconError = 0x10;
constexpr uint32_t kMbSystemModal = 0x1000;
constexpr int32_t kIdOk = 1;

struct MessageBoxCall {
    const void* owner = nullptr;
    std::u16string text;
    std::u16string caption;
    uint32_t type = 0;
};

// Returns what the hook returns, or kIdOk without a hook (the user pressed OK).
using MessageBoxHook = std::function<int32_t(const MessageBoxCall&)>;

int32_t MessageBoxW(const void* owner, const char16_t* text, const char16_t* caption,
                    uint32_t type);

// Installs the hook (an empty function removes it); returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace Prelk::Win
