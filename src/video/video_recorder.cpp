// Video recorder state and the video lock.
#include "video/video_recorder.h"

#include <memory>
#include <mutex>

namespace Prelk {

namespace Eva {

EmVideoRecorder* EmVideoRecorder::GetInstance() {
    // Lives to the end of the process: the sound output's thread asks it for capture buffers
    // until the process is gone, also while an exit runs the static destructors.
    static EmVideoRecorder* instance = new EmVideoRecorder;
    return instance;
}

void EmVideoRecorder::SetSource(void* renderView, void* backBuffer) {
    source_ = backBuffer != nullptr ? backBuffer : renderView;
}

void EmVideoRecorder::ReleaseSource() {
    source_ = nullptr;
}

void EmVideoRecorder::Stop() {
    const int32_t state = state_.load();
    if (state == kRecorderRecording || state == kRecorderStartRequested)
        state_.store(kRecorderStopping);
}

void* EmVideoRecorder::GetAudioBuffer(uint32_t* bytes) {
    if (state_.load() != kRecorderRecording) return nullptr;
    if (bytes != nullptr) *bytes = kRecorderAudioBufferBytes;
    return audio_.data();
}

void EmVideoRecorder::CommitAudioBuffer(void* buffer, uint32_t bytes) {
    if (buffer == audio_.data()) committedAudio_ += bytes;
}

void EmVideoRecorder::Close() {
    state_.store(kRecorderClosed);
}

}  // namespace Eva

namespace {
std::unique_ptr<std::mutex> videoLock;
}

void EmVideoCreateLock() {
    if (videoLock == nullptr) videoLock = std::make_unique<std::mutex>();
}

bool EmVideoIsLockCreated() {
    return videoLock != nullptr;
}

}  // namespace Prelk
