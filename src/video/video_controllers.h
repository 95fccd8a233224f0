// The controllers that write a recorded video to a file and upload it. Least form: their
// lifecycle and update count; the recorder also runs its storage clean-up, the uploader keeps
// the player's account tokens in memory.
#pragma once

#include <string>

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

class RecordToFileController : public VideoControllerBase {
public:
    // The recorder the root scene keeps, null while none runs.
    static RecordToFileController* GetInstance() { return instance_; }
    static void SetInstance(RecordToFileController* recorder) { instance_ = recorder; }

    // Starts the storage clean-up, which drops video files left over from earlier runs. The
    // recorder keeps no files yet, so the clean-up ends with the next update.
    void StartStorageCleanup() {
        cleaning_ = true;
        ++cleanups_;
    }
    void Update() {
        VideoControllerBase::Update();
        cleaning_ = false;
    }
    // While recording or cleaning the storage.
    bool IsBusy() const { return cleaning_; }
    int GetCleanupCount() const { return cleanups_; }

private:
    static inline RecordToFileController* instance_ = nullptr;
    bool cleaning_ = false;
    int cleanups_ = 0;
};

class YoutubeUploadController : public VideoControllerBase {
public:
    // The uploader the root scene keeps, null while none runs.
    static YoutubeUploadController* GetInstance() { return instance_; }
    static void SetInstance(YoutubeUploadController* uploader) { instance_ = uploader; }
    // Takes the texts of the selected language again (the boot, after the fonts). The uploader
    // holds no texts yet: the reloads are counted.
    void ReloadTexts() { ++textReloads_; }
    int GetTextReloadCount() const { return textReloads_; }

    // The account's tokens as the next upload would send them (the option data's copies are
    // taken when these are empty). They are secrets: nothing here logs or shows them.
    void SetTokens(const char* authorization, const char* refreshToken, int lifetime) {
        authorization_ = authorization != nullptr ? authorization : "";
        refreshToken_ = refreshToken != nullptr ? refreshToken : "";
        lifetime_ = lifetime;
    }
    bool HasTokens() const { return !authorization_.empty() || !refreshToken_.empty(); }
    int GetTokenLifetime() const { return lifetime_; }
    // Forgets both tokens (the account reset): the next upload links the account again.
    void ClearTokens() {
        authorization_.clear();
        refreshToken_.clear();
        lifetime_ = 0;
    }

private:
    static inline YoutubeUploadController* instance_ = nullptr;
    int textReloads_ = 0;
    std::string authorization_;
    std::string refreshToken_;
    int lifetime_ = 0;
};

}  // namespace Prelk::Game
