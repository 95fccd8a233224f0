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

// Music only; a play while it sounds keeps it.
class LobbySoundPlayer final : public Game::Menu::SheetSoundPlayer {
public:
    LobbySoundPlayer() : SheetSoundPlayer(true, 1, 1, true) {}

    // The sheet drawn at the last load, empty before.
    const std::string& GetSheetPath() const { return path_; }

protected:
    std::string SheetPath(int32_t sheet) override;
    bool StartBgm(int32_t cue) override;

private:
    std::string path_;
};

// Music, effects and the voice that calls a match, on one sheet; its effect 0xFFFF is the
// battle's own.
class TeamBattleSoundPlayer final : public Game::Menu::SheetSoundPlayer {
public:
    TeamBattleSoundPlayer() : SheetSoundPlayer(true, 1, 3, true) {}

protected:
    std::string SheetPath(int32_t sheet) override;
    bool StartBgm(int32_t cue) override;
    bool StartSe(int32_t cue) override;
    bool StartVoice(int32_t cue) override;
};

}  // namespace Prelk::GameEvents::Network

namespace Prelk::GameEvents::Network::ReplayChannel {

// The replay channel's player: one use at most (not shared), music and effects on one sheet, its
// music always the sheet's first cue.
class SoundPlayer final : public Game::Menu::SheetSoundPlayer {
public:
    SoundPlayer() : SheetSoundPlayer(false, 1, 2, true) {}

protected:
    std::string SheetPath(int32_t sheet) override;
    bool StartBgm(int32_t cue) override;
    bool StartSe(int32_t cue) override;
};

}  // namespace Prelk::GameEvents::Network::ReplayChannel
