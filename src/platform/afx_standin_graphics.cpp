// Display settings and frame pacing of the stand-in graphics.
#include "platform/afx_standin_graphics.h"

#include <atomic>
#include <thread>

namespace Prelk::Afx {

namespace {
std::atomic<bool> framePacing{true};
}

void SetFramePacingEnabled(bool enabled) {
    framePacing.store(enabled);
}
bool IsFramePacingEnabled() {
    return framePacing.load();
}

DisplaySettings StandInFrameGraphics::ApplyDisplaySettings(const DisplaySettings& requested) {
    current_ = requested;
    if (current_.width <= 0) current_.width = 1;
    if (current_.height <= 0) current_.height = 1;
    return current_;
}

void StandInFrameGraphics::Present(float) {
    ++presents_;
    if (!IsFramePacingEnabled() || current_.frameRate <= 0.0f) return;
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(current_.frameRate)));
    const auto now = Clock::now();
    // A frame that ran late starts a new schedule instead of rushing to catch up.
    if (nextFrame_ == Clock::time_point{} || now > nextFrame_ + interval) nextFrame_ = now;
    nextFrame_ += interval;
    std::this_thread::sleep_until(nextFrame_);
}

}  // namespace Prelk::Afx
