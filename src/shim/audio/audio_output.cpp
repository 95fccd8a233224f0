// The stand-in's silent mixer and its output thread.
#include "shim/audio/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Prelk::AudioKit {

void SoundRenderer::Pull(int16_t* out, uint32_t frames) {
    // No voice carries decoded samples, so the mix of every playing cue is silence.
    std::memset(out, 0, size_t{frames} * static_cast<size_t>(channels_) * sizeof(int16_t));
}

void SoundOutput::Connect(SoundRenderer* renderer) {
    std::lock_guard<std::mutex> hold(stepLock_);
    renderer_ = renderer;
}

void SoundOutput::Disconnect() {
    std::lock_guard<std::mutex> hold(stepLock_);
    renderer_ = nullptr;
}

void SoundOutput::SetCaptureHooks(CaptureFill fill, CaptureCommit commit) {
    // Under the block's lock, so a block never pairs one installation's fill with another's
    // commit.
    std::lock_guard<std::mutex> hold(stepLock_);
    fill_ = fill;
    commit_ = commit;
}

void SoundOutput::Step() {
    std::lock_guard<std::mutex> hold(stepLock_);
    if (renderer_ != nullptr)
        renderer_->Pull(block_.data(), kBlockFrames);
    else
        std::fill(block_.begin(), block_.end(), int16_t{0});
    // The device gets zeros while paused; the capture still gets the mix, so a recording made
    // while the window is unfocused keeps its sound.
    if (paused_.load()) {
        std::fill(deviceBlock_.begin(), deviceBlock_.end(), int16_t{0});
        silenced_.fetch_add(1);
    } else {
        deviceBlock_ = block_;
    }
    blocks_.fetch_add(1);
    if (fill_ == nullptr) return;
    uint32_t capacity = 0;
    void* destination = fill_(&capacity);
    if (destination == nullptr) return;
    const uint32_t bytes = std::min(capacity, kBlockBytes);
    std::memcpy(destination, block_.data(), bytes);
    if (commit_ != nullptr) commit_(destination, bytes);
    captured_.fetch_add(1);
}

void SoundOutput::Start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(runLock_);
        stopping_ = false;
    }
    thread_ = std::thread(&SoundOutput::Run, this);
}

void SoundOutput::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(runLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SoundOutput::Run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000LL * kBlockFrames / kOutputRate);
    auto next = Clock::now();
    std::unique_lock<std::mutex> lock(runLock_);
    while (!stopping_) {
        lock.unlock();
        Step();
        lock.lock();
        next += period;
        // A thread that fell behind (a stopped debugger, a loaded machine) does not race to
        // catch up.
        if (next < Clock::now()) next = Clock::now();
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}

}  // namespace Prelk::AudioKit
