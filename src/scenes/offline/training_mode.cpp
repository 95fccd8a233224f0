// The training mode, its pre-battle scenes and the training battle.
#include "scenes/offline/training_mode.h"

#include <cstdio>
#include <cstring>

#include "battle/base/battle_hooks.h"
#include "battle/input/replay_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "input/pad_system.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/game_modes.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/vs_battle.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {

// The ranked match's end leads to a new training battle (0) or out of the mode (1). Training
// registers the team battle and the tournament too, which take the ranked match's rows.
const char kTrainingModeFlowTable[] =
    "PreBattle, 0, Battle, BLACK, 30.0f, NOP, 1.0f\n"
    "PreBattle, 1, End\n"
    "Battle, 0, PreBattle, BLACK, 60.0f, BLACK, 60.0f\n"
    "Battle, 1, END\n"
    "RankedMatchMode, 0, Battle, BLACK, 10.0f, BLACK, 60.0f\n"
    "RankedMatchMode, 1, Terminal, BLACK, 10.0f, BLACK, 60.0f\n"
    "TeamBattleMode, 0, Battle, BLACK, 10.0f, BLACK, 60.0f\n"
    "TeamBattleMode, 1, Terminal, BLACK, 10.0f, BLACK, 60.0f\n"
    "TournamentMode, 0, Battle, BLACK, 10.0f, BLACK, 60.0f\n"
    "TournamentMode, 1, Terminal, BLACK, 10.0f, BLACK, 60.0f\n";

// Leaving the select with code 0 goes on to the versus scene, while code 1 ends the pre-battle
// without ever reaching it.
const char kTrainingPreBattleFlowTable[] =
    "CharaSelect, 0, VersusFromChr, NOP, 1.0f, WHITE, 60.0f\n"
    "CharaSelect, 1, END\n"
    "VersusFromChr, 0, END, BLACK, 1.0f, NOP, 1.0f\n";

namespace {

// Non-owning. Initialize sets it, and Finalize and the destructor clear it only if it still points
// to the mode that is going away, so a newer mode's entry survives an older one's end.
TrainingMode* g_activeMode = nullptr;
TrainingBattle* g_activeBattle = nullptr;
// Non-owning override. While it is null, GetMatchmakingHost answers with the game's own host.
IMatchmakingHost* g_matchmakingHost = nullptr;

// The training stage and the battle's fixed rules.
constexpr int32_t kTrainingStage = 0;
constexpr int32_t kTrainingComLevel = 3;
constexpr int32_t kTrainingTime = 99;
// The control kind for side 1; side 0 gets kControlLocal.
constexpr int32_t kDummyKind = 2;
// The behaviour settings the training changes from the defaults, and their values.
constexpr int32_t kTrainingBehaviour[4][2] = {{26, 8}, {28, 8}, {30, 0}, {33, 0}};
// The user word a challenger's scene is requested with.
constexpr intptr_t kChallengerWord = 2;
// The exit request of the pause menu that goes back to the character select.
constexpr int32_t kExitToSelect = 4;
constexpr float kSoundFadeFrames = 60.0f;

// Passed as a function pointer in TrainingRequestInputs. Without root services it answers 1, the
// same value FillTrainingRequest uses when no callback is given.
int32_t DefaultVoiceFlag(int32_t fighter) {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetFighterVoiceFlag(fighter) : 1;
}

// Missing option data counts as the latest edition being on, so ApplyTrainingSettings then reads
// word 10 rather than word 1.
bool IsLatestEdition() {
    const Game::OptionData* options = Game::GetRootOptionData();
    return options == nullptr || options->IsLatestEditionEnabled() != 0;
}

// Collects everything the request takes from global services, so that FillTrainingRequest works
// from its arguments alone. A source that is missing leaves the struct's own default in place. The
// pause menu is not set here; the battle adds its own afterwards.
TrainingRequestInputs GatherRequestInputs() {
    TrainingRequestInputs in;
    if (const Game::OptionData* options = Game::GetRootOptionData())
        in.regulation = options->GetEditionRegulationId();
    in.language = Game::Battle::HookLanguageIndex();
    if (IRootServices* root = GetRootServices()) {
        root->GetBattleDisplayOptions(&in.display);
        in.uiLayer = root->GetBattleUiLayer();
    }
    in.voiceFlag = &DefaultVoiceFlag;
    return in;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings and request

void ApplyTrainingSettings(const Game::ProgressData::BattleSettings& w, bool latestEdition,
                           Game::Battle::Training::Manager* manager) {
    if (manager == nullptr) return;
    constexpr int32_t kSettings[9] = {1, 3, 4, 6, 7, 8, 9, 10, 12};
    constexpr int32_t kWords[9] = {0, 2, 3, 4, 5, 6, 7, 8, 9};
    // The two arrays are read in step: at i = 1, word 2 goes to setting 3. Word 1 and setting 2
    // are left out because the edition decides that pair in the line after the loop. Settings 5
    // and 11 are not written at all.
    for (int32_t i = 0; i < 9; ++i) manager->SetSetting(kSettings[i], w[kWords[i]]);
    manager->SetSetting(2, latestEdition ? w[10] : w[1]);
}

// Builds the whole request from its arguments. A side whose selection is not valid gets no
// fighter, costume or control kind and keeps what Reset left there. The stage, the music and the
// main player are set only with a valid side 0.
void FillTrainingRequest(Game::Request* request, const PlayerSelection (&players)[2],
                         const TrainingRequestInputs& in) {
    // The battle keeps its request object until Finalize, so the reset comes first to drop
    // whatever an earlier filling left.
    request->Reset();
    request->SetComDifficulty(kTrainingComLevel);
    request->SetTimeLimit(Game::Fixed16::FromInt(kTrainingTime));
    request->SetRoundCount(0);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(Game::kBattleKindTraining);
    request->SetSpeedLevel(2);
    request->SetRuleParam9(0);
    request->SetOnlineBattle(0);
    request->SetReplayMode(0);
    request->SetLanguage(in.language);
    request->SetModeRule(nullptr);
    request->SetContinueAllowed(0);
    request->SetWinTarget(0);
    request->SetPauseMenuManager(in.pauseMenu);
    request->SetDisplayOptions(in.display);
    request->SetUiLayer(in.uiLayer);
    request->SetBattleParam49(1);
    request->SetRuleRegulation(in.regulation);
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerSelection& selection = players[side];
        // Bytes 0, 1, 2, 4, 6 and 8 of the selection go into the request. Bytes 3, 5 and 7 are not
        // passed on.
        if (selection.valid != 0) {
            const int32_t fighter = selection.bytes[0];
            request->SetFighter(side, fighter);
            request->SetCostume(side, selection.bytes[1]);
            request->SetColor(side, selection.bytes[2]);
            request->SetSelection3(side, selection.bytes[4]);
            request->SetFinishSelect(side, selection.bytes[6]);
            request->SetControlKind(side, side == 0 ? Game::kControlLocal : kDummyKind);
            request->SetVoiceFlag(side, in.voiceFlag != nullptr ? in.voiceFlag(fighter) : 1);
            request->SetRegulation(side, selection.bytes[8]);
            request->SetSpecialFlag(side, 0);
            if (side == 0) {
                request->SetStage(kTrainingStage);
                request->SetBgmId(Game::StageToBgmId(kTrainingStage));
                request->SetMainPlayer(0);
            }
        }
        // Both sides, chosen or not: the defaults with the training's own entries (each only
        // where it lies in the entry's range, as the request checks).
        request->SetBehaviourSettings(side, nullptr);
        // These come after the defaults on purpose: loading the defaults last would overwrite
        // them. Entry 26, for example, ends as 8 on both sides.
        for (const auto& entry : kTrainingBehaviour)
            request->SetBehaviourSetting(side, entry[0], entry[1]);
    }
}

// ---------------------------------------------------------------------------------------------
// TrainingMode

TrainingMode::TrainingMode(const Event::EventCreateParam* param) : ModeScene(param) {}

// Finalize clears listening_ when it removes the listener, so the removal here happens only for a
// mode destroyed without it. A notifier still holding this pointer would call into a dead object.
TrainingMode::~TrainingMode() {
    if (listening_) Comsys::GetOnlineStateNotifier()->RemoveListener(this);
    if (g_activeMode == this) g_activeMode = nullptr;
}

TrainingMode* TrainingMode::GetActive() {
    return g_activeMode;
}

// The depth is how far up the scene chain to look: the battle passes 1, while the select and the
// versus scene, one level deeper inside the pre-battle, pass 2. The result is null if the scene
// found there is not a TrainingMode, so callers must check it.
TrainingMode* TrainingMode::FromScene(const Event::EventBase* scene, int depth) {
    return dynamic_cast<TrainingMode*>(SceneAbove(scene, depth));
}

// The mode asks for the host afresh at each use, but a TrainingBattle hands it to its matchmaking
// once, in the constructor. Set the host before the battle is created, or the two work with
// different ones.
void TrainingMode::SetMatchmakingHost(IMatchmakingHost* host) {
    g_matchmakingHost = host;
}

IMatchmakingHost* TrainingMode::GetMatchmakingHost() {
    return g_matchmakingHost != nullptr ? g_matchmakingHost : GetGameMatchmakingHost();
}

// Reads the live setting. The member fightRequests_ is the value captured in Initialize, and the
// two can differ if the setting changes while the mode runs.
bool TrainingMode::FightRequestsEnabled() const {
    return GetMatchmakingHost()->GetSettings().enabled;
}

void TrainingMode::Initialize() {
    EventBaseWithEC::Initialize();
    g_activeMode = this;
    if (Event::IEventController* child = GetChildController()) {
        child->RegisterCreator("PreBattle", &Event::CreateScene<TrainingPreBattle>);
        child->RegisterCreator("Battle", &Event::CreateScene<TrainingBattle>);
        // All three names create the same scene class. They must match the flow table's rows and
        // the names requested for a challenger, since the controller finds scenes by name.
        for (const char* online : {"RankedMatchMode", "TeamBattleMode", "TournamentMode"})
            child->RegisterCreator(online, &Event::CreateScene<OnlineMatchLeast>);
        child->RegisterCreator("Terminal", &Event::CreateScene<TerminalEvent>);
        PrepareModeController(child, kTrainingModeFlowTable);
    }
    // Clears the training settings for the mode as a whole; the constructor of each TrainingBattle
    // then writes the player's saved options over them.
    Game::Battle::Training::Manager::GetInstance()->Reset();
    Game::Battle::ReplaySystem::GetInstance()->ResetStreams();
    // Captured once, so that AfterStart creates the detector and Finalize leaves the sessions
    // under the same answer, even if the option is changed in between.
    fightRequests_ = FightRequestsEnabled();
    if (fightRequests_) {
        Comsys::GetOnlineStateNotifier()->AddListener(this);
        listening_ = true;
    }
    notifier_.Load(Arcade::kNoticeChallenger);
}

int TrainingMode::IsInitialized() {
    // A notice that cannot load does not hold the mode: a challenger then comes without it.
    return notifier_.IsReady() || notifier_.HasFailed() ? 1 : 0;
}

// One task carries the whole challenger sequence: DetectChallenger polls until someone enters,
// ShowChallenger plays the notice, and then the task goes back to detecting.
void TrainingMode::AddModeTasks(Event::IEventController* owner) {
    owner->AddUpdateTask(&onlineTask_, kCheckTaskPriority, 0, 0, "ONLINE");
    InstallStep(&onlineTask_, this, &TrainingMode::DetectChallenger);
}

void TrainingMode::AfterStart() {
    // The mode keeps no arcade status: the network detector needs none.
    if (fightRequests_) CreateIntrusionDetector(kNetIntrusionDetector, nullptr);
    CsSys::SetPresenceState(0, kTrainingPresence);
    CsSys::SetPresenceState(1, FightRequestPresence(GetMatchmakingHost()->GetSettings().matchType));
}

void TrainingMode::Render() {
    if (showingChallenger_) notifier_.Render();
}

void TrainingMode::Stop() {
    notifier_.Stop();
    showingChallenger_ = false;
    GetMatchmakingHost()->SetNetIcon(false);
}

// Undoes Initialize and AfterStart. The steps are guarded by flags or also run when there was
// nothing to undo, such as releasing a detector that was never created because fight requests were
// off.
void TrainingMode::Finalize() {
    if (listening_) {
        Comsys::GetOnlineStateNotifier()->RemoveListener(this);
        listening_ = false;
    }
    // A hosted lobby or a running search must not outlast the mode, since nothing here would
    // answer a challenger any more.
    if (fightRequests_) {
        Ssnsys::GetSessionHolder()->LeaveAllSessions();
        Ssnsys::GetSessionFinder()->Cancel();
    }
    ReleaseIntrusionDetector();
    onlineTask_.Kill();
    ModeScene::Finalize();
    notifier_.Release();
    if (g_activeMode == this) g_activeMode = nullptr;
}

// When the battle scene stops, the challenger notice is ended and the notification is consumed
// with 0. Other notifications go to the base class unchanged.
int TrainingMode::OnNotify(int32_t code, const char* eventName, const char* controllerName,
                           intptr_t word1, intptr_t word2) {
    if (code == Event::kEventNotifyStopped && eventName != nullptr &&
        std::strcmp(eventName, "Battle") == 0) {
        notifier_.Stop();
        return 0;
    }
    return ModeScene::OnNotify(code, eventName, controllerName, word1, word2);
}

// Reached through the online state notifier. With an event running, both its child controller's
// name and its own name are compared with the ranked match. With none running, the refusal goes
// ahead only if the child controller itself is named "TrainingMode".
void TrainingMode::OnOffline() {
    if (!FightRequestsEnabled()) return;
    // Not while the ranked match runs: it deals with the lost connection itself.
    Event::IEventController* child = GetChildController();
    Event::EventBase* running = child != nullptr ? child->GetCurrentEvent() : nullptr;
    if (running != nullptr) {
        Event::IEventController* inner = running->GetChildController();
        const char* name = inner != nullptr ? inner->GetName() : nullptr;
        if (name != nullptr && std::strcmp(name, "RankedMatchMode") == 0) return;
        if (running->GetName() != nullptr && std::strcmp(running->GetName(), "RankedMatchMode") == 0)
            return;
    } else if (child == nullptr || child->GetName() == nullptr ||
               std::strcmp(child->GetName(), "TrainingMode") != 0) {
        return;
    }
    GetMatchmakingHost()->SetNetIcon(false);
    refusing_ = true;
    // The refusal runs as steps of the mode's update task: RefusalStep opens the dialog,
    // RefusalWait waits for it, and the functor is then cleared.
    InstallStep(GetUpdateTask(), this, &TrainingMode::RefusalStep);
}

// Returning early while joining_ is set leaves this step installed, so it tries again on the next
// update. TrainingBattle::JoinStep sets and clears that flag.
void TrainingMode::RefusalStep(Eva::EmTaskHandle* handle) {
    // A second player asked to press start first finishes joining.
    if (joining_) return;
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    // With no dialog service there is nothing to wait for, so the refusal ends at once instead of
    // leaving refusing_ set.
    if (dialogs == nullptr) {
        refusing_ = false;
        handle->SetFunctor(nullptr);
        return;
    }
    refusalDialog_ = dialogs->Open(kFightRequestRefusalFlags, kFightRequestRefusal, 0, 0, 1);
    InstallStep(handle, this, &TrainingMode::RefusalWait);
}

void TrainingMode::RefusalWait(Eva::EmTaskHandle* handle) {
    IRootServices* root = GetRootServices();
    MessageBoxUtil* dialogs = root != nullptr ? root->GetMessageBox() : nullptr;
    // Keeps waiting only while there is no answer yet (-1) and the dialog is either active or
    // still queued as the current request. An answer ends the wait, and so does a dialog that has
    // vanished without one.
    if (dialogs != nullptr && dialogs->GetResult(refusalDialog_) == -1 &&
        (dialogs->IsActive(refusalDialog_) || dialogs->GetRequestHandle() == refusalDialog_))
        return;
    refusing_ = false;
    refusalDialog_ = 0;
    handle->SetFunctor(nullptr);
}

// Polls for a challenger and hands over in two stages: the next scene is requested here, but the
// switch is made by ShowChallenger once the notice has played. The child scenes stay suspended in
// between, so the battle stands still behind the notice.
void TrainingMode::DetectChallenger(Eva::EmTaskHandle* handle) {
    IMatchmakingHost* host = GetMatchmakingHost();
    if (Ssnsys::GetSessionHolder()->GetSession()->GetState() == Ssnsys::kSessionIdle)
        host->SetNetIcon(false);
    if (!IsIntrusionDetected()) return;
    // Switched off before anything else so that the same challenger is not detected again while
    // the notice runs. Hosting a lobby or taking it up again turns it back on.
    DisableIntrusionDetector();
    host->SetNetIcon(false);
    SuspendChain(GetChildController(), kTrainingChallengerGroups, true);
    Event::IEventController* child = GetChildController();
    const char* scene = ChallengerSceneName(host->GetSettings().matchType);
    // ChangeEvent is reached only with a controller and a non-empty scene name. If any of the
    // three conditions fails, the branch below undoes the steps above.
    const bool requested =
        child != nullptr && scene[0] != '\0' && child->ChangeEvent(scene, kChallengerWord, 0, 0) != 0;
    if (!requested) {
        // No scene to hand the challenger to: training goes on, the lobby is left, and the
        // battle hosts again.
        std::printf("scene: %s: no scene for the challenger's match; training goes on\n",
                    GetName());
        std::fflush(stdout);
        SuspendChain(GetChildController(), kTrainingChallengerGroups, false);
        Ssnsys::GetSessionHolder()->LeaveSession();
        host->SetNetIcon(true);
        // With the session just left, this resume request makes the battle's matchmaking host a
        // new lobby on its next update.
        SetPauseResumeRequest(2);
        EnableIntrusionDetector();
        return;
    }
    std::printf("scene: %s: a challenger entered\n", GetName());
    std::fflush(stdout);
    notifier_.Start();
    showingChallenger_ = true;
    InstallStep(handle, this, &TrainingMode::ShowChallenger);
}

// Runs each frame while the notice plays. The scene named in DetectChallenger's ChangeEvent
// becomes current only here, after the running one is stopped.
void TrainingMode::ShowChallenger(Eva::EmTaskHandle* handle) {
    notifier_.Update();
    if (!notifier_.IsFinished()) return;
    showingChallenger_ = false;
    notifier_.Stop();
    if (Event::IEventController* child = GetChildController()) {
        child->StopCurrent();
        child->ActivateNext();
    }
    InstallStep(handle, this, &TrainingMode::DetectChallenger);
}

// ---------------------------------------------------------------------------------------------
// Pre-battle scenes

namespace {
// The null slot is a scene that training does not have; the flow table above has no row for it
// either.
const PreBattleScenes kTrainingPreBattleScenes = {
    kTrainingPreBattleFlowTable,
    &Event::CreateScene<TrainingCharaSelect>,
    nullptr,
    &Event::CreateScene<TrainingVersus>,
    {"TRAINING PRE-BATTLE UPDATE", "TRAINING PRE-BATTLE RENDER",
     "TRAINING PRE-BATTLE POST-UPDATE"}};
}  // namespace

TrainingPreBattle::TrainingPreBattle(const Event::EventCreateParam* param)
    : PreBattleScene(param, kTrainingPreBattleScenes) {}

TrainingCharaSelect::TrainingCharaSelect(const Event::EventCreateParam* param)
    : CharaSelectScene(param) {}

// Both edition values start at 1, so an edition is masked only when the options report it as off.
// Without a TrainingMode two levels up, the player entries are not filled from earlier selections.
void TrainingCharaSelect::Initialize() {
    int previousEdition = 1;
    int latestEdition = 1;
    int32_t regulation = 0;
    CurrentEditionOptions(&previousEdition, &latestEdition, &regulation);
    CharaSelect::SelectInfo& info = GetSettings();
    uint32_t flags = kTrainingCharaSelectFlags;
    if (!previousEdition) flags |= CharaSelect::kPreviousEditionMasked;
    if (!latestEdition) flags |= CharaSelect::kLatestEditionMasked;
    info.flags = flags;
    if (const TrainingMode* mode = TrainingMode::FromScene(this, 2)) {
        const PlayerSelection* selections[2] = {&mode->GetSelection(0), &mode->GetSelection(1)};
        FillCharaSelectPlayers(&info, selections, false, regulation);
    }
    // The version choice is always on in training.
    CreateControl(true);
}

void TrainingCharaSelect::AfterStart() {
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetAssignmentRecord(0);
}

// Stores the finished choice in the mode, where the versus scene and the battle read it later.
void TrainingCharaSelect::WriteSelections() {
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetDeviceMode(0);
    TrainingMode* mode = TrainingMode::FromScene(this, 2);
    if (mode == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        PlayerSelection& selection = mode->GetSelection(side);
        // Works on a copy, so that the mode's original bytes are still there to be put back after
        // WriteSelection.
        PlayerSelection chosen = selection;
        WriteSelection(GetSelectInfo().player[side], &chosen);
        // Bytes 3 and 7 (the kept word and the handicap) keep the mode's values.
        chosen.bytes[3] = selection.bytes[3];
        chosen.bytes[7] = selection.bytes[7];
        selection = chosen;
    }
}

// The edition flags add up: with both editions on, extraFlags is 0x1400 | 0x6000 = 0x7400, and
// with both off it is 0.
Versus::MatchInfo MakeTrainingMatchInfo(const PlayerSelection (&players)[2], int previousEdition,
                                        int latestEdition) {
    Versus::MatchInfo info;
    uint32_t flags = 0;
    if (previousEdition) flags |= 0x1400;
    if (latestEdition) flags |= 0x6000;
    const PlayerSelection* selections[2] = {&players[0], &players[1]};
    FillMatchPlayers(&info, selections, Game::GetStageCode(kTrainingStage));
    info.extraFlags = flags;
    return info;
}

TrainingVersus::TrainingVersus(const Event::EventCreateParam* param)
    : VersusScene(param, kTrainingVersusGroup) {}

// Returns false and leaves *out untouched when no TrainingMode is found two levels up.
bool TrainingVersus::MakeMatchInfo(int previousEdition, int latestEdition,
                                   Versus::MatchInfo* out) {
    const TrainingMode* mode = TrainingMode::FromScene(this, 2);
    if (mode == nullptr) return false;
    const PlayerSelection players[2] = {mode->GetSelection(0), mode->GetSelection(1)};
    *out = MakeTrainingMatchInfo(players, previousEdition, latestEdition);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TrainingBattle

TrainingBattle::TrainingBattle(const Event::EventCreateParam* param)
    : EventBase(param), matchmaking_(TrainingMode::GetMatchmakingHost()) {
    // The training options the player chose last time.
    if (const Game::ProgressData* progress = Game::GetRootProgressData())
        ApplyTrainingSettings(progress->GetBattleSettings(), IsLatestEdition(),
                              Game::Battle::Training::Manager::GetInstance());
}

// Finalize may already have run. Its flags and the null request keep the battle, the menu's
// resources and the request from being released twice.
TrainingBattle::~TrainingBattle() {
    Finalize();
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

TrainingBattle* TrainingBattle::GetActive() {
    return g_activeBattle;
}

// If the request or the mode is missing, setUp_ stays false and the scene still runs its course:
// IsInitialized lets it through, Start does not start the battle, and BattleUpdate ends the mode
// on its first call.
void TrainingBattle::Initialize() {
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    const TrainingMode* mode = TrainingMode::FromScene(this, 1);
    if (request_ != nullptr && mode != nullptr) {
        const PlayerSelection players[2] = {mode->GetSelection(0), mode->GetSelection(1)};
        TrainingRequestInputs in = GatherRequestInputs();
        // The request receives the address of this scene's own menu, so the scene must outlive the
        // request; Finalize destroys the request while the menu still exists.
        in.pauseMenu = &pause_;
        FillTrainingRequest(request_, players, in);
        setUp_ = VsBattle::GetServices()->Setup(request_);
    }
    std::printf("scene: %s: %s\n", GetName(),
                setUp_ ? "the training battle is set up" : "the training battle cannot be set up");
    std::fflush(stdout);
    pause_.SetOffline();
    pause_.LoadResources();
    pauseLoaded_ = true;
    // A choice of an earlier battle must not end this one.
    pause_.ClearState();
}

int TrainingBattle::IsInitialized() {
    // Polled every frame: the ready test steps the menu's own load.
    if (!pause_.IsReady()) return 0;
    // A failed setup counts as initialized. Returning 0 here would hold the scene forever, with no
    // update to end it.
    if (!setUp_) return 1;
    // The poll gets the address of setUp_, so a load that fails can clear it and send the scene
    // down the same path as a failed setup.
    return PollBattleLoad(VsBattle::GetServices(), GetName(), "training", &setUp_);
}

void TrainingBattle::Start() {
    AnnounceScene(GetName());
    g_activeBattle = this;
    if (Event::IEventController* owner = GetParentController()) {
        const uint32_t group = kTrainingBattleGroup;
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, group, 0, "UPDATE");
        InstallStep(&updateTask_, this, &TrainingBattle::BattleUpdate);
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, group, 0,
                                 "POSTUPDATE");
        InstallStep(&postUpdateTask_, this, &TrainingBattle::PostUpdateTask);
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, group, 0, "RENDER");
        InstallStep(&renderTask_, this, &TrainingBattle::RenderTask);
        // No work until hosting starts.
        owner->AddUpdateTask(&onlineTask_, kCheckTaskPriority, group, 0, "ONLINE");
    }
    IRootServices* root = GetRootServices();
    if (MessageBoxResource* resource = root != nullptr ? root->GetMessageBoxResource() : nullptr)
        dialogs_ = std::make_unique<MessageBoxUtil>(resource, 0, 255);
    joinState_ = 0;
    battleKeys_.Enter();
    if (setUp_) {
        VsBattle::GetServices()->Start();
        started_ = true;
    }
    // The reset applies with fight requests off as well; StartHosting picks a new random wait of
    // its own.
    matchmaking_.ResetCountdown();
    IMatchmakingHost* host = TrainingMode::GetMatchmakingHost();
    if (host->GetSettings().enabled) {
        matchmaking_.StartHosting();
        InstallStep(&onlineTask_, this, &TrainingBattle::HostingTask);
    }
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetAssignmentRecord(0);
    CsSys::SetPresenceState(0, kTrainingPresence);
    CsSys::SetPresenceState(1, FightRequestPresence(host->GetSettings().matchType));
}

// Repeats each frame until the hosting work reports that it is done, then clears its functor so
// the task stays registered but idle.
void TrainingBattle::HostingTask(Eva::EmTaskHandle* handle) {
    if (matchmaking_.UpdateHosting()) handle->SetFunctor(nullptr);
}

void TrainingBattle::BattleUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    Event::IEventController* owner = GetParentController();
    // A battle that never loaded has nothing to train in: the mode ends.
    if (!started_) {
        // The step is swapped before signalling, so the end is reported once and not again on
        // every later frame.
        InstallStep(&updateTask_, this, &TrainingBattle::AfterLeaving);
        if (owner != nullptr) owner->Signal(0, 0);
        return;
    }
    services->Update();
    if (services->IsFinished()) {
        // Only the pause menu ends a training battle.
        const int32_t exitRequest = services->GetResultCode();
        services->FadeOutBattleSound(kSoundFadeFrames);
        InstallStep(&updateTask_, this, &TrainingBattle::AfterLeaving);
        if (owner != nullptr) {
            // Only result code 4 takes ExitCurrent. Any other code goes through Signal, just like
            // a battle that never loaded.
            if (exitRequest == kExitToSelect)
                owner->ExitCurrent(0, 0, 0, 0, 1);
            else
                owner->Signal(0, 0);
        }
        return;
    }
    // False while a join to another lobby is under way; the press-start dialogs are not stepped
    // during that time.
    if (!matchmaking_.Update()) return;
    JoinStep();
}

// Asks the players to press in turn. joinState_ is 0 while waiting for player 0, 1 while waiting
// for player 1 and -1 once both have pressed. It moves 0, 1, -1 and returns to 0 when the last
// dialog has gone.
void TrainingBattle::JoinStep() {
    TrainingMode* mode = TrainingMode::FromScene(this, 1);
    Pad::System* pads = Pad::System::GetInstance();
    // The training options' device reset asks both players to press in turn.
    if (pads != nullptr && pads->GetJoinRequest() != 0) {
        if (mode != nullptr) mode->SetJoining(true);
        if (joinState_ == 0 || joinState_ == 1) {
            const int32_t player = joinState_;
            // A press counts only from the player whose turn it is. It closes that player's
            // dialog, and the other branch opens the next one only when no dialog is active or
            // queued, so the two never overlap.
            if ((pads->GetTrigger(player) & kTrainingJoinButtons) != 0 && dialogs_ != nullptr) {
                if (dialog_ != 0) dialogs_->Close(dialog_);
                dialog_ = 0;
                Game::Sound::PlayGameSe(kTrainingJoinSe, 0);
                joinState_ = player == 0 ? 1 : -1;
            } else if (dialogs_ != nullptr && !dialogs_->IsActive(0) &&
                       dialogs_->GetRequestHandle() == 0) {
                dialog_ = dialogs_->Open(kTrainingJoinDialogFlags, kVsJoinDialogs[player], 0,
                                         player, 0);
            }
        }
    }
    const bool idle = dialogs_ == nullptr || (!dialogs_->IsActive(0) && dialogs_->GetRequestHandle() == 0);
    // After both presses the request stays set until the last dialog has closed. Without a dialog
    // service nobody can be asked, so the request is dropped at once. Clearing the joining flag
    // also lets a pending refusal in the mode proceed.
    if ((idle && joinState_ == -1) || dialogs_ == nullptr) {
        if (pads != nullptr) pads->SetJoinRequest(0);
        joinState_ = 0;
        if (mode != nullptr) mode->SetJoining(false);
    }
}

// Keeps a started battle updating until the scene is stopped, so the sound fade begun on leaving
// can run on, but no longer checks for an end or signals one.
void TrainingBattle::AfterLeaving(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Update();
}

void TrainingBattle::PostUpdateTask(Eva::EmTaskHandle*) {
    pause_.Update();
    if (dialogs_ != nullptr) dialogs_->Update();
}

// The drawing order matters: the battle first, then the pause menu over it, then the dialogs on
// top.
void TrainingBattle::RenderTask(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Render();
    pause_.Draw();
    if (dialogs_ != nullptr) dialogs_->Render();
}

void TrainingBattle::Stop() {
    if (dialogs_ != nullptr) {
        dialogs_->Reset();
        dialogs_.reset();
    }
    dialog_ = 0;
    // Leaves a lobby where the player is alone but keeps one with a challenger in it, so the match
    // scene that follows still has its session.
    matchmaking_.Stop();
    if (started_) VsBattle::GetServices()->Stop();
    battleKeys_.Leave();
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    onlineTask_.Kill();
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

void TrainingBattle::Finalize() {
    // Depends on setUp_ rather than started_, because a battle that was set up but never started
    // needs its teardown too. It comes before the request is destroyed, since Setup was given that
    // request.
    if (setUp_) {
        VsBattle::GetServices()->Teardown();
        setUp_ = false;
        started_ = false;
    }
    if (pauseLoaded_) {
        pause_.UnloadResources();
        pauseLoaded_ = false;
    }
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
    // Both requests live outside this scene. Left set, they would be acted on by the next battle.
    SetPauseResumeRequest(0);
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetJoinRequest(0);
}

}  // namespace Prelk::GameEvents
