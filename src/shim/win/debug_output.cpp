// Debugger output stand-in: quiet unless asked for through the environment.
#include "shim/win/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Prelk::Win {

namespace {

constexpr const char* kDebugOutputVariable = "PRELK_DEBUG_OUTPUT";

std::mutex g_hookLock;
DebugOutputHook g_hook;

bool DebugOutputToStderr() {
    // Read again on each call, so a change of the environment takes effect with the next text; an
    // empty value counts as unset.
    const char* value = std::getenv(kDebugOutputVariable);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

void OutputDebugStringA(const char* text) {
    if (text == nullptr) return;
    if (DebugOutputToStderr()) std::fputs(text, stderr);
    // The hook is copied under the lock and called after its release, so a hook that itself calls
    // OutputDebugStringA or SetDebugOutputHook does not deadlock on the mutex.
    DebugOutputHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_hook;
    }
    if (hook) hook(text);
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    DebugOutputHook previous = std::move(g_hook);
    g_hook = std::move(hook);
    return previous;
}

}  // namespace Prelk::Win
