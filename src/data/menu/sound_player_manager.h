// The menu sounds the root scene keeps for the whole run: the main menu's music and the five
// sound players, by index: 0 the selection screens', 1 the versus screen's, 2 the online lobby's,
// 3 the replay channel's, 4 the team battle's.
#pragma once

#include <cstdint>
#include <memory>

#include "data/menu/menu_bgm.h"
#include "data/menu/sound_player.h"

namespace Prelk::Game::Menu {

class SoundPlayerManager {
public:
    static constexpr int32_t kPlayers = 5;
    static constexpr int32_t kSelectPlayer = 0;
    static constexpr int32_t kVersusPlayer = 1;
    static constexpr int32_t kLobbyPlayer = 2;
    static constexpr int32_t kReplayChannelPlayer = 3;
    static constexpr int32_t kTeamBattlePlayer = 4;

    SoundPlayerManager();
    // Releases everything, then deletes the music and the players.
    ~SoundPlayerManager();
    SoundPlayerManager(const SoundPlayerManager&) = delete;
    SoundPlayerManager& operator=(const SoundPlayerManager&) = delete;

    // Every frame, from the root scene: the music first, then the players in index order.
    void Update();
    // Unloads the music and gives back one use of every player.
    void ReleaseAll();
    MenuBgm* GetMenuBgm() { return bgm_.get(); }
    // Null for an index outside 0-4.
    SoundPlayer* GetPlayer(int32_t index);
    int GetUpdateCount() const { return updates_; }
    bool IsReleased() const { return released_; }

private:
    std::unique_ptr<MenuBgm> bgm_;
    std::unique_ptr<SoundPlayer> players_[kPlayers];
    int updates_ = 0;
    bool released_ = false;
};

}  // namespace Prelk::Game::Menu
