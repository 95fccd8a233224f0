// The menu sound players: each owns its cue sheets and up to three voices (music, sound effect,
// voice) and counts the screens that use it, so music can run on from one screen to the next and
// the sheets are loaded once per use. The last use unloads the player, at once or after a fade
// that the player carries out by itself every frame. The manager (sound_player_manager.h) keeps
// the five players for the whole run.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Game::Sound {
class SoundResource;
}

namespace Prelk::Game::Menu {

// The sheets of the menu players are requested with these flags.
inline constexpr uint32_t kMenuSheetFlags = 0x4000;

// What a player does to a cue sheet: requests it, asks whether it is ready (each question also
// steps its load), and lets it go.
Sound::SoundResource* RequestMenuSheet(const char* path);
bool IsMenuSheetLoaded(Sound::SoundResource* sheet);
void DeleteMenuSheet(Sound::SoundResource*& sheet);
// Makes the voice when there is none; false when none can be made.
bool EnsureVoice(int32_t& voice);
// Stops and frees the voice.
void FreeVoice(int32_t& voice);
float ClampVolume(float volume);

// The base of every player. The base itself has no sheets and no voices: it counts as loaded and
// plays nothing, which is also what a screen without a player gets.
class SoundPlayer {
public:
    static constexpr int32_t kActive = 0;
    static constexpr int32_t kFadingBgm = 1;
    static constexpr int32_t kFadingAll = 2;
    static constexpr int32_t kIdle = 3;

    explicit SoundPlayer(bool shared = true) : shared_(shared ? 1 : 0) {}
    virtual ~SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // A screen takes a use: the first loads the sheets. A player that is not shared holds one use
    // at most, however often it is taken.
    bool Acquire();
    // Whether every sheet is loaded; each question also steps their loads.
    bool IsLoaded() const;
    // False when the player is not in use or nothing could start.
    bool PlayBgm(int32_t cue);
    bool PlaySe(int32_t cue);
    bool PlayVoice(int32_t cue);
    void StopBgm(int32_t parameter);
    void StopAll(int32_t parameter);
    bool IsBgmPlaying() const;
    bool IsVoicePlaying() const;
    // Gives a use back after a fade over `length` frames (at least 1): mode 1 fades everything,
    // any other mode the music only. A fade already running is kept; the answer is the fade
    // state now, 0 when the player is not in use.
    int32_t ReleaseWithFade(float length, int32_t mode);
    // Gives a use back at once (every use when forced), together with the uses whose fades are
    // pending; the last one unloads.
    void Release(bool force = false);
    // Every frame, from the manager: carries a fade on, and notices when the player went silent.
    void Update();

    int32_t GetUses() const { return uses_; }
    int32_t GetFadeState() const { return fadeState_; }
    float GetFadeLength() const { return fadeLength_; }
    int32_t GetPendingReleases() const { return pending_; }
    bool IsShared() const { return shared_ != 0; }
    float GetBgmVolume() const { return BgmVolume(); }
    float GetSeVolume() const { return SeVolume(); }
    float GetVoiceVolume() const { return VoiceVolume(); }

protected:
    virtual void LoadSheets() {}
    virtual void UnloadSheets() {}
    virtual bool SheetsLoaded() const { return true; }
    virtual void FadeBgmStep(float /*length*/) {}
    virtual void FadeAllStep(float /*length*/) {}
    virtual bool StartBgm(int32_t /*cue*/) { return false; }
    virtual bool StartSe(int32_t /*cue*/) { return false; }
    virtual bool StartVoice(int32_t /*cue*/) { return false; }
    virtual void StopBgmVoice(int32_t /*parameter*/) {}
    virtual void StopSeVoice(int32_t /*parameter*/) {}
    virtual void StopVoiceVoice(int32_t /*parameter*/) {}
    virtual bool BgmPlaying() const { return false; }
    virtual bool SePlaying() const { return false; }
    virtual bool VoicePlaying() const { return false; }
    virtual float BgmVolume() const { return 0.0f; }
    virtual float SeVolume() const { return 0.0f; }
    virtual float VoiceVolume() const { return 0.0f; }
    virtual void ResetVolumes() {}
    virtual void ApplyVolumes() {}

private:
    bool Played(bool started);
    void FadeStep();
    void CarryOutRelease();

    int32_t fadeState_ = kIdle;
    float fadeLength_ = 1.0f;
    int32_t uses_ = 0;
    int32_t shared_;
    int32_t pending_ = 0;
};

// What the players with cue sheets share: up to two sheets, requested when the first use comes,
// and up to three voices (music, sound effect, voice), each made when first played, with a
// volume each. Fades step by 1 a frame, or by the battle's frame step for the players that keep
// pace with a battle behind their screen.
class SheetSoundPlayer : public SoundPlayer {
public:
    static constexpr int32_t kBgm = 0, kSe = 1, kVoice = 2;

    ~SheetSoundPlayer() override;

    // The voice's handle, -1 until it first plays (and for a voice the player does not have).
    int32_t GetVoice(int32_t index) const { return index >= 0 && index < 3 ? voices_[index] : -1; }
    bool HasSheets() const { return sheets_[0] != nullptr || sheets_[1] != nullptr; }

protected:
    SheetSoundPlayer(bool shared, int32_t sheets, int32_t voices, bool battlePaced);

    // The path of a sheet, asked when the sheet is requested.
    virtual std::string SheetPath(int32_t sheet) = 0;
    // The sound manager's handle of the sheet, -1 while it has none.
    int32_t SheetHandle(int32_t sheet) const;
    // Makes the voice when it has none (false when none can be made), then starts the cue on it.
    bool PlayOn(int32_t voice, int32_t sheetHandle, int32_t cue, int32_t category);

    void LoadSheets() override;
    void UnloadSheets() override;
    bool SheetsLoaded() const override;
    void FadeBgmStep(float length) override;
    void FadeAllStep(float length) override;
    void StopBgmVoice(int32_t parameter) override;
    void StopSeVoice(int32_t parameter) override;
    void StopVoiceVoice(int32_t parameter) override;
    bool BgmPlaying() const override;
    bool SePlaying() const override;
    bool VoicePlaying() const override;
    float BgmVolume() const override { return volumes_[kBgm]; }
    float SeVolume() const override { return volumes_[kSe]; }
    float VoiceVolume() const override { return volumes_[kVoice]; }
    void ResetVolumes() override;
    void ApplyVolumes() override;

    int32_t voices_[3] = {-1, -1, -1};

private:
    void Free();
    float Step(float length) const;

    int32_t sheetCount_;
    int32_t voiceCount_;
    bool battlePaced_;
    // A voice the player does not have keeps volume 0, so a fade of everything ends with the
    // voices it has.
    float volumes_[3] = {0.0f, 0.0f, 0.0f};
    Sound::SoundResource* sheets_[2] = {nullptr, nullptr};
};

// The selection screens' player (variant 0) and the versus screen's (variant 1): a music sheet
// and a sheet of sound effects that also holds the voices.
class SelectVsSoundPlayer final : public SheetSoundPlayer {
public:
    // A variant other than 0 and 1 is taken as 0.
    explicit SelectVsSoundPlayer(int32_t variant);

    int32_t GetVariant() const { return variant_; }

protected:
    std::string SheetPath(int32_t sheet) override;
    bool StartBgm(int32_t cue) override;
    bool StartSe(int32_t cue) override;
    bool StartVoice(int32_t cue) override;

private:
    int32_t variant_;
};

}  // namespace Prelk::Game::Menu
