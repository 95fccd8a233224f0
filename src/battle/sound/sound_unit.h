// The battle sound unit (battle unit 6): the battle's music through one BGM player, every
// effect and voice through eight sound player managers (one per sound kind), and the announcer
// through a narration player and the sound handler its sound mode chooses. It plays through
// the game sound manager; its own state is presentation and stays out of the battle's state,
// so the battle runs the same with or without sound. Main thread only.
#pragma once

#include <cstdint>

#include "battle/base/unit.h"
#include "battle/sound/battle_sound.h"
#include "battle/sound/sound_world_link.h"

namespace Prelk::Eva {
class EmTaskHandle;
}

namespace Prelk::Game::Battle::Sound {

class IBgmPlayer;
class ISoundPlayerManager;
class INarrationPlayer;
class ISoundHandler;

// Sound modes.
inline constexpr int32_t kSoundModeArcade = 0;
inline constexpr int32_t kSoundModeRival = 1;
inline constexpr int32_t kSoundModeExtraBoss = 2;
inline constexpr int32_t kSoundModeSilentNarration = 3;
inline constexpr int32_t kSoundModeVersus = 4;
inline constexpr int32_t kSoundModeComputers = 5;
inline constexpr int32_t kSoundModeOther = 6;

// The players and volume category of each sound kind.
int32_t GetKindPlayerCount(int32_t kind);
int32_t GetKindCategory(int32_t kind);
// The sound mode of a set-up (-1 when no rule applies: the mode stays unbound).
int32_t ChooseSoundMode(const BattleSetup& setup);

class Unit : public Battle::IUnit, public ISoundWorldLink {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    Unit() = default;
    ~Unit() override;

    // ---- Battle unit ----
    void Receive(const Message& message) override;
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    // ---- Music ----
    void PlayBgm(int32_t cue);
    void StopBgm(int32_t mode);
    void SetBgmTrack(int32_t track);
    void SetBgmFader(int32_t fader, float value);
    // -1.0 without music.
    float GetBgmFader(int32_t fader) const;
    void FadeBgm(int32_t fader, int32_t direction, float frames);

    // ---- Sounds by kind ----
    // Kinds 0 to 3 of a battle of kind 2 play only cues 128, 141 and 142.
    Handle Play(int32_t kind, int32_t sheet, int32_t cue, int32_t flags, const float* position);
    void Resume(int32_t kind, int32_t voice);
    void Stop(int32_t kind, int32_t voice, int32_t mode);
    void StopAll(int32_t mode);
    bool IsPlaying(int32_t kind, int32_t voice) const;
    // Kind 2 fades out over `frames`; every other kind stops; then the narration.
    void FadeOutAll(float frames);
    // Bit 0 pauses the voices and the fighters' effects and halves the music; bit 1 dims the
    // voice and effect categories.
    void SetPause(int32_t flags);
    void StopNarration(int32_t mode);
    void ResetSound();
    int32_t GetCommonCueSheet() const;
    int32_t GetNarrationCueSheet(int32_t index) const;

    // ---- What the battle core asks ----
    // The stop flags every frame: flags 1 and 2 are the pause bits.
    virtual void ReceiveStopFlags(uint32_t flags);
    virtual void StopBgm() { StopBgm(1); }
    // Every player and the narration.
    virtual void StopAll();
    // Leaving the battle: the sounds fade out or stop, and the music fades away.
    virtual void FadeOut(float frames);
    // A common-sheet sound on kind 0.
    virtual void PlaySystemSound(int32_t id);
    virtual void StartBattleMusic(bool variant);
    // A common-sheet sound on kind `player`, answering a handle the caller may stop (0 none).
    virtual int32_t PlayOnPlayer(int32_t player, int32_t id);
    virtual void StopHandle(int32_t handle);
    // Cue 0 of the side's own sheet on the side's effect kind (a rival's introduction).
    virtual void PlayRivalCue(int32_t side);
    // The referee's cues on its two channels (kinds 0 and 1); a new cue stops the channel's last.
    virtual void PlayCue(int32_t channel, int32_t cue);
    virtual void StopCue(int32_t channel);
    // A decided match (or a boss round's end) fades the music out over `duration` frames.
    virtual void RoundEnd(float duration, bool matchOrStop);
    // A decided round's stop call ends the music.
    virtual void Finish(bool stop);
    // The world step's music tension (0 to 2) picks the stage music's track.
    void SetMusicTension(int32_t level) override;
    int32_t GetMusicTension() const { return musicTension_; }
    // The word the battle system keeps in its training snapshot.
    int32_t GetStateWord() const { return stateWord_; }
    void SetStateWord(int32_t word) { stateWord_ = word; }

    // ---- Inspection ----
    int32_t GetSoundMode() const { return mode_; }
    int32_t GetPauseFlags() const { return pauseFlags_; }
    bool IsRestricted() const { return restricted_ != 0; }
    uint32_t GetStopFlags() const { return stopFlags_; }
    bool IsBgmPlaying() const;
    int32_t GetLastSystemSound() const { return lastSystemSound_; }
    // The referee's channel 0 or 1: the sound it holds until its next cue (empty for any other
    // channel).
    Handle GetCueHandle(int32_t channel) const {
        return channel == 0 || channel == 1 ? cueHandles_[channel] : Handle{};
    }
    // The first fighter steered at this machine (-1 none).
    int32_t GetFirstLocalFighter() const { return firstLocalFighter_; }
    IBgmPlayer* GetBgmPlayer() const { return bgm_; }
    ISoundPlayerManager* GetManager(int32_t kind) const;
    INarrationPlayer* GetNarrationPlayer() const { return narration_; }
    ISoundHandler* GetSoundHandler() const { return handler_; }

private:
    void Update(Eva::EmTaskHandle* handle);
    void ReleaseAll();
    int32_t ChooseBgmCue(bool variant) const;

    IBgmPlayer* bgm_ = nullptr;
    ISoundPlayerManager* managers_[kSoundKindCount] = {};
    INarrationPlayer* narration_ = nullptr;
    ISoundHandler* handler_ = nullptr;
    int32_t mode_ = -1;
    int32_t pauseFlags_ = 0;
    int32_t restricted_ = 0;
    // The first fighter steered here (waits for its music in mode 1) and the referee's two
    // channel handles.
    int32_t firstLocalFighter_ = -1;
    Handle cueHandles_[2];
    uint32_t stopFlags_ = 0;
    int32_t lastSystemSound_ = -1;
    int32_t stateWord_ = 0;
    int32_t musicTension_ = 0;
};

}  // namespace Prelk::Game::Battle::Sound
