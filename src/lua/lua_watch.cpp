// The watch's thread: it sleeps while nothing is watched and looks at the clocks every few
// milliseconds while something is.
#include "lua/lua_watch.h"

#include <pthread.h>

namespace Prelk::Lua {
namespace {

// Times calls into a Lua state from a second thread and reports one that outlasts its deadline.
// The outermost Enter notes the calling thread's processor clock and sets the deadlines, Restart
// sets them afresh, and Run compares them with the clocks while the depth is above 0. The limits,
// deadlines, depth and flags are shared under mutex_, which Run gives up while it waits and while
// it calls expired_. A CallWatch reports at most once, since fired_ is never cleared.
constexpr std::chrono::milliseconds kLookSpacing{20};

int64_t ReadClock(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return 0;
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

CallWatch::CallWatch(Expired expired) : expired_(std::move(expired)) {}

CallWatch::~CallWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // Joined without holding mutex_, because Run needs it to see quit_ and return. A report in
    // progress is waited for.
    if (thread_.joinable()) thread_.join();
}

void CallWatch::SetLimits(std::chrono::microseconds processor, std::chrono::milliseconds wall) {
    std::lock_guard<std::mutex> lock(mutex_);
    processorLimit_ = processor;
    wallLimit_ = wall;
}

// The caller holds mutex_. Both deadlines are dropped first, so a limit of 0 leaves its kind
// unwatched. With a 10 ms processor limit the deadline falls 2,010 ms past the clock's present
// reading; the wall deadline gets no grace.
void CallWatch::ArmLocked() {
    processorDeadline_ = 0;
    wallArmed_ = false;
    if (processorLimit_.count() > 0) {
        const int64_t now = ReadClock(clock_);
        processorDeadline_ =
            now + std::chrono::duration_cast<std::chrono::nanoseconds>(processorLimit_ +
                                                                       kProcessorGrace)
                      .count();
    }
    if (wallLimit_.count() > 0) {
        wallDeadline_ = std::chrono::steady_clock::now() + wallLimit_;
        wallArmed_ = true;
    }
}

void CallWatch::Enter() {
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (depth_++ == 0) {
            if (pthread_getcpuclockid(pthread_self(), &clock_) != 0)
                clock_ = CLOCK_THREAD_CPUTIME_ID;
            ArmLocked();
        }
        // The thread starts with the first watched call: a host that is never called has none.
        start = !thread_.joinable() && (processorDeadline_ != 0 || wallArmed_);
        if (start) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
}

void CallWatch::Restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (depth_ > 0) ArmLocked();
}

void CallWatch::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (depth_ > 0) --depth_;
}

void CallWatch::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        // Leave does not clear the deadlines, so the depth is what keeps stale ones from being
        // tested here.
        if (depth_ == 0 || fired_) {
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        std::string why;
        // Processor time is tested first, so a call past both deadlines is reported for that one.
        if (processorDeadline_ != 0 && ReadClock(clock_) >= processorDeadline_) {
            why = "the script ran for more than " +
                  std::to_string(
                      std::chrono::duration_cast<std::chrono::milliseconds>(processorLimit_)
                          .count()) +
                  " ms of processor time where no instruction is counted (in a finaliser, or "
                  "in a call into C)";
        } else if (wallArmed_ && std::chrono::steady_clock::now() >= wallDeadline_) {
            why = "the script held the game for more than " +
                  std::to_string(wallLimit_.count()) +
                  " ms of wall-clock time (in a call that blocks, or in a finaliser)";
        }
        if (why.empty()) {
            wake_.wait_for(lock, kLookSpacing);
            continue;
        }
        fired_ = true;
        // The callback runs unlocked, so Enter, Restart and Leave do not block on it meanwhile.
        lock.unlock();
        expired_(why);
        lock.lock();
    }
}

}  // namespace Prelk::Lua
