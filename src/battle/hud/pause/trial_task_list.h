// The trial task list: the tasks of the current trial, panel 1 of the trial pause menu, which
// the trial scene also shows alone when a trial starts. Least form: no movie; it is ready once
// loaded, and the first time it has the input after opening (or showing again) it reports its
// fade-out over: 15 (closed), then 0 (the pause ends and the trial runs).
#pragma once

#include <cstdint>

#include "battle/hud/pause/pause_menu.h"

namespace Prelk::Game {
class TrialFile;
}

namespace Prelk::Game::Pause {

class TrialTaskList {
public:
    TrialTaskList() = default;
    TrialTaskList(const TrialTaskList&) = delete;
    TrialTaskList& operator=(const TrialTaskList&) = delete;

    // The tasks of the trial scene's current trial (not owned; may be null).
    void Load(const TrialFile* trial);
    bool IsReady() const { return loaded_; }
    void Open(int32_t player, PauseMenuObserver* observer);
    // Shown again for the player and observer of the last opening.
    void Reshow();
    void Update(bool hasInput);
    void Draw() {}
    void Unload();

    const TrialFile* GetTrial() const { return trial_; }
    int32_t GetPlayer() const { return player_; }
    bool IsOpen() const { return open_; }

private:
    const TrialFile* trial_ = nullptr;
    PauseMenuObserver* observer_ = nullptr;
    int32_t player_ = -1;
    bool loaded_ = false;
    bool open_ = false;
};

}  // namespace Prelk::Game::Pause
