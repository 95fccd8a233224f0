// Performance counter on CLOCK_MONOTONIC (nanosecond ticks), or the fake clock tests install.
#include "shim/win/perf_counter.h"

#include <atomic>
#include <ctime>

namespace Prelk::Win {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Stored last with release and loaded first with acquire, so a reader that sees true also sees the
// counter and frequency stored before it. That is why the two values themselves can use relaxed
// access.
std::atomic<bool> g_fakeActive{false};
std::atomic<int64_t> g_fakeCounter{0};
std::atomic<int64_t> g_fakeFrequency{1};

}  // namespace

int32_t QueryPerformanceCounter(int64_t* counter) {
    if (counter == nullptr) return 0;
    if (g_fakeActive.load(std::memory_order_acquire)) {
        *counter = g_fakeCounter.load(std::memory_order_relaxed);
        return 1;
    }
    timespec ts{};
    // On failure the function returns zero and leaves *counter untouched. On success 2 s and 5 ns
    // give 2000000005 ticks.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    *counter = static_cast<int64_t>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
    return 1;
}

int32_t QueryPerformanceFrequency(int64_t* frequency) {
    if (frequency == nullptr) return 0;
    *frequency = g_fakeActive.load(std::memory_order_acquire)
                     ? g_fakeFrequency.load(std::memory_order_relaxed)
                     : kNanosecondsPerSecond;
    return 1;
}

void SetFakePerformanceClock(int64_t counter, int64_t frequency) {
    g_fakeCounter.store(counter, std::memory_order_relaxed);
    g_fakeFrequency.store(frequency, std::memory_order_relaxed);
    g_fakeActive.store(true, std::memory_order_release);
}

// Changes the counter alone; the frequency and the active flag stay as SetFakePerformanceClock
// left them.
void SetFakePerformanceCounter(int64_t counter) {
    g_fakeCounter.store(counter, std::memory_order_relaxed);
}

void ClearFakePerformanceClock() {
    g_fakeActive.store(false, std::memory_order_release);
}

}  // namespace Prelk::Win
