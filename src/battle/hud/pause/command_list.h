// The command list: the move list of one fighter inside the pause menu. Least form: no movies;
// it is ready once loaded, and the first time it has the input after opening it reports its
// closing back to the fighter-select window (12 at once, then 19).
#pragma once

#include <cstdint>

#include "battle/hud/pause/pause_menu.h"

namespace Prelk::Game::Pause {

class CommandList {
public:
    CommandList() = default;
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;

    // The list of the fighter (roster index).
    void Load(int32_t fighter);
    bool IsReady() const { return loaded_; }
    void Open(int32_t player, PauseMenuObserver* observer);
    void Update(bool hasInput);
    void Draw() {}
    // Cancels the edition logo's scheduled step; the managers call it when the panel closes.
    void CancelLogo() {}
    void Unload();

    int32_t GetFighter() const { return fighter_; }
    int32_t GetPlayer() const { return player_; }
    bool IsOpen() const { return open_; }

private:
    PauseMenuObserver* observer_ = nullptr;
    int32_t fighter_ = -1;
    int32_t player_ = -1;
    bool loaded_ = false;
    bool open_ = false;
};

}  // namespace Prelk::Game::Pause
