// The pause-menu managers' shared record, panel steps and input rule.
#include "battle/hud/pause/panel_pause_menu_manager.h"

#include <new>

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/menu/option_ui_controller.h"
#include "data/menu/simple_chara_select_window.h"

namespace Prelk::Game::Pause {

PanelPauseMenuManager::PanelPauseMenuManager(const PanelLayout& layout) : layout_(layout) {}

// Defined here, where the option page's and fighter window's types are complete, as deleting the
// owned objects needs.
PanelPauseMenuManager::~PanelPauseMenuManager() = default;

// The layout gives a panel it lacks a negative index, which reads as idle here and is ignored by
// SetStep.
int32_t PanelPauseMenuManager::GetPanelStep(int32_t panel) const {
    return panel >= 0 && panel < kMaxPanels ? steps_[panel] : kStepIdle;
}

void PanelPauseMenuManager::SetStep(int32_t panel, int32_t step) {
    if (panel >= 0 && panel < kMaxPanels) steps_[panel] = step;
}

bool PanelPauseMenuManager::IsFullScreen() {
    // The index is tested first because focus_ is -1 after Finish and a missing panel's index is
    // negative too; comparing alone could match the two.
    return (layout_.fighterSelect >= 0 && focus_ == layout_.fighterSelect) ||
           (layout_.commandList >= 0 && focus_ == layout_.commandList);
}

bool PanelPauseMenuManager::HasInput(int32_t panel) const {
    // state_ becomes kManagerOpen only at the end of the first Update, so no panel gets input in
    // the frame the menu opens.
    if (state_ != kManagerOpen || focus_ != panel) return false;
    // Starts at 1 because the main menu's step isn't idle under the other panels and would block
    // them. A closing panel does block: after the button config hands back the focus, the menu
    // waits until that panel has unloaded and gone idle.
    for (int32_t other = 1; other < kMaxPanels; ++other) {
        // The trial's task list keeps running under the other panels.
        if (other == panel || other == layout_.taskList) continue;
        if (steps_[other] != kStepIdle) return false;
    }
    return true;
}

void PanelPauseMenuManager::OpenAsContinue() {
    Close();
    // Set after Close, so that nothing Close does to the result can replace it.
    result_ = kResultContinue;
}

void PanelPauseMenuManager::BeginOpen(int32_t player, int32_t fighter) {
    result_ = kResultNone;
    state_ = kManagerOpenedThisFrame;
    player_ = player;
    fighter_ = fighter;
}

void PanelPauseMenuManager::OpenMenu() {
    // Clears what an interrupted earlier opening may have left, such as a fighter choice waiting
    // to open the command list.
    pendingNotify_ = -1;
    Menu().Open(player_, this);
    focus_ = 0;
    steps_[0] = kStepRunning;
    closeAfter_ = false;
}

// Ends the session for every outcome. With focus_ at -1 and the state closed, HasInput is false
// for each panel and Draw does nothing.
void PanelPauseMenuManager::Finish(int32_t result) {
    result_ = result;
    state_ = kManagerClosed;
    focus_ = -1;
}

// Leaving from a panel waits until that panel has unloaded; only then is it reported as continue.
// The flag is cleared first, so it is used once.
void PanelPauseMenuManager::FinishCloseAfter() {
    if (!closeAfter_) return;
    closeAfter_ = false;
    Notify(kNotifyContinue, 0);
}

// Two families of kinds arrive here. The results end the session, while the others move the focus
// or set a step that the next matching Step method carries out.
void PanelPauseMenuManager::Notify(int32_t kind, int32_t) {
    if (kind >= kNotifyContinue && kind <= kNotifySaveAndExit) {
        // Bit number kind of the layout's results tells whether this menu offers the outcome: kind
        // 2 would test 1u << 2, which is 4. Without the bit the menu stays open.
        if ((layout_.results & (1u << kind)) == 0) return;
        // Called while the manager still has its state and focus, which Finish then clears.
        OnResult(kind);
        Finish(MapResult(kind));
        return;
    }
    // The panel a kind opens or closes; kinds of panels the manager lacks change nothing.
    auto open = [this](int32_t panel, int32_t step) {
        if (panel < 0) return;
        focus_ = panel;
        steps_[panel] = step;
    };
    auto close = [this](int32_t panel) {
        // Closing leaves focus_ alone, so a closed notice and a back-to-menu notice may come in
        // either order with the same outcome: focus on the menu, the panel at kStepClose.
        if (panel >= 0) steps_[panel] = kStepClose;
    };
    switch (kind) {
        case kNotifyBackToMenu:
            open(0, kStepShowAgain);
            break;
        case kNotifyShowTaskList:
            open(layout_.taskList, kStepShowAgain);
            break;
        case kNotifyOpenTrainingOptions:
            open(layout_.trainingOptions, kStepCreate);
            break;
        case kNotifyOpenButtonConfig:
            open(layout_.buttonConfig, kStepCreate);
            break;
        case kNotifyOpenFighterSelect:
            open(layout_.fighterSelect, kStepCreate);
            break;
        case kNotifyOpenCommandList:
            open(layout_.commandList, kStepCreate);
            break;
        case kNotifyMenuClosed:
            // For the main menu kStepClose is a resting step: StepMain does nothing with it until
            // kNotifyBackToMenu asks for it to be shown again.
            close(0);
            break;
        case kNotifyTaskListClosed:
            close(layout_.taskList);
            break;
        case kNotifyTrainingOptionsClosed:
            close(layout_.trainingOptions);
            break;
        case kNotifyButtonConfigClosed:
            close(layout_.buttonConfig);
            break;
        case kNotifyFighterSelectClosed:
            close(layout_.fighterSelect);
            break;
        case kNotifyCommandListClosed:
            close(layout_.commandList);
            break;
        default:
            break;
    }
}

// The order decides when a change takes effect: a command list requested by the fighter window
// starts loading in the same frame, but a return to the menu is handled in the next one.
void PanelPauseMenuManager::Update() {
    StepMain();
    StepOwnPanel();
    StepFighterSelect();
    StepCommandList();
    StepButtonConfig();
    // Guarded by the test because a step above may have finished the session; a plain assignment
    // would open it again.
    if (state_ == kManagerOpenedThisFrame) state_ = kManagerOpen;
}

void PanelPauseMenuManager::StepMain() {
    switch (steps_[0]) {
        case kStepShowAgain:
            Menu().Reshow();
            steps_[0] = kStepRunning;
            break;
        case kStepRunning:
            // Called with or without input, unlike the button config page, which isn't updated at
            // all while it lacks input.
            Menu().Update(HasInput(0));
            break;
        default:
            break;
    }
}

// Moves at most one step per call, so even an instant load takes three frames: create, wait,
// start. The page first runs in the fourth. It is made anew for each opening, as kStepUnload
// deletes it.
void PanelPauseMenuManager::StepButtonConfig() {
    const int32_t panel = layout_.buttonConfig;
    if (panel < 0) return;
    GameEvents::OptionUIController* page = buttonConfig_.get();
    switch (steps_[panel]) {
        case kStepCreate:
            if (page == nullptr) {
                // Without option data the page works on its own copy of the options.
                buttonConfig_.reset(new (std::nothrow) GameEvents::OptionUIController(nullptr, player_));
                page = buttonConfig_.get();
                // Tried again next frame.
                if (page == nullptr) return;
            }
            PrepareButtonConfig(*page);
            page->LoadResources();
            steps_[panel] = kStepWaitLoad;
            break;
        case kStepWaitLoad:
            if (page != nullptr && page->CreateMovie()) steps_[panel] = kStepLoaded;
            break;
        case kStepLoaded:
            if (page == nullptr) break;
            page->Start();
            steps_[panel] = kStepRunning;
            break;
        case kStepRunning:
            if (page == nullptr || !HasInput(panel)) break;
            page->Update();
            page->PostUpdate();
            if (page->GetResult() == GameEvents::OptionUIController::kResultBack) {
                // Back closes the page and gives the menu the focus. Leaving, below, does only the
                // first and sets closeAfter_, so the menu isn't shown again before the session
                // ends.
                Notify(kNotifyButtonConfigClosed, 0);
                Notify(kNotifyBackToMenu, 0);
            } else if (page->GetResult() == GameEvents::OptionUIController::kResultLeave) {
                Notify(kNotifyButtonConfigClosed, 0);
                closeAfter_ = true;
            }
            break;
        case kStepClose:
            if (page == nullptr) break;
            // While closing, the page gets only PostUpdate, whatever HasInput says, until it
            // reports that it has closed.
            page->PostUpdate();
            if (page->GetResult() == GameEvents::OptionUIController::kResultClosed)
                steps_[panel] = kStepUnload;
            break;
        case kStepUnload:
            DeleteButtonConfig();
            steps_[panel] = kStepIdle;
            FinishCloseAfter();
            break;
        default:
            break;
    }
}

// Does nothing without a page, so ClosePanels and UnloadResources can call it at any step.
void PanelPauseMenuManager::DeleteButtonConfig() {
    if (buttonConfig_ != nullptr) buttonConfig_->UnloadResources();
    buttonConfig_.reset();
}

void PanelPauseMenuManager::StepFighterSelect() {
    const int32_t panel = layout_.fighterSelect;
    if (panel < 0) return;
    GameEvents::SimpleCharaSelectWindow* window = fighterSelect_.get();
    switch (steps_[panel]) {
        case kStepCreate:
            // The window is made the first time and kept for the next openings.
            if (window == nullptr) {
                fighterSelect_.reset(new (std::nothrow)
                                         GameEvents::SimpleCharaSelectWindow(GetFighterSelectMode()));
                window = fighterSelect_.get();
                // The step stays kStepCreate, so the next frame tries again.
                if (window == nullptr) return;
                window->SetGuideResource(GetMenuGuides());
            }
            // Needed at every opening, since kStepUnload releases the resources while keeping the
            // window.
            window->LoadResources();
            steps_[panel] = kStepWaitLoad;
            break;
        case kStepWaitLoad:
            if (window != nullptr && window->IsLoaded()) steps_[panel] = kStepLoaded;
            break;
        case kStepLoaded: {
            if (window == nullptr) break;
            const GameEvents::SimpleCharaSelectParam param{player_, fighter_, 1, 1};
            window->Open(&param);
            steps_[panel] = kStepRunning;
            // A choice kept from the last opening would otherwise open the command list even after
            // the player backed out of this one.
            pendingNotify_ = -1;
            break;
        }
        case kStepRunning: {
            if (window == nullptr || !HasInput(panel)) break;
            const int32_t event = window->Update();
            if (event == GameEvents::SimpleCharaSelectWindow::kDecided) {
                // The choice is used by the command list's load and background, and is the
                // starting selection the next time the window opens.
                fighter_ = window->GetSelectedIndex();
                pendingNotify_ = kNotifyOpenCommandList;
                Notify(kNotifyFighterSelectClosed, 0);
            } else if (event == GameEvents::SimpleCharaSelectWindow::kBack) {
                Notify(kNotifyBackToMenu, 0);
                Notify(kNotifyFighterSelectClosed, 0);
            } else if (event == GameEvents::SimpleCharaSelectWindow::kAborted) {
                Notify(kNotifyFighterSelectClosed, 0);
                // The menu isn't shown again. pendingNotify_ is still -1, so no list opens either,
                // and the unload step ends the session.
                closeAfter_ = true;
            }
            break;
        }
        case kStepClose:
            if (window == nullptr) break;
            // The window's own Update plays out the closing, so it must run here without the input
            // check of kStepRunning.
            if (window->Update() == GameEvents::SimpleCharaSelectWindow::kFinished) {
                steps_[panel] = kStepUnload;
                // The command list of the fighter chosen opens once the window has closed.
                if (pendingNotify_ != -1) Notify(pendingNotify_, 0);
            }
            break;
        case kStepUnload:
            if (window != nullptr) {
                window->Close();
                window->UnloadResources();
            }
            steps_[panel] = kStepIdle;
            FinishCloseAfter();
            break;
        default:
            break;
    }
}

void PanelPauseMenuManager::StepCommandList() {
    const int32_t panel = layout_.commandList;
    if (panel < 0) return;
    switch (steps_[panel]) {
        case kStepCreate:
            commandList_.Load(fighter_);
            steps_[panel] = kStepWaitLoad;
            break;
        case kStepWaitLoad:
            if (commandList_.IsReady()) steps_[panel] = kStepLoaded;
            break;
        case kStepLoaded:
            commandList_.Open(player_, this);
            steps_[panel] = kStepRunning;
            break;
        // There is no result to read here: the list got this manager in Open, and its step changes
        // through Notify.
        case kStepRunning:
            commandList_.Update(HasInput(panel));
            break;
        case kStepClose:
            commandList_.CancelLogo();
            // The unload waits for the next frame, so the list's logo is cancelled a frame before
            // its resources go.
            steps_[panel] = kStepUnload;
            break;
        case kStepUnload:
            commandList_.Unload();
            steps_[panel] = kStepIdle;
            break;
        default:
            break;
    }
}

void PanelPauseMenuManager::Draw() {
    if (state_ == kManagerClosed) return;
    const bool listShown = layout_.commandList >= 0 && focus_ == layout_.commandList;
    // The background gets a fighter only while the command list has the focus; -1 stands for none.
    DrawBackground(listShown ? fighter_ : -1);
    Menu().Draw();
    if (layout_.commandList >= 0 && DrawsCommandList(steps_[layout_.commandList]))
        commandList_.Draw();
    DrawOwnPanel();
    auto shown = [this](int32_t panel) {
        // Closing panels are still drawn, so their closing stays visible; loading ones are not.
        return panel >= 0 && (steps_[panel] == kStepRunning || steps_[panel] == kStepClose);
    };
    if (buttonConfig_ != nullptr && shown(layout_.buttonConfig)) buttonConfig_->Draw(kPanelLayer);
    if (fighterSelect_ != nullptr && shown(layout_.fighterSelect))
        fighterSelect_->Render(kPanelLayer);
}

// Drops the open panels at once, skipping their close steps, and puts the main menu back in front
// with the step OpenMenu gives it.
void PanelPauseMenuManager::ClosePanels() {
    commandList_.CancelLogo();
    commandList_.Unload();
    DeleteButtonConfig();
    focus_ = 0;
    steps_[0] = kStepRunning;
    for (int32_t panel = 1; panel < kMaxPanels; ++panel) steps_[panel] = kStepIdle;
}

void PanelPauseMenuManager::UnloadResources() {
    commandList_.Unload();
    DeleteButtonConfig();
    if (fighterSelect_ != nullptr) {
        // Closed before its resources are released, in the same order as in the unload step.
        fighterSelect_->Close();
        fighterSelect_->UnloadResources();
    }
    fighterSelect_.reset();
    Menu().UnloadResources();
    // The base class's part comes last, after the panels and the menu have let go of their
    // resources.
    IPauseMenuManager::UnloadResources();
}

}  // namespace Prelk::Game::Pause
