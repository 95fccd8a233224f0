// The trial battle scene.
#include "scenes/offline/trial_battle.h"

#include <algorithm>
#include <cstdio>

#include "battle/base/battle_hooks.h"
#include "battle/system/request.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"
#include "input/pad_system.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/vs_battle.h"

namespace Prelk::GameEvents {

namespace {

// Runs one trial fight as a scene, from building the battle's request to the return to the trial
// list. Initialize finds the trial data shared by the scene above, fills the request and begins
// the loads, which IsInitialized then polls. After Start, three task handles carry each frame, and
// the scene changes phase by putting another method on a handle: watching the battle, showing the
// result, waiting for a restart, leaving. The battle reports its steps through status_, and the
// last one reported decides whether a normal end is a clear. This pointer names the running scene
// from Start to Stop.
TrialBattle* g_activeBattle = nullptr;

constexpr int32_t kLatestRegulation = 14;
constexpr int32_t kBaseRegulation = 1;
constexpr int32_t kTrialSpeedLevel = 2;
constexpr int32_t kTrialStage = 0;
constexpr int32_t kGuideIcon = 9;
constexpr uint32_t kGuideLayer = 255;
constexpr float kFrameSeconds = 1.0f / 60.0f;

bool IsRosterFighter(int32_t fighter) {
    return fighter >= 0 && fighter < Game::TrialFile::kFighterCount;
}

int32_t DefaultVoiceFlag(int32_t fighter) {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetFighterVoiceFlag(fighter) : 1;
}

bool IsCleared(int32_t fighter, int32_t level) {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr && progress->IsTrialCleared(fighter, level);
}

}  // namespace

// dynamic_cast gives null for a null scene as well as for one that is no ITrialModeOwner, so one
// test covers both. The result points into the owner's data, so GoToNextLevel's new level is seen
// there too.
TrialModeData* FindTrialData(const Event::EventBase* scene, int depth) {
    auto* owner = dynamic_cast<ITrialModeOwner*>(SceneAbove(scene, depth));
    return owner != nullptr ? &owner->GetTrialData() : nullptr;
}

// The request ends up holding the addresses of the pause menu, the step callback and the trial
// entry, so these must outlive the battle set up from it. The reset comes before the checks, which
// means a false return leaves a reset request and not the previous one.
bool FillTrialRequest(Game::Request* request, const PlayerSelection (&slots)[2],
                      const TrialRequestInputs& in) {
    request->Reset();
    const PlayerSelection& first = slots[0];
    // No battle without the trial: its steps are what the battle follows.
    if (in.entry == nullptr || first.valid == 0 || !IsRosterFighter(first.bytes[0])) return false;
    const int32_t regulation = in.latestSet ? kLatestRegulation : kBaseRegulation;
    const int32_t setting = in.entry->GetSelectionValue();
    request->SetComDifficulty(kTrialComLevel);
    request->SetTimeLimit(Game::kNoTimeLimit);
    request->SetRoundCount(kTrialRounds);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(kTrialBattleKind);
    request->SetSpeedLevel(kTrialSpeedLevel);
    request->SetRuleParam9(0);
    request->SetOnlineBattle(0);
    request->SetReplayMode(0);
    request->SetLanguage(in.language);
    request->SetModeRule(nullptr);
    request->SetContinueAllowed(0);
    request->SetWinTarget(0);
    request->SetPauseMenuManager(in.pauseMenu);
    request->SetDisplayOptions(in.display);
    request->SetRuleRegulation(regulation);
    request->SetContext2(in.status);
    // The level goes first and the cleared flag second: level 4, already cleared, gives 4 and 1.
    // TrialRestartRecord keeps the same order so that a restarted battle reads them alike.
    request->SetPair(in.level, in.cleared ? 1 : 0);
    request->SetContext3(in.entry);
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerSelection& slot = slots[side];
        if (slot.valid != 0) {
            const int32_t fighter = slot.bytes[0];
            request->SetFighter(side, fighter);
            request->SetCostume(side, slot.bytes[1]);
            request->SetColor(side, slot.bytes[2]);
            request->SetSelection3(side, slot.bytes[4]);
            request->SetRegulation(side, regulation);
            // The entry's setting applies to the player alone: a trial with setting 3 gives side 0
            // a 3 and side 1 a 0.
            request->SetFinishSelect(side, side == 0 ? setting : 0);
            request->SetVoiceFlag(side, in.voiceFlag != nullptr ? in.voiceFlag(fighter) : 1);
            request->SetControlKind(side, side == 0 ? Game::kControlLocal : Game::kControlComputer);
            request->SetSpecialFlag(side, 0);
            if (side == 0) {
                request->SetStage(kTrialStage);
                request->SetBgmId(kTrialBgm);
                request->SetMainPlayer(0);
            }
        }
        // Both sides, set or not: the defaults with the trial's own entries (each only where
        // it lies in the entry's range, as the request checks).
        request->SetBehaviourSettings(side, nullptr);
        for (int32_t entry : kTrialBehaviourEntries)
            request->SetBehaviourSetting(side, entry, kTrialBehaviourValue);
    }
    return true;
}

TrialExit ClassifyTrialExit(int32_t exitRequest) {
    if (exitRequest == 0) return TrialExit::kResult;
    if (exitRequest == kTrialExitNextLevel) return TrialExit::kNextLevel;
    return TrialExit::kLeave;
}

TrialChoice ClassifyTrialChoice(int32_t choice) {
    switch (choice) {
        case 0:
            return TrialChoice::kNextLevel;
        case 1:
            return TrialChoice::kRetry;
        case 2:
            return TrialChoice::kLeave;
        default:
            return TrialChoice::kNone;
    }
}

// With 24 trials, level 22 gives 23, and 23 gives 23 again because 24 is clamped back. The early
// return is needed because std::clamp is undefined when its upper bound, count - 1, lies below the
// lower one.
int32_t NextTrialLevel(int32_t level, int32_t count) {
    if (count <= 0) return 0;
    return std::clamp(level + 1, 0, count - 1);
}

Game::Battle::RestartRecord TrialRestartRecord(Game::TrialEntry* entry, int32_t level,
                                               bool cleared) {
    Game::Battle::RestartRecord record;
    record.context = entry;
    // As the request's pair: the pause reads the first word as the trial number.
    record.pair[0] = level;
    record.pair[1] = cleared ? 1 : 0;
    record.sideParam22 = 0;
    return record;
}

// Looks at the length of the record's last list. If that is 2, a last step of 2 is complete, while
// 1 and 3 are not. A length of 0 is refused, because the last step starts at 0 and would match it
// at once.
bool IsTrialComplete(const Game::TrialEntry* entry, int32_t lastStep) {
    if (entry == nullptr) return false;
    const Game::Battle::TrialRecord* record = entry->GetTrialRecord();
    if (record == nullptr || record->steps == nullptr || record->stepCount <= 0) return false;
    const int32_t length = record->steps[record->stepCount - 1].length;
    return length > 0 && lastStep == length;
}

// Works over several frames. One call hands the pause's request to the task list, the list
// replaces its movie in its own Update, and a later call finds it rebuilt and fills it. While
// there is no movie the rebuilt flag is left set, so the next call tries again.
void StepTrialReload(Game::Pause::TrialPauseMenuManager* pause, Game::TrialTasks* tasks,
                     const Game::TrialFile& file, int32_t level) {
    if (pause->IsReloadRequested()) {
        pause->ClearReloadRequest();
        tasks->RequestReload();
    }
    if (!tasks->IsRebuilt() || !tasks->HasMovie()) return;
    // Without this the list would be filled again, and the pause told to go on, every frame.
    tasks->ClearRebuilt();
    pause->GoOn();
    Game::ListTrialSteps(tasks, file, level);
    tasks->Advance();
    tasks->SetPosition(Game::kTrialTasksX, Game::kTrialTasksY);
}

// ---------------------------------------------------------------------------------------------
// TrialBattle

TrialBattle::TrialBattle(const Event::EventCreateParam* param)
    : EventBase(param), menu_(VsBattle::GetServices()->GetResultDialogs()) {}

TrialBattle::~TrialBattle() {
    Finalize();
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

TrialBattle* TrialBattle::GetActive() {
    return g_activeBattle;
}

int32_t TrialBattle::Fighter() const {
    return data_ != nullptr ? data_->slots[0].bytes[0] : -1;
}

// Failure is not returned to the caller: a missing entry or a refused setup leaves setUp_ false,
// and WatchUpdate later turns that into the way back. loaded_ is set even then, so that Finalize
// releases what was taken.
void TrialBattle::Initialize() {
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    data_ = FindTrialData(this, 1);
    if (request_ != nullptr && data_ != nullptr) {
        TrialRequestInputs in;
        in.level = data_->level;
        in.cleared = IsCleared(Fighter(), data_->level);
        in.latestSet = data_->latestSet;
        in.language = Game::Battle::HookLanguageIndex();
        if (IRootServices* root = GetRootServices()) root->GetBattleDisplayOptions(&in.display);
        in.voiceFlag = &DefaultVoiceFlag;
        in.pauseMenu = &pause_;
        in.status = &status_;
        in.entry = data_->file.GetTrialEntry(data_->level);
        if (FillTrialRequest(request_, data_->slots, in))
            setUp_ = VsBattle::GetServices()->Setup(request_);
        std::printf("scene: %s: trial %d of fighter %d%s\n", GetName(), data_->level, Fighter(),
                    in.entry == nullptr ? ": the trial file has no such trial"
                    : setUp_            ? ""
                                        : ": cannot be set up");
        std::fflush(stdout);
        data_->file.SetTrialNumber(data_->level);
        menu_.LoadTrial(data_->level);
        pause_.LoadTrialResources(&data_->file);
        tasks_.Load(Fighter(), data_->latestSet);
    }
    IRootServices* root = GetRootServices();
    guide_.Load(root != nullptr ? root->GetNavigationResource() : nullptr);
    loaded_ = true;
}

// Answers 1 at once when there is nothing to fight, so that the scene can start and then leave by
// itself; 0 means it has to be asked again.
int TrialBattle::IsInitialized() {
    if (data_ == nullptr || !setUp_) return 1;
    // Each is polled every frame: each ready test steps its own load.
    const bool menu = menu_.CreateTrialIfLoaded();
    const bool pause = pause_.IsReady();
    const bool tasks = tasks_.CreateIfLoaded();
    // Tested only after all three calls: chained with &&, a menu still loading would keep the
    // pause and the task list from being polled.
    if (!menu || !pause || !tasks) return 0;
    return PollBattleLoad(VsBattle::GetServices(), GetName(), "trial", &setUp_);
}

void TrialBattle::InstallWatchTasks() {
    InstallStep(&updateTask_, this, &TrialBattle::WatchUpdate);
    InstallStep(&postUpdateTask_, this, &TrialBattle::PostUpdate);
    InstallStep(&renderTask_, this, &TrialBattle::BattleRender);
}

void TrialBattle::ListSteps() {
    if (data_ != nullptr) Game::ListTrialSteps(&tasks_, data_->file, data_->level);
}

// The tasks are registered and installed before the setUp_ test because WatchUpdate must run even
// without a battle; it is what leaves the scene then.
void TrialBattle::Start() {
    AnnounceScene(GetName());
    g_activeBattle = this;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, kTrialBattleGroup, 0, "UPDATE");
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, kTrialBattleGroup, 0,
                                 "POSTUPDATE");
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, kTrialBattleGroup, 0, "RENDER");
    }
    InstallWatchTasks();
    resultShown_ = false;
    // Starting from 1 makes the first post-update without hidden bits see a change, 0 against 1,
    // and apply the guide.
    lastStateBits_ = 1;
    status_.Reset();
    if (!setUp_) return;
    VsBattle::GetServices()->Start();
    started_ = true;
    ListSteps();
    tasks_.Advance();
    guide_.Clear();
    guide_.AddIcon(kGuideIcon);
    guide_.AddText("ID_NAV_0009");
    guide_.Apply();
    guide_.Fade(0);
    tasks_.SetPosition(Game::kTrialTasksX, Game::kTrialTasksY);
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetAssignmentRecord(0);
}

void TrialBattle::WatchUpdate(Eva::EmTaskHandle*) {
    if (!started_) {
        // No trial to fight (no entry, or a battle that would not set up): back to the list.
        Leave();
        return;
    }
    IVsBattleServices* services = VsBattle::GetServices();
    services->Update();
    if (!services->IsFinished()) return;
    switch (ClassifyTrialExit(services->GetResultCode())) {
        case TrialExit::kResult:
            ShowResult();
            break;
        case TrialExit::kNextLevel:
            InstallStep(&postUpdateTask_, this, &TrialBattle::Nothing);
            GoToNextLevel();
            break;
        case TrialExit::kLeave:
            Leave();
            break;
    }
}

// data_ needs no null test here: a finished battle requires started_, that requires setUp_, and
// Initialize sets it only with data_ present. All three handles change together, so the menu takes
// over in one go.
void TrialBattle::ShowResult() {
    const int32_t level = data_->level;
    const Game::TrialEntry* entry = data_->file.GetTrialEntry(level);
    // A normal end counts only when the battle reported the trial's last step.
    const bool complete = IsTrialComplete(entry, status_.GetLastStep());
    if (complete) {
        if (Game::ProgressData* progress = Game::GetRootProgressData())
            progress->RecordTrialClear(Fighter(), level);
    }
    std::printf("scene: %s: trial %d ended at step %d%s\n", GetName(), level, status_.GetLastStep(),
                complete ? ", cleared" : "");
    std::fflush(stdout);
    menu_.ShowTrial(level);
    resultShown_ = true;
    InstallStep(&updateTask_, this, &TrialBattle::ResultUpdate);
    InstallStep(&postUpdateTask_, this, &TrialBattle::ResultPostUpdate);
    InstallStep(&renderTask_, this, &TrialBattle::ResultRender);
}

void TrialBattle::ResultUpdate(Eva::EmTaskHandle*) {
    VsBattle::GetServices()->Update();
    if (!menu_.IsDecided()) return;
    switch (ClassifyTrialChoice(menu_.GetChoice())) {
        case TrialChoice::kNextLevel:
            menu_.ClearChoice();
            InstallStep(&postUpdateTask_, this, &TrialBattle::Nothing);
            GoToNextLevel();
            break;
        case TrialChoice::kRetry:
            menu_.ClearChoice();
            InstallStep(&postUpdateTask_, this, &TrialBattle::Nothing);
            Restart();
            // Retry keeps the same trial, so RetryUpdate just sets the cursor back. Until the
            // restart is done the render handle still holds ResultRender.
            InstallStep(&updateTask_, this, &TrialBattle::RetryUpdate);
            break;
        case TrialChoice::kLeave:
            Leave();
            break;
        case TrialChoice::kNone:
            break;
    }
}

// On the last trial the clamped level is the current one, so level 23 of 24 is started again. The
// new level is written to the shared data before Restart, which reads it from there.
void TrialBattle::GoToNextLevel() {
    const int32_t next = NextTrialLevel(data_->level, data_->file.GetTrialCount());
    if (data_->file.GetTrialEntry(next) == nullptr) {
        Leave();
        return;
    }
    data_->level = next;
    data_->file.SetTrialNumber(next);
    Restart();
    InstallStep(&updateTask_, this, &TrialBattle::RelistUpdate);
}

// Only asks for the restart; the caller must install RelistUpdate or RetryUpdate to wait for it.
// The cleared flag is looked up anew, so that a clear ShowResult has just recorded can reach the
// new record.
void TrialBattle::Restart() {
    resultShown_ = false;
    status_.Reset();
    const int32_t level = data_->level;
    VsBattle::GetServices()->RestartWith(
        TrialRestartRecord(data_->file.GetTrialEntry(level), level, IsCleared(Fighter(), level)));
}

// Holds the update handle until the services report kFlowRestarted, and only then replaces the old
// trial's steps and goes back to watching.
void TrialBattle::RelistUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    services->Update();
    if (services->GetFlowState() != kFlowRestarted) return;
    tasks_.Rebuild();
    ListSteps();
    tasks_.ResetCursor();
    InstallWatchTasks();
}

void TrialBattle::RetryUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    services->Update();
    if (services->GetFlowState() != kFlowRestarted) return;
    tasks_.ResetCursor();
    InstallWatchTasks();
}

// The reload step comes last, so a request the pause raises in this frame is picked up now and
// carried out by the task list's next Update.
void TrialBattle::PostUpdate(Eva::EmTaskHandle*) {
    pause_.Update();
    // The pause's SELECT form waits for the task list to be shown alone.
    if (pause_.IsWaitingForTaskList()) pause_.ShowTaskList();
    tasks_.Update(kFrameSeconds);
    const uint32_t bits =
        started_ ? VsBattle::GetServices()->GetStateBits() & kTrialHiddenStateBits : 0;
    if (bits != lastStateBits_) {
        guide_.Apply();
        guide_.Fade(0);
        lastStateBits_ = bits;
    }
    guide_.Update();
    if (data_ != nullptr) StepTrialReload(&pause_, &tasks_, data_->file, data_->level);
}

void TrialBattle::BattleRender(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    if (started_) services->Render();
    if (!started_ || DrawsTrialOverlay(services->GetStateBits())) {
        tasks_.Draw();
        guide_.Render(kGuideLayer);
    }
    pause_.Draw();
}

void TrialBattle::ResultPostUpdate(Eva::EmTaskHandle*) {
    menu_.Update();
}

void TrialBattle::ResultRender(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    services->ClearDisplayMask(kTrialResultDisplayFlag);
    if (started_) services->Render();
    menu_.Draw();
}

// Follows Leave: the battle still gets its updates, but its end is no longer examined, so the exit
// is not requested again.
void TrialBattle::OnlyBattle(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Update();
}

void TrialBattle::Leave() {
    if (started_) VsBattle::GetServices()->FadeOutBattleSound(kTrialSoundFadeFrames);
    InstallStep(&updateTask_, this, &TrialBattle::OnlyBattle);
    // "Battle, 0, TrialMenu": the trial list, at the level last played.
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 1);
}

// Leaves setUp_ and request_ alone, since Finalize releases them. The global is cleared only while
// it still names this scene, as another may have started since.
void TrialBattle::Stop() {
    if (started_) VsBattle::GetServices()->Stop();
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    resultShown_ = false;
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

// The battle is torn down first, while the pause, the step list and the request it was given still
// exist, and these are released after it. loaded_ makes a second call, such as the destructor's,
// return at once.
void TrialBattle::Finalize() {
    if (!loaded_) return;
    loaded_ = false;
    if (setUp_) {
        VsBattle::GetServices()->Teardown();
        setUp_ = false;
        started_ = false;
    }
    tasks_.Unload();
    pause_.UnloadResources();
    menu_.Unload();
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
    guide_.Unload();
}

}  // namespace Prelk::GameEvents
