// Message box stand-in: writes to standard error and hands the call to the test hook.
#include "shim/win/message_box.h"

#include <cstdio>
#include <mutex>

namespace Prelk::Win {

namespace {

// Converts the caption and text to UTF-8 for standard error, then lets the installed hook choose
// the return value. The hook is the one piece of shared state, and this mutex guards both
// replacing it and copying it. The UTF-8 helpers hold no state, and Utf16ToUtf8 relies on
// AppendUtf8 for the byte encoding.
std::mutex g_hookLock;
MessageBoxHook g_hook;

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Lead byte first, then six bits per continuation byte: U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra increment skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

int32_t MessageBoxW(const void* owner, const char16_t* text, const char16_t* caption,
                    uint32_t type) {
    MessageBoxCall call;
    call.owner = owner;
    call.text = text != nullptr ? text : u"";
    call.caption = caption != nullptr ? caption : u"";
    call.type = type;
    std::fprintf(stderr, "[%s] %s\n", Utf16ToUtf8(call.caption).c_str(),
                 Utf16ToUtf8(call.text).c_str());
    // Called from a copy after the lock is released, so a hook may itself call SetMessageBoxHook
    // or MessageBoxW without deadlocking.
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_hook;
    }
    return hook ? hook(call) : kIdOk;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    MessageBoxHook previous = std::move(g_hook);
    g_hook = std::move(hook);
    return previous;
}

}  // namespace Prelk::Win
