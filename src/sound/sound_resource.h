// One cue sheet loaded asynchronously, with an optional wave-data archive: its file is requested
// on creation; once started, stepping it (by whoever polls it, on the main thread) registers the
// sheet with the game sound manager and, when it has a wave-data archive, binds that archive and
// attaches its waves before the sheet is ready (6). A file that cannot be read or an archive
// whose bind fails ends in -1. A sheet the kit refuses, or an archive whose bind cannot start,
// still ends ready: plays on it then do nothing, or play without waves. While the audio layer
// has no output, sheets are born ready and request nothing.
#pragma once

#include <cstdint>
#include <string>

#include "sound/sheet_file.h"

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

class SoundResource {
public:
    // A sheet for the path with its file requested (state 1); the flags gain 0x4001. With
    // `ownFile` the sheet loads through a file object of its own (at once) instead of the file
    // loader. A request that cannot be made fails at once.
    static SoundResource* Create(const char* path, uint32_t flags = kCueSheetFileFlags,
                                 bool ownFile = false);
    virtual ~SoundResource();
    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    // The archive of the sheet's waves; set before Start. Empty: none.
    void SetWaveDataPath(std::string path) { waveDataPath_ = std::move(path); }
    const std::string& GetWaveDataPath() const { return waveDataPath_; }

    // Lets the loaded sheet register, and steps it once.
    void Start();
    // One step of the load; true once ready.
    bool Update();
    // Ends a bind still in progress before the sheet goes: the bind is dropped and the sheet
    // counts as failed, so deleting never waits on it.
    void FinishBinding();

    int32_t GetState() const { return state_; }
    int32_t GetError() const { return error_; }
    bool IsReady() const { return state_ == kSoundResourceReady; }
    bool IsFailed() const { return state_ == kSoundResourceFailed; }
    // The sound manager's handles, -1 until registered or bound.
    int32_t GetCueSheetHandle() const { return cueSheet_; }
    int32_t GetBinderHandle() const { return binder_; }
    // A number of its own that names the sheet in logs (unique while the program runs).
    int32_t GetId() const { return id_; }
    const std::string& GetPath() const { return path_; }

private:
    explicit SoundResource(const char* path);
    void Fail(int32_t error);

    int32_t state_ = kSoundResourceIdle;
    int32_t error_ = 0;
    int32_t started_ = 0;
    Eva::IEmFile* file_ = nullptr;
    std::string waveDataPath_;
    int32_t cueSheet_ = -1;
    int32_t binder_ = -1;
    std::string path_;
    int32_t id_ = -1;
};

}  // namespace Prelk::Game::Sound
