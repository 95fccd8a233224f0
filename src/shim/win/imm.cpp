// Input-method contexts of the stand-in.
#include "shim/win/imm.h"

#include <cstring>
#include <map>
#include <mutex>

#include "shim/win/window.h"

namespace Prelk::Win {

namespace {

// Keeps one composition state per window and turns typed or edited UTF-8 into input-method
// messages or queued characters. TypeText and EditText decode the bytes, then go through
// ImmCommit, ImmCompose or ImmCancel, which update the state and notify the window; its handler
// can read the strings back through ImmGetCompositionStringW. One mutex guards the map, and it is
// released before a message is sent, because a handler that calls back into these functions locks
// it again and it is not recursive.
struct Context {
    std::u16string composition;
    std::u16string result;
    bool composing = false;
};

std::mutex lock;
std::map<WindowHandle, Context> contexts;

// The caller must hold the lock, also for as long as it uses the returned pointer, since Reset can
// erase the entry.
Context* Find(InputContext context) {
    auto it = contexts.find(static_cast<WindowHandle>(context));
    return it != contexts.end() ? &it->second : nullptr;
}

}  // namespace

InputContext ImmGetContext(WindowHandle window) {
    if (window == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // The window pointer itself serves as the context handle. try_emplace leaves an existing entry
    // alone, so asking again in mid-composition loses nothing.
    contexts.try_emplace(window);
    return window;
}

// Nothing is freed here: the entry stays in the map, so its strings can still be read through a
// later ImmGetContext.
int32_t ImmReleaseContext(WindowHandle, InputContext context) {
    return context != nullptr ? 1 : 0;
}

int32_t ImmGetCompositionStringW(InputContext context, uint32_t index, void* buffer,
                                 uint32_t bytes) {
    std::lock_guard<std::mutex> guard(lock);
    Context* c = Find(context);
    if (c == nullptr) return -1;
    const std::u16string* text = nullptr;
    if (index == GCS_COMPSTR) {
        text = &c->composition;
    } else if (index == GCS_RESULTSTR) {
        text = &c->result;
    } else {
        return -1;
    }
    const uint32_t length = static_cast<uint32_t>(text->size() * sizeof(char16_t));
    if (buffer == nullptr || bytes == 0) return static_cast<int32_t>(length);
    // Rounded down to whole UTF-16 units: with room for 5 bytes and a 6-byte string, 4 bytes are
    // copied.
    const uint32_t copied = (bytes < length ? bytes : length) & ~1u;
    std::memcpy(buffer, text->data(), copied);
    return static_cast<int32_t>(copied);
}

bool ImmIsComposing(WindowHandle window) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = contexts.find(window);
    return it != contexts.end() && it->second.composing;
}

void ImmCompose(WindowHandle window, const std::u16string& text) {
    if (window == nullptr) return;
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        Context& c = contexts[window];
        // Decided under the lock, before the flag is set, so the start message goes out once per
        // composition and later calls send just the update.
        start = !c.composing;
        c.composing = true;
        c.composition = text;
    }
    if (start) SendMessageW(window, WM_IME_STARTCOMPOSITION, 0, 0);
    SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
}

void ImmCommit(WindowHandle window, const std::u16string& text) {
    if (window == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        Context& c = contexts[window];
        c.result = text;
        // Cleared before the result message, so a handler that asks for the composition string
        // then gets an empty one.
        c.composition.clear();
    }
    SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    {
        std::lock_guard<std::mutex> guard(lock);
        // The flag stays set while the result message is handled and drops before the end message.
        // Indexing by window again, rather than keeping the earlier reference, also works if a
        // handler emptied the map.
        contexts[window].composing = false;
    }
    SendMessageW(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

void ImmCancel(WindowHandle window) {
    if (!ImmIsComposing(window)) return;
    // The shown composition is typed over with nothing, then the composition ends.
    ImmCompose(window, std::u16string());
    {
        std::lock_guard<std::mutex> guard(lock);
        contexts[window].composing = false;
    }
    SendMessageW(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

std::u16string DecodeTypedText(const std::string& utf8) {
    std::u16string out;
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        // Smallest code point that needs this sequence length; a decoded value below it is an
        // overlong form.
        uint32_t least = 0;
        if (b < 0x80) {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1Fu, extra = 1, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0Fu, extra = 2, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07u, extra = 3, least = 0x10000;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; ok && k <= extra; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (ok && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            // Step one byte, not the whole sequence, so a valid character right after a cut one
            // survives: E2 82 41 gives two U+FFFD and then A.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, whose high and low ten bits give
            // D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

void TypeText(WindowHandle window, const std::string& utf8) {
    if (window == nullptr || utf8.empty()) return;
    const std::u16string units = DecodeTypedText(utf8);
    if (ImmIsComposing(window)) {
        ImmCommit(window, units);
        return;
    }
    for (char16_t u : units) PostMessageW(window, WM_CHAR, u, 1);
}

void EditText(WindowHandle window, const std::string& utf8) {
    if (window == nullptr) return;
    if (utf8.empty()) {
        ImmCancel(window);
        return;
    }
    ImmCompose(window, DecodeTypedText(utf8));
}

namespace ImmTest {

void Compose(WindowHandle window, const std::u16string& text) {
    ImmCompose(window, text);
}

void Commit(WindowHandle window, const std::u16string& text) {
    ImmCommit(window, text);
}

void Reset() {
    std::lock_guard<std::mutex> guard(lock);
    contexts.clear();
}

}  // namespace ImmTest

}  // namespace Prelk::Win
