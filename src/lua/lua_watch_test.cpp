// The watch: what it says when a watched call holds the thread past its processor time or its
// wall-clock time, and that a call that leaves in time, or an unwatched stretch, says nothing.
#include "lua/lua_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace Prelk::Lua {
namespace {

using namespace std::chrono_literals;

struct Heard {
    std::mutex mutex;
    std::string why;
    std::atomic<int> count{0};
    CallWatch::Expired Listener() {
        return [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex);
            why = text;
            ++count;
        };
    }
};

int64_t ThreadProcessorMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

TEST(CallWatchTest, ProcessorTimePastTheGraceIsNamed) {
    Heard heard;
    CallWatch watch(heard.Listener());
    watch.SetLimits(10ms, 0ms);
    CallWatch::Scope scope(watch);
    const int64_t start = ThreadProcessorMs();
    // Spins as a finaliser would, where no hook stops it.
    while (heard.count == 0 && ThreadProcessorMs() - start < 10'000) {
    }
    ASSERT_EQ(heard.count, 1);
    EXPECT_GE(ThreadProcessorMs() - start, (10ms + CallWatch::kProcessorGrace).count());
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.why,
              "the script ran for more than 10 ms of processor time where no instruction is "
              "counted (in a finaliser, or in a call into C)");
}

TEST(CallWatchTest, WallClockTimeOfABlockedCallIsNamedOnce) {
    Heard heard;
    CallWatch watch(heard.Listener());
    watch.SetLimits(10'000ms, 100ms);
    {
        CallWatch::Scope scope(watch);
        // Blocks as a call into C would: no processor time passes.
        const auto start = std::chrono::steady_clock::now();
        while (heard.count == 0 && std::chrono::steady_clock::now() - start < 10s)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(heard.count, 1);
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.why,
              "the script held the game for more than 100 ms of wall-clock time (in a call that "
              "blocks, or in a finaliser)");
}

TEST(CallWatchTest, CallsThatLeaveInTimeAndUnwatchedStretchesSayNothing) {
    Heard heard;
    CallWatch watch(heard.Listener());
    // Each stretch is well within the limit, so that a loaded machine's late wake-ups (a 60 ms
    // sleep against a 150 ms limit fired at load 60) stay inside it; all of them together are not.
    watch.SetLimits(10'000ms, 600ms);
    for (int call = 0; call < 4; ++call) {
        CallWatch::Scope scope(watch);
        std::this_thread::sleep_for(100ms);
        watch.Restart();
        std::this_thread::sleep_for(100ms);
    }
    // Not watched: the game's own frames.
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(heard.count, 0);
}

}  // namespace
}  // namespace Prelk::Lua
