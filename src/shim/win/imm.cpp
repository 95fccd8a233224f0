// Input-method contexts of the stand-in.
#include "shim/win/imm.h"

#include <cstring>
#include <map>
#include <mutex>

#include "shim/win/window.h"

namespace Prelk::Win {

namespace {

struct Context {
    std::u16string composition;
    std::u16string result;
    bool composing = false;
};

std::mutex lock;
std::map<WindowHandle, Context> contexts;

Context* Find(InputContext context) {
    auto it = contexts.find(static_cast<WindowHandle>(context));
    return it != contexts.end() ? &it->second : nullptr;
}

}  // namespace

InputContext ImmGetContext(WindowHandle window) {
    if (window == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    contexts.try_emplace(window);
    return window;
}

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
    const uint32_t copied = (bytes < length ? bytes : length) & ~1u;
    std::memcpy(buffer, text->data(), copied);
    return static_cast<int32_t>(copied);
}

namespace ImmTest {

void Compose(WindowHandle window, const std::u16string& text) {
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        Context& c = contexts[window];
        start = !c.composing;
        c.composing = true;
        c.composition = text;
    }
    if (start) SendMessageW(window, WM_IME_STARTCOMPOSITION, 0, 0);
    SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
}

void Commit(WindowHandle window, const std::u16string& text) {
    {
        std::lock_guard<std::mutex> guard(lock);
        Context& c = contexts[window];
        c.result = text;
        c.composition.clear();
    }
    SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    {
        std::lock_guard<std::mutex> guard(lock);
        contexts[window].composing = false;
    }
    SendMessageW(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

void Reset() {
    std::lock_guard<std::mutex> guard(lock);
    contexts.clear();
}

}  // namespace ImmTest

}  // namespace Prelk::Win
