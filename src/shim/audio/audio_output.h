// The audio kit stand-in's renderer and sound output. The kit mixes one frame's chunk of 48 kHz
// stereo at a time on the main thread (audio_kit.h, Execute) and hands it to the renderer, whose
// queue is the only thing the game thread and the output thread share. The output pulls one
// 10 ms block at a time on its own thread (or on the device's, for a real device), hands it to
// the device (zeros while paused) and to the capture hooks (always the mix). Tests may drive
// `Step` directly instead of starting the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Prelk::AudioKit {

inline constexpr int32_t kOutputRate = 48000;
inline constexpr int32_t kOutputChannels = 2;
// 10 ms per block; samples are signed 16-bit, interleaved.
inline constexpr uint32_t kBlockFrames = 480;
inline constexpr uint32_t kBlockBytes = kBlockFrames * kOutputChannels * sizeof(int16_t);

// Downmix modes of the renderer: 1 folds the mix to mono (both sides the same), 7 and every
// other value keep it stereo.
inline constexpr int32_t kDownmixMono = 1;
inline constexpr int32_t kDownmixStereo = 7;

// The queue keeps the device this far behind the game (it starts playing once this much is
// queued, and again after running dry), and drops the oldest mix beyond the limit, as a game
// that runs faster than the device plays (an unthrottled run) would otherwise queue for ever.
inline constexpr uint32_t kQueueStartFrames = 2400;  // 50 ms
inline constexpr uint32_t kQueueLimitFrames = 9600;  // 200 ms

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

    // Main thread: queues a mixed chunk of `frames` stereo frames.
    void Submit(const int16_t* samples, uint32_t frames);
    // Output thread: `frames` frames of the queued mix into `out`, silence where the queue has
    // none (and while it refills after running dry).
    void Pull(int16_t* out, uint32_t frames);

    // Inspection.
    uint32_t GetQueuedFrames() const;
    uint64_t GetDroppedFrames() const { return dropped_.load(); }
    uint64_t GetSilentFrames() const { return silent_.load(); }

private:
    int32_t rate_;
    int32_t channels_;
    int32_t mixing_;
    std::atomic<int32_t> downmix_{0};

    mutable std::mutex queueLock_;
    std::deque<int16_t> queue_;  // interleaved stereo
    bool playing_ = false;       // the queue has filled to its start since it last ran dry
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> silent_{0};
};

class SoundOutput;

// A real device behind an output: it pulls the output's blocks on its own thread.
class DeviceSink {
public:
    virtual ~DeviceSink() = default;
    // Starts pulling (SoundOutput::StepInto) from `output`; stopped before it is destroyed.
    virtual void Start(SoundOutput* output) = 0;
    // Stops pulling; no call into the output is running or made afterwards.
    virtual void Stop() = 0;
};

class SoundOutput {
public:
    // `device`: a device output (scripted for tests: the output's own thread stands for the
    // device); otherwise the silent dummy that stands in.
    explicit SoundOutput(bool device) : device_(device), block_(kBlockFrames * kOutputChannels) {}
    // A device output over a real device.
    explicit SoundOutput(std::unique_ptr<DeviceSink> sink)
        : device_(true), sink_(std::move(sink)), block_(kBlockFrames * kOutputChannels) {}
    ~SoundOutput() { Stop(); }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool IsDevice() const { return device_; }
    bool HasRealDevice() const { return sink_ != nullptr; }
    void Connect(SoundRenderer* renderer);
    void Disconnect();
    // Starts the output thread (or the device's pulls), once.
    void Start();
    // Stops and joins the output thread (or the device's pulls).
    void Stop();
    bool IsRunning() const { return running_; }

    void SetPause(bool pause) { paused_.store(pause); }
    bool IsPaused() const { return paused_.load(); }
    void SetCaptureHooks(CaptureFill fill, CaptureCommit commit);

    // One block: pull the mix, hand the device its block and the hooks the mix.
    void Step() { StepInto(nullptr); }
    // The same, writing the device's block (kBlockFrames stereo frames) into `device` when not
    // null.
    void StepInto(int16_t* device);

    // Inspection.
    uint64_t GetBlocks() const { return blocks_.load(); }
    uint64_t GetSilencedBlocks() const { return silenced_.load(); }
    uint64_t GetCapturedBlocks() const { return captured_.load(); }

private:
    void Run();

    const bool device_;
    std::unique_ptr<DeviceSink> sink_;
    std::mutex stepLock_;  // the block, the renderer and the hooks
    std::vector<int16_t> block_;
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
    bool running_ = false;
    std::thread thread_;
};

}  // namespace Prelk::AudioKit
