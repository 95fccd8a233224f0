// The controllers that write a recorded video to a file and upload it. Least form: their
// lifecycle and update count.
#pragma once

namespace Prelk::Game {

class VideoControllerBase {
public:
    void Initialize() { initialized_ = true; }
    void Update() { ++updates_; }
    void Finalize() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }
    int GetUpdateCount() const { return updates_; }

private:
    bool initialized_ = false;
    int updates_ = 0;
};

class RecordToFileController : public VideoControllerBase {};
class VideoUploadController : public VideoControllerBase {};

}  // namespace Prelk::Game
