// The training options: panel 1 of the training pause menu, where the player sets the training
// rules of the running battle. Least form: no movie; it is ready once loaded, remembers what the
// manager enables and hides, and the first time it has the input after opening it reports its
// closing back to the main menu (8, then 16).
#pragma once

#include <cstdint>

#include "battle/hud/pause/pause_menu.h"

namespace Prelk::Game::Pause {

class TrainingOptionsMenu {
public:
    static constexpr int32_t kItemCount = 16;

    TrainingOptionsMenu() = default;
    TrainingOptionsMenu(const TrainingOptionsMenu&) = delete;
    TrainingOptionsMenu& operator=(const TrainingOptionsMenu&) = delete;

    void Load();
    bool IsReady() const { return loaded_; }
    void Open(int32_t player, PauseMenuObserver* observer);
    void Update(bool hasInput);
    void Draw() {}
    // The pause closes while the options are shown.
    void Close();
    void Unload();
    // The movie's items (index 0..15).
    void EnableItem(int32_t index, bool enabled);
    void HideItem(int32_t index, bool hidden);

    bool IsItemEnabled(int32_t index) const;
    bool IsItemHidden(int32_t index) const;
    bool IsOpen() const { return open_; }
    int32_t GetPlayer() const { return player_; }

private:
    PauseMenuObserver* observer_ = nullptr;
    int32_t player_ = -1;
    bool loaded_ = false;
    bool open_ = false;
    bool enabled_[kItemCount] = {true, true, true, true, true, true, true, true,
                                 true, true, true, true, true, true, true, true};
    bool hidden_[kItemCount] = {};
};

}  // namespace Prelk::Game::Pause
