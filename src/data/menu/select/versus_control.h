// The versus screen shown between the selects and the battle, as the mode scenes drive it.
// Least form: nothing is drawn; the screen keeps the players' data it was given and is finished
// after 60 updates, which is the time the battle has to load behind it at the least.
#pragma once

#include <cstdint>

namespace Prelk::Game::Menu {
class SoundPlayer;
class ICharacter;
}  // namespace Prelk::Game::Menu

namespace Prelk::GameEvents::Versus {

inline constexpr int kCodeBytes = 4;
inline constexpr int32_t kScreenFrames = 60;

// Progress states.
inline constexpr int32_t kProgressStart = 0;
inline constexpr int32_t kProgressSkippable = 1;
inline constexpr int32_t kProgressReady = 2;
inline constexpr int32_t kProgressFinished = 3;

struct PlayerInfo {
    char fighterCode[kCodeBytes] = {};
    int32_t costume = 0;
    int32_t selection1 = 0;
    int32_t selection2 = 0;
    int32_t edition = 0;  // its low byte is the regulation id
    char16_t name[32] = {};
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    int32_t value3 = 0;
    int32_t value4 = 0;
    int32_t paidContent = 0;
    int32_t value5 = 0;
    int32_t value6 = 0;
    uint32_t value7 = 0;
    int32_t music = 0;
};

struct MatchInfo {
    PlayerInfo player[2];
    char stageCode[kCodeBytes] = {};
    int32_t reserved = 0;
    uint32_t extraFlags = 0;
    // The current versus settings' first four words, when the latest edition is on.
    int32_t settings[4] = {};
};

class Control {
public:
    Control(Game::Menu::SoundPlayer* sound, Game::Menu::ICharacter* portraits);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void Preload() {}
    void Load(uint32_t flags);
    bool IsReady() const;
    // Copies both players' data, the stage and the flags.
    void SetupPlayers(const MatchInfo& info);
    void Update();
    void PostUpdate() {}
    void Render() {}
    void Stop() { stopped_ = true; }
    void Unload();

    int32_t GetProgress() const { return progress_; }
    const MatchInfo& GetMatchInfo() const { return info_; }
    uint32_t GetFlags() const { return flags_; }
    bool IsStopped() const { return stopped_; }
    Game::Menu::ICharacter* GetPortraits() const { return portraits_; }

private:
    Game::Menu::SoundPlayer* sound_;
    Game::Menu::ICharacter* portraits_;
    MatchInfo info_;
    uint32_t flags_ = 0;
    int32_t progress_ = kProgressStart;
    int32_t updates_ = 0;
    bool loaded_ = false;
    bool stopped_ = false;
};

}  // namespace Prelk::GameEvents::Versus
