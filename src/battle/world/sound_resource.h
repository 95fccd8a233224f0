// A cue sheet the game sound manager loads: its file is requested on creation, and stepping it
// (on the main thread, by whoever polls it) makes it ready (5) once the file has arrived or
// failed (-1). Least form: the sheet's bytes are kept, not played; every sheet gets an id.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Game::Sound {

inline constexpr int32_t kSoundResourceIdle = 0;
inline constexpr int32_t kSoundResourceLoading = 1;
inline constexpr int32_t kSoundResourceReady = 5;
inline constexpr int32_t kSoundResourceFailed = -1;

class SoundResource {
public:
    // A sheet for the path, not started yet.
    static SoundResource* Create(const char* path);
    ~SoundResource();
    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    // Requests the file; a request that cannot be made fails at once.
    void Start();
    // Polls the file: 5 once it arrived, -1 when it failed.
    void Update();
    int32_t GetState() const { return state_; }
    bool IsReady() const { return state_ == kSoundResourceReady; }
    int32_t GetId() const { return id_; }
    const std::string& GetPath() const { return path_; }

private:
    explicit SoundResource(const char* path);

    std::string path_;
    Eva::IEmFile* request_ = nullptr;
    int32_t state_ = kSoundResourceIdle;
    int32_t id_ = -1;
};

}  // namespace Prelk::Game::Sound
