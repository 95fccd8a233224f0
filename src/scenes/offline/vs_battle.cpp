// The versus battle scene.
#include "scenes/offline/vs_battle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/base/battle_hooks.h"
#include "battle/input/replay_system.h"
#include "battle/input/replay_system_image.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "data/records/option_data.h"
#include "data/save/replay_info.h"
#include "data/save/save_data_controller.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "online/online_services.h"
#include "online/scenes/replay_slots.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/vs_mode.h"
#include "services/achievement.h"

namespace Prelk::GameEvents {

using Game::BattlePlayerSetup;
using Game::BattleSetup;
using Game::Fixed16;
using Game::kBattleKindVersus;
using Game::kControlComputer;
using Game::kControlLocal;

namespace {

// The finish kinds whose won rounds the summary counts, kept in the players' records.
constexpr int32_t kFinishRecordBase = 43;
// Seven consecutive words from the base, 43 to 49 of a player's extra words.
constexpr int32_t kWinMarkKinds = 7;
constexpr int32_t kHandicapEntries[2] = {26, 28};
constexpr int32_t kHeaviestHandicap = 1;
constexpr int32_t kAchievementRegulation = 14;
constexpr int32_t kAchievementComputerRegulation = 13;
constexpr int32_t kAchievementComLevel = 7;

// Forwards each call to the game's singletons, looked up at the time of the call, so the object
// holds no state and can exist before they do. The scene reaches the battle, the replays and the
// saving through this interface, which lets SetServices put another implementation in its place.
class GameServices final : public IVsBattleServices {
public:
    static Game::Battle::System* Battle() { return Game::Battle::System::GetInstance(); }
    bool Setup(Game::Request* request) override { return Battle()->Setup(request) != nullptr; }
    bool Load() override { return Battle()->Load(); }
    bool IsLoadFailed() override { return Battle()->IsLoadFailed(); }
    void Start() override { Battle()->Start(); }
    void Update() override { Battle()->Update(); }
    void Render() override { Battle()->Render(); }
    bool IsFinished() override { return Battle()->IsFinished(); }
    int32_t GetResultCode() override { return Battle()->GetResultCode(); }
    const Game::Battle::BattleResult* GetResult() override { return Battle()->GetResult(); }
    const BattleSetup* GetSetup() override { return Battle()->GetSetup(); }
    void FadeOutBattleSound(float frames) override { Battle()->FadeOutBattleSound(frames); }
    void ClearDisplayMask(uint32_t bits) override { Battle()->ClearDisplayMask(bits); }
    void Restart() override { Battle()->Restart(nullptr, false); }
    void RestartWith(const Game::Battle::RestartRecord& record) override {
        Battle()->Restart(&record, false);
    }
    int32_t GetFinishKind() override {
        // Without a game manager the finish kind reads as 0.
        const Game::Battle::GameManager* manager = Battle()->GetGameManager();
        return manager != nullptr ? manager->GetFinishKind() : 0;
    }
    int32_t GetFlowState() override { return Battle()->GetFlowState(); }
    // Only the two lowest stop flags are passed on: flags of 6 (binary 110) give 2.
    uint32_t GetStateBits() override { return Battle()->GetStopFlags() & 3u; }
    void Stop() override { Battle()->Stop(); }
    void Teardown() override { Battle()->Teardown(); }
    bool IsPlayedBack(int32_t side) override {
        return Game::Battle::ReplaySystem::GetInstance()->IsPlayedBack(side);
    }
    uint8_t* BuildReplayImage(uint32_t* size) override {
        return Game::Battle::ReplaySystem::GetInstance()->BuildImageNow(size);
    }
    void FreeReplayImage(uint8_t* image) override {
        Game::Battle::ReplaySystem::FreeImage(image);
    }
    void SaveReceived() override {
        // Without a file spread system there is nothing to save and the call does nothing.
        if (Ssnsys::FileSpreadSystem* spread = Ssnsys::FileSpreadSystem::GetInstance())
            spread->SaveReceived();
    }
    int32_t FindReplaySlot() override { return Network::FindArcadeReplaySlot(); }
    void StoreReplay(int32_t slot, uint8_t* image, uint32_t size,
                     const Game::ReplayDataMetaInfo& meta) override {
        Game::SaveDataController::GetInstance().StoreReplay(slot, image, size, &meta, nullptr);
    }
    void RequestSave(uint32_t flags) override {
        Game::SaveDataController::GetInstance().RequestSave(flags);
    }
    bool IsSaveBusy() override { return Game::SaveDataController::GetInstance().IsBusy(); }
    void ClearPendingReplays() override {
        Game::SaveDataController::GetInstance().ClearPendingReplays();
    }
    void UnlockAchievement(int32_t id) override { CsSys::AchievementInfo::GetInstance().Unlock(id); }
};

GameServices g_gameServices;
// Null selects g_gameServices above. The pointer is not owned, so a replacement has to outlive its
// use.
IVsBattleServices* g_services = nullptr;

// Gives a task its next step by replacing its functor; this is how the scene moves from fight to
// result to leaving. A null handle is skipped before anything is allocated, so a task has to be
// added to the controller before its step is installed.
template <class T>
void Install(Eva::EmTaskHandle* handle, T* scene, void (T::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull()) handle->SetFunctor(new Eva::EmTaskFunctor<T>(scene, step));
}

// Kind 0 has two human sides, kind 1 a human on side 0 against the computer on side 1, and other
// kinds have the computer on both.
bool IsHumanSide(int32_t kind, int32_t side) {
    return kind == 0 || (kind == 1 && side == 0);
}

int32_t DefaultVoiceFlag(int32_t fighter) {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetFighterVoiceFlag(fighter) : 1;
}

// Collects the global state the request depends on, so that FillVsRequest gets it as plain values.
// A missing progress, option or root object leaves the matching defaults in place. Each call draws
// a new number from the random generator, so two calls give different seeds.
VsRequestInputs GatherRequestInputs() {
    VsRequestInputs in;
    if (const Game::ProgressData* progress = Game::GetRootProgressData()) {
        in.kind = static_cast<int32_t>(progress->GetCurrentVersusKind());
        in.settings = progress->GetCurrentVersusSettings();
    }
    if (const Game::OptionData* options = Game::GetRootOptionData()) {
        in.latestEdition = options->IsLatestEditionEnabled();
        in.regulation = options->GetEditionRegulationId();
    }
    in.language = Game::Battle::HookLanguageIndex();
    in.randomSeed = static_cast<int32_t>(Eva::EmRandom::GetInstance().Next());
    if (IRootServices* root = GetRootServices()) {
        root->GetBattleDisplayOptions(&in.display);
        in.uiLayer = root->GetBattleUiLayer();
    }
    in.voiceFlag = &DefaultVoiceFlag;
    return in;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Request, result and replay rules

void FillVsRequest(Game::Request* request, const VsMode& mode, const VsRequestInputs& in) {
    const Game::VersusSettings& s = in.settings;
    // The reset comes first; whatever must survive into the battle has to be set after it,
    // including the pause menu that Initialize adds.
    request->Reset();
    request->SetComDifficulty(s.comLevel);
    // The setting is already in 16.16 fixed point, so it is taken raw: 99 is stored as 99 * 65536
    // = 6488064, and Initialize prints it shifted down by 16.
    request->SetTimeLimit(Fixed16::FromRaw(s.timeLimit));
    request->SetRoundCount(s.rounds);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(kBattleKindVersus);
    request->SetSpeedLevel(2);
    request->SetRuleParam9(0);
    request->SetOnlineBattle(0);
    // The battle records its replay.
    request->SetReplayMode(1);
    request->SetContinueAllowed(0);
    request->SetWinTarget(0);
    request->SetLanguage(in.language);
    request->SetModeRule(nullptr);
    request->SetDisplayOptions(in.display);
    request->SetRandomSeed(in.randomSeed);
    request->SetUiLayer(in.uiLayer);
    request->SetRuleRegulation(in.regulation);
    // The version choice is passed on only with the latest edition enabled; otherwise the field
    // stays as the reset left it.
    if (in.latestEdition) request->SetBattleParam49(s.versionChoice);
    const int32_t stage = Game::FindStageByCode(mode.GetStageCode());
    for (int32_t side = 0; side < 2; ++side) {
        const VsPlayerStatus& status = mode.GetPlayerStatus(side);
        const PlayerSelection& selection = status.selection;
        // A side without a valid selection keeps the reset's values, but the stage and music below
        // are still set.
        if (selection.valid != 0) {
            // The selection is read by position: 0 fighter, 1 costume, 2 colour, 4 and 5 the two
            // further selections, 6 the finish, 7 the handicap, 8 the regulation. Byte 3 is not
            // read here.
            const int32_t fighter = selection.bytes[0];
            request->SetFighter(side, fighter);
            request->SetCostume(side, selection.bytes[1]);
            request->SetColor(side, selection.bytes[2]);
            request->SetSelection3(side, selection.bytes[4]);
            request->SetSelection4(side, Game::SelectPairingId(selection.bytes[5]));
            request->SetVoiceFlag(side, in.voiceFlag != nullptr ? in.voiceFlag(fighter) : 1);
            // One handicap byte sets both entries, so they start with the same value.
            for (const int32_t entry : kHandicapEntries)
                request->SetBehaviourSetting(side, entry, HandicapStartSetting(selection.bytes[7]));
            request->SetRegulation(side, selection.bytes[8]);
            const bool human = IsHumanSide(in.kind, side);
            request->SetControlKind(side, human ? kControlLocal : kControlComputer);
            // The level is set per side only where the computer plays.
            if (!human) request->SetComLevel(side, s.comLevel);
            // The tally and the records go into the battle here and come back through
            // CountVsBattle, which is how they carry on from one battle to the next.
            request->SetSideParam24(side, status.tally);
            request->SetExtraWords(side, status.info);
            request->SetSpecialFlag(side, 1);
            request->SetFinishSelect(side, selection.bytes[6]);
        }
        // Two players: the stage and the second player's music; otherwise the stage's music,
        // set with the first player already.
        if (in.kind != 0 || side == 1) {
            request->SetStage(stage);
            const int32_t player2 = mode.GetPlayerStatus(1).selection.bytes[0];
            request->SetBgmId(in.kind != 0 ? Game::StageToBgmId(stage)
                                           : Game::SelectBattleBgm(player2, stage));
            request->SetMainPlayer(0);
        }
    }
}

int32_t HandicapStartSetting(int32_t handicap) {
    // The heaviest handicap is the battle's empty start: the fighter would lose at once.
    return handicap == kHeaviestHandicap ? Game::kGaugeStartEighth : handicap;
}

// Looks for a win of the first local player over a computer side. Two local players fail for lack
// of a computer, two computers for lack of a human. Beyond the win, both sides must use the same
// fighter, the computer must play at level 7, and the battle's and each side's regulations must
// match the expected ones.
bool EarnsVsAchievement(const BattleSetup& setup, int32_t winner) {
    int32_t human = -1;
    bool computer = false;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t control = setup.Players[side].ControlKind;
        if (control == kControlLocal && human < 0) human = side;
        if (control == kControlComputer) computer = true;
    }
    // The test for a missing human has to come before the lookups below, which use the side as an
    // array index. A winner of -1 fails too, since the human side is 0 or 1 by then.
    if (human < 0 || winner != human || !computer) return false;
    const BattlePlayerSetup& own = setup.Players[human];
    const BattlePlayerSetup& other = setup.Players[1 - human];
    return setup.Block.Rule.RuleRegulation == kAchievementRegulation &&
           other.ComLevel == kAchievementComLevel && own.Fighter == other.Fighter &&
           own.Regulation == kAchievementRegulation &&
           other.Regulation == kAchievementComputerRegulation;
}

// Updates the side's running status and builds the summary's figures from it. It counts on each
// call, so it must run once per battle and side. After 3 battles with 2 wins, another win gives 4
// battles and 3 wins in both the status and the returned info.
Result::VsPlayerInfo CountVsBattle(VsPlayerStatus* status, const Game::Battle::BattleResult& result,
                                   int32_t side) {
    const Game::Battle::BattleResultSide& own = result.sides[side];
    ++status->battles;
    // Replaced, not added to: the battle was started with the earlier tally, so its value already
    // includes it.
    status->tally = own.setup.SideParam24;
    const bool won = result.matchWinner == side;
    if (won) ++status->wins;
    // The records go from battle to battle through the status (and a rematch carries them in the
    // battle itself), starting empty when the mode is entered: the result's records of the
    // finish kinds already count every round won since then.
    std::memcpy(status->info, own.setup.ExtraWords, sizeof status->info);
    Result::VsPlayerInfo info;
    info.IsWinner = won ? 1 : 0;
    info.Battles = static_cast<uint32_t>(status->battles);
    info.Wins = status->wins;
    info.Tally = status->tally;
    for (int32_t k = 0; k < kWinMarkKinds; ++k) {
        const int32_t rounds = own.setup.ExtraWords[kFinishRecordBase + k];
        // Clamped before the cast, because a negative count would turn into a huge unsigned one:
        // -1 would show as 4294967295.
        info.WinMarks[k] = static_cast<uint32_t>(std::max(rounds, 0));
    }
    return info;
}

// Accepts an image by its header alone: the size must cover a header, and its magic, byte order
// and version must be known. The data after the header is not examined.
bool IsStorableReplay(const uint8_t* image, uint32_t size) {
    if (image == nullptr || size < sizeof(Game::Battle::ReplayHeader)) return false;
    Game::Battle::ReplayHeader header;
    // Copied out instead of read through a cast pointer, as a byte buffer need not be aligned for
    // the header.
    std::memcpy(&header, image, sizeof header);
    return header.HasMagic() && header.IsNativeByteOrder() && header.IsSupportedVersion();
}

// ---------------------------------------------------------------------------------------------
// Scene

void VsBattle::SetServices(IVsBattleServices* services) {
    g_services = services;
}

IVsBattleServices* VsBattle::GetServices() {
    return g_services != nullptr ? g_services : &g_gameServices;
}

VsBattle::VsBattle(const Event::EventCreateParam* param) : EventBase(param) {}

VsBattle::~VsBattle() {
    // Finalize can run a second time, since it tests or clears what it releases; the destructor
    // relies on that after a normal finalize.
    Finalize();
}

// Sets up the battle and starts loading the menus. A missing request or mode leaves setUp_ false,
// yet the menus are loaded all the same: the scene still becomes ready, starts, and leaves the
// mode from its first battle update.
void VsBattle::Initialize() {
    IVsBattleServices* services = GetServices();
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    const VsMode* mode = VsMode::FromScene(this, 1);
    const VsRequestInputs in = GatherRequestInputs();
    kind_ = in.kind;
    if (request_ != nullptr && mode != nullptr) {
        FillVsRequest(request_, *mode, in);
        // The battle opens the scene's pause menu when a player pauses.
        request_->SetPauseMenuManager(&pause_);
        setUp_ = services->Setup(request_);
    }
    if (setUp_) {
        std::printf("scene: %s: versus kind %d, %d round(s), time %d, level %d, replay %d\n",
                    GetName(), kind_, in.settings.rounds, in.settings.timeLimit >> 16,
                    in.settings.comLevel, in.settings.replaySaving);
    } else {
        std::printf("scene: %s: the versus battle cannot be set up\n", GetName());
    }
    std::fflush(stdout);
    menu_ = std::make_unique<Result::VsResultMenu>(services->GetResultDialogs());
    menu_->Load();
    pause_.LoadResources();
    summary_ = std::make_unique<Result::Vs>();
}

// One poll of the battle's load: 0 means ask again, 1 means the waiting is over, which covers
// failure as well as success. The caller tells them apart by the flag, which a failure sets to
// false, so Start then leaves the battle unstarted.
int PollBattleLoad(IVsBattleServices* services, const char* scene, const char* kind,
                   bool* setUp) {
    if (services->Load()) return 1;
    if (!services->IsLoadFailed()) return 0;
    std::printf("scene: %s: the %s battle failed to load\n", scene, kind);
    std::fflush(stdout);
    *setUp = false;
    return 1;
}

int VsBattle::IsInitialized() {
    IVsBattleServices* services = GetServices();
    // Each is polled every frame: each ready test steps its own load.
    const bool resultMenu = menu_->CreateIfLoaded();
    const bool pauseMenu = pause_.IsReady();
    const bool summary = summary_->Prepare();
    // The battle's own load is not polled until the result menu, the pause menu and the summary
    // are ready.
    if (!resultMenu || !pauseMenu || !summary) return 0;
    // With no battle set up there is no load to wait for.
    if (!setUp_) return 1;
    return PollBattleLoad(services, GetName(), "versus", &setUp_);
}

// Puts the four tasks on their fighting steps, both at the start and after a rematch. In the
// second case it replaces the result screen's steps and puts ReplayWatch back, so the new battle's
// replay is handled as well.
void VsBattle::InstallBattleTasks() {
    if (!updateTask_.IsNull()) Install(&updateTask_, this, &VsBattle::BattleUpdate);
    if (!renderTask_.IsNull()) Install(&renderTask_, this, &VsBattle::BattleRender);
    if (!postUpdateTask_.IsNull()) Install(&postUpdateTask_, this, &VsBattle::PauseUpdate);
    if (!mainTask_.IsNull()) Install(&mainTask_, this, &VsBattle::ReplayWatch);
}

void VsBattle::Start() {
    Event::AnnounceSceneStart(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kVsBattleTaskPriority, kVsBattleGroup, 0, "UPDATE");
        owner->AddPostUpdateTask(&postUpdateTask_, kVsBattleTaskPriority, kVsBattleGroup, 0,
                                 "POSTUPDATE");
        owner->AddRenderTask(&renderTask_, kVsBattleTaskPriority, kVsBattleGroup, 0, "RENDER");
        owner->AddUpdateTask(&mainTask_, kVsBattleMainPriority, kVsBattleMainGroup, 0,
                             "BATTLE MAIN");
    }
    // Has to follow the adding above, because steps are not installed on null handles.
    InstallBattleTasks();
    // The players fight on their battle keys, the result menu and the pause menu included.
    battleKeys_.Enter();
    // After a failed load setUp_ is false and started_ stays false, which the steps test before
    // they touch the battle.
    if (setUp_) {
        GetServices()->Start();
        started_ = true;
    }
}

// Runs the fight until it is finished, then picks the way on. Each way out replaces this step, so
// the decision is made once.
void VsBattle::BattleUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = GetServices();
    // A battle that never loaded has nothing to fight: the mode goes back to its menu.
    if (!started_) {
        LeaveMode();
        return;
    }
    services->Update();
    if (!services->IsFinished()) return;
    // Code 0 shows the result screen, 4 goes back to character select, and any other code leaves
    // the mode.
    const int32_t exitRequest = services->GetResultCode();
    if (exitRequest == 0) {
        ShowResult();
        return;
    }
    if (exitRequest == 4)
        LeaveToSelect();
    else
        LeaveMode();
}

void VsBattle::BattleRender(Eva::EmTaskHandle*) {
    if (started_) GetServices()->Render();
    // Drawn after the battle, so the pause menu lies over it.
    pause_.Draw();
}

void VsBattle::PauseUpdate(Eva::EmTaskHandle*) {
    pause_.Update();
}

// Keeps the battle running while the controller moves on, as it is not torn down before Finalize.
// It ignores IsFinished, so the scene does not ask to leave a second time.
void VsBattle::AfterLeaving(Eva::EmTaskHandle*) {
    if (started_) GetServices()->Update();
}

// Reached only from a started battle, by way of BattleUpdate or the result menu, so started_ is
// not tested here as it is in LeaveMode.
void VsBattle::LeaveToSelect() {
    GetServices()->FadeOutBattleSound(kVsSoundFadeFrames);
    if (!updateTask_.IsNull()) Install(&updateTask_, this, &VsBattle::AfterLeaving);
    // "Battle, 0, PreBattle": character select again.
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 1);
}

void VsBattle::LeaveMode() {
    // LeaveMode also serves a battle that did not load, which has no sound to fade.
    if (started_) GetServices()->FadeOutBattleSound(kVsSoundFadeFrames);
    if (!updateTask_.IsNull()) Install(&updateTask_, this, &VsBattle::AfterLeaving);
    if (Event::IEventController* owner = GetParentController()) owner->Signal(0, 0);
}

// Counts the finished battle and switches three tasks to the result screen. The main task is left
// alone, so storing the replay goes on behind the result.
void VsBattle::ShowResult() {
    IVsBattleServices* services = GetServices();
    VsMode* mode = VsMode::FromScene(this, 1);
    const Game::Battle::BattleResult* result = services->GetResult();
    const BattleSetup* setup = services->GetSetup();
    // Without a mode, a result or a setup, the summary gets these default figures and nothing is
    // counted.
    Result::VsPlayerInfo info[2];
    if (mode != nullptr && result != nullptr && setup != nullptr) {
        if (EarnsVsAchievement(*setup, result->matchWinner))
            services->UnlockAchievement(kVsAchievement);
        // The figures go into the mode's own status, where FillVsRequest finds them for the next
        // battle.
        for (int32_t side = 0; side < 2; ++side)
            info[side] = CountVsBattle(&mode->GetPlayerStatus(side), *result, side);
    }
    summary_->SetPlayerInfo(info);
    summary_->Start();
    menu_->Reset(kind_);
    if (!updateTask_.IsNull()) Install(&updateTask_, this, &VsBattle::ResultUpdate);
    if (!renderTask_.IsNull()) Install(&renderTask_, this, &VsBattle::ResultRender);
    if (!postUpdateTask_.IsNull()) Install(&postUpdateTask_, this, &VsBattle::MenuPostUpdate);
}

void VsBattle::ResultRender(Eva::EmTaskHandle*) {
    IVsBattleServices* services = GetServices();
    // Repeated each frame before the battle is rendered; the menu and then the summary are drawn
    // over it.
    services->ClearDisplayMask(kVsResultDisplayFlag);
    services->Render();
    menu_->Draw();
    summary_->Draw();
}

void VsBattle::MenuPostUpdate(Eva::EmTaskHandle*) {
    menu_->Update();
}

// Keeps the battle updating behind the result and waits for the menu's choice: negative means none
// yet, 0 is a rematch, 1 goes to character select, and anything else leaves the mode.
void VsBattle::ResultUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = GetServices();
    services->Update();
    summary_->Update();
    // ReplayLast and Stop read this flag, so it is set here once the result screen has run, not
    // when it is prepared.
    resultShown_ = true;
    if (VsMode* mode = VsMode::FromScene(this, 1)) mode->SetResultShown(true);
    const int32_t choice = menu_->GetChoice();
    if (choice < 0) return;
    if (choice == 0) {
        services->Restart();
        // Only the update step changes; the result screen goes on being drawn until the restart is
        // done.
        if (!updateTask_.IsNull()) Install(&updateTask_, this, &VsBattle::WaitRestart);
    } else if (choice == 1) {
        LeaveToSelect();
    } else {
        LeaveMode();
    }
}

void VsBattle::WaitRestart(Eva::EmTaskHandle*) {
    IVsBattleServices* services = GetServices();
    services->Update();
    // BattleUpdate acts on IsFinished, so the fighting steps come back only when the flow reports
    // the restart as complete.
    if (services->GetFlowState() != kFlowRestarted) return;
    summary_->Stop();
    menu_->Reset(kind_);
    menu_->HideGuide();
    resultShown_ = false;
    if (VsMode* mode = VsMode::FromScene(this, 1)) mode->SetResultShown(false);
    InstallBattleTasks();
}

// First step of the main task: waits for the battle to end, stores its replay once, then passes on
// to ReplayWaitSave and ReplayLast.
void VsBattle::ReplayWatch(Eva::EmTaskHandle* handle) {
    IVsBattleServices* services = GetServices();
    if (!started_) return;
    const int32_t flow = services->GetFlowState();
    if (flow != kFlowEnding && flow != kFlowEnded) return;
    // A battle that plays back a replay on either side is not stored again.
    if (services->IsPlayedBack(0) || services->IsPlayedBack(1)) return;
    const Game::ProgressData* progress = Game::GetRootProgressData();
    const Game::VersusSettings settings =
        progress != nullptr ? progress->GetCurrentVersusSettings() : Game::VersusSettings{};
    if (settings.replaySaving == 0) {
        // With saving switched off the task goes idle; a rematch installs this step anew and the
        // setting is read afresh.
        handle->SetFunctor(nullptr);
        return;
    }
    StoreReplay();
    Install(handle, this, &VsBattle::ReplayWaitSave);
}

// Builds the replay image and hands it to the save controller with a description of the battle.
// The image stays in replayImage_ when this returns, because the store keeps pointing at it until
// the save is done.
void VsBattle::StoreReplay() {
    IVsBattleServices* services = GetServices();
    services->SaveReceived();
    uint32_t size = 0;
    // An image still held from before is freed here; building the next one would overwrite its
    // only pointer.
    FreeReplay();
    replayImage_ = services->BuildReplayImage(&size);
    if (IsStorableReplay(replayImage_, size)) {
        const BattleSetup* setup = services->GetSetup();
        Game::ReplayDataMetaInfo meta;
        const Game::ReplayPlayerInfo players[2];
        Game::ReplayBattleRecord battle;
        if (setup != nullptr) {
            battle.regulationId = static_cast<uint8_t>(setup->Block.Rule.RuleRegulation);
            battle.battleKind = static_cast<uint8_t>(setup->Block.Rule.BattleKind);
            for (int32_t side = 0; side < 2; ++side) {
                battle.fighters[side] = static_cast<uint8_t>(setup->Players[side].Fighter);
                battle.playerRegulationIds[side] =
                    static_cast<uint8_t>(setup->Players[side].Regulation);
            }
        }
        meta.SetFromBattle(players, battle);
        // Set after SetFromBattle so that filling the description cannot overwrite it.
        meta.setting3 = kVsReplayKind;
        const int32_t slot = services->FindReplaySlot();
        // A negative slot means there is no place for the replay: it is skipped and not counted.
        if (slot >= 0) {
            services->StoreReplay(slot, replayImage_, size, meta);
            ++replaysStored_;
        }
    } else {
        std::printf("scene: %s: the battle's replay is not stored (no image of a known kind)\n",
                    GetName());
    }
    // Requested whether or not a replay was stored, so ReplayWaitSave follows the same path in
    // both cases and frees the image.
    services->RequestSave(kVsReplaySaveFlags);
}

// Clears the pointer after freeing, so repeated calls do nothing.
void VsBattle::FreeReplay() {
    if (replayImage_ == nullptr) return;
    GetServices()->FreeReplayImage(replayImage_);
    replayImage_ = nullptr;
}

void VsBattle::ReplayWaitSave(Eva::EmTaskHandle* handle) {
    IVsBattleServices* services = GetServices();
    if (services->IsSaveBusy()) return;
    // The pending entries refer to the image, so they are cleared before it is freed, and both
    // wait until the controller is no longer busy.
    services->ClearPendingReplays();
    FreeReplay();
    Install(handle, this, &VsBattle::ReplayLast);
}

// Idles until the result is on screen and the battle is finished, then removes itself. A rematch
// puts ReplayWatch in its place.
void VsBattle::ReplayLast(Eva::EmTaskHandle* handle) {
    if (resultShown_ && GetServices()->IsFinished()) handle->SetFunctor(nullptr);
}

// Ends the fight and its tasks but keeps the battle, the menus and the replay image, which
// Finalize releases once IsReadyToFinalize allows it.
void VsBattle::Stop() {
    if (started_) GetServices()->Stop();
    battleKeys_.Leave();
    // Its result screen goes with it.
    if (resultShown_)
        if (VsMode* mode = VsMode::FromScene(this, 1)) mode->SetResultShown(false);
    // A battle prepared behind the versus screen may be stopped before it was initialised.
    if (summary_ != nullptr) summary_->Stop();
    mainTask_.Kill();
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
}

int VsBattle::IsReadyToFinalize() {
    // A save in progress finishes before the battle (and the replay image it writes) goes.
    return GetServices()->IsSaveBusy() ? 0 : 1;
}

void VsBattle::Finalize() {
    IVsBattleServices* services = GetServices();
    // Clearing comes before FreeReplay for the same reason as in ReplayWaitSave, for a scene that
    // ends before that step has run.
    if (setUp_ || replayImage_ != nullptr) services->ClearPendingReplays();
    // The controller is idle now: the image the store pointed at can go.
    FreeReplay();
    if (setUp_) {
        services->Teardown();
        // Both flags fall with the battle, so a second Finalize does not tear it down again.
        setUp_ = false;
        started_ = false;
    }
    pause_.UnloadResources();
    summary_.reset();
    if (menu_ != nullptr) menu_->Unload();
    menu_.reset();
    // The battle was set up with this request, so it is destroyed only after the teardown.
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
}

}  // namespace Prelk::GameEvents
