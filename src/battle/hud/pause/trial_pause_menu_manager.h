// The pause-menu manager of trials: the trial menu, and the task list (panel 1), the button
// configuration (2), the fighter-select window (3) and the command list (4). The task list also
// shows alone: the pause's SELECT opens the manager with mode 1, the manager then waits, and the
// trial scene calls ShowTaskList whenever it does; the list's closing ends that pause. When the
// button configuration closes, the icons may follow a new assignment: the manager raises its
// reload flag for the scene's step list, and once the scene has made its list again and told
// the manager to go on, the task list is filled anew.
#pragma once

#include <cstdint>

#include "battle/hud/pause/mode_menus.h"
#include "battle/hud/pause/panel_pause_menu_manager.h"
#include "battle/hud/pause/trial_task_list.h"

namespace Prelk::Game::Pause {

class TrialPauseMenuManager final : public PanelPauseMenuManager {
public:
    static constexpr int32_t kTaskList = 1;
    static constexpr int32_t kButtonConfig = 2;
    static constexpr int32_t kFighterSelect = 3;
    static constexpr int32_t kCommandList = 4;

    TrialPauseMenuManager();

    void Open(int32_t player, int32_t mode) override;
    // The scene loads with LoadTrialResources instead.
    void LoadResources() override {}
    void LoadTrialResources(const ITrialRecord* trial);
    bool IsReady() override;
    void UnloadResources() override;
    // The task list opened alone (after Open with mode 1).
    void ShowTaskList();
    // Whether the manager waits for ShowTaskList.
    bool IsWaitingForTaskList() const { return Step(kTaskList) == kStepWaitShow; }
    void Notify(int32_t kind, int32_t argument) override;
    // The reload flag, raised when the button configuration closed.
    bool IsReloadRequested() const { return reloadRequested_; }
    void ClearReloadRequest() { reloadRequested_ = false; }
    // The scene's list has been made again: a task list on show is filled anew.
    void GoOn();

    TrialMenu& GetMenu() { return menu_; }
    TrialTaskList& GetTaskList() { return taskList_; }

protected:
    MenuMovie& Menu() override { return menu_; }
    void StepOwnPanel() override;
    void DrawOwnPanel() override;
    bool DrawsCommandList(int32_t step) const override { return step == kStepRunning; }
    int32_t GetFighterSelectMode() const override;

private:
    TrialMenu menu_;
    TrialTaskList taskList_;
    bool reloadRequested_ = false;
};

}  // namespace Prelk::Game::Pause
