// The mix queue and the output thread.
#include "shim/audio/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Prelk::AudioKit {

void SoundRenderer::Submit(const int16_t* samples, uint32_t frames) {
    std::lock_guard<std::mutex> hold(queueLock_);
    queue_.insert(queue_.end(), samples, samples + size_t{frames} * kOutputChannels);
    const size_t limit = size_t{kQueueLimitFrames} * kOutputChannels;
    if (queue_.size() > limit) {
        // Back to the start level, so the device does not sit at the limit dropping every chunk.
        const size_t drop = queue_.size() - size_t{kQueueStartFrames} * kOutputChannels;
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(drop));
        dropped_.fetch_add(drop / kOutputChannels);
    }
}

void SoundRenderer::Pull(int16_t* out, uint32_t frames) {
    const size_t wanted = size_t{frames} * kOutputChannels;
    size_t taken = 0;
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        if (!playing_ && queue_.size() >= size_t{kQueueStartFrames} * kOutputChannels)
            playing_ = true;
        if (playing_) {
            taken = std::min(wanted, queue_.size());
            std::copy_n(queue_.begin(), taken, out);
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(taken));
            if (queue_.empty()) playing_ = false;
        }
    }
    std::fill(out + taken, out + wanted, int16_t{0});
    silent_.fetch_add((wanted - taken) / kOutputChannels);
}

uint32_t SoundRenderer::GetQueuedFrames() const {
    std::lock_guard<std::mutex> hold(queueLock_);
    return static_cast<uint32_t>(queue_.size() / kOutputChannels);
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

void SoundOutput::StepInto(int16_t* device) {
    std::lock_guard<std::mutex> hold(stepLock_);
    if (renderer_ != nullptr)
        renderer_->Pull(block_.data(), kBlockFrames);
    else
        std::fill(block_.begin(), block_.end(), int16_t{0});
    // The device gets zeros while paused; the capture still gets the mix, so a recording made
    // while the window is unfocused keeps its sound.
    if (paused_.load()) {
        if (device != nullptr) std::fill(device, device + block_.size(), int16_t{0});
        silenced_.fetch_add(1);
    } else if (device != nullptr) {
        std::copy(block_.begin(), block_.end(), device);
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
    if (running_) return;
    running_ = true;
    if (sink_ != nullptr) {
        sink_->Start(this);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(runLock_);
        stopping_ = false;
    }
    thread_ = std::thread(&SoundOutput::Run, this);
}

void SoundOutput::Stop() {
    if (!running_) return;
    running_ = false;
    if (sink_ != nullptr) {
        sink_->Stop();
        return;
    }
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
    std::vector<int16_t> device(block_.size());
    std::unique_lock<std::mutex> lock(runLock_);
    while (!stopping_) {
        lock.unlock();
        // The scripted device and the dummy have nowhere to send the block: it is dropped.
        StepInto(device.data());
        lock.lock();
        next += period;
        // A thread that fell behind (a stopped debugger, a loaded machine) does not race to
        // catch up.
        if (next < Clock::now()) next = Clock::now();
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}

}  // namespace Prelk::AudioKit
