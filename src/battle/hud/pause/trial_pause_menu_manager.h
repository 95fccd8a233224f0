// The pause-menu manager of trials: the trial menu, and the task list (panel 1), the button
// configuration (2), the fighter-select window (3) and the command list (4). The trial scene
// shows the task list alone when a trial starts: it opens the manager with mode 1 and then
// calls ShowTaskList; the list's closing ends that pause.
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
};

}  // namespace Prelk::Game::Pause
