// The offline versus mode and its scenes.
#include "scenes/offline/vs_mode.h"

#include <cstdio>

#include "data/menu/menu_resources.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/vs_battle.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {

// Runs the offline versus mode as two nested loops of scenes. VsMode alternates a pre-battle scene
// and the battle, while the pre-battle scene leads through character select, stage select and the
// versus screen. The scenes share their results through VsMode, which they look up with FromScene:
// the selects write fighters and stage into it, and the versus screen builds its match info from
// it. Choices therefore survive from one battle to the next, and a later select starts on them. In
// this table exit 0 moves between the two scenes and exit 1 leaves the mode.
const char kVsModeFlowTable[] =
    "PreBattle, 0, Battle, BLACK, 30.0f, NOP, 1.0f\n"
    "PreBattle, 1, End\n"
    "Battle, 0, PreBattle, BLACK, 60.0f, BLACK, 60.0f\n"
    "Battle, 1, END\n";

// Only the character select has an exit 1 row, so it is the one place where this flow can be
// backed out of. The other two scenes go forward on exit 0, and the last row ends the nested flow.
const char kVsPreBattleFlowTable[] =
    "CharaSelect, 0, StageSelect, NOP, 1.0f, WHITE, 60.0f\n"
    "CharaSelect, 1, END\n"
    "StageSelect, 0, VersusFromChr, NOP, 1.0f, NOP, 1.0f\n"
    "VersusFromChr, 0, END, BLACK, 1.0f, NOP, 1.0f\n";

namespace {

// Set by Initialize and cleared by Finalize or the destructor. It does not own the mode.
VsMode* g_activeMode = nullptr;

// Without progress data the kind is 0, which the character select treats as two players who must
// each join.
int32_t CurrentVersusKind() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr ? static_cast<int32_t>(progress->GetCurrentVersusKind()) : 0;
}

Game::VersusSettings CurrentVersusSettings() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr ? progress->GetCurrentVersusSettings() : Game::VersusSettings{};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selections

void WriteSelection(const CharaSelect::PlayerSelection& record, PlayerSelection* out) {
    // The code is looked up as an index into the fighter table; a negative result means that no
    // fighter has that code.
    int32_t fighter = Game::FindFighterByCode(record.fighterCode);
    // Only the roster's fighters reach a battle request.
    if (fighter < 0 || fighter >= Game::CharaCustomDataList::kFighters) fighter = 0;
    // Byte 3 is not written, so whatever the selection held there survives. A record with fighter
    // 12, costume 3 and colour 5 over a selection whose byte 3 is 9 begins 12, 3, 5, 9.
    out->bytes[0] = static_cast<int8_t>(fighter);
    out->bytes[1] = static_cast<int8_t>(record.costume);
    out->bytes[2] = static_cast<int8_t>(record.colour);
    out->bytes[4] = record.appeal;
    out->bytes[5] = record.comment;
    out->bytes[6] = static_cast<int8_t>(record.superMove);
    out->bytes[7] = static_cast<int8_t>(record.handicap);
    out->bytes[8] = static_cast<int8_t>(record.regulation);
    // Unlike the fighter byte, the cursor is stored without the roster check. A cursor code of RND
    // becomes -2, so the next select can start on the random cell although a real fighter was
    // chosen.
    out->cursorFighter = Game::FindFighterByCode(record.cursorCode);
    out->valid = 1;
}

// Adds to the base flags one mask for each edition that is off, and the shared controller for
// every kind but 0. Kind 1 with both editions off turns 0xB803 into 0x6B807; kind 0 with both on
// leaves 0xB803 unchanged.
void FillCharaSelectInfo(CharaSelect::SelectInfo* info, const VsMode& mode, int32_t versusKind,
                         int previousEdition, int latestEdition, int32_t regulation) {
    uint32_t flags = kVsCharaSelectFlags;
    if (!previousEdition) flags |= CharaSelect::kPreviousEditionMasked;
    if (!latestEdition) flags |= CharaSelect::kLatestEditionMasked;
    // One pad chooses for both sides unless two players play.
    if (versusKind != 0) flags |= CharaSelect::kSharedController;
    info->flags = flags;
    const PlayerSelection* selections[2] = {&mode.GetPlayerStatus(0).selection,
                                            &mode.GetPlayerStatus(1).selection};
    // Handicaps are preset here, so a side's earlier handicap comes back together with its
    // fighter.
    FillCharaSelectPlayers(info, selections, true, regulation);
}

void FillCharaSelectPlayers(CharaSelect::SelectInfo* info,
                            const PlayerSelection* const (&selections)[2], bool presetHandicap,
                            int32_t regulation) {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    for (int32_t side = 0; side < 2; ++side) {
        CharaSelect::PlayerSelection& record = info->player[side];
        record.regulation = static_cast<uint8_t>(regulation);
        const PlayerSelection& selection = *selections[side];
        // A cursor without a fighter code leaves the record's starting code and handicap as they
        // were.
        if (const char* code = Game::GetFighterCode(selection.cursorFighter)) {
            CharaSelect::SetCode(record.fighterCode, code);
            if (presetHandicap) record.handicap = static_cast<uint8_t>(selection.bytes[7]);
        }
        for (int32_t f = 0; f < Game::CharaCustomDataList::kFighters; ++f) {
            const Game::CharaCustomData* remembered =
                progress != nullptr ? progress->GetCharaCustomData(side, f) : nullptr;
            // Every roster slot is written, with defaults where nothing is remembered, so no entry
            // from earlier use of the record stays behind.
            record.custom[f] = remembered != nullptr ? *remembered : Game::CharaCustomData{};
        }
    }
}

// Buttons and directions are picked separately, so one word can mix both players: triggers 0 and
// 0x80 with repeats 0x1 and 0x2 give 0x81. The masks keep the two groups apart, and bits outside
// them, such as 0x1000, are dropped.
uint32_t StageSelectInputWord(uint32_t trigger1, uint32_t trigger2, uint32_t repeat1,
                              uint32_t repeat2) {
    const uint32_t buttons = (trigger1 != 0 ? trigger1 : trigger2) & 0xFF0u;
    const uint32_t directions = (repeat1 != 0 ? repeat1 : repeat2) & 0xFu;
    return buttons | directions;
}

// The edition flags add up: both editions with the version choice on give 0x7400. The settings
// words and the version choice count only while the latest edition is on; otherwise the words keep
// their defaults. The flags are stored in the info and, when the pointer is not null, also handed
// back through it.
Versus::MatchInfo MakeVersusMatchInfo(const VsMode& mode, int previousEdition, int latestEdition,
                                      const Game::VersusSettings& settings, uint32_t* flags) {
    Versus::MatchInfo info;
    uint32_t f = 0;
    if (previousEdition) f |= 0x1400;
    if (latestEdition) {
        f |= 0x2000;
        info.settings[0] = settings.comLevel;
        info.settings[1] = settings.rounds;
        info.settings[2] = settings.timeLimit;
        info.settings[3] = settings.replaySaving;
        if (settings.versionChoice != 0) f |= 0x4000;
    }
    const PlayerSelection* selections[2] = {&mode.GetPlayerStatus(0).selection,
                                            &mode.GetPlayerStatus(1).selection};
    FillMatchPlayers(&info, selections, mode.GetStageCode());
    if (flags != nullptr) *flags = f;
    info.extraFlags = f;
    return info;
}

void FillMatchPlayers(Versus::MatchInfo* out, const PlayerSelection* const (&selections)[2],
                      const char* stageCode) {
    Versus::MatchInfo& info = *out;
    for (int32_t side = 0; side < 2; ++side) {
        const PlayerSelection& selection = *selections[side];
        // A side without a confirmed choice keeps its default player info. This also keeps the
        // initial fighter byte of -1 from being looked up.
        if (selection.valid == 0) continue;
        Versus::PlayerInfo& player = info.player[side];
        CharaSelect::SetCode(player.fighterCode, Game::GetFighterCode(selection.bytes[0]));
        // The target fields do not follow the byte order. Bytes 12, 3, 5, 9, 6, 7, 1, 2, 13 give
        // selection1 1, selection2 5, costume 3, edition 13 and music 7.
        player.selection1 = selection.bytes[6];
        player.selection2 = selection.bytes[2];
        player.costume = selection.bytes[1];
        player.edition = static_cast<uint8_t>(selection.bytes[8]);
        player.music = selection.bytes[5];
        // The stage travels with side 0: if that side is not valid, the stage code stays as it
        // was. A null code is written as an empty string.
        if (side == 0)
            std::snprintf(info.stageCode, sizeof info.stageCode, "%s",
                          stageCode != nullptr ? stageCode : "");
    }
}

// ---------------------------------------------------------------------------------------------
// VsMode

VsMode::VsMode(const Event::EventCreateParam* param) : ModeScene(param) {}

VsMode::~VsMode() {
    // Clears the pointer only if it still names this mode, so a mode that has registered itself
    // since then stays active.
    if (g_activeMode == this) g_activeMode = nullptr;
}

VsMode* VsMode::GetActive() {
    return g_activeMode;
}

// Depth is the number of scenes to climb: 1 from the battle, 2 from a scene inside the pre-battle.
// The result is null when the scene found there is not a VsMode, so callers check it.
VsMode* VsMode::FromScene(const Event::EventBase* scene, int depth) {
    return dynamic_cast<VsMode*>(SceneAbove(scene, depth));
}

// The buffer is cleared before the code is read, so the argument must not point into stageCode_
// itself. Null leaves an empty code, and a code that is too long is cut to fit with its
// terminator.
void VsMode::SetStageCode(const char* code) {
    std::memset(stageCode_, 0, sizeof stageCode_);
    if (code != nullptr) std::snprintf(stageCode_, sizeof stageCode_, "%s", code);
}

void VsMode::Initialize() {
    EventBaseWithEC::Initialize();
    g_activeMode = this;
    Event::IEventController* child = GetChildController();
    if (child == nullptr) return;
    // The registered names must match the scene names in kVsModeFlowTable, since the flow refers
    // to scenes by name.
    child->RegisterCreator("PreBattle", &Event::CreateScene<VsPreBattle>);
    child->RegisterCreator("Battle", &Event::CreateScene<VsBattle>);
    PrepareModeController(child, kVsModeFlowTable);
}

void VsMode::AfterStart() {
    CsSys::SetPresenceState(0, kVsPresenceVersus);
}

void VsMode::Finalize() {
    ModeScene::Finalize();
    if (g_activeMode == this) g_activeMode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// VsPreBattle

namespace {
const PreBattleScenes kVsPreBattleScenes = {
    kVsPreBattleFlowTable,
    &Event::CreateScene<VsCharaSelect>,
    &Event::CreateScene<VsStageSelect>,
    &Event::CreateScene<VsVersus>,
    {"VS PRE-BATTLE UPDATE", "VS PRE-BATTLE RENDER", "VS PRE-BATTLE POST-UPDATE"}};
}  // namespace

VsPreBattle::VsPreBattle(const Event::EventCreateParam* param)
    : PreBattleScene(param, kVsPreBattleScenes) {}

// ---------------------------------------------------------------------------------------------
// VsCharaSelect

VsCharaSelect::VsCharaSelect(const Event::EventCreateParam* param) : CharaSelectScene(param) {}

VsCharaSelect::~VsCharaSelect() {
    // Finalize may already have run by now, so it has to tolerate a second call. Inside a
    // destructor the call resolves to this class's own version.
    Finalize();
}

void VsCharaSelect::Initialize() {
    // The kind is read once and kept, so the joining and the use count later follow the kind that
    // the settings were built with.
    versusKind_ = CurrentVersusKind();
    int previousEdition = 1;
    int latestEdition = 1;
    int32_t regulation = 0;
    CurrentEditionOptions(&previousEdition, &latestEdition, &regulation);
    if (const VsMode* mode = VsMode::FromScene(this, 2))
        FillCharaSelectInfo(&GetSettings(), *mode, versusKind_, previousEdition, latestEdition,
                            regulation);
    CreateControl(CurrentVersusSettings().versionChoice != 0);
    CreateDialogs();
}

void VsCharaSelect::AfterStart() {
    joinState_ = 0;
    // With any other kind one pad serves both sides, so the sides and devices are left as they
    // are.
    if (versusKind_ != 0) return;
    // Two players: each side waits for its player to claim it.
    if (CharaSelect::Control* control = GetControl()) {
        control->SetPlayerActive(0, false);
        control->SetPlayerActive(1, false);
    }
    if (Pad::System* pads = Pad::System::GetInstance()) {
        pads->SetPlayerEnabled(0, 0);
        pads->SetPlayerEnabled(1, 0);
        // Every device is free again and neither player holds one: a side is bound to
        // the device that claims it.
        pads->ReleaseDeviceClaims();
        pads->SetJoined(0, 0);
        pads->SetJoined(1, 0);
        // Once both have joined each plays on its own device only; a player left without
        // one in the battle is handed a free pad there.
        pads->SetFreeMode(0);
    }
}

// Lets the sides be claimed one after the other. joinState_ is both the number of sides joined and
// the index of the side now waiting: at 0 player 1 is prompted, a claim makes it 1 and player 2 is
// prompted, and at 2 the step does nothing more.
void VsCharaSelect::JoinStep() {
    if (joinState_ >= 2) return;
    Pad::System* pads = Pad::System::GetInstance();
    if (pads == nullptr) return;
    CharaSelect::Control* control = GetControl();
    MessageBoxUtil* dialogs = GetDialogs();
    const int32_t player = joinState_;
    // The side goes to the device the press came from, claimed for the player: from now on
    // the side reads only that device, and no other player's press (nor the shared keyboard's
    // other slot) can take it over. A device claimed by the first side cannot claim the second.
    if (pads->AssignByButton(player, kVsJoinButtons, pads->GetInputLayer()) != 0) {
        // The answered prompt is closed and its handle forgotten, so that the next side can open
        // its own.
        if (dialogs != nullptr && dialog_ != 0) dialogs->Close(dialog_);
        dialog_ = 0;
        Game::Sound::PlayGameSe(kVsJoinSe, 0);
        joinState_ = player + 1;
        if (control != nullptr) control->SetPlayerActive(player, true);
        pads->SetPlayerEnabled(player, 1);
        // The joining press must not act in the select too, nor claim the other side on the
        // next frame while it is still held: the join buttons count as held until let go.
        pads->ResetInput(Pad::A | kVsJoinButtons, 0, 0, Pad::A | kVsJoinButtons, 0);
        return;
    }
    // This runs on each update, so a prompt is opened only while the grid is being used and no
    // other dialog is shown or requested. Otherwise prompts would pile up or cover a question such
    // as the one about leaving.
    if (control != nullptr && control->GetState() == CharaSelect::kStateSelecting &&
        dialogs != nullptr && !dialogs->IsActive(0) && dialogs->GetRequestHandle() == 0)
        dialog_ = dialogs->Open(kVsJoinDialogFlags, kVsJoinDialogs[player], 0, player);
}

void VsCharaSelect::BeforeControlUpdate() {
    if (versusKind_ == 0) JoinStep();
}

void VsCharaSelect::WriteSelections() {
    // The select is confirmed: the devices bound for it are released.
    if (Pad::System* pads = Pad::System::GetInstance()) pads->SetDeviceMode(0);
    VsMode* mode = VsMode::FromScene(this, 2);
    if (mode == nullptr) return;
    for (int32_t side = 0; side < 2; ++side)
        WriteSelection(GetSelectInfo().player[side], &mode->GetPlayerStatus(side).selection);
    // Two computers, kind 2, count no use. Otherwise only side 0's fighter is counted, and this
    // must follow the loop above, which has just stored that fighter as a roster index.
    if (versusKind_ != 2)
        if (Game::ProgressData* progress = Game::GetRootProgressData())
            progress->CountFighterUse(mode->GetPlayerStatus(0).selection.bytes[0]);
}

void VsCharaSelect::Finalize() {
    CharaSelectScene::Finalize();
    dialog_ = 0;
    joinState_ = 0;
    if (Pad::System* pads = Pad::System::GetInstance()) {
        // Undoes the disabling in AfterStart. Without it, leaving before both players have joined
        // would keep a side's input off in later scenes.
        pads->SetPlayerEnabled(0, 1);
        pads->SetPlayerEnabled(1, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// VsStageSelect

VsStageSelect::VsStageSelect(const Event::EventCreateParam* param) : EventBase(param) {}

VsStageSelect::~VsStageSelect() {
    Finalize();
}

void VsStageSelect::Initialize() {
    // The random cell is the fallback when the mode's cursor has no stage code.
    std::snprintf(info_.cellCode, sizeof info_.cellCode, "RND");
    if (const VsMode* mode = VsMode::FromScene(this, 2))
        if (const char* code = Game::GetStageCode(mode->GetStageCursor()))
            std::snprintf(info_.cellCode, sizeof info_.cellCode, "%s", code);
    // The control works on this scene's info_ through the pointer, and UpdateTask reads the
    // decided stage from there. info_ must therefore outlive the control.
    control_ = new StageSelect::ControlDlc4(&info_, MenuSoundPlayer(0), 1);
    control_->Initialize();
}

int VsStageSelect::IsInitialized() {
    // A missing control counts as ready, so nobody waits for a control that will never load.
    return control_ == nullptr || control_->IsReady() ? 1 : 0;
}

void VsStageSelect::Start() {
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kSceneTaskPriority, kVsStageSelectGroup, 0, "UPDATE");
        InstallStep(&updateTask_, this, &VsStageSelect::UpdateTask);
        owner->AddRenderTask(&renderTask_, kSceneTaskPriority, kVsStageSelectGroup, 0, "RENDER");
        InstallStep(&renderTask_, this, &VsStageSelect::RenderTask);
        owner->AddPostUpdateTask(&postUpdateTask_, kSceneTaskPriority, kVsStageSelectGroup, 0,
                                 "POSTUPDATE");
        InstallStep(&postUpdateTask_, this, &VsStageSelect::PostUpdateTask);
    }
    if (control_ != nullptr) control_->Start();
    // The following scene is requested by exit 0 as soon as this one starts; the scene itself is
    // left only when UpdateTask calls ExitCurrent.
    if (Event::IEventController* owner = GetParentController())
        owner->ChangeEventByFlow(GetName(), 0, 0, 0);
}

void VsStageSelect::UpdateTask(Eva::EmTaskHandle* handle) {
    if (control_ == nullptr) return;
    control_->PreUpdate();
    if (control_->GetState() != StageSelect::kStateDecided) return;
    if (VsMode* mode = VsMode::FromScene(this, 2)) {
        // The stage to fight on and the cell the cursor stood on are kept apart. With the random
        // cell the code names the real stage drawn, while the cursor becomes -2 and the next
        // select starts on the random cell again.
        mode->SetStageCode(info_.decidedCode);
        mode->SetStageCursor(Game::FindStageByCode(info_.cellCode));
    }
    // Dropping the step keeps the decision from being handled, and the exit requested, a second
    // time.
    handle->SetFunctor(nullptr);
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 1, 1);
}

void VsStageSelect::RenderTask(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->Render();
}

void VsStageSelect::PostUpdateTask(Eva::EmTaskHandle*) {
    if (control_ == nullptr) return;
    // Input is handed over before the update, so the control acts on this frame's presses. Without
    // a pad system it still updates.
    if (Pad::System* pads = Pad::System::GetInstance())
        control_->Input(StageSelectInputWord(pads->GetTrigger(0), pads->GetTrigger(1),
                                             pads->GetRepeat(0), pads->GetRepeat(1)));
    control_->Update();
}

void VsStageSelect::Stop() {
    // The tasks call into this scene and its control, so they are ended before the control is
    // stopped.
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (control_ != nullptr) control_->Stop();
}

void VsStageSelect::Finalize() {
    // Clearing the pointer below makes a repeated call do nothing, which the destructor relies on.
    if (control_ == nullptr) return;
    control_->Unload();
    control_->Destroy();
    control_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// VsVersus

VsVersus::VsVersus(const Event::EventCreateParam* param) : VersusScene(param, kVsVersusGroup) {}

// Returns false and leaves the output untouched when the scene is not inside a versus mode. No
// separate flags are asked for, as the info carries them in extraFlags.
bool VsVersus::MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) {
    const VsMode* mode = VsMode::FromScene(this, 2);
    if (mode == nullptr) return false;
    *out = MakeVersusMatchInfo(*mode, previousEdition, latestEdition, CurrentVersusSettings(),
                               nullptr);
    return true;
}

}  // namespace Prelk::GameEvents
