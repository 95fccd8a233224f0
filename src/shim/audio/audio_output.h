// The audio kit stand-in's renderer and sound output. The renderer mixes 48 kHz stereo blocks
// (silence: the stand-in decodes no waves); the output pulls one block at a time on its own
// thread, hands it to the device (zeros while paused) and to the capture hooks (always the mix).
// Tests may drive `Step` directly instead of starting the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Prelk::AudioKit {

inline constexpr int32_t kOutputRate = 48000;
inline constexpr int32_t kOutputChannels = 2;
// 10 ms per block; samples are signed 16-bit, interleaved.
inline constexpr uint32_t kBlockFrames = 480;
inline constexpr uint32_t kBlockBytes = kBlockFrames * kOutputChannels * sizeof(int16_t);

// Hook 1 gives a destination for the mixed block (*bytes: its capacity); hook 2 commits the
// bytes written there. Both run on the output thread.
using CaptureFill = void* (*)(uint32_t* bytes);
using CaptureCommit = void (*)(void* buffer, uint32_t bytes);

class SoundRenderer {
public:
    SoundRenderer(int32_t rate, int32_t channels, int32_t mixing)
        : rate_(rate), channels_(channels), mixing_(mixing) {}
    void SetDownmixMode(int32_t mode) { downmix_.store(mode); }
    int32_t GetDownmixMode() const { return downmix_.load(); }
    int32_t GetRate() const { return rate_; }
    int32_t GetChannels() const { return channels_; }
    int32_t GetMixing() const { return mixing_; }
    // Mixes `frames` frames into `out`.
    void Pull(int16_t* out, uint32_t frames);

private:
    int32_t rate_;
    int32_t channels_;
    int32_t mixing_;
    std::atomic<int32_t> downmix_{0};
};

class SoundOutput {
public:
    // `device`: a real device output; otherwise the silent dummy that stands in.
    explicit SoundOutput(bool device) : device_(device), block_(kBlockBytes / sizeof(int16_t)) {}
    ~SoundOutput() { Stop(); }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool IsDevice() const { return device_; }
    void Connect(SoundRenderer* renderer);
    void Disconnect();
    // Starts the output thread (once).
    void Start();
    // Stops and joins the output thread.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

    void SetPause(bool pause) { paused_.store(pause); }
    bool IsPaused() const { return paused_.load(); }
    void SetCaptureHooks(CaptureFill fill, CaptureCommit commit);

    // One block: pull the mix, hand the device its block and the hooks the mix.
    void Step();

    // Inspection.
    uint64_t GetBlocks() const { return blocks_.load(); }
    uint64_t GetSilencedBlocks() const { return silenced_.load(); }
    uint64_t GetCapturedBlocks() const { return captured_.load(); }

private:
    void Run();

    const bool device_;
    std::mutex stepLock_;  // the block, the renderer and the hooks
    std::vector<int16_t> block_;
    std::vector<int16_t> deviceBlock_ = std::vector<int16_t>(kBlockBytes / sizeof(int16_t));
    SoundRenderer* renderer_ = nullptr;
    CaptureFill fill_ = nullptr;
    CaptureCommit commit_ = nullptr;
    std::atomic<bool> paused_{false};
    std::atomic<uint64_t> blocks_{0};
    std::atomic<uint64_t> silenced_{0};
    std::atomic<uint64_t> captured_{0};

    std::mutex runLock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Prelk::AudioKit
