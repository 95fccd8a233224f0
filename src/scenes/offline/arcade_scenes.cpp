// The arcade's pre-battle, character select and versus scenes.
#include "scenes/offline/arcade_scenes.h"

#include <cstdio>
#include <cstring>

#include "data/menu/select/chara_select_control.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "input/pad_system.h"
#include "online/session/session_holder.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/game_modes.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/movie_scenes.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/training_matchmaking.h"
#include "scenes/offline/vs_mode.h"
#include "services/cs_sys.h"
#include "ui/message_box_util.h"

namespace Prelk::GameEvents {

// Takes an arcade player from the character select to the versus screen, with a prologue between
// them when a new run needs one. The select reads its presets from the two player entries of the
// arcade mode and writes the decided choices back, creating or rerouting runs on the way. The
// versus screen then reads the same entries, so it holds its load until they are marked entered.
// The rules are free functions over entries and mode status; the scene classes fetch both and pass
// them in. With online requests enabled, a task searches, joins or hosts, and the versus scene may
// end once that task reaches its last step.
const char kArcadePreBattleFlowTable[] =
    "CharaSelect, 0, VersusFromChr, NOP, 1.0f, WHITE, 60.0f\n"
    "CharaSelect, 1, Prologue, BLACK, 60.0f\n"
    "CharaSelect, 2, END\n"
    "Prologue, 0, VersusFromBtl, BLACK, 60.0f, BLACK, 60.0f\n"
    "VersusFromChr, 0, END, BLACK, 1.0f, NOP, 1.0f\n"
    "VersusFromBtl, 0, END, BLACK, 1.0f, BLACK, 60.0f\n";

namespace {

// Replaces the game's matchmaking host for all versus screens while it is not null. The pointer is
// not owned here, so whoever sets it must keep the host alive or set null again first.
IMatchmakingHost* g_versusHost = nullptr;

bool IsRosterFighter(int32_t fighter) {
    return fighter >= 0 && fighter < Game::CharaCustomDataList::kFighters;
}

// Looks at the stored fighter and not at entered. The two are independent: an entry whose entered
// was cleared can still name its last fighter, and the select relies on that to place the cursor.
bool HasFighter(const Arcade::PlayerEntry& entry) {
    return IsRosterFighter(entry.selection[0]);
}

// The selection bytes the select presets and writes back: costume, colour, version (the
// super move) and bytes 4 and 5.
constexpr int kCostumeByte = 1;
constexpr int kColourByte = 2;
constexpr int kAppealByte = 4;
// The same byte goes by two names: the select's record calls it comment, the versus info calls it
// music. Byte 3 has no constant here and keeps its value when choices are applied.
constexpr int kMusicByte = 5;
constexpr int kVersionByte = 6;

// The versus load flag of a run's stage kind; the first stage of a run has its own.
uint32_t StageKindFlag(const Arcade::RunState& run) {
    switch (run.current.kind) {
        case Arcade::kStageRival:
            return 0x10;
        case Arcade::kStageFinalBoss:
            return 0x20;
        case Arcade::kStageSubBoss:
            return 0x40;
        case Arcade::kStageBonus:
            return 4;
        case Arcade::kStageNormal:
            // An empty history means no stage of this run is finished yet, so the first normal
            // stage gives 8 and later normal ones give 0. The special kinds above return their own
            // flag even on a run without history.
            return run.progress.history.empty() ? kArcadeVersusFirstStage : 0;
        default:
            return 0;
    }
}

void SetStageCode(Versus::MatchInfo* info, int32_t stage) {
    const char* code = Game::GetStageCode(stage);
    // The copy is cut to the size of stageCode and ends with a zero byte. A stage without a code
    // gives an empty string, since passing null to %s is undefined.
    std::snprintf(info->stageCode, sizeof info->stageCode, "%s", code != nullptr ? code : "");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

bool FillArcadeSelectInfo(CharaSelect::SelectInfo* info, Game::ModeStatus& status,
                          const Arcade::PlayerEntry (&entries)[2], int previousEdition,
                          int latestEdition, int32_t regulation,
                          const Game::ProgressData* progress) {
    uint32_t flags = kArcadeCharaSelectFlags;
    if (!previousEdition) flags |= CharaSelect::kPreviousEditionMasked;
    if (!latestEdition) flags |= CharaSelect::kLatestEditionMasked;
    // Starts true and can only be cleared below, so one side with a known fighter is enough to
    // skip the prologue for both.
    bool needsPrologue = true;
    int32_t playing = 0;
    for (int32_t side = 0; side < 2; ++side) {
        CharaSelect::PlayerSelection& record = info->player[side];
        record.regulation = static_cast<uint8_t>(regulation);
        for (int32_t f = 0; f < Game::CharaCustomDataList::kFighters; ++f) {
            const Game::CharaCustomData* remembered =
                progress != nullptr ? progress->GetCharaCustomData(side, f) : nullptr;
            // A missing progress record or fighter entry writes the default, so nothing from an
            // earlier use of the record stays behind.
            record.custom[f] = remembered != nullptr ? *remembered : Game::CharaCustomData{};
        }
        // Comes after the regulation and remembered choices, so a side that is not playing still
        // gets those. What follows, from the takes flag to the preset fighter, is for playing
        // sides.
        if (status.GetState(side) != Arcade::kStatePlaying) continue;
        ++playing;
        flags |= side == 0 ? CharaSelect::kPlayer0Takes : CharaSelect::kPlayer1Takes;
        const Arcade::PlayerEntry& entry = entries[side];
        // Presets depend on entered, while the fighter below depends on the stored index alone. A
        // side with fighter 5 and entered 0 therefore gets its cursor on fighter 5 and no
        // prologue, but no preset flag and no preset costume or colour.
        if (entry.entered != 0) {
            flags |= side == 0 ? CharaSelect::kPlayer0Preset : CharaSelect::kPlayer1Preset;
            record.costume = static_cast<uint8_t>(entry.selection[kCostumeByte]);
            record.colour = static_cast<uint8_t>(entry.selection[kColourByte]);
            record.superMove = static_cast<uint8_t>(entry.selection[kVersionByte]);
            record.appeal = entry.selection[kAppealByte];
            record.comment = entry.selection[kMusicByte];
        }
        if (HasFighter(entry)) {
            CharaSelect::SetCode(record.cursorCode, Game::GetFighterCode(entry.selection[0]));
            CharaSelect::SetCode(record.fighterCode, Game::GetFighterCode(entry.selection[0]));
            needsPrologue = false;
        }
    }
    if (playing == 2) needsPrologue = false;
    // Replaces whatever flags the settings held before. ApplyArcadeSelection later reads the takes
    // bits from here to know which sides to write back.
    info->flags = flags;
    return needsPrologue;
}

int32_t ArcadeDecidedFighter(int32_t found) {
    return IsRosterFighter(found) ? found : 0;
}

void ApplyArcadeSelection(const CharaSelect::SelectInfo& info, Arcade::PlayerEntry (&entries)[2],
                          Game::ProgressData* progress) {
    for (int32_t side = 0; side < 2; ++side) {
        if (!CharaSelect::TakesPart(info.flags, side)) continue;
        Arcade::PlayerEntry& entry = entries[side];
        PlayerSelection chosen;
        // Turns the select's record into the numbered selection bytes. The fighter is resolved
        // separately from its code, because an unknown code has to fall back to fighter 0.
        WriteSelection(info.player[side], &chosen);
        const int32_t fighter =
            ArcadeDecidedFighter(Game::FindFighterByCode(info.player[side].fighterCode));
        // The old fighter and entered state must be read before the lines below overwrite them;
        // the choice of a new route compares against both.
        const int32_t before = entry.selection[0];
        const bool enteredBefore = entry.entered != 0;
        entry.selection[0] = static_cast<int8_t>(fighter);
        entry.selection[kCostumeByte] = chosen.bytes[1];
        entry.selection[kColourByte] = chosen.bytes[2];
        entry.selection[kVersionByte] = chosen.bytes[6];
        entry.selection[kAppealByte] = chosen.bytes[4];
        entry.selection[kMusicByte] = chosen.bytes[5];
        entry.entered = 1;
        if (side == 0 && progress != nullptr) progress->CountFighterUse(fighter);
        // A run standing on its rival stage takes the rival choice of the fighter just decided,
        // even when the fighter is unchanged and the route stays. Without progress data the choice
        // is 1.
        if (entry.run != nullptr && entry.run->current.kind == Arcade::kStageRival)
            entry.run->SetRivalChoice(progress != nullptr ? progress->GetRivalChoice(fighter) : 1);
        bool changed = entry.run == nullptr || before != fighter;
        // A side 1 that was already entered keeps its route whatever it picks: going from fighter
        // 5 to 9 updates the selection bytes but not the run. Side 0 making the same change gets a
        // new route.
        if (side == 1 && enteredBefore) changed = entry.run == nullptr;
        if (!changed) continue;
        const int32_t bonus =
            progress != nullptr ? progress->GetArcadeSettings().bonusStages : 1;
        std::shared_ptr<Arcade::IRoute> route = Arcade::CreateRoute(0, fighter, bonus);
        // Replacing the route inside the existing run keeps the RunState object, and with it the
        // wins and history. A new RunState is made only for an entry that has none.
        if (entry.run != nullptr)
            entry.run->SetRoute(std::move(route));
        else
            entry.run = std::make_unique<Arcade::RunState>(std::move(route));
    }
}

bool ArcadeVersusSidesReady(Game::ModeStatus& status, const Arcade::PlayerEntry (&entries)[2]) {
    // Playing comes from the mode status, entered from the entries. Once a second side is playing,
    // a single entered side no longer suffices, so the screen waits until the challenger has
    // chosen too.
    const bool bothPlaying = status.GetState(0) == Arcade::kStatePlaying &&
                             status.GetState(1) == Arcade::kStatePlaying;
    const bool any = entries[0].entered != 0 || entries[1].entered != 0;
    const bool both = entries[0].entered != 0 && entries[1].entered != 0;
    return bothPlaying ? both : any;
}

uint32_t ArcadeVersusLoadFlags(Game::ModeStatus& status, const Arcade::PlayerEntry (&entries)[2],
                               int previousEdition, int latestEdition) {
    uint32_t flags = 0;
    if (previousEdition) flags |= kArcadeVersusPreviousEdition;
    if (latestEdition) flags |= kArcadeVersusLatestEdition;
    const bool bothPlaying = status.GetState(0) == Arcade::kStatePlaying &&
                             status.GetState(1) == Arcade::kStatePlaying;
    // With two players the opponent is a person, so neither run's side nor stage kind is reported
    // and the edition bits are returned alone.
    if (bothPlaying) return flags;
    for (int32_t side = 0; side < 2; ++side) {
        const Arcade::PlayerEntry& entry = entries[side];
        if (entry.entered == 0 || entry.run == nullptr) continue;
        // Example: side 0 on its first normal stage with both editions on gives 0x1400 | 0x2000 |
        // 0x100 | 8 = 0x3508.
        flags |= kArcadeVersusSideRun[side] | StageKindFlag(*entry.run);
    }
    return flags;
}

Versus::MatchInfo MakeArcadeMatchInfo(const Arcade::PlayerEntry (&entries)[2], int32_t intruder) {
    Versus::MatchInfo info;
    const bool both = entries[0].entered != 0 && entries[1].entered != 0;
    for (int32_t side = 0; side < 2; ++side) {
        const Arcade::PlayerEntry& entry = entries[side];
        const Arcade::PlayerEntry& other = entries[1 - side];
        Versus::PlayerInfo& player = info.player[side];
        if (entry.entered != 0) {
            CharaSelect::SetCode(player.fighterCode, Game::GetFighterCode(entry.selection[0]));
            player.selection2 = entry.selection[kColourByte];
            player.costume = entry.selection[kCostumeByte];
            player.selection1 = entry.selection[kVersionByte];
            player.music = entry.selection[kMusicByte];
            player.edition = entry.selectionExtra;
            // The run decides the stage while one side is entered. With both entered it is skipped
            // here, and the intruder's home stage is set after the loop.
            if (!both && entry.run != nullptr) SetStageCode(&info, entry.run->current.stage);
        } else if (other.entered != 0 && other.run != nullptr) {
            // The computer side has no entry of its own, so its fighter and look come from the
            // stage record of the other side's run. Its music and edition keep the defaults of
            // MatchInfo.
            const Arcade::StageRecord& stage = other.run->current;
            CharaSelect::SetCode(player.fighterCode, Game::GetFighterCode(stage.opponent));
            player.selection2 = stage.color;
            player.costume = stage.costume;
            player.selection1 = stage.version;
        }
    }
    // Any other intruder value, such as -1 for none, would index outside the entries, so the stage
    // code then stays as constructed.
    if (both && (intruder == 0 || intruder == 1))
        SetStageCode(&info, Game::GetFighterHomeStage(entries[intruder].selection[0]));
    return info;
}

bool ArcadeRoomQualifies(const Ssnsys::Room& room, int32_t matchType) {
    return room.memberValue >= (matchType == kMatchTeamBattle ? 4 : 2);
}

// ---------------------------------------------------------------------------------------------
// ArcadePreBattle

namespace {
// Filled by position, so the order must follow PreBattleScenes. ArcadeVersus is given twice
// because the flow table has two versus names, which differ in their fades.
const PreBattleScenes kArcadePreBattleScenes = {
    kArcadePreBattleFlowTable,
    &Event::CreateScene<ArcadeCharaSelect>,
    nullptr,
    &Event::CreateScene<ArcadeVersus>,
    {"ARCADE PRE-BATTLE UPDATE", "ARCADE PRE-BATTLE RENDER", "ARCADE PRE-BATTLE POST-UPDATE"},
    &Event::CreateScene<Prologue>,
    &Event::CreateScene<ArcadeVersus>};
}  // namespace

ArcadePreBattle::ArcadePreBattle(const Event::EventCreateParam* param)
    : PreBattleScene(param, kArcadePreBattleScenes) {}

// The pad is marked as joined before the base class starts the scenes. Without a pad system, or
// with no device on pad 0, the joined state is left as it is.
void ArcadePreBattle::Start() {
    // Player 1 plays on the device that brought the game here.
    if (Pad::System* pads = Pad::System::GetInstance())
        if (pads->GetDevice(0) != Pad::kNoDevice) pads->SetJoined(0, 1);
    PreBattleScene::Start();
}

// ---------------------------------------------------------------------------------------------
// ArcadeCharaSelect

ArcadeCharaSelect::ArcadeCharaSelect(const Event::EventCreateParam* param)
    : CharaSelectScene(param) {}

ArcadeCharaSelect::~ArcadeCharaSelect() {
    Finalize();
}

void ArcadeCharaSelect::Initialize() {
    int previousEdition = 1;
    int latestEdition = 1;
    int32_t regulation = 0;
    CurrentEditionOptions(&previousEdition, &latestEdition, &regulation);
    // If the scene does not run under an arcade mode, the settings stay untouched and
    // needsPrologue_ keeps its initial true.
    if (ArcadeMode* mode = ArcadeMode::FromScene(this, 2)) {
        Arcade::PlayerEntry (&entries)[2] =
            mode->GetPlayerEntries();
        needsPrologue_ = FillArcadeSelectInfo(&GetSettings(), mode->GetModeStatus(), entries,
                                              previousEdition, latestEdition, regulation,
                                              Game::GetRootProgressData());
    }
    // Comes last, so that the control is created with the settings already filled in.
    CreateControl(true);
}

void ArcadeCharaSelect::WriteSelections() {
    ArcadeMode* mode = ArcadeMode::FromScene(this, 2);
    if (mode == nullptr) return;
    Arcade::PlayerEntry (&entries)[2] =
        mode->GetPlayerEntries();
    ApplyArcadeSelection(GetSelectInfo(), entries, Game::GetRootProgressData());
}

// The codes are the exit numbers of CharaSelect in the flow table: 0 leads to VersusFromChr, 1 to
// Prologue. The next scene is kept only on exit 0, which matches PreparesNextAtStart: nothing is
// prepared early when the prologue has to come first.
void ArcadeCharaSelect::ChooseExit(int32_t* code, intptr_t* value, bool* keepNext) {
    *code = 0;
    *value = 0;
    *keepNext = true;
    if (!needsPrologue_) return;
    ArcadeMode* mode = ArcadeMode::FromScene(this, 2);
    // The prologue receives entry 0's fighter as stored at this moment, so WriteSelections must
    // have run for it to be the new choice.
    const Arcade::PlayerEntry* first = mode != nullptr ? mode->GetPlayerEntry(0) : nullptr;
    *code = 1;
    *value = first != nullptr ? first->selection[0] : 0;
    *keepNext = false;
}

// ---------------------------------------------------------------------------------------------
// ArcadeVersus

ArcadeVersus::ArcadeVersus(const Event::EventCreateParam* param)
    : VersusScene(param, kArcadeVersusGroup) {}

ArcadeVersus::~ArcadeVersus() {
    // The task's step is bound to this object, so it must not outlive it. Stop kills it too; this
    // covers a scene destroyed without being stopped.
    onlineTask_.Kill();
}

void ArcadeVersus::SetMatchmakingHost(IMatchmakingHost* host) {
    g_versusHost = host;
}

IMatchmakingHost* ArcadeVersus::MatchHost() const {
    return g_versusHost != nullptr ? g_versusHost : GetGameMatchmakingHost();
}

void ArcadeVersus::Initialize() {
    VersusScene::Initialize();
    // Read once and kept. AfterStart, MayEnd and Stop all branch on this copy, so changing the
    // setting while the screen is up cannot leave them disagreeing.
    online_ = MatchHost()->GetSettings().enabled;
}

bool ArcadeVersus::GetLoadFlags(uint32_t* flags) {
    ArcadeMode* mode = ArcadeMode::FromScene(this, 2);
    // Without an arcade mode there are no sides to wait for, so the load goes ahead with no flags.
    if (mode == nullptr) {
        *flags = 0;
        return true;
    }
    Arcade::PlayerEntry (&entries)[2] =
        mode->GetPlayerEntries();
    // False means the sides are not known yet, and flags is left unwritten. The runs are read only
    // after this check.
    if (!ArcadeVersusSidesReady(mode->GetModeStatus(), entries)) return false;
    int previousEdition = 1;
    int latestEdition = 1;
    int32_t regulation = 0;
    CurrentEditionOptions(&previousEdition, &latestEdition, &regulation);
    *flags = ArcadeVersusLoadFlags(mode->GetModeStatus(), entries, previousEdition, latestEdition);
    return true;
}

bool ArcadeVersus::MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) {
    ArcadeMode* mode = ArcadeMode::FromScene(this, 2);
    if (mode == nullptr) return false;
    Arcade::PlayerEntry (&entries)[2] =
        mode->GetPlayerEntries();
    *out = MakeArcadeMatchInfo(entries, GetIntruder());
    uint32_t flags = 0;
    // These are the same bits as kArcadeVersusPreviousEdition and kArcadeVersusLatestEdition, so
    // both editions give 0x3400. A change to those constants has to be repeated here.
    if (previousEdition) flags |= 0x1400;
    if (latestEdition) flags |= 0x2000;
    out->extraFlags = flags;
    return true;
}

void ArcadeVersus::AfterStart() {
    CsSys::SetPresenceState(0, kArcadePresence);
    if (online_)
        OnlineStart();
    else
        OfflineStart();
}

void ArcadeVersus::OfflineStart() {
    ArcadeMode* mode = ArcadeMode::FromScene(this, 2);
    if (mode == nullptr) return;
    // With both sides entered this is already a challenger battle, so no further player is let in.
    if (mode->GetPlayerEntry(0)->entered != 0 && mode->GetPlayerEntry(1)->entered != 0) return;
    // One player fights the computer: a second player may break in from now on.
    EnableIntrusionDetector();
    mode->GetModeStatus().SetEntryAllowedAll(1);
}

void ArcadeVersus::OnlineStart() {
    std::printf("scene: %s: fight requests on\n", GetName());
    std::fflush(stdout);
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&onlineTask_, kCheckTaskPriority, GetGroup(), 0, "ONLINE");
        InstallStep(&onlineTask_, this, &ArcadeVersus::OnlineTask);
    }
    // The icon shows the kind of match the player waits for.
    const int32_t type = MatchHost()->GetSettings().matchType;
    iconState_ = type == kMatchTeamBattle ? 2 : type == kMatchTournament ? 3 : 1;
    // No search is started here; the first step waits for the finder to finish and then uses what
    // it has found.
    onlineStep_ = kStepSearch;
}

void ArcadeVersus::Host() {
    IMatchmakingHost* host = MatchHost();
    Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
    // More than one member means the player already shares a session. Creating another would
    // replace it, so the task goes straight to its end.
    if (holder->GetSession()->GetMemberCount() > 1) {
        onlineStep_ = kStepEnd;
        return;
    }
    Ssnsys::SessionAttributesEx a;
    ConvertCreationSettings(host->GetSettings(), &a);
    float value = 0.0f;
    // Set after ConvertCreationSettings, so that the conversion cannot overwrite these fields, and
    // before CreateSession, which takes the finished attributes.
    host->GetValidator(a.points, &value);
    a.extraValue = value;
    a.edition = host->GetEditionLevel();
    a.level = kContentLevel;
    holder->CreateSession(a);
    std::printf("scene: %s: hosts a session for fight requests\n", GetName());
    std::fflush(stdout);
    onlineStep_ = kStepHosting;
}

void ArcadeVersus::TryNext() {
    Ssnsys::ISessionFinder* finder = Ssnsys::GetSessionFinder();
    IMatchmakingHost* host = MatchHost();
    const int32_t matchType = host->GetSettings().matchType;
    while (nextResult_ < finder->GetResultCount()) {
        // The index moves on before the room is checked and is kept between calls, so no result is
        // tried twice. If result 0 is too small and joining result 1 fails, the next call begins
        // at result 2.
        const Ssnsys::Room* room = finder->GetResult(nextResult_++);
        if (room == nullptr || !ArcadeRoomQualifies(*room, matchType)) continue;
        Ssnsys::SessionJoinInfo join;
        join.room = *room;
        host->GetValidator(join.points, &join.extraValue);
        join.level = kContentLevel;
        join.edition = host->GetEditionLevel();
        // The lobby this player hosted waits for nobody once it joins another.
        Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
        holder->LeaveSession();
        holder->JoinSession(join);
        std::printf("scene: %s: joins a session found for fight requests\n", GetName());
        std::fflush(stdout);
        // The time limit applies to one join attempt, so the count restarts for each session
        // tried.
        joinFrames_ = 0;
        onlineStep_ = kStepJoining;
        return;
    }
    // Nobody to join: this player hosts and waits for a challenger.
    finder->ClearResults();
    Host();
}

void ArcadeVersus::Joined() {
    EnableIntrusionDetector();
    MatchHost()->SetNetIcon(true);
    onlineStep_ = kStepEnd;
}

void ArcadeVersus::OnlineTask(Eva::EmTaskHandle* handle) {
    Ssnsys::ISessionFinder* finder = Ssnsys::GetSessionFinder();
    Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
    Ssnsys::ISession* session = holder->GetSession();
    // Each call handles the current step and returns; a step that must wait leaves onlineStep_ as
    // it is. Search leads to hosting or trying, trying to joining or hosting, and a failed join
    // back to trying.
    switch (onlineStep_) {
        case kStepSearch:
            if (finder->IsBusy()) return;
            nextResult_ = 0;
            if (finder->GetResultCount() == 0)
                Host();
            else
                onlineStep_ = kStepTry;
            return;
        case kStepHosting:
            // The state is judged only after the session has finished its operation, since it may
            // still change until then.
            if (session->IsBusy()) return;
            if (session->GetState() == Ssnsys::kSessionCreateFailed) {
                std::printf("scene: %s: no session for fight requests\n", GetName());
                std::fflush(stdout);
                onlineStep_ = kStepEnd;
                if (CsSys::IsSignedIn(0) != 0)
                    if (IRootServices* root = GetRootServices())
                        if (MessageBoxUtil* dialogs = root->GetMessageBox())
                            dialogs->Open(kArcadeFightRequestDisabledFlags,
                                          kArcadeFightRequestDisabled);
                return;
            }
            if (session->GetState() == Ssnsys::kSessionInLobby) {
                // The lobby is opened before the detector and the icon are switched on, so a
                // challenger can already join when the player sees the icon.
                session->SetJoinable(true);
                EnableIntrusionDetector();
                MatchHost()->SetNetIcon(true);
                onlineStep_ = kStepEnd;
                return;
            }
            // The platform user is still logged on: the lobby is on its way.
            if (MatchHost()->IsOnline()) return;
            onlineStep_ = kStepEnd;
            return;
        case kStepTry:
            TryNext();
            return;
        case kStepJoining:
            if (session->GetState() == Ssnsys::kSessionInLobby && !session->IsBusy()) {
                Joined();
                return;
            }
            // Counts before comparing, so the 1200th waiting call gives up. The remaining results
            // are dropped as well, and the player hosts instead of trying them.
            if (++joinFrames_ >= kArcadeJoinFrames) {
                // The join takes too long: it is given up, and this player hosts instead.
                holder->LeaveSession();
                finder->ClearResults();
                Host();
                return;
            }
            // An idle session that is neither in a lobby nor joining has failed to join, so the
            // next result is tried on the next call. A lobby that is still busy keeps waiting.
            if (!session->IsBusy() && session->GetState() != Ssnsys::kSessionJoining)
                onlineStep_ = kStepTry;
            return;
        default:
            // kStepEnd arrives here: the step function is removed, so the task does nothing more
            // while the screen runs out.
            handle->SetFunctor(nullptr);
            return;
    }
}

void ArcadeVersus::Stop() {
    // The task goes first, so it cannot start a join or host a session while the base class is
    // stopping.
    onlineTask_.Kill();
    VersusScene::Stop();
    if (online_) Ssnsys::GetSessionFinder()->ClearResults();
}

}  // namespace Prelk::GameEvents
