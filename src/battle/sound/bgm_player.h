// The battle's music: one cue sheet on one player per track (three for a stage's multi-track
// music), every track started together and cross-faded to the audible one, under two volume
// faders of its own that "BGM FADE" tasks can move. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/em_task.h"

namespace Prelk::Game::Battle::Sound {

inline constexpr int32_t kMultiTrackCount = 3;
inline constexpr int32_t kBgmFaderCount = 2;
inline constexpr uint32_t kSoundTaskMask = 32;
inline constexpr uint32_t kSoundTaskGroup = 0x2001;
inline constexpr uint32_t kSoundTaskKillGroup = 0x2000;

class IBgmPlayer {
public:
    virtual void Release() { delete this; }
    virtual void Play(int32_t cue) = 0;
    virtual void Stop(int32_t mode) = 0;
    virtual void SetCurrentTrack(int32_t track) = 0;
    virtual void SetVolumeHalved(int32_t flag) = 0;
    virtual void Fade(int32_t fader, int32_t direction, float frames) = 0;
    virtual void ResetVolumes() = 0;
    virtual void Update() = 0;
    virtual void SetFader(int32_t fader, float value) = 0;
    virtual float GetFader(int32_t fader) const = 0;
    virtual ~IBgmPlayer() = default;
};

class BgmPlayer final : public IBgmPlayer {
public:
    struct Track {
        int32_t player = -1;
        float volume = 0.0f;
    };
    // A fade's record in its task's work area.
    struct FadeWork {
        int32_t fader;
        float from;
        float to;
        float elapsed;
        int32_t stopAtEnd;
        float duration;
    };
    static_assert(sizeof(FadeWork) == 24);

    // `tasks` receives the fade tasks (the battle's update list; null: fades do nothing).
    BgmPlayer(int32_t sheet, bool multiTrack, Eva::EmTaskList* tasks);
    ~BgmPlayer() override;
    BgmPlayer(const BgmPlayer&) = delete;
    BgmPlayer& operator=(const BgmPlayer&) = delete;

    void Play(int32_t cue) override;
    void Stop(int32_t mode) override;
    void SetCurrentTrack(int32_t track) override;
    void SetVolumeHalved(int32_t flag) override;
    void Fade(int32_t fader, int32_t direction, float frames) override;
    void ResetVolumes() override;
    // Cross-fades towards the current track.
    void Update() override;
    void SetFader(int32_t fader, float value) override;
    float GetFader(int32_t fader) const override;

    // Inspection.
    int32_t GetTrackCount() const { return static_cast<int32_t>(tracks_.size()); }
    const Track& GetTrack(int32_t i) const { return tracks_[static_cast<size_t>(i)]; }
    int32_t GetCurrentTrack() const { return current_; }
    bool IsPlaying() const { return playing_ != 0; }
    bool IsVolumeHalved() const { return halved_ != 0; }
    int32_t GetSheet() const { return sheet_; }
    // The track's output volume: track volume x both faders, halved when asked.
    float GetOutputVolume(int32_t track) const;

private:
    void ApplyVolumes();
    void FadeTask(Eva::EmTaskHandle* handle);

    int32_t sheet_;
    std::vector<Track> tracks_;
    int32_t current_ = 0;
    int32_t playing_ = 0;
    int32_t halved_ = 0;
    float faders_[kBgmFaderCount] = {1.0f, 1.0f};
    Eva::EmTaskList* tasks_;
    std::vector<Eva::EmTaskHandle> fades_;
};

}  // namespace Prelk::Game::Battle::Sound
