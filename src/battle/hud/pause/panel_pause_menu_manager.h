// What the six pause-menu managers share: one record (focus, state, a step per panel, the
// player, the listed fighter), one panel state machine and one input rule. A manager owns its
// mode's main menu and every panel that menu can open, gives the pad input to exactly one of
// them at a time, draws them over the battle and turns the player's final choice into its
// result. Each manager names which panel numbers it has; the steps below serve them all.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/pause/command_list.h"
#include "battle/hud/pause/menu_movie.h"
#include "battle/hud/pause/pause_menu_manager.h"

namespace Prelk::GameEvents {
class OptionUIController;
class SimpleCharaSelectWindow;
}  // namespace Prelk::GameEvents

namespace Prelk::Game::Pause {

// Which panel number holds each panel of a manager (0 is always the main menu); -1: none.
struct PanelLayout {
    int32_t trainingOptions = -1;
    int32_t taskList = -1;
    int32_t buttonConfig = -1;
    int32_t fighterSelect = -1;
    int32_t commandList = -1;
    // The result kinds (0..7) the manager accepts, one bit each.
    uint32_t results = 0;
};

// The manager's state word.
inline constexpr int32_t kManagerOpenedThisFrame = 7;
inline constexpr int32_t kManagerOpen = 8;
inline constexpr int32_t kManagerClosed = 9;

// Panel steps.
inline constexpr int32_t kStepIdle = -1;
inline constexpr int32_t kStepCreate = 0;
inline constexpr int32_t kStepWaitLoad = 1;
inline constexpr int32_t kStepLoaded = 2;
inline constexpr int32_t kStepShowAgain = 3;
inline constexpr int32_t kStepRunning = 4;
inline constexpr int32_t kStepClose = 5;  // the main menu: closed, waiting to be shown again
inline constexpr int32_t kStepUnload = 6;
// The task list's own steps: waiting for the scene, then opening.
inline constexpr int32_t kStepWaitShow = 10;
inline constexpr int32_t kStepShow = 11;

// The layer of the button configuration page and the fighter-select window.
inline constexpr uint32_t kPanelLayer = 4;

class PanelPauseMenuManager : public IPauseMenuManager {
public:
    static constexpr int32_t kMaxPanels = 5;

    ~PanelPauseMenuManager() override;

    // Cancels the command list's edition logo step (the arcade and training managers do more).
    void Close() override { commandList_.CancelLogo(); }
    bool IsFullScreen() override;
    void Notify(int32_t kind, int32_t argument) override;
    // Every panel's step in the manager's order; a state of 7 becomes 8 at the end.
    void Update() override;
    void Draw() override;
    void UnloadResources() override;
    int32_t GetFocus() const override { return focus_; }

    // Forgets a decision and leaves the menu closed (the training scene clears its manager
    // once it has loaded).
    void ClearState() {
        result_ = kResultNone;
        state_ = kManagerClosed;
    }
    // Panel i has the input: the menu is open (not just opened), i has the focus and every
    // panel other than i and the main menu is idle.
    bool HasInput(int32_t panel) const;

    int32_t GetState() const { return state_; }
    int32_t GetPanelStep(int32_t panel) const;
    int32_t GetPlayer() const { return player_; }
    int32_t GetFighter() const { return fighter_; }
    int32_t GetPendingNotify() const { return pendingNotify_; }
    bool GetCloseAfter() const { return closeAfter_; }
    const PanelLayout& GetLayout() const { return layout_; }
    CommandList& GetCommandList() { return commandList_; }
    GameEvents::OptionUIController* GetButtonConfig() const { return buttonConfig_.get(); }
    GameEvents::SimpleCharaSelectWindow* GetFighterSelect() const { return fighterSelect_.get(); }

protected:
    explicit PanelPauseMenuManager(const PanelLayout& layout);

    virtual MenuMovie& Menu() = 0;
    // Mode 1 of the managers that end such a pause at once, as if "continue" was chosen.
    void OpenAsContinue();
    // Result -1, state 7 and the player, with the fighter whose command list is shown.
    void BeginOpen(int32_t player, int32_t fighter);
    // The main menu opened for the player, with the input.
    void OpenMenu();
    // The result notifications the manager accepts end the pause here.
    virtual void OnResult(int32_t /*kind*/) {}
    virtual int32_t MapResult(int32_t kind) const { return kind; }
    // The step of the panel a manager has besides the shared ones (training options, task
    // list), run after the main menu's.
    virtual void StepOwnPanel() {}
    virtual void DrawOwnPanel() {}
    // Whether the command list draws in this step.
    virtual bool DrawsCommandList(int32_t step) const { return step != kStepIdle; }
    // Mode of the fighter-select window (3: by the edition options).
    virtual int32_t GetFighterSelectMode() const { return 3; }
    virtual void PrepareButtonConfig(GameEvents::OptionUIController& /*page*/) {}
    // The training manager's close: the command list and the button configuration page go,
    // the main menu keeps the focus and every other panel is idle.
    void ClosePanels();

    void SetStep(int32_t panel, int32_t step);
    int32_t Step(int32_t panel) const { return GetPanelStep(panel); }

    int32_t focus_ = -1;
    int32_t state_ = kManagerClosed;
    int32_t player_ = -1;
    int32_t fighter_ = -1;
    int32_t pendingNotify_ = -1;
    bool closeAfter_ = false;

private:
    void StepMain();
    void StepButtonConfig();
    void StepFighterSelect();
    void StepCommandList();
    void Finish(int32_t result);
    void FinishCloseAfter();
    void DeleteButtonConfig();

    PanelLayout layout_;
    int32_t steps_[kMaxPanels] = {kStepIdle, kStepIdle, kStepIdle, kStepIdle, kStepIdle};
    CommandList commandList_;
    std::unique_ptr<GameEvents::OptionUIController> buttonConfig_;
    std::unique_ptr<GameEvents::SimpleCharaSelectWindow> fighterSelect_;
};

}  // namespace Prelk::Game::Pause
