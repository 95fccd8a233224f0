// The bonus stage mode, its pre-battle scenes and the bonus battle with its result menu.
#include "scenes/offline/bonus_mode.h"

#include <cstdio>

#include "battle/base/battle_hooks.h"
#include "battle/system/request.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/vs_battle.h"
#include "services/cs_sys.h"

namespace Prelk::GameEvents {

// Runs the bonus stages: the player picks a fighter, sees the versus screen, fights, and chooses
// from a result menu. BonusMode holds both sides' selections; the select scene writes them, and
// the versus screen and the battle read them. The flow tables decide which scene follows an exit
// code. BonusBattle turns the selections into a Request in Initialize, runs from Start to Stop,
// and changes phase by pointing its three task handles at other step methods. The rules are free
// functions that take their data as arguments, apart from CurrentBonusKind, which reads the root
// progress data.
const char kBonusModeFlowTable[] =
    "PreBattle, 0, Battle, BLACK, 30.0f, NOP, 1.0f\n"
    "PreBattle, 1, END\n"
    "Battle, 0, PreBattle, BLACK, 60.0f, BLACK, 60.0f\n"
    "Battle, 1, END\n";

// The second field is the exit code and the third the scene that follows: CharaSelect left with 0
// goes on to VersusFromChr, left with 1 it ends this flow.
const char kBonusPreBattleFlowTable[] =
    "CharaSelect, 0, VersusFromChr, NOP, 1.0f, WHITE, 60.0f\n"
    "CharaSelect, 1, END\n"
    "VersusFromChr, 0, END, BLACK, 1.0f, NOP, 1.0f\n";

namespace {

// Set in BonusMode's Initialize and cleared in its Finalize or destructor, but only by the
// instance it points at, so an old mode going away cannot wipe a newer one.
BonusMode* g_activeMode = nullptr;
// Follows the same rule, but is set in Start and cleared in Stop, so a battle that is still
// loading is not reported as active.
BonusBattle* g_activeBattle = nullptr;

constexpr int32_t kBonusComLevel = 3;
constexpr int32_t kBonusRounds = 1;
// The empty second side of a bonus battle.
constexpr int32_t kNoFighter = -1;
// The music byte's "any" value: one of the general menu musics at random.
constexpr int32_t kAnyMenuMusic = -1;

// Keeps -1 and other ids outside the roster from reaching the per-fighter lookups.
bool IsRosterFighter(int32_t fighter) {
    return fighter >= 0 && fighter < Game::CharaCustomDataList::kFighters;
}

// Without root services the flag is 1, the same value FillBonusRequest uses when it is given no
// function.
int32_t DefaultVoiceFlag(int32_t fighter) {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetFighterVoiceFlag(fighter) : 1;
}

// Collects what comes from global services, so FillBonusRequest needs only its arguments. A
// service that is absent leaves the struct's defaults. The pause menu and the best score are not
// filled here; BonusBattle::Initialize adds them.
BonusRequestInputs GatherRequestInputs() {
    BonusRequestInputs in;
    if (const Game::OptionData* options = Game::GetRootOptionData())
        in.regulation = options->GetEditionRegulationId();
    in.language = Game::Battle::HookLanguageIndex();
    if (IRootServices* root = GetRootServices()) {
        root->GetBattleDisplayOptions(&in.display);
        in.uiLayer = root->GetBattleUiLayer();
    }
    in.voiceFlag = &DefaultVoiceFlag;
    in.kind = CurrentBonusKind();
    return in;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

int32_t CurrentBonusKind() {
    // Only a stored 1 selects kind 1. Missing progress data or another value gives 0, so the
    // result is one of the two kinds the other rules handle.
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr && progress->GetLastBonusStage() == 1 ? 1 : 0;
}

int32_t BonusStageOf(int32_t kind) {
    return kind == 1 ? kBonusStages[1] : kBonusStages[0];
}

int32_t BonusBestOf(const Game::ProgressData* progress, int32_t fighter, int32_t kind) {
    // Callers may pass -1 for no fighter, as MainFighter does without a request, and get a best of
    // 0.
    if (progress == nullptr || !IsRosterFighter(fighter)) return 0;
    return progress->GetBestScore(fighter, kind == 1 ? 1 : 0);
}

bool FillBonusRequest(Game::Request* request, const PlayerSelection (&players)[2],
                      const BonusRequestInputs& in) {
    // The reset comes before the checks, so a false return leaves a request with nothing from
    // these players in it. Only the first side has to be valid.
    request->Reset();
    const PlayerSelection& first = players[0];
    if (first.valid == 0 || !IsRosterFighter(first.bytes[0])) return false;
    request->SetComDifficulty(kBonusComLevel);
    request->SetTimeLimit(Game::kNoTimeLimit);
    request->SetRoundCount(kBonusRounds);
    request->SetTimerSpeed(1);
    request->SetDamageLevel(1);
    request->SetBattleKind(Game::kBattleKindBonus);
    request->SetSpeedLevel(2);
    request->SetRuleParam9(0);
    request->SetOnlineBattle(0);
    request->SetReplayMode(0);
    request->SetLanguage(in.language);
    // No mode rule and no continues: what follows a bonus battle is chosen in BonusBattle's own
    // result menu.
    request->SetModeRule(nullptr);
    request->SetContinueAllowed(0);
    request->SetWinTarget(0);
    request->SetPauseMenuManager(in.pauseMenu);
    request->SetDisplayOptions(in.display);
    request->SetUiLayer(in.uiLayer);
    request->SetRuleRegulation(in.regulation);
    // Bytes 0, 1, 2, 4 and 6 of the selection are used. PresetBonusPlayer reads the same
    // positions, so a change to the layout has to reach both.
    const int32_t fighter = first.bytes[0];
    request->SetFighter(0, fighter);
    request->SetCostume(0, first.bytes[1]);
    request->SetColor(0, first.bytes[2]);
    request->SetSelection3(0, first.bytes[4]);
    request->SetFinishSelect(0, first.bytes[6]);
    request->SetControlKind(0, Game::kControlLocal);
    request->SetVoiceFlag(0, in.voiceFlag != nullptr ? in.voiceFlag(fighter) : 1);
    request->SetSpecialFlag(0, 0);
    // The best score enters the battle through this side parameter. A restart passes a new one
    // through BonusRestartRecord instead of filling the request again.
    request->SetSideParam22(0, in.best);
    const int32_t stage = BonusStageOf(in.kind);
    request->SetStage(stage);
    // The music follows the stage, not the music byte that WriteBonusSelection stores.
    request->SetBgmId(Game::StageToBgmId(stage));
    request->SetVariant(kBonusVariant);
    request->SetMainPlayer(0);
    // The second side stays empty, whatever its select left: the stage's objects are what the
    // player fights.
    request->SetFighter(1, kNoFighter);
    request->SetControlKind(1, Game::kControlComputer);
    request->SetSpecialFlag(1, 0);
    return true;
}

void PresetBonusPlayer(const PlayerSelection& selection, CharaSelect::PlayerSelection* record) {
    // Both early returns come before the first write, so a side without a fighter keeps whatever
    // the caller put in its record. Byte 0 only gates the preset; the code comes from
    // cursorFighter.
    if (!IsRosterFighter(selection.bytes[0])) return;
    const char* code = Game::GetFighterCode(selection.cursorFighter);
    if (code == nullptr) return;
    CharaSelect::SetCode(record->fighterCode, code);
    record->costume = static_cast<uint8_t>(selection.bytes[1]);
    record->colour = static_cast<uint8_t>(selection.bytes[2]);
    record->superMove = static_cast<uint8_t>(selection.bytes[6]);
    record->appeal = selection.bytes[4];
    record->comment = selection.bytes[5];
}

void WriteBonusSelection(const CharaSelect::PlayerSelection& record, PlayerSelection* selection) {
    // Works on a copy because WriteSelection may overwrite bytes that have to survive: 3, 7 and 8
    // are then taken back from the untouched original. Byte 5 gets a newly picked menu music on
    // every write.
    PlayerSelection chosen = *selection;
    WriteSelection(record, &chosen);
    chosen.bytes[3] = selection->bytes[3];
    chosen.bytes[5] = static_cast<int8_t>(Game::SelectPairingId(kAnyMenuMusic));
    chosen.bytes[7] = selection->bytes[7];
    chosen.bytes[8] = selection->bytes[8];
    *selection = chosen;
}

Versus::MatchInfo MakeBonusMatchInfo(const PlayerSelection (&players)[2], int32_t kind,
                                     int previousEdition, int latestEdition) {
    Versus::MatchInfo info;
    uint32_t flags = 0;
    // The options add up: with both on, the flags are 0x1400 | 0x2000 = 0x3400.
    if (previousEdition) flags |= 0x1400;
    if (latestEdition) flags |= 0x2000;
    const PlayerSelection* selections[2] = {&players[0], &players[1]};
    FillMatchPlayers(&info, selections, Game::GetStageCode(BonusStageOf(kind)));
    // A bonus stage has no balance version to show.
    for (Versus::PlayerInfo& player : info.player) player.edition = 0;
    // Assigned after FillMatchPlayers, and not merged, so these flags are the ones that stand.
    info.extraFlags = flags;
    return info;
}

void RecordBonusBattle(Game::ProgressData* progress, const Game::BattleSetup& setup,
                       const Game::Battle::BattleResult& result, int32_t kind,
                       int32_t finishKind) {
    if (progress == nullptr) return;
    // The mask keeps the index at 0 or 1, as both arrays are indexed by side.
    const int32_t side = setup.Block.MainPlayer & 1;
    const int32_t fighter = setup.Players[side].Fighter;
    const int32_t score = result.sides[side].setup.SideParam21;
    // The score is handed over whether or not the stage was cleared; the last argument alone tells
    // the two apart. It is true only for kBonusClearFinish.
    progress->RecordBonusScore(fighter, kind == 1 ? 1 : 0, score,
                               finishKind == kBonusClearFinish);
}

Game::Battle::RestartRecord BonusRestartRecord(int32_t best) {
    Game::Battle::RestartRecord record;
    record.context = nullptr;
    record.pair[0] = 0;
    record.pair[1] = 0;
    record.sideParam22 = best;
    return record;
}

// ---------------------------------------------------------------------------------------------
// BonusMode

BonusMode::BonusMode(const Event::EventCreateParam* param) : ModeScene(param) {}

BonusMode::~BonusMode() {
    if (g_activeMode == this) g_activeMode = nullptr;
}

BonusMode* BonusMode::GetActive() {
    return g_activeMode;
}

BonusMode* BonusMode::FromScene(const Event::EventBase* scene, int depth) {
    // The depth counts the scenes up to the mode: 1 from the battle, 2 from the scenes inside
    // BonusPreBattle. The cast gives null when the scene found there is not a BonusMode, so
    // callers check the result.
    return dynamic_cast<BonusMode*>(SceneAbove(scene, depth));
}

void BonusMode::Initialize() {
    EventBaseWithEC::Initialize();
    g_activeMode = this;
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return;
    // The names must match those in kBonusModeFlowTable, which is handed over once both creators
    // are registered.
    child->RegisterCreator("PreBattle", &Event::CreateScene<BonusPreBattle>);
    child->RegisterCreator("Battle", &Event::CreateScene<BonusBattle>);
    PrepareModeController(child, kBonusModeFlowTable);
}

void BonusMode::AfterStart() {
    CsSys::SetPresenceState(0, kBonusPresence);
}

void BonusMode::Finalize() {
    // The base class finishes first, so GetActive still answers while it does.
    ModeScene::Finalize();
    if (g_activeMode == this) g_activeMode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pre-battle scenes

namespace {
// The flow table leads through two scenes only, so one creator slot stays null.
const PreBattleScenes kBonusPreBattleScenes = {
    kBonusPreBattleFlowTable,
    &Event::CreateScene<BonusCharaSelect>,
    nullptr,
    &Event::CreateScene<BonusVersus>,
    {"BONUS PRE-BATTLE UPDATE", "BONUS PRE-BATTLE RENDER", "BONUS PRE-BATTLE POST-UPDATE"}};
}  // namespace

BonusPreBattle::BonusPreBattle(const Event::EventCreateParam* param)
    : PreBattleScene(param, kBonusPreBattleScenes) {}

BonusCharaSelect::BonusCharaSelect(const Event::EventCreateParam* param)
    : CharaSelectScene(param) {}

void BonusCharaSelect::Initialize() {
    // The starting values hold if the call below leaves them alone: both editions on. An edition
    // that is off adds its mask flag.
    int previousEdition = 1;
    int latestEdition = 1;
    int32_t regulation = 0;
    CurrentEditionOptions(&previousEdition, &latestEdition, &regulation);
    // This is a reference to the scene's own settings, which have to be complete before
    // CreateControl at the end. Without a mode the flags are still set and only the presets are
    // skipped.
    CharaSelect::SelectInfo& info = GetSettings();
    uint32_t flags = kBonusCharaSelectFlags;
    if (!previousEdition) flags |= CharaSelect::kPreviousEditionMasked;
    if (!latestEdition) flags |= CharaSelect::kLatestEditionMasked;
    info.flags = flags;
    if (const BonusMode* mode = BonusMode::FromScene(this, 2)) {
        const PlayerSelection* selections[2] = {&mode->GetSelection(0), &mode->GetSelection(1)};
        // Goes first because PresetBonusPlayer then overwrites parts of the same records with the
        // mode's stored choice.
        FillCharaSelectPlayers(&info, selections, false, regulation);
        for (int32_t side = 0; side < 2; ++side)
            PresetBonusPlayer(*selections[side], &info.player[side]);
    }
    // No version choice on a bonus stage.
    CreateControl(false);
}

void BonusCharaSelect::AfterStart() {
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetAssignmentRecord(0);
}

void BonusCharaSelect::WriteSelections() {
    BonusMode* mode = BonusMode::FromScene(this, 2);
    if (mode == nullptr) return;
    for (int32_t side = 0; side < 2; ++side)
        WriteBonusSelection(GetSelectInfo().player[side], &mode->GetSelection(side));
}

BonusVersus::BonusVersus(const Event::EventCreateParam* param)
    : VersusScene(param, kBonusVersusGroup, kBonusVersusLayout) {}

bool BonusVersus::MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) {
    const BonusMode* mode = BonusMode::FromScene(this, 2);
    // On failure the output is left untouched.
    if (mode == nullptr) return false;
    const PlayerSelection players[2] = {mode->GetSelection(0), mode->GetSelection(1)};
    *out = MakeBonusMatchInfo(players, CurrentBonusKind(), previousEdition, latestEdition);
    return true;
}

// ---------------------------------------------------------------------------------------------
// BonusBattle

BonusBattle::BonusBattle(const Event::EventCreateParam* param)
    : EventBase(param), menu_(VsBattle::GetServices()->GetResultDialogs()) {}

BonusBattle::~BonusBattle() {
    // Covers a scene destroyed without its Finalize. If that already ran, its flags and the null
    // request make this call do nothing.
    Finalize();
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

BonusBattle* BonusBattle::GetActive() {
    return g_activeBattle;
}

int32_t BonusBattle::MainFighter() const {
    if (request_ == nullptr) return -1;
    const Game::BattleSetup& setup = *request_->GetSetup();
    return setup.Players[setup.Block.MainPlayer & 1].Fighter;
}

void BonusBattle::Initialize() {
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    const BonusMode* mode = BonusMode::FromScene(this, 1);
    BonusRequestInputs in = GatherRequestInputs();
    kind_ = in.kind;
    // The battle gets a pointer to this scene's member, so Finalize tears the battle down before
    // it unloads the pause menu.
    in.pauseMenu = &pause_;
    if (request_ != nullptr && mode != nullptr) {
        const PlayerSelection players[2] = {mode->GetSelection(0), mode->GetSelection(1)};
        in.best = BonusBestOf(Game::GetRootProgressData(), players[0].bytes[0], kind_);
        // Two flags keep the outcomes apart: no fighter chosen, or a fighter chosen but no battle
        // set up. BattleUpdate answers the first with character select and the second by leaving
        // the mode.
        selected_ = FillBonusRequest(request_, players, in);
        if (selected_) setUp_ = VsBattle::GetServices()->Setup(request_);
    }
    if (!selected_)
        std::printf("scene: %s: no fighter chosen for the bonus stage\n", GetName());
    else
        std::printf("scene: %s: bonus stage %d on stage %d, best %d%s\n", GetName(), kind_ + 1,
                    BonusStageOf(kind_), in.best, setUp_ ? "" : ": cannot be set up");
    std::fflush(stdout);
    pause_.LoadResources();
    pauseLoaded_ = true;
    menu_.LoadBonus();
    menuLoaded_ = true;
}

int BonusBattle::IsInitialized() {
    // Each is polled every frame: each ready test steps its own load.
    const bool menu = menu_.CreateBonusIfLoaded();
    const bool pause = pause_.IsReady();
    if (!menu || !pause) return 0;
    // Without a battle the scene still counts as initialized, so that it starts and BattleUpdate
    // can send the player on instead of waiting for ever.
    if (!setUp_) return 1;
    // setUp_ goes in by address, so the poll can switch it off for a load that fails; Start then
    // sees no battle to run.
    return PollBattleLoad(VsBattle::GetServices(), GetName(), "bonus", &setUp_);
}

void BonusBattle::InstallBattleTasks() {
    // Points the three handles at the fighting phase. Start uses it for the first battle and
    // WaitRestart for each one after it.
    InstallStep(&updateTask_, this, &BonusBattle::BattleUpdate);
    InstallStep(&postUpdateTask_, this, &BonusBattle::PauseUpdate);
    InstallStep(&renderTask_, this, &BonusBattle::BattleRender);
}

void BonusBattle::Start() {
    AnnounceScene(GetName());
    g_activeBattle = this;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, kBonusBattleGroup, 0, "UPDATE");
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, kBonusBattleGroup, 0,
                                 "POSTUPDATE");
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, kBonusBattleGroup, 0, "RENDER");
    }
    InstallBattleTasks();
    battleKeys_.Enter();
    resultShown_ = false;
    // The tasks run even when there is no battle. started_ is what the step methods test before
    // they touch the battle services.
    if (setUp_) {
        VsBattle::GetServices()->Start();
        started_ = true;
    }
}

void BonusBattle::BattleUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    if (!started_) {
        // Without a fighter there is nothing to set up: the player chooses again. A battle that
        // failed to load leaves the mode.
        if (!selected_)
            LeaveToSelect();
        else
            LeaveMode();
        // Both leave methods have already put AfterLeaving in place of this step, so the exit is
        // requested once.
        return;
    }
    services->Update();
    if (!services->IsFinished()) return;
    // Read only once the battle has finished. 0 is an ordinary ending and opens the result menu;
    // the other codes leave at once.
    const int32_t exitRequest = services->GetResultCode();
    if (exitRequest == 0) {
        ShowResult();
    } else if (exitRequest == kBonusExitToSelect) {
        LeaveToSelect();
    } else {
        LeaveMode();
    }
}

void BonusBattle::ShowResult() {
    IVsBattleServices* services = VsBattle::GetServices();
    const Game::Battle::BattleResult* result = services->GetResult();
    const Game::BattleSetup* setup = services->GetSetup();
    // Recording comes before the line printed below and before the menu, so the best score read
    // from here on can include this battle.
    if (result != nullptr && setup != nullptr)
        RecordBonusBattle(Game::GetRootProgressData(), *setup, *result, kind_,
                          services->GetFinishKind());
    std::printf("scene: %s: bonus stage %d ended (finish %d), best %d\n", GetName(), kind_ + 1,
                services->GetFinishKind(),
                BonusBestOf(Game::GetRootProgressData(), MainFighter(), kind_));
    std::fflush(stdout);
    menu_.ShowBonus();
    resultShown_ = true;
    // All three handles change together, so the pause menu is neither updated nor drawn while the
    // result menu is up.
    InstallStep(&updateTask_, this, &BonusBattle::ResultUpdate);
    InstallStep(&postUpdateTask_, this, &BonusBattle::MenuUpdate);
    InstallStep(&renderTask_, this, &BonusBattle::ResultRender);
}

void BonusBattle::ResultUpdate(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    // The battle keeps running behind the menu.
    services->Update();
    const int32_t choice = menu_.GetChoice();
    // A negative value means that nothing has been chosen yet.
    if (choice < 0) return;
    if (choice == 0) {
        // The next level: the same battle again in place, with the fighter's best now.
        menu_.ClearChoice();
        // Read again because ShowResult may have stored a higher score: if the battle began with a
        // best of 5000 and 7000 is now on record, the restart carries 7000.
        const int32_t best = BonusBestOf(Game::GetRootProgressData(), MainFighter(), kind_);
        services->RestartWith(BonusRestartRecord(best));
        // Only the update step changes. The menu's update and drawing stay until the battle
        // reports that it has restarted.
        InstallStep(&updateTask_, this, &BonusBattle::WaitRestart);
    } else if (choice == 1) {
        LeaveToSelect();
    } else {
        LeaveMode();
    }
}

void BonusBattle::WaitRestart(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    // The wait has to keep updating the battle, since the flow state tested next would otherwise
    // have nothing to move it.
    services->Update();
    if (services->GetFlowState() != kFlowRestarted) return;
    resultShown_ = false;
    InstallBattleTasks();
}

void BonusBattle::BattleRender(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Render();
    // Drawn after the battle so that it lies on top, and drawn even when no battle started.
    pause_.Draw();
}

void BonusBattle::ResultRender(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Render();
    menu_.Draw();
}

void BonusBattle::PauseUpdate(Eva::EmTaskHandle*) {
    pause_.Update();
}

void BonusBattle::MenuUpdate(Eva::EmTaskHandle*) {
    menu_.Update();
}

void BonusBattle::AfterLeaving(Eva::EmTaskHandle*) {
    // Keeps the battle moving while the scene fades out, without looking at its result again, so
    // no second exit can follow.
    if (started_) VsBattle::GetServices()->Update();
}

void BonusBattle::LeaveToSelect() {
    if (started_) VsBattle::GetServices()->FadeOutBattleSound(kBonusSoundFadeFrames);
    InstallStep(&updateTask_, this, &BonusBattle::AfterLeaving);
    // "Battle, 0, PreBattle": character select again.
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 1);
}

void BonusBattle::LeaveMode() {
    if (started_) VsBattle::GetServices()->FadeOutBattleSound(kBonusSoundFadeFrames);
    // Differs from LeaveToSelect in the last call: the controller is signalled, where the other
    // exits with code 0 to follow the flow table back to PreBattle.
    InstallStep(&updateTask_, this, &BonusBattle::AfterLeaving);
    if (Event::IEventController* owner = GetParentController()) owner->Signal(0, 0);
}

void BonusBattle::Stop() {
    if (started_) VsBattle::GetServices()->Stop();
    battleKeys_.Leave();
    // The handles call methods on this object, so they are killed here before the scene can be
    // destroyed.
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    resultShown_ = false;
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

void BonusBattle::Finalize() {
    // The battle goes first because it was given the pause menu and the request, and the request
    // is destroyed last. Each flag is cleared with its release, so a second call finds nothing
    // left to do.
    if (setUp_) {
        VsBattle::GetServices()->Teardown();
        setUp_ = false;
        started_ = false;
    }
    if (pauseLoaded_) {
        pause_.UnloadResources();
        pauseLoaded_ = false;
    }
    if (menuLoaded_) {
        menu_.Unload();
        menuLoaded_ = false;
    }
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
}

}  // namespace Prelk::GameEvents
