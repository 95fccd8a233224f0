// The arcade battle scene.
#include "scenes/offline/arcade_battle.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "battle/base/battle_hooks.h"
#include "battle/system/request.h"
#include "data/records/option_data.h"
#include "data/save/replay_info.h"
#include "data/save/save_data_controller.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "input/pad_system.h"
#include "online/session/session_holder.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/mode_helpers.h"
#include "scenes/offline/training_matchmaking.h"
#include "scenes/offline/vs_battle.h"
#include "services/cs_sys.h"

namespace Prelk::GameEvents {

using Game::Fixed16;
using Game::kControlComputer;
using Game::kControlLocal;

namespace {

// Set in Start and cleared in Stop or the destructor, each time after checking that it still
// points at the same scene, so an old battle going away cannot clear the pointer of a newer one.
ArcadeBattle* g_activeBattle = nullptr;
// Null means no override: MatchHost then falls back to the game's own host.
IMatchmakingHost* g_battleHost = nullptr;

// Indices into PlayerEntry::selection. Index 0 holds the fighter and is used directly.
constexpr int kCostumeByte = 1;
constexpr int kColourByte = 2;
constexpr int kAppealByte = 4;
constexpr int kMusicByte = 5;
constexpr int kVersionByte = 6;

// The update steps.
constexpr int32_t kStepBegin = 0;
// An offline battle goes from fighting straight to kStepEnding. An online one passes through
// kStepAfterResult and kStepSessionCheck first, and both paths end in kStepNotice.
constexpr int32_t kStepFighting = 1;
constexpr int32_t kStepAfterResult = 2;
constexpr int32_t kStepSessionCheck = 3;
constexpr int32_t kStepEnding = 4;
constexpr int32_t kStepNotice = 5;

int32_t DefaultVoiceFlag(int32_t fighter) {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetFighterVoiceFlag(fighter) : 1;
}

// A missing callback counts as flag 1, the same value DefaultVoiceFlag gives without root
// services, so a request can be filled without either.
int32_t VoiceOf(const ArcadeRequestInputs& in, int32_t fighter) {
    return in.voiceFlag != nullptr ? in.voiceFlag(fighter) : 1;
}

// Writes the side's own choices first, then the battle-wide values, which depend on whether the
// other side is a human too. Without a run the battle-wide values stay as FillArcadeRequest left
// them.
void FillHuman(Game::Request* r, int32_t side, const Arcade::PlayerEntry& e,
               const Arcade::PlayerEntry& other, const ArcadeRequestInputs& in) {
    const int32_t fighter = e.selection[0];
    r->SetFighter(side, fighter);
    r->SetCostume(side, e.selection[kCostumeByte]);
    r->SetColor(side, e.selection[kColourByte]);
    r->SetSelection3(side, e.selection[kAppealByte]);
    r->SetFinishSelect(side, e.selection[kVersionByte]);
    r->SetControlKind(side, kControlLocal);
    // carry1 travels as parameter 21, carry0 as 24 and continues as 23. RecordArcadeResults reads
    // them back by the same mapping, so both places must change together.
    r->SetSideParam21(side, e.carry1);
    r->SetSideParam24(side, e.carry0);
    r->SetSideParam23(side, e.continues);
    r->SetVoiceFlag(side, VoiceOf(in, fighter));
    if (e.run == nullptr) return;
    const Arcade::StageRecord& stage = e.run->current;
    if (other.entered != 0) {
        // A challenger battle: the intruder's home stage and music.
        r->SetSelection4(side, Game::SelectPairingId(e.selection[kMusicByte]));
        r->SetSelection6(side, stage.slot);
        // Just the side that broke in writes stage and music, so the order in which the sides are
        // filled does not matter. With intruder 1, side 1's home stage is used and side 0 becomes
        // the main player; with -1 neither side writes them.
        if (in.intruder == side) {
            const int32_t home = Game::GetFighterHomeStage(fighter);
            r->SetStage(home);
            r->SetBgmId(Game::SelectBattleBgm(fighter, home));
            r->SetSpecialFlag(side, 1);
            r->SetMainPlayer(1 - side);
        }
        // The run's stage, flags, stage number and statistics stay out of a battle between two
        // humans.
        return;
    }
    r->SetSelection4(side, stage.humanPairing);
    r->SetSelection6(side, stage.slot);
    r->SetStage(stage.stage);
    r->SetBgmId(stage.music);
    // RestartSearch reads these flags back from the request: a non-zero value, set here for the
    // last stage, stops a new search for challengers.
    r->SetBattleFlags(stage.isLast);
    r->SetArcadeStageNumber(stage.winsSoFar);
    r->SetVariant(stage.category);
    r->SetRivalNumber(stage.rivalVariant);
    // The result block's ExtraWords are what RecordArcadeResults later hands to the run's Advance.
    r->SetExtraWords(side, e.run->progress.statistics);
    // The opening of a run's first battle.
    r->SetSpecialFlag(side, e.run->fresh != 0 && stage.kind != Arcade::kStageBonus ? 1 : 0);
    r->SetMainPlayer(side);
}

// The opponent comes from the human side's run, not from this side's own entry. It must run after
// the request's general rules are written, because the sub-boss case overrides one of them.
void FillComputer(Game::Request* r, int32_t side, const Arcade::RunState& run,
                  const ArcadeRequestInputs& in) {
    const Arcade::StageRecord& stage = run.current;
    r->SetFighter(side, stage.opponent);
    r->SetCostume(side, stage.costume);
    r->SetColor(side, stage.color);
    r->SetSelection3(side, stage.value10);
    r->SetControlKind(side, kControlComputer);
    r->SetFinishSelect(side, stage.version);
    r->SetSelection4(side, stage.cpuPairing);
    r->SetVoiceFlag(side, VoiceOf(in, stage.opponent));
    r->SetSpecialFlag(side, stage.kind != Arcade::kStageBonus ? 1 : 0);
    // The sub-boss gives no second chance.
    if (stage.kind == Arcade::kStageSubBoss) r->SetContinueAllowed(0);
}

// Each source may be missing; the defaults in ArcadeRequestInputs then stand, for example
// regulation 14 when there is no option data.
ArcadeRequestInputs GatherRequestInputs(ArcadeMode* mode, Game::Pause::IPauseMenuManager* pause) {
    ArcadeRequestInputs in;
    if (const Game::ProgressData* progress = Game::GetRootProgressData())
        in.settings = progress->GetArcadeSettings();
    if (const Game::OptionData* options = Game::GetRootOptionData())
        in.regulation = options->GetEditionRegulationId();
    in.language = Game::Battle::HookLanguageIndex();
    in.randomSeed = static_cast<int32_t>(Eva::EmRandom::GetInstance().Next());
    if (IRootServices* root = GetRootServices()) {
        root->GetBattleDisplayOptions(&in.display);
        in.uiLayer = root->GetBattleUiLayer();
    }
    in.voiceFlag = &DefaultVoiceFlag;
    // This points at the mode's own status object rather than at a copy, and pauseMenu likewise
    // points at the scene's member.
    in.modeRule = mode != nullptr ? &mode->GetModeStatus() : nullptr;
    in.pauseMenu = pause;
    in.intruder = GetIntruder();
    return in;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

void FillArcadeRequest(Game::Request* r, const Arcade::PlayerEntry (&entries)[2],
                       const ArcadeRequestInputs& in) {
    // FillHuman and FillComputer skip some fields on some paths, so whatever they leave out must
    // come from this reset and not from an earlier fill.
    r->Reset();
    r->SetDisplayOptions(in.display);
    r->SetComDifficulty(in.settings.level);
    // The setting already holds the raw fixed-point value, so it is wrapped without scaling.
    r->SetTimeLimit(Fixed16::FromRaw(in.settings.timeLimit));
    r->SetTimerSpeed(1);
    r->SetDamageLevel(1);
    r->SetBattleKind(Game::kBattleKindArcade);
    r->SetSpeedLevel(2);
    r->SetRoundCount(in.settings.rounds);
    r->SetRuleParam9(0);
    r->SetOnlineBattle(0);
    r->SetReplayMode(1);
    // This is the default for the battle and has to precede the loop below: FillComputer sets it
    // to 0 for a sub-boss.
    r->SetContinueAllowed(1);
    r->SetWinTarget(0);
    r->SetLanguage(in.language);
    r->SetRuleRegulation(in.regulation);
    r->SetRandomSeed(in.randomSeed);
    r->SetModeRule(in.modeRule);
    r->SetUiLayer(in.uiLayer);
    r->SetPauseMenuManager(in.pauseMenu);
    // If only side 0 has entered, side 0 is filled from its entry and side 1 from side 0's run. A
    // side with no entry, facing a side with no run, keeps the reset values.
    for (int32_t side = 0; side < 2; ++side) {
        const Arcade::PlayerEntry& e = entries[side];
        const Arcade::PlayerEntry& o = entries[1 - side];
        if (e.entered != 0)
            FillHuman(r, side, e, o, in);
        else if (o.run != nullptr)
            FillComputer(r, side, *o.run, in);
    }
}

// Decided before the battle starts, from the stage about to be fought and the one after it. The
// notice itself waits for a won battle, while endToEnding and endValue also steer a loss.
ArcadeNotice DecideArcadeNotice(const Arcade::PlayerEntry (&entries)[2],
                                const Game::ProgressData* progress) {
    ArcadeNotice notice;
    if (entries[0].entered != 0 && entries[1].entered != 0) return notice;
    for (const Arcade::PlayerEntry& e : entries) {
        if (e.entered == 0 || e.run == nullptr) continue;
        const Arcade::StageRecord& stage = e.run->current;
        // This looks at the current stage, unlike the notice tests below, which look at the next
        // one. A lost sub-boss battle then leaves by the cleared exit with this fighter as its
        // value.
        if (stage.kind == Arcade::kStageSubBoss) {
            notice.endToEnding = 1;
            notice.endValue = e.selection[0];
        }
        if (stage.nextKind == Arcade::kStageRival) {
            notice.pending = 1;
            notice.kind = Arcade::kNoticeRival;
            // The stored choice is what the player gets when no buttons are held long enough.
            // Without progress data it is 1.
            notice.rivalChoice = progress != nullptr ? progress->GetRivalChoice(e.selection[0]) : 1;
        } else if (stage.nextKind == Arcade::kStageSubBoss) {
            notice.pending = 1;
            notice.kind = Arcade::kNoticeSecretBoss;
        }
    }
    return notice;
}

// Both counters run on every call, even when no rival is next or the choice is made; the checks
// come after. A frame with any button of a set released puts that set's count back to 0, while
// extra buttons do no harm.
bool RivalChooser::Frame(uint32_t held, bool rivalNext) {
    holdSecond_ = (held & kRivalSecondButtons) == kRivalSecondButtons ? holdSecond_ + 1 : 0;
    holdFirst_ = (held & kRivalFirstButtons) == kRivalFirstButtons ? holdFirst_ + 1 : 0;
    if (!rivalNext || decided_) return false;
    // The limit must be exceeded: 90 frames in a row are not enough, the 91st decides. The two
    // sets share no bit and can be held together; if both pass the limit on the same frame, this
    // test comes first and the choice is 1.
    if (holdSecond_ > kRivalHoldFrames) {
        choice_ = 1;
    } else if (holdFirst_ > kRivalHoldFrames) {
        choice_ = 0;
    } else {
        return false;
    }
    // From here on Frame returns false, so the caller sees true once and stores the choice once.
    decided_ = true;
    return true;
}

Game::ArcadeClearRecord MakeArcadeClearRecord(const Game::BattleSetup& setup,
                                              const Game::Battle::BattleResult& result) {
    Game::ArcadeClearRecord clear;
    // The count is clamped to 0..2: -1 gives 0 and 3 gives 2.
    clear.players = setup.Block.PlayerCount < 0 ? 0 : setup.Block.PlayerCount > 2 ? 2
                                                                                 : setup.Block.PlayerCount;
    for (int32_t p = 0; p < 2; ++p) {
        clear.player[p].local = setup.Players[p].ControlKind == kControlLocal ? 1 : 0;
        clear.player[p].fighter = setup.Players[p].Fighter;
        // Taken from the result block, the same value RecordArcadeResults hands back to the entry,
        // while the control kind and fighter come from the set-up.
        clear.player[p].continues = result.sides[p].setup.SideParam23;
        // The battle keeps no clear time: no clear counts as a fast one.
        clear.player[p].clearTime = INT32_MAX;
    }
    clear.difficulty = setup.Block.Rule.ComDifficulty;
    clear.winner = result.matchWinner;
    return clear;
}

// Works on each side whose result block is locally controlled. Facts about the stage just fought
// are read from run.current before Advance gets the result; run.finished is read after it.
void RecordArcadeResults(Arcade::PlayerEntry (&entries)[2], const Game::Battle::BattleResult& result,
                         const Game::BattleSetup& setup, int32_t level, int32_t rivalChoice,
                         Game::ProgressData* progress, int32_t* endToEnding) {
    const bool versus = setup.IsVersusBattle();
    for (int32_t side = 0; side < 2; ++side) {
        const Game::BattlePlayerSetup& block = result.sides[side].setup;
        if (block.ControlKind != kControlLocal) continue;
        Arcade::PlayerEntry& entry = entries[side];
        const bool won = result.matchWinner == side;
        if (!versus && entry.run != nullptr) {
            Arcade::RunState& run = *entry.run;
            const int32_t fighter = entry.selection[0];
            // The second field needs both a win and a special finish: specialFinish 2 gives 1
            // after a win but 0 after a loss.
            const Arcade::StageResult stageResult{won ? Arcade::kResultWon : Arcade::kResultLost,
                                                  won && result.specialFinish != 0 ? 1 : 0};
            if (won) {
                if (run.current.kind == Arcade::kStageRival && progress != nullptr) {
                    // The beaten rival is read before the stored choice is flipped, so the win
                    // goes to the rival that was fought. The flip makes 0 into 1 and any other
                    // value into 0, which offers the other rival next time. The win itself counts
                    // from level 3 up.
                    const int32_t current = progress->GetRivalChoice(fighter);
                    if (level >= 3) progress->SetRivalWin(fighter, current);
                    progress->SetRivalChoice(fighter, current == 0 ? 1 : 0);
                }
                if (run.current.kind == Arcade::kStageBonus && progress != nullptr)
                    progress->RecordBonusScore(fighter, run.current.bonusVariant, 0, true);
                // Must precede Advance, so that the run holds the choice when it takes the result.
                // A loss leaves the run's earlier choice alone.
                run.SetRivalChoice(rivalChoice);
            }
            run.Advance(stageResult, block.ExtraWords);
            // A lost sub-boss battle still ends in the ending.
            if (run.finished != 0) *endToEnding = 1;
            // endToEnding may arrive already raised by DecideArcadeNotice, so a lost sub-boss
            // battle is recorded as well; the record's winner field tells it from a won one.
            if (*endToEnding != 0 && progress != nullptr)
                progress->RecordArcadeClear(MakeArcadeClearRecord(setup, result));
            if (progress != nullptr) progress->SetBestCarry(fighter, block.SideParam21);
        }
        // Reached by every locally controlled side, two-player battles included: the next request
        // is filled from these words.
        entry.carry1 = block.SideParam21;
        entry.carry0 = block.SideParam24;
        entry.continues = block.SideParam23;
    }
}

// Relies on RecordArcadeResults having run, since that is where a run becomes finished. A result
// kind without a case of its own keeps the default game-end exit, as does a loss without
// endToEnding.
ArcadeExit ChooseArcadeExit(const Game::Battle::BattleResult& result,
                            const Arcade::PlayerEntry (&entries)[2], int32_t endToEnding,
                            int32_t endValue, int32_t members, int32_t fightRequestMode) {
    ArcadeExit exit;
    switch (result.resultValue) {
        case kArcadeResultWon: {
            const int32_t winner = result.matchWinner;
            // A winner outside 0 and 1 gives no entry. It then counts as an unfinished run and
            // leads to the next stage.
            const Arcade::PlayerEntry* e =
                winner == 0 || winner == 1 ? &entries[winner] : nullptr;
            const bool finished = e != nullptr && e->run != nullptr && e->run->finished != 0;
            if (!finished) {
                exit.code = kArcadeExitNextStage;
                exit.value = 1;
                return exit;
            }
            exit.runFinished = true;
            // With other members still in the session a finished run does not go to the ending:
            // the match type picks the team battle, the tournament or another stage. Alone, the
            // player goes to the ending and leaves the session.
            if (members > 1) {
                if (fightRequestMode == kMatchTeamBattle) {
                    exit.code = kArcadeExitTeamBattle;
                } else if (fightRequestMode == kMatchTournament) {
                    exit.code = kArcadeExitTournament;
                } else {
                    exit.code = kArcadeExitNextStage;
                    exit.value = 1;
                    exit.markDirty = true;
                }
            } else {
                exit.code = kArcadeExitCleared;
                exit.value = e->selection[0];
                exit.leaveSession = true;
            }
            return exit;
        }
        case kArcadeResultLost:
            // For example, losing a sub-boss battle with fighter 7 gives the cleared exit with
            // value 7. runFinished stays false, so Finish does not take the steps meant for a
            // cleared run.
            if (endToEnding != 0) {
                exit.code = kArcadeExitCleared;
                exit.value = endValue;
            }
            return exit;
        case kArcadeResultChallengerOver:
            exit.code = kArcadeExitAfterChallenger;
            return exit;
        default:
            return exit;
    }
}

// ---------------------------------------------------------------------------------------------
// Scene

ArcadeBattle::ArcadeBattle(const Event::EventCreateParam* param) : EventBase(param) {}

// Finalize may have run already. It resets setUp_, request_ and replayImage_, so a second pass
// skips the teardown and the frees.
ArcadeBattle::~ArcadeBattle() {
    Finalize();
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

ArcadeBattle* ArcadeBattle::GetActive() {
    return g_activeBattle;
}

void ArcadeBattle::SetMatchmakingHost(IMatchmakingHost* host) {
    g_battleHost = host;
}

IMatchmakingHost* ArcadeBattle::MatchHost() const {
    return g_battleHost != nullptr ? g_battleHost : GetGameMatchmakingHost();
}

// Builds the request, sets the battle up and starts loading the pause menu and, if needed, the
// notice. Without a request or a mode setUp_ stays false; the scene still goes through its life
// cycle and ends on its first update.
void ArcadeBattle::Initialize() {
    IVsBattleServices* services = VsBattle::GetServices();
    ArcadeMode* mode = ArcadeMode::FromScene(this, 1);
    if (request_ == nullptr) request_ = Game::Request::Create(nullptr, -1);
    const ArcadeRequestInputs in = GatherRequestInputs(mode, &pause_);
    // Read once here: UpdateTask and Finish follow this value even if the host's settings change
    // during the battle.
    online_ = MatchHost()->GetSettings().enabled;
    if (request_ != nullptr && mode != nullptr) {
        FillArcadeRequest(request_, mode->GetPlayerEntries(), in);
        setUp_ = services->Setup(request_);
        notice_ = DecideArcadeNotice(mode->GetPlayerEntries(), Game::GetRootProgressData());
        // Preset so that Finish passes on the decided choice even when the player never picks one.
        chooser_.SetChoice(notice_.rivalChoice);
    }
    if (setUp_) {
        std::printf("scene: %s: arcade stage %d, fighters %d and %d on stage %d, level %d\n",
                    GetName(), request_->GetArcadeStageNumber(), request_->GetFighter(0),
                    request_->GetFighter(1), request_->GetStage(), in.settings.level);
    } else {
        std::printf("scene: %s: the arcade battle cannot be set up\n", GetName());
    }
    std::fflush(stdout);
    pause_.LoadResources();
    if (notice_.pending != 0) notifier_.Load(notice_.kind);
}

int ArcadeBattle::IsInitialized() {
    const bool pause = pause_.IsReady();
    // A notice that cannot load does not hold the battle: it is then left out.
    const bool notice = notice_.pending == 0 || notifier_.IsReady() || notifier_.HasFailed();
    // Returning 0 keeps the scene waiting. The battle's own load is polled only once the pause
    // menu and the notice are settled.
    if (!pause || !notice) return 0;
    // A failed set-up reports ready, so that Start can install the update task that ends the
    // scene.
    if (!setUp_) return 1;
    // setUp_ is passed by address and may change during the poll; Start reads it afterwards to
    // decide whether there is a battle to start.
    return PollBattleLoad(VsBattle::GetServices(), GetName(), "arcade", &setUp_);
}

// Adds four tasks in one group and gives each its first step. mainTask_ has a priority of its own
// and carries the replay steps, apart from the battle's update. Stop kills all four.
void ArcadeBattle::Start() {
    Event::AnnounceSceneStart(GetName());
    g_activeBattle = this;
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kVsBattleTaskPriority, kArcadeBattleGroup, 0, "UPDATE");
        InstallStep(&updateTask_, this, &ArcadeBattle::UpdateTask);
        owner->AddPostUpdateTask(&postUpdateTask_, kVsBattleTaskPriority, kArcadeBattleGroup, 0,
                                 "POSTUPDATE");
        InstallStep(&postUpdateTask_, this, &ArcadeBattle::PostUpdateTask);
        owner->AddRenderTask(&renderTask_, kVsBattleTaskPriority, kArcadeBattleGroup, 0, "RENDER");
        InstallStep(&renderTask_, this, &ArcadeBattle::RenderTask);
        owner->AddUpdateTask(&mainTask_, kVsBattleMainPriority, kArcadeBattleGroup, 0,
                             "BATTLE MAIN");
        InstallStep(&mainTask_, this, &ArcadeBattle::ReplayWatch);
    }
    step_ = kStepBegin;
    if (setUp_) {
        VsBattle::GetServices()->Start();
        // started_ guards the calls that need a running battle, whereas setUp_ tells Finalize
        // whether there is something to tear down.
        started_ = true;
    }
}

// One step per frame. The result is fetched after the battle's update, so a result produced by
// that update is acted on in the same frame.
void ArcadeBattle::UpdateTask(Eva::EmTaskHandle*) {
    IVsBattleServices* services = VsBattle::GetServices();
    // A battle that never loaded has nothing to fight: the game ends.
    if (!started_) {
        Finish();
        return;
    }
    // The notice step makes this call itself, so the battle is still updated once per frame in
    // each step.
    if (step_ != kStepNotice) services->Update();
    const Game::Battle::BattleResult* result = services->GetResult();
    const int32_t kind = result != nullptr ? result->resultValue : 0;
    switch (step_) {
        case kStepBegin:
            step_ = kStepFighting;
            return;
        case kStepFighting:
            // Zero means no result yet. resultSeen_ lets the result be handled a single time.
            if (kind != 0 && !resultSeen_) {
                resultSeen_ = true;
                if (online_) {
                    OnlineResultKnown();
                    step_ = kStepAfterResult;
                } else {
                    step_ = kStepEnding;
                }
                return;
            }
            // Covers a battle that finishes without giving a result: it skips the notice and
            // leaves at once.
            if (services->IsFinished()) Finish();
            return;
        case kStepAfterResult: {
            const int32_t flow = services->GetFlowState();
            // Waits for flow state 5, 6 or 7; any other state keeps this step for another frame.
            for (const int32_t state : kArcadeFlowAfterResult)
                if (flow == state) step_ = kStepSessionCheck;
            return;
        }
        case kStepSessionCheck: {
            ArcadeMode* mode = ArcadeMode::FromScene(this, 1);
            const Arcade::PlayerEntry* first = mode != nullptr ? mode->GetPlayerEntry(0) : nullptr;
            Ssnsys::ISessionHolder* holder = Ssnsys::GetSessionHolder();
            const Ssnsys::ISession* session = holder->GetSession();
            const int32_t state = session->GetState();
            // The session is left here only after a battle with no stage behind it, and then only
            // if side 1 won or fewer than two members remain while the session is in the lobby or
            // leaving.
            const bool lastStage = first != nullptr && first->run != nullptr &&
                                   first->run->current.nextKind == Arcade::kStageNone;
            const bool noPeer = (state == Ssnsys::kSessionInLobby || state == Ssnsys::kSessionLeaving) &&
                                session->GetMemberCount() < 2;
            if (lastStage && ((result != nullptr && result->matchWinner == 1) || noPeer))
                holder->LeaveSession();
            step_ = kStepEnding;
            return;
        }
        case kStepEnding:
            if (services->IsFinished()) step_ = kStepNotice;
            return;
        case kStepNotice:
            services->Update();
            // Without a notice, without a win, or when the notice could not load, the scene leaves
            // on the first frame of this step.
            if (notice_.pending == 0 || kind != kArcadeResultWon || notifier_.HasFailed()) {
                Finish();
                return;
            }
            NoticeFrame();
            return;
        default:
            return;
    }
}

void ArcadeBattle::NoticeFrame() {
    // The flag starts the notifier once and also lets RenderTask draw it.
    if (!noticeShown_) {
        notifier_.Start();
        noticeShown_ = true;
    }
    ArcadeMode* mode = ArcadeMode::FromScene(this, 1);
    if (mode != nullptr) {
        Arcade::PlayerEntry (&entries)[2] = mode->GetPlayerEntries();
        // With two humans entered no rival is chosen. Otherwise the pad of the entered side is
        // read, side 1 when side 0 has no entry.
        if (entries[0].entered == 0 || entries[1].entered == 0) {
            const int32_t side = entries[0].entered != 0 ? 0 : 1;
            const Arcade::PlayerEntry& e = entries[side];
            const bool rivalNext =
                e.run != nullptr && e.run->current.nextKind == Arcade::kStageRival;
            const uint32_t held = Pad::System::GetInstance()->GetHold(side);
            // The choice goes to the progress data at once. chooser_ keeps it as well, and Finish
            // hands it to the run.
            if (chooser_.Frame(held, rivalNext))
                if (Game::ProgressData* progress = Game::GetRootProgressData())
                    progress->SetRivalChoice(e.selection[0], chooser_.GetChoice());
        }
    }
    notifier_.Update();
    if (notifier_.IsFinished()) Finish();
}

// The order matters: when side 1 won, the session is left first, because RestartSearch gives up
// while the session has more than one member. Finish turns the intrusion detector back on.
void ArcadeBattle::OnlineResultKnown() {
    const Game::Battle::BattleResult* result = VsBattle::GetServices()->GetResult();
    if (result != nullptr && result->matchWinner == 1) Ssnsys::GetSessionHolder()->LeaveSession();
    RestartSearch();
    DisableIntrusionDetector();
}

// Looks for a new challenger while the battle winds down. It gives up when offline, while others
// are in the session, after a battle between two humans and on the last stage.
void ArcadeBattle::RestartSearch() {
    IMatchmakingHost* host = MatchHost();
    if (!host->IsOnline()) return;
    if (Ssnsys::GetSessionHolder()->GetSession()->GetMemberCount() > 1) return;
    const Game::BattleSetup* setup = VsBattle::GetServices()->GetSetup();
    if (setup != nullptr && setup->IsVersusBattle()) return;
    if (request_ != nullptr && request_->GetBattleFlags() != 0) return;
    Ssnsys::SessionAttributesEx a;
    ConvertSearchSettings(host->GetSettings(), &a);
    // Starts at zero, so extraValue has a defined value even if the host writes nothing.
    float value = 0.0f;
    host->GetValidator(a.points, &value);
    a.extraValue = value;
    a.edition = host->GetEditionLevel();
    a.level = kContentLevel;
    Ssnsys::ISessionFinder* finder = Ssnsys::GetSessionFinder();
    // Old results are dropped first, so they cannot be taken for those of the new search.
    finder->ClearResults();
    finder->Search(a);
}

// Can be reached from several steps, but finished_ lets the body run once; a second pass would
// advance the runs twice.
void ArcadeBattle::Finish() {
    if (finished_) return;
    finished_ = true;
    IVsBattleServices* services = VsBattle::GetServices();
    // Undoes the switch-off in OnlineResultKnown. A finished run switches the detector off again
    // below.
    if (online_) EnableIntrusionDetector();
    ArcadeMode* mode = ArcadeMode::FromScene(this, 1);
    const Game::Battle::BattleResult* result = started_ ? services->GetResult() : nullptr;
    const Game::BattleSetup* setup = services->GetSetup();
    ArcadeExit exit;
    if (mode != nullptr && result != nullptr && setup != nullptr) {
        Arcade::PlayerEntry (&entries)[2] = mode->GetPlayerEntries();
        Game::ProgressData* progress = Game::GetRootProgressData();
        const int32_t level = progress != nullptr ? progress->GetArcadeSettings().level : 3;
        // Must come before ChooseArcadeExit: it updates run->finished and may raise endToEnding,
        // and both decide the exit.
        RecordArcadeResults(entries, *result, *setup, level, chooser_.GetChoice(), progress,
                            &notice_.endToEnding);
        // The winner's pad becomes the primary one; without a winner of 0 or 1 it stays as it was.
        if (result->matchWinner == 0 || result->matchWinner == 1)
            Pad::System::GetInstance()->SetPrimaryPlayer(result->matchWinner);
        // Counted before the session may be left below, as the exit depends on who is still in it.
        const int32_t members = Ssnsys::GetSessionHolder()->GetSession()->GetMemberCount();
        exit = ChooseArcadeExit(*result, entries, notice_.endToEnding, notice_.endValue, members,
                                MatchHost()->GetSettings().matchType);
        if (exit.runFinished) {
            DisableIntrusionDetector();
            MatchHost()->SetNetIcon(false);
        }
        if (exit.markDirty) Game::SaveDataController::GetInstance().MarkDirty();
        if (exit.leaveSession) Ssnsys::GetSessionHolder()->LeaveSession();
        for (int32_t side = 0; side < 2; ++side)
            if (entries[side].run != nullptr)
                std::printf("scene: %s: side %d has won %d stage(s)\n", GetName(), side,
                            entries[side].run->progress.GetStageNumber());
    }
    std::printf("scene: %s: result %d, exit %d (%ld)\n", GetName(),
                result != nullptr ? result->resultValue : 0, exit.code,
                static_cast<long>(exit.value));
    std::fflush(stdout);
    if (started_) services->FadeOutBattleSound(kArcadeSoundFadeFrames);
    // Replaces UpdateTask, so the steps no longer run, but the battle is still updated until Stop
    // kills the task.
    InstallStep(&updateTask_, this, &ArcadeBattle::AfterFinish);
    // If the mode, result or set-up was missing, exit still holds its defaults: code 5, the game
    // end, with value 0.
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(exit.code, exit.value, 0, 0, 0);
}

void ArcadeBattle::AfterFinish(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Update();
}

void ArcadeBattle::PostUpdateTask(Eva::EmTaskHandle*) {
    pause_.Update();
}

// Drawn from back to front: the battle, then the pause menu, then the notice on top.
void ArcadeBattle::RenderTask(Eva::EmTaskHandle*) {
    if (started_) VsBattle::GetServices()->Render();
    pause_.Draw();
    if (noticeShown_) notifier_.Render();
}

// First of the replay steps. It polls until the battle's flow is ending or ended, then goes on to
// ReplayWaitSave and ReplayLast; clearing the functor ends the chain early.
void ArcadeBattle::ReplayWatch(Eva::EmTaskHandle* handle) {
    IVsBattleServices* services = VsBattle::GetServices();
    if (!started_) return;
    const int32_t flow = services->GetFlowState();
    if (flow != kFlowEnding && flow != kFlowEnded) return;
    // A battle that is itself a replay on either side is not stored again.
    if (services->IsPlayedBack(0) || services->IsPlayedBack(1)) {
        handle->SetFunctor(nullptr);
        return;
    }
    const Game::ProgressData* progress = Game::GetRootProgressData();
    // Without progress data the replay is saved.
    const int32_t saving = progress != nullptr ? progress->GetArcadeSettings().replaySaving : 1;
    if (saving == 0) {
        handle->SetFunctor(nullptr);
        return;
    }
    StoreReplay();
    // Counted down once per ReplayWaitSave call: a save still busy on the 1500th call ends the
    // wait.
    saveWait_ = kArcadeReplaySaveWait;
    InstallStep(handle, this, &ArcadeBattle::ReplayWaitSave);
}

void ArcadeBattle::StoreReplay() {
    IVsBattleServices* services = VsBattle::GetServices();
    services->SaveReceived();
    // Releases an image left from an earlier call before the pointer is overwritten.
    FreeReplay();
    uint32_t size = 0;
    replayImage_ = services->BuildReplayImage(&size);
    if (IsStorableReplay(replayImage_, size)) {
        const Game::BattleSetup* setup = services->GetSetup();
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
        meta.setting3 = kArcadeReplayKind;
        const int32_t slot = services->FindReplaySlot();
        // A negative slot means there is no place for the replay; the save below is still
        // requested.
        if (slot >= 0) {
            // The image must stay allocated after this call while the save may read it.
            // ReplayWaitSave or Finalize frees it later.
            services->StoreReplay(slot, replayImage_, size, meta);
            ++replaysStored_;
        }
    } else {
        std::printf("scene: %s: the battle's replay is not stored (no image of a known kind)\n",
                    GetName());
        std::fflush(stdout);
    }
    services->RequestSave(kArcadeReplaySaveFlags);
}

void ArcadeBattle::ReplayWaitSave(Eva::EmTaskHandle* handle) {
    IVsBattleServices* services = VsBattle::GetServices();
    if (!services->IsSaveBusy()) {
        // The pending entries refer to the image, so they are cleared before it is freed.
        services->ClearPendingReplays();
        FreeReplay();
        InstallStep(handle, this, &ArcadeBattle::ReplayLast);
        return;
    }
    // A save that takes longer ends the wait, but the image stays until the save data
    // controller is idle: it may still be writing from it (the scene's end waits for it).
    if (--saveWait_ <= 0) InstallStep(handle, this, &ArcadeBattle::ReplayLast);
}

void ArcadeBattle::ReplayLast(Eva::EmTaskHandle* handle) {
    if (VsBattle::GetServices()->IsFinished()) handle->SetFunctor(nullptr);
}

void ArcadeBattle::FreeReplay() {
    if (replayImage_ == nullptr) return;
    VsBattle::GetServices()->FreeReplayImage(replayImage_);
    // The null pointer makes later calls return early; StoreReplay, ReplayWaitSave and Finalize
    // all rely on that.
    replayImage_ = nullptr;
}

// Ends the battle and the tasks but leaves the set-up in place, so the control kinds can still be
// read below. The teardown is left to Finalize.
void ArcadeBattle::Stop() {
    IVsBattleServices* services = VsBattle::GetServices();
    if (started_) services->Stop();
    notifier_.Stop();
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
    mainTask_.Kill();
    const Game::BattleSetup* setup = setUp_ ? services->GetSetup() : nullptr;
    const bool computerSide = setup != nullptr && (setup->Players[0].ControlKind == kControlComputer ||
                                                   setup->Players[1].ControlKind == kControlComputer);
    Pad::System* pads = Pad::System::GetInstance();
    // Shared input is undone after a battle with a computer side: both joined states are cleared
    // and player 0 is primary again. A battle between two humans keeps its pads as they are.
    if (computerSide && pads->IsSharedInput() != 0) {
        pads->SetSharedInput(0);
        pads->SetJoined(0, 0);
        pads->SetJoined(1, 0);
        pads->SetPrimaryPlayer(0);
    }
    if (g_activeBattle == this) g_activeBattle = nullptr;
}

int ArcadeBattle::IsReadyToFinalize() {
    // A save in progress finishes before the battle (and the replay image it writes) goes.
    return VsBattle::GetServices()->IsSaveBusy() ? 0 : 1;
}

void ArcadeBattle::Finalize() {
    IVsBattleServices* services = VsBattle::GetServices();
    if (setUp_ || replayImage_ != nullptr) services->ClearPendingReplays();
    // The controller is idle now: the image the store pointed at can go.
    FreeReplay();
    // The battle is torn down before request_, from which it was set up, is destroyed. Clearing
    // both flags keeps later calls from touching it.
    if (setUp_) {
        services->Teardown();
        setUp_ = false;
        started_ = false;
    }
    pause_.UnloadResources();
    notifier_.Release();
    if (request_ != nullptr) {
        request_->Destroy();
        request_ = nullptr;
    }
}

}  // namespace Prelk::GameEvents
