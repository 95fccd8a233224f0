// The video recorder singleton, as far as the application layers use it so far: its state,
// stop and close, its picture source, and the audio buffers the sound output fills while it
// records. Also the video services' global lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Prelk {

namespace Eva {

// Recorder states.
constexpr int32_t kRecorderIdle = 1;
constexpr int32_t kRecorderRecording = 4;
constexpr int32_t kRecorderStartRequested = 5;
constexpr int32_t kRecorderStopping = 7;
constexpr int32_t kRecorderClosed = 8;
constexpr int32_t kRecorderClosing = 9;
constexpr int32_t kRecorderError = static_cast<int32_t>(0x80000000);

constexpr uint32_t kRecorderAudioBufferBytes = 12288;

class EmVideoRecorder {
public:
    static EmVideoRecorder* GetInstance();

    virtual ~EmVideoRecorder() = default;
    virtual void SetSource(void* renderView, void* backBuffer);
    virtual void ReleaseSource();
    virtual void Stop();
    // A 12288-byte buffer while recording, else null. Both run on the sound output's thread.
    virtual void* GetAudioBuffer(uint32_t* bytes);
    virtual void CommitAudioBuffer(void* buffer, uint32_t bytes);
    virtual int32_t GetState() const { return state_.load(); }
    // Ends the recording and waits for the writer.
    virtual void Close();

    // Test control and inspection.
    void SetState(int32_t state) { state_.store(state); }
    bool HasSource() const { return source_ != nullptr; }
    uint64_t GetCommittedAudioBytes() const { return committedAudio_.load(); }

private:
    // Read by the sound output's thread through the audio hooks.
    std::atomic<int32_t> state_{kRecorderIdle};
    void* source_ = nullptr;
    std::vector<unsigned char> audio_ = std::vector<unsigned char>(kRecorderAudioBufferBytes);
    std::atomic<uint64_t> committedAudio_{0};
};

}  // namespace Eva

// Creates the video services' global lock once.
void EmVideoCreateLock();
bool EmVideoIsLockCreated();

}  // namespace Prelk
