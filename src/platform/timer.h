// Performance-counter time and the pausable stopwatch the platform and the game read every frame.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

int64_t GetPerformanceCounter();
int64_t GetPerformanceFrequency();
float TicksToSeconds(int64_t ticks);

// Reports the seconds since its start and since its previous update. Pauses are cut out: base
// and last update move forward by every paused span. A new or reset timer is paused.
class Timer {
public:
    Timer() = default;

    void Reset();
    void Resume();
    void Pause();
    void Update();

    float GetElapsedSeconds() const { return elapsed_; }
    float GetDeltaSeconds() const { return delta_; }
    bool IsFrozen() const { return frozen_ != 0; }
    void SetFrozen(bool value) { frozen_ = value ? 1 : 0; }
    void SetTimes(float elapsed, float delta) {
        elapsed_ = elapsed;
        delta_ = delta;
    }
    void GetTimes(float* elapsed, float* delta) const {
        if (elapsed != nullptr) *elapsed = elapsed_;
        if (delta != nullptr) *delta = delta_;
    }
    bool IsPaused() const { return paused_ != 0; }

private:
    uint8_t frozen_ = 0;
    int32_t paused_ = 1;
    uint64_t base_ = 0;
    uint64_t baseCopy_ = 0;
    uint64_t pauseStart_ = 0;
    uint64_t lastUpdate_ = 0;
    float elapsed_ = 0.0f;
    float delta_ = 0.0f;
};

}  // namespace Prelk::Afx
