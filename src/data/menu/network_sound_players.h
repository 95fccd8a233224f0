// The online screens' sound players: the lobby's music (a stage's or a fighter's battle music,
// drawn when it loads), the replay channel's music and effects, and the team battle's music,
// effects and voice. Their fades step by the battle's frame step, so they keep pace with the
// battle running behind an online screen.
#pragma once

#include <cstdint>
#include <string>

#include "data/menu/sound_player.h"

namespace Prelk::GameEvents::Network {

// Stages 1 to 21: the stages whose music the lobby may play.
inline constexpr uint32_t kLobbyStageMask = 0x003FFFFEu;
// The battle sound loader's common sheet cue that the team battle plays for cue 0xFFFF.
inline constexpr int32_t kTeamBattleCommonCue = 222;
inline constexpr int32_t kTeamBattleCommonRequest = 0xFFFF;
inline constexpr int32_t kTeamBattleVoiceCue = 7;

// The music sheet the lobby loads: "battle/sound/bgm/BGM_" and a random stage's code, or a
// random fighter's code with "_EXT" (fighters 17, 18, 37, 38) or "_2CH"; one draw of the shared
// generator picks which.
std::string ChooseLobbyBgmSheet();

class LobbySoundPlayer final : public Game::Menu::SoundPlayer {
public:
    LobbySoundPlayer() : SoundPlayer(true) {}
    ~LobbySoundPlayer() override;

    // The sheet's path once loading, empty before.
    const std::string& GetSheetPath() const { return path_; }
    int32_t GetBgmVoice() const { return voice_; }

protected:
    void LoadSheets() override;
    void UnloadSheets() override;
    bool SheetsLoaded() const override;
    void FadeBgmStep(float length) override;
    void FadeAllStep(float length) override;
    bool StartBgm(int32_t cue) override;
    void StopBgmVoice(int32_t parameter) override;
    bool BgmPlaying() const override;
    float BgmVolume() const override { return volume_; }
    void ResetVolumes() override { volume_ = 1.0f; }
    void ApplyVolumes() override;

private:
    int32_t voice_ = -1;
    float volume_ = 0.0f;
    Game::Sound::SoundResource* sheet_ = nullptr;
    std::string path_;
};

class TeamBattleSoundPlayer final : public Game::Menu::SoundPlayer {
public:
    TeamBattleSoundPlayer() : SoundPlayer(true) {}
    ~TeamBattleSoundPlayer() override;

    bool HasSheet() const { return sheet_ != nullptr; }
    int32_t GetVoice(int32_t index) const { return voices_[index]; }

protected:
    void LoadSheets() override;
    void UnloadSheets() override;
    bool SheetsLoaded() const override;
    void FadeBgmStep(float length) override;
    void FadeAllStep(float length) override;
    bool StartBgm(int32_t cue) override;
    bool StartSe(int32_t cue) override;
    bool StartVoice(int32_t cue) override;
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

private:
    static constexpr int32_t kBgm = 0, kSe = 1, kVoice = 2;

    int32_t voices_[3] = {-1, -1, -1};
    float volumes_[3] = {0.0f, 0.0f, 0.0f};
    Game::Sound::SoundResource* sheet_ = nullptr;
};

}  // namespace Prelk::GameEvents::Network

namespace Prelk::GameEvents::Network::ReplayChannel {

// The replay channel's player: one use at most (not shared), its music always the sheet's first
// cue.
class SoundPlayer final : public Game::Menu::SoundPlayer {
public:
    SoundPlayer() : Game::Menu::SoundPlayer(false) {}
    ~SoundPlayer() override;

    bool HasSheet() const { return sheet_ != nullptr; }
    int32_t GetVoice(int32_t index) const { return voices_[index]; }

protected:
    void LoadSheets() override;
    void UnloadSheets() override;
    bool SheetsLoaded() const override;
    void FadeBgmStep(float length) override;
    void FadeAllStep(float length) override;
    bool StartBgm(int32_t cue) override;
    bool StartSe(int32_t cue) override;
    void StopBgmVoice(int32_t parameter) override;
    void StopSeVoice(int32_t parameter) override;
    bool BgmPlaying() const override;
    bool SePlaying() const override;
    float BgmVolume() const override { return volumes_[kBgm]; }
    float SeVolume() const override { return volumes_[kSe]; }
    void ResetVolumes() override;
    void ApplyVolumes() override;

private:
    static constexpr int32_t kBgm = 0, kSe = 1;

    int32_t voices_[2] = {-1, -1};
    float volumes_[2] = {0.0f, 0.0f};
    Game::Sound::SoundResource* sheet_ = nullptr;
};

}  // namespace Prelk::GameEvents::Network::ReplayChannel
