// The players of one battle sound kind: a fixed number of records, each with its own kept game
// sound player, handed out as voices through a handle pool. A busy manager steals its oldest
// voice that is not kept; records whose sound ended are reclaimed at the next play or frame.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/handle_pool.h"

namespace Prelk::Game::Battle::Sound {

// Play flags.
inline constexpr int32_t kPlayKeep = 2;         // never stolen
inline constexpr int32_t kPlayFollow = 4;       // the pan follows the position every frame
inline constexpr int32_t kPlayStartPaused = 8;  // held until ResumeHeld

// Record states.
inline constexpr int32_t kVoiceIdle = 0;
inline constexpr int32_t kVoicePlaying = 1;
inline constexpr int32_t kVoicePaused = 2;
inline constexpr int32_t kVoiceFadingOut = 3;

class ISoundPlayerManager {
public:
    virtual void Release() { delete this; }
    // The voice, or -1 when every voice is kept.
    virtual int32_t Play(int32_t sheet, int32_t cue, int32_t category, int32_t flags,
                         const float* position) = 0;
    virtual void ResumeHeld(int32_t voice) = 0;
    virtual void Stop(int32_t voice, int32_t mode) = 0;
    virtual void StopAll(int32_t mode) = 0;
    virtual void Pause(int32_t voice, int32_t flag) = 0;
    virtual void PauseAll(int32_t flag) = 0;
    virtual bool IsPlaying(int32_t voice) = 0;
    virtual void FadeOutAll(float frames) = 0;
    virtual void Update() = 0;
    virtual ~ISoundPlayerManager() = default;
};

class SoundPlayerManager final : public ISoundPlayerManager {
public:
    struct Record {
        int32_t player = -1;
        int32_t flags = 0;
        const float* position = nullptr;  // kept only while the pan follows it
        float volume = 0.0f;
        float fadeFrames = 1.0f;
        int32_t state = kVoiceIdle;
        int32_t stateBeforePause = kVoiceIdle;
    };

    explicit SoundPlayerManager(int32_t count);
    ~SoundPlayerManager() override;
    SoundPlayerManager(const SoundPlayerManager&) = delete;
    SoundPlayerManager& operator=(const SoundPlayerManager&) = delete;

    int32_t Play(int32_t sheet, int32_t cue, int32_t category, int32_t flags,
                 const float* position) override;
    void ResumeHeld(int32_t voice) override;
    void Stop(int32_t voice, int32_t mode) override;
    void StopAll(int32_t mode) override;
    void Pause(int32_t voice, int32_t flag) override;
    void PauseAll(int32_t flag) override;
    bool IsPlaying(int32_t voice) override;
    void FadeOutAll(float frames) override;
    void Update() override;

    // Inspection: the record of a live voice, or null.
    const Record* Find(int32_t voice);
    int32_t GetCount() const { return static_cast<int32_t>(records_.size()); }
    int32_t GetPlayer(int32_t index) const { return records_[static_cast<size_t>(index)].player; }

private:
    void Reclaim();
    void StopRecord(Record& record, int32_t mode);
    void PauseRecord(Record& record, int32_t flag);

    std::vector<Record> records_;
    Game::Sound::HandlePool<Record*> pool_;
};

}  // namespace Prelk::Game::Battle::Sound
