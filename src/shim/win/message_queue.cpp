// The stand-in's message queue for the game's one GUI thread.
#include "shim/win/message_queue.h"

#include <deque>
#include <mutex>

#include "shim/win/native_windows.h"
#include "shim/win/perf_counter.h"
#include "shim/win/window.h"

namespace Prelk::Win {

namespace detail {
// From window.cpp: takes the first due timer as a WM_TIMER message.
bool TakeDueTimer(Msg* msg, bool remove);
bool WindowExists(WindowHandle window);
}  // namespace detail

namespace {

struct Queue {
    std::recursive_mutex lock;
    std::deque<Msg> messages;
    bool quitPosted = false;
    int32_t quitCode = 0;
};

Queue& TheQueue() {
    static Queue* queue = new Queue;  // outlives every static destructor that may post
    return *queue;
}

uint32_t NowMilliseconds() {
    int64_t counter = 0;
    int64_t frequency = 1;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    if (frequency <= 0) return 0;
    return static_cast<uint32_t>(counter / (frequency / 1000 > 0 ? frequency / 1000 : 1));
}

bool Matches(const Msg& m, WindowHandle window, uint32_t filterMin, uint32_t filterMax) {
    if (window != nullptr && m.window != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

bool Take(Msg* msg, WindowHandle window, uint32_t filterMin, uint32_t filterMax, bool remove) {
    {
        Queue& q = TheQueue();
        std::lock_guard<std::recursive_mutex> guard(q.lock);
        for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
            if (!Matches(*it, window, filterMin, filterMax)) continue;
            *msg = *it;
            if (remove) q.messages.erase(it);
            return true;
        }
        // WM_QUIT is seen once the posted messages before it are gone.
        if (q.quitPosted) {
            *msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, NowMilliseconds()};
            if (remove) q.quitPosted = false;
            return true;
        }
    }
    // Outside the queue's lock: the windows' lock is never taken inside it.
    return detail::TakeDueTimer(msg, remove);
}

}  // namespace

int32_t PostMessageW(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && !detail::WindowExists(window)) return 0;
    Queue& q = TheQueue();
    std::lock_guard<std::recursive_mutex> guard(q.lock);
    q.messages.push_back(Msg{window, message, wParam, lParam, NowMilliseconds()});
    return 1;
}

void PostQuitMessage(int32_t exitCode) {
    Queue& q = TheQueue();
    std::lock_guard<std::recursive_mutex> guard(q.lock);
    q.quitPosted = true;
    q.quitCode = exitCode;
}

int32_t PeekMessageW(Msg* msg, WindowHandle window, uint32_t filterMin, uint32_t filterMax,
                     uint32_t remove) {
    // The real window system's events join the queue first, so a look at it sees them.
    if (NativeWindows* native = GetNativeWindows()) native->PumpEvents();
    Msg local;
    if (!Take(msg != nullptr ? msg : &local, window, filterMin, filterMax,
              (remove & PM_REMOVE) != 0)) {
        return 0;
    }
    return 1;
}

int32_t GetMessageW(Msg* msg, WindowHandle window, uint32_t filterMin, uint32_t filterMax) {
    if (msg == nullptr) return -1;
    if (!Take(msg, window, filterMin, filterMax, true)) {
        // Nothing would ever arrive on this thread: report it like a quit instead of blocking.
        *msg = Msg{nullptr, WM_QUIT, 0, 0, NowMilliseconds()};
        return 0;
    }
    return msg->message == WM_QUIT ? 0 : 1;
}

int32_t TranslateMessage(const Msg* msg) {
    if (msg == nullptr) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return 0;
    const WPARAM key = msg->wParam;
    char16_t character = 0;
    if (key == VK_RETURN || key == VK_BACK) character = static_cast<char16_t>(key);
    // Under the real display the characters come from its text input, in every script and
    // layout; only the virtual window makes its few from the keys.
    if (GetNativeWindows() == nullptr) {
        if (key >= '0' && key <= '9') character = static_cast<char16_t>(key);
        if (key >= 'A' && key <= 'Z') character = static_cast<char16_t>(key - 'A' + 'a');
        if (key == VK_SPACE) character = static_cast<char16_t>(key);
    }
    if (character == 0) return 0;
    const uint32_t charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    PostMessageW(msg->window, charMessage, character, msg->lParam);
    return 1;
}

LRESULT DispatchMessageW(const Msg* msg) {
    if (msg == nullptr || msg->window == nullptr) return 0;
    WindowProcedure procedure = GetWindowProcedure(msg->window);
    if (procedure == nullptr) return 0;
    return procedure(msg->window, msg->message, msg->wParam, msg->lParam);
}

namespace QueueTest {

int32_t GetQueuedCount() {
    Queue& q = TheQueue();
    std::lock_guard<std::recursive_mutex> guard(q.lock);
    return static_cast<int32_t>(q.messages.size()) + (q.quitPosted ? 1 : 0);
}

void Clear() {
    Queue& q = TheQueue();
    std::lock_guard<std::recursive_mutex> guard(q.lock);
    q.messages.clear();
    q.quitPosted = false;
    q.quitCode = 0;
}

}  // namespace QueueTest

}  // namespace Prelk::Win
