// Performance counter and timer.
#include "platform/timer.h"

#include "shim/win/perf_counter.h"

namespace Prelk::Afx {

namespace {

// Tick differences are taken as unsigned 64-bit values.
float TickSpanToSeconds(uint64_t ticks) {
    int64_t frequency = GetPerformanceFrequency();
    // A missing frequency gives 0 seconds instead of a division by zero.
    if (frequency <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency));
}

}  // namespace

int64_t GetPerformanceCounter() {
    int64_t counter = 0;
    Win::QueryPerformanceCounter(&counter);
    return counter;
}

int64_t GetPerformanceFrequency() {
    int64_t frequency = 0;
    Win::QueryPerformanceFrequency(&frequency);
    return frequency;
}

// Takes a signed span, so negative ticks give negative seconds. The division is done in double and
// narrowed last, since a float holds just 24 significant bits.
float TicksToSeconds(int64_t ticks) {
    int64_t frequency = GetPerformanceFrequency();
    if (frequency <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency));
}

// Leaves frozen_ as it is, so a frozen timer stays frozen.
void Timer::Reset() {
    paused_ = 1;
    base_ = 0;
    baseCopy_ = 0;
    pauseStart_ = 0;
    lastUpdate_ = 0;
    elapsed_ = 0.0f;
    delta_ = 0.0f;
}

void Timer::Resume() {
    // A second Resume would find pauseStart_ at 0 and shift the base by the whole counter.
    if (paused_ == 0) return;
    // After a reset the pause "began" at counter 0, so this also starts the timer at 0.
    uint64_t pausedFor = static_cast<uint64_t>(GetPerformanceCounter()) - pauseStart_;
    // Paused at 1000 and resumed at 6000, a base of 0 becomes 5000; at 7000 the elapsed span is
    // 2000 ticks.
    base_ += pausedFor;
    lastUpdate_ += pausedFor;
    baseCopy_ = base_;
    pauseStart_ = 0;
    paused_ = 0;
}

void Timer::Pause() {
    if (paused_ != 0) return;
    paused_ = 1;
    pauseStart_ = static_cast<uint64_t>(GetPerformanceCounter());
    delta_ = 0.0f;
}

void Timer::Update() {
    if (frozen_ != 0) return;
    uint64_t now;
    if (paused_ != 0) {
        // Elapsed is measured up to the pause, and delta_ keeps the 0 that Pause stored.
        now = pauseStart_;
    } else {
        now = static_cast<uint64_t>(GetPerformanceCounter());
        delta_ = TickSpanToSeconds(now - lastUpdate_);
        lastUpdate_ = now;
    }
    elapsed_ = TickSpanToSeconds(now - base_);
}

}  // namespace Prelk::Afx
