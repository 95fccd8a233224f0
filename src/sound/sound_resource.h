// A cue sheet the game sound manager loads: its file is requested on creation; once started,
// stepping it (on the main thread, by whoever polls it) registers the sheet and, when it has a
// wave-data archive, binds that archive before the sheet is ready (6). A file that cannot be read
// or an archive whose bind fails ends in -1.
//
// Least form: the sheet's bytes are kept, not played, and every sheet gets an id; the "bind" of
// the wave-data archive reads the archive through the file loader.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Game::Sound {

inline constexpr int32_t kSoundResourceIdle = 0;
inline constexpr int32_t kSoundResourceLoading = 1;
inline constexpr int32_t kSoundResourceLoaded = 2;  // waiting for Start
inline constexpr int32_t kSoundResourceRegistering = 3;
inline constexpr int32_t kSoundResourceBinding = 4;
inline constexpr int32_t kSoundResourceWaitingBind = 5;
inline constexpr int32_t kSoundResourceReady = 6;
inline constexpr int32_t kSoundResourceFailed = -1;

// The flags every cue-sheet request gains.
inline constexpr uint32_t kCueSheetFileFlags = 0x4001;

// How sheets request their files: the engine file loader, unless the battle's resource opener
// (which tests replace) is installed in its place; null restores the file loader.
using SheetFileOpener = Eva::IEmFile* (*)(const char* path, uint32_t flags);
void SetSheetFileOpener(SheetFileOpener opener);

class SoundResource {
public:
    // A sheet for the path with its file requested (state 1); a request that cannot be made
    // fails at once.
    static SoundResource* Create(const char* path, uint32_t flags = kCueSheetFileFlags);
    ~SoundResource();
    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    // The archive of the sheet's waves; set before Start. Empty: none.
    void SetWaveDataPath(std::string path) { waveDataPath_ = std::move(path); }
    const std::string& GetWaveDataPath() const { return waveDataPath_; }

    // Lets the loaded sheet register, and steps it once.
    void Start();
    // One step of the load; true once ready.
    bool Update();
    // Ends a bind still in progress before the sheet goes: the bind is cancelled (its archive
    // request released) and the sheet counts as failed, so deleting never waits on it.
    void FinishBinding();

    int32_t GetState() const { return state_; }
    int32_t GetError() const { return error_; }
    bool IsReady() const { return state_ == kSoundResourceReady; }
    bool IsFailed() const { return state_ == kSoundResourceFailed; }
    int32_t GetId() const { return id_; }
    const std::string& GetPath() const { return path_; }

private:
    explicit SoundResource(const char* path);
    void Fail(int32_t error);

    std::string path_;
    std::string waveDataPath_;
    Eva::IEmFile* request_ = nullptr;
    Eva::IEmFile* binder_ = nullptr;
    int32_t state_ = kSoundResourceIdle;
    int32_t error_ = 0;
    bool started_ = false;
    bool registered_ = false;
    int32_t id_ = -1;
};

}  // namespace Prelk::Game::Sound
