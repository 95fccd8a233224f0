// The trial pause-menu manager.
#include "battle/hud/pause/trial_pause_menu_manager.h"

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/progress_data.h"

namespace Prelk::Game::Pause {

namespace {

// The task list takes the panel number 1, and the accepted results include going on to the next
// trial. As in any such mask, each kind is a bit number.
PanelLayout TrialLayout() {
    PanelLayout layout;
    layout.taskList = TrialPauseMenuManager::kTaskList;
    layout.buttonConfig = TrialPauseMenuManager::kButtonConfig;
    layout.fighterSelect = TrialPauseMenuManager::kFighterSelect;
    layout.commandList = TrialPauseMenuManager::kCommandList;
    layout.results = (1u << kNotifyContinue) | (1u << kNotifyExit) | (1u << kNotifyRestart) |
                     (1u << kNotifyNextTrial);
    return layout;
}

// The fighter-select window's set: the latest edition's trials (trial-set flag 1) or the first.
constexpr int32_t kLatestTrialSelect = 2;
constexpr int32_t kFirstTrialSelect = 0;

}  // namespace

TrialPauseMenuManager::TrialPauseMenuManager() : PanelPauseMenuManager(TrialLayout()) {}

// The base version is called by its qualified name because this class's own LoadResources is
// empty. The list keeps the trial pointer without owning it, so the record must outlive the list's
// use of it.
void TrialPauseMenuManager::LoadTrialResources(const ITrialRecord* trial) {
    IPauseMenuManager::LoadResources();
    menu_.LoadResources();
    taskList_.Load(trial);
}

bool TrialPauseMenuManager::IsReady() {
    const bool base = IPauseMenuManager::IsReady();
    const bool menu = menu_.IsReady();
    const bool list = taskList_.IsReady();
    // All three were polled above before being joined. The list's poll also makes its movie, so a
    // short-circuit would hold that work back.
    return base && menu && list;
}

void TrialPauseMenuManager::Open(int32_t player, int32_t mode) {
    BeginOpen(player, GetBattleHost()->GetPlayerFighter(player));
    // Drops a notification left over from an earlier opening.
    pendingNotify_ = -1;
    if (mode == kOpenAlternative) {
        // The task list alone, once the scene asks for it.
        focus_ = kTaskList;
        // The next StepOwnPanel moves this to kStepWaitShow, where the panel stays until
        // ShowTaskList is called.
        SetStep(kTaskList, kStepLoaded);
        closeAfter_ = false;
        return;
    }
    OpenMenu();
}

// Only sets the step. The list opens at the next StepOwnPanel, for the player that Open stored.
void TrialPauseMenuManager::ShowTaskList() {
    SetStep(kTaskList, kStepShow);
}

// The flag is raised before the base handles the notification, and it stays up until
// ClearReloadRequest or UnloadResources lowers it.
void TrialPauseMenuManager::Notify(int32_t kind, int32_t argument) {
    if (kind == kNotifyButtonConfigClosed) reloadRequested_ = true;
    PanelPauseMenuManager::Notify(kind, argument);
}

// A list that is not running needs no refill, since opening it reads the record anyway. The refill
// itself waits for the next StepOwnPanel.
void TrialPauseMenuManager::GoOn() {
    if (Step(kTaskList) == kStepRunning) SetStep(kTaskList, kStepShowAgain);
}

// There are no create or load steps as the training options have, because the list is loaded
// together with the manager's resources.
void TrialPauseMenuManager::StepOwnPanel() {
    switch (Step(kTaskList)) {
        case kStepLoaded:
            SetStep(kTaskList, kStepWaitShow);
            break;
        case kStepShow:
            taskList_.Open(player_, this);
            SetStep(kTaskList, kStepRunning);
            break;
        case kStepShowAgain:
            taskList_.Reshow();
            SetStep(kTaskList, kStepRunning);
            break;
        case kStepRunning:
            taskList_.Update(HasInput(kTaskList));
            break;
        case kStepClose:
            // Passing false keeps the movie advancing while the close button is ignored. The step
            // is not changed here.
            taskList_.Update(false);
            break;
        default:
            break;
    }
}

// In the waiting and show steps nothing is drawn; the list appears once it has been opened.
void TrialPauseMenuManager::DrawOwnPanel() {
    if (Step(kTaskList) == kStepRunning) taskList_.Draw();
}

// Without progress data the first set is chosen.
int32_t TrialPauseMenuManager::GetFighterSelectMode() const {
    const ProgressData* progress = GetMenuProgressData();
    return progress != nullptr && progress->GetTrialSetFlag() == 1 ? kLatestTrialSelect
                                                                   : kFirstTrialSelect;
}

// Lowers the flag so that a request does not carry over to the next load.
void TrialPauseMenuManager::UnloadResources() {
    reloadRequested_ = false;
    taskList_.Unload();
    PanelPauseMenuManager::UnloadResources();
}

}  // namespace Prelk::Game::Pause
