// The training pause-menu manager.
#include "battle/hud/pause/training_pause_menu_manager.h"

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/menu/option_ui_controller.h"
#include "data/records/progress_data.h"

namespace Prelk::Game::Pause {

namespace {

// Maps the base class's panel kinds to this menu's panel numbers. It is a free function over
// constants because the base constructor takes the layout before menu_ and options_ exist.
PanelLayout TrainingLayout() {
    PanelLayout layout;
    layout.trainingOptions = TrainingPauseMenuManager::kTrainingOptions;
    layout.buttonConfig = TrainingPauseMenuManager::kButtonConfig;
    layout.fighterSelect = TrainingPauseMenuManager::kFighterSelect;
    layout.commandList = TrainingPauseMenuManager::kCommandList;
    // Each notification kind serves as a bit number, so a kind of 3 would add 1u << 3 = 8 to the
    // mask. The kinds must stay below 32 to fit.
    layout.results = (1u << kNotifyContinue) | (1u << kNotifyExit) |
                     (1u << kNotifyCharacterChange) | (1u << kNotifyRestart);
    return layout;
}

// The training menu's items the manager sets, by their place in the movie's list.
constexpr int32_t kMenuRestart = 1;
constexpr int32_t kMenuCharacterChange = 5;
constexpr int32_t kMenuStore = 6;
constexpr int32_t kMenuRestore = 7;
constexpr int32_t kMenuFightRequests = 8;

}  // namespace

TrainingPauseMenuManager::TrainingPauseMenuManager() : PanelPauseMenuManager(TrainingLayout()) {}

// Only the menu loads here with the base. The options load when their panel reaches kStepCreate.
void TrainingPauseMenuManager::LoadResources() {
    IPauseMenuManager::LoadResources();
    menu_.LoadResources();
}

bool TrainingPauseMenuManager::IsReady() {
    // Both are polled every frame: each steps its own load.
    const bool base = IPauseMenuManager::IsReady();
    const bool menu = menu_.IsReady();
    // The two answers are joined only after both calls; a direct && between the calls would skip
    // the menu's poll while the base is not ready.
    return base && menu;
}

// The alternative mode returns before BeginOpen, so none of the item settings below are touched.
// Otherwise the menu is opened first and its items are set afterwards.
void TrainingPauseMenuManager::Open(int32_t player, int32_t mode) {
    if (mode == kOpenAlternative) {
        OpenAsContinue();
        return;
    }
    // Without full control the command list is the other player's.
    const int32_t listed = online_ && !fullControl_ ? 1 - player : player;
    // With player 0, online and without full control, listed is 1 - 0 = 1. The player still opens
    // the menu as 0; only the fighter passed on changes. This needs player to be 0 or 1.
    BeginOpen(player, GetBattleHost()->GetPlayerFighter(listed));
    OpenMenu();
    const bool all = MayChangeEverything();
    menu_.EnableItem(kMenuRestart, all);
    menu_.EnableItem(kMenuCharacterChange, all);
    // Hiding depends on online_ alone, so full control does not bring these items back. Offline
    // the same calls pass false.
    menu_.HideItem(kMenuStore, online_);
    menu_.HideItem(kMenuRestore, online_);
    menu_.HideItem(kMenuFightRequests, online_);
    const ProgressData* progress = GetMenuProgressData();
    // Without progress data the item is switched off, as it is when no fight request is reserved.
    menu_.EnableItem(kMenuFightRequests,
                     progress != nullptr && progress->GetFightRequest().Reserved != 0);
}

// Does at once what kStepClose and kStepUnload do over two StepOwnPanel calls, so the options end
// whatever step their panel is in.
void TrainingPauseMenuManager::Close() {
    GetCommandList().CancelLogo();
    options_.Close();
    menu_.DropDialog();
    options_.Unload();
    ClosePanels();
}

// Takes one step per call: create, wait for the load, open, run; then close, unload, idle. The
// switch itself never enters kStepCreate or kStepClose, so those two are set from outside it.
void TrainingPauseMenuManager::StepOwnPanel() {
    switch (Step(kTrainingOptions)) {
        case kStepCreate:
            options_.Load();
            SetStep(kTrainingOptions, kStepWaitLoad);
            break;
        case kStepWaitLoad:
            if (options_.IsReady()) SetStep(kTrainingOptions, kStepLoaded);
            break;
        // The items are set again at each opening, after Open. Online hides 0 to 3, 9 and 10; 4 to
        // 6 are only switched off, and only without full control. Items 7 and 8 are left alone.
        case kStepLoaded: {
            options_.Open(player_, this);
            const bool all = MayChangeEverything();
            for (int32_t item = 0; item <= 3; ++item) options_.HideItem(item, online_);
            for (int32_t item = 4; item <= 6; ++item) options_.EnableItem(item, all);
            options_.HideItem(9, online_);
            options_.HideItem(10, online_);
            SetStep(kTrainingOptions, kStepRunning);
            break;
        }
        case kStepRunning:
            // Runs on without input too; the flag only tells the options whether they may react.
            options_.Update(HasInput(kTrainingOptions));
            break;
        case kStepClose:
            options_.Close();
            SetStep(kTrainingOptions, kStepUnload);
            break;
        case kStepUnload:
            options_.Unload();
            SetStep(kTrainingOptions, kStepIdle);
            break;
        default:
            break;
    }
}

void TrainingPauseMenuManager::PrepareButtonConfig(GameEvents::OptionUIController& page) {
    if (online_) page.SetOnlineSession(true);
}

// Covers a teardown while the options are still open and their own unload step has not run. After
// Close this is a second Unload.
void TrainingPauseMenuManager::UnloadResources() {
    options_.Unload();
    PanelPauseMenuManager::UnloadResources();
}

// The result is read before the reset, so a second call returns kResultNone until a new result is
// set.
int32_t TrainingPauseMenuManager::TakeResult() {
    const int32_t result = GetResult();
    result_ = kResultNone;
    return result;
}

}  // namespace Prelk::Game::Pause
