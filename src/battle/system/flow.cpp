// The battle flow: states, their entry work and their steps.
#include "battle/system/flow.h"

#include <initializer_list>

#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"

namespace Prelk::Game::Battle {

namespace {

// Drives a battle from the first round to its result code as a chain of numbered states, each cut
// into steps that wait on a clock, a fighter or the HUD. Frame advances the clocks, runs StepWork
// for the current state and then sets the host's control flags. A finished step calls NextStep,
// and a finished state calls Enter, which announces the new state and runs EnterWork; that may
// enter a further state before it returns. States and steps share one step clock and the bound
// flag, so every change has to go through those two methods.
constexpr int32_t kFadeFrames = 15;

// Whether a side still takes part goes to the mode rule only while the rule asks for it.
void SetSideActive(IFlowHost& host, int32_t side, int32_t flag) {
    if (host.GetSetup().Block.Rule.RuleParam15 != 0) host.GetModeRule().SetSideActive(side, flag);
}

// Picks the kinds that go without an introduction. kBattleKindVersusLike is not among them, though
// SkipKindA and BattleFinished group it with the two training kinds.
bool IsTrainingKind(int32_t kind) {
    return kind == kBattleKindTraining || kind == kBattleKindTraining2;
}

}  // namespace

// The start values come from the member initialisers in the class, so a new field needs one there
// to be reset along with the others.
void Flow::Reset() {
    *this = Flow{};
}

// Keeps the old clock values before adding, because StepTimeCrossed compares both. At scale
// 0x10000 a wait of 15 fires when the step clock goes from 14 to 15; at 0x8000 it takes 30 calls.
// At scale 0 both clocks stand still, and no wait or bound runs out.
void Flow::Update(int32_t timeScale) {
    previousStateTime_ = stateTime_;
    previousStepTime_ = stepTime_;
    stateTime_ += timeScale;
    stepTime_ += timeScale;
}

// Starts the next step of the same state: the state clock runs on, while the step clock restarts
// unless keepTime is set. Clearing boundLogged_ lets the new step report its own bounded wait.
void Flow::NextStep(int32_t step, bool keepTime) {
    previousStep_ = step_;
    step_ = step;
    boundLogged_ = false;
    if (!keepTime) stepTime_ = previousStepTime_ = 0;
}

// True means that the condition holds or that the step clock has reached kFlowWaitBound, so
// callers must not take the condition as met afterwards. The clock belongs to the step, not to the
// call: a wait that starts late in a step has less than 1200 frames left.
bool Flow::Bounded(bool condition, IFlowHost& host) {
    if (condition) return true;
    if ((stepTime_ >> 16) < kFlowWaitBound) return false;
    // Callers that stay in the step would come through here each frame; the flag keeps the report
    // to one per step.
    if (!boundLogged_) {
        boundLogged_ = true;
        host.OnWaitBounded(state_, step_);
    }
    return true;
}

// Both flags are cleared before the entry work, since BattleFinished sets fadeWait_ during it.
// Entry work can call Enter again, so on return state_ may already be a later state than the one
// asked for, and callers leave their own state's work at once.
void Flow::Enter(int32_t state, IFlowHost& host) {
    ChangeState(state, [&host](int32_t s) { host.OnFlowState(s); });
    boundLogged_ = false;
    fadeWait_ = false;
    EnterWork(host);
}

// Gives the first argument for the host's SkipRequest. The introduction and state 4 give 1 in
// every battle kind, states 5 to 7 just in the training and versus-like kinds.
int32_t Flow::SkipKindA(const IFlowHost& host) const {
    const int32_t kind = host.GetSetup().Block.Rule.BattleKind;
    if (state_ == kFlowIntroduction || state_ == 4) return 1;
    if (state_ >= 5 && state_ <= 7) {
        return kind == kBattleKindTraining || kind == kBattleKindVersusLike ||
                       kind == kBattleKindTraining2
                   ? 1
                   : 0;
    }
    return 0;
}

// Sends each playing side its pose after a round. With a round winner of -1 no side matches, so
// all of them get the lose pose. State 4 passes quietKinds false and state 6 passes true: a stage
// success gives the winner the full win pose in the first and the quiet one in the second.
void Flow::PosesCommands(IFlowHost& host, bool quietKinds) const {
    const GameManager* gm = host.GetGameManager();
    const int32_t winner = gm->GetRoundWinner();
    const int32_t finish = gm->GetFinishKind();
    const bool quiet =
        finish == kFinishTimeOver ||
        (quietKinds && (finish == kFinishStageSuccess || finish == kFinishStageFailure));
    const int32_t count = host.GetSetup().Block.PlayerCount;
    for (int32_t side = 0; side < count && side < kSideCount; ++side) {
        if (side == winner) {
            host.Command(quiet ? kCommandWinPoseQuiet : kCommandWinPose, side);
        } else {
            host.Command(kCommandLosePose, side);
        }
    }
}

// Tells whether the poses that matter have ended: the winner's, or every side's when the winner is
// -1. If no side is watched, the answer is true at once.
bool Flow::PosesDone(IFlowHost& host, bool bossCounter) const {
    const GameManager* gm = host.GetGameManager();
    const BattleSetup& setup = host.GetSetup();
    const int32_t winner = gm->GetRoundWinner();
    const int32_t count = setup.Block.PlayerCount;
    for (int32_t side = 0; side < count && side < kSideCount; ++side) {
        bool watched = winner == -1 || side == winner;
        if (bossCounter) {
            // Replaces the usual choice of sides. It has to match the test that sends
            // kCommandBossDefeated in state 4, or the flow would wait for a side that got no
            // command.
            watched = setup.Block.Rule.Variant == 2 && setup.Players[side].Fighter == 16 &&
                      side != winner;
        }
        if (watched && !host.IsScriptedActionFinished(side)) return false;
    }
    return true;
}

void Flow::EndWithResult(IFlowHost& host, int32_t code) {
    host.Finish(code);
    Enter(kFlowEnd, host);
}

// Runs once for each state entered, after the change was announced. States that only decide where
// to go call Enter and return, so they last no frame; the others send their commands and leave the
// waiting to StepWork.
void Flow::EnterWork(IFlowHost& host) {
    const BattleSetup& setup = host.GetSetup();
    const BattleRule& rule = setup.Block.Rule;
    const int32_t kind = rule.BattleKind;
    GameManager* gm = host.GetGameManager();
    IModeRule& mode = host.GetModeRule();
    const int32_t count = setup.Block.PlayerCount;
    switch (state_) {
        case kFlowFirstRound:
            if (kind == kBattleKindBenchmark || IsTrainingKind(kind) || kind == kBattleKindTrial) {
                Enter(kFlowNextRound, host);
            } else {
                Enter(kFlowIntroduction, host);
            }
            return;
        case kFlowRematch:
            if (setup.IsVersusBattle()) mode.OnRematch();
            Enter(kFlowNextRound, host);
            return;
        case kFlowIntroduction: {
            // Counts the sides with an introduction and remembers the first. With flags 0 and 1
            // for two sides, introsFlagged_ becomes 1 and introSide_ 1. StepWork moves introSide_
            // on from there.
            introsFlagged_ = 0;
            introsDone_ = 0;
            introSide_ = -1;
            for (int32_t side = 0; side < count && side < kSideCount; ++side) {
                if (setup.Players[side].SpecialFlag == 0) continue;
                ++introsFlagged_;
                if (introSide_ == -1) introSide_ = side;
            }
            if (introsFlagged_ == 0) {
                Enter(kFlowNextRound, host);
                return;
            }
            host.Command(kCommandIntroduction, introSide_);
            host.BeginIntroduction(introSide_);
            host.Hud(-65, 0, 0);
            return;
        }
        case kFlowNextRound:
            // The benchmark goes straight to the fight, without the round call of state 1.
            if (kind == kBattleKindBenchmark) {
                Enter(kFlowFight, host);
                return;
            }
            // Holds when every playing side had an introduction just before. introsFlagged_ keeps
            // its value through later rounds, so the test of previousState_ is what stops a
            // repeat; it has to come before Enter(1), which overwrites that field.
            if (previousState_ == kFlowIntroduction && introsFlagged_ >= count) gm->CursorPhase(0);
            Enter(1, host);
            return;
        case 1:
            host.Hud(-1, 1, 0);
            // These battles wait 40 frames in step 0 before the first announcement; the others
            // announce now and start at step 1.
            if (rule.Variant == 3 || kind == kBattleKindTrial) {
                NextStep(0);
            } else {
                gm->Announce(0);
                NextStep(1);
            }
            return;
        case kFlowFight:
            host.Command(kCommandInput, 1);
            host.SetFightBegun(1);
            return;
        case 3: {
            // Read once, so the result, the side flags and the sound of this entry all follow the
            // same decision.
            const bool decided = gm->IsMatchDecided();
            if (decided) host.RecordResult(1);
            host.BeginFinishEffect();
            if ((gm->GetRoundFlags() & 6) != 0) host.Hud(2, 0, 0);
            gm->Announce(2);
            if (decided) {
                host.StartNetworkHook();
                for (int32_t side = 0; side < kSideCount; ++side) {
                    if (!host.IsSideLocal(side)) SetSideActive(host, side, 0);
                }
            }
            host.Command(kCommandInput, 0);
            if (decided) host.PlaySound(3, 221);
            return;
        }
        // Passes straight on: the round end is notified first, then a decided match goes to 13 and
        // an open one to 4.
        case 15:
            gm->NotifyRoundEnd();
            Enter(gm->IsMatchDecided() ? 13 : 4, host);
            return;
        case 4: {
            const int32_t winner = gm->GetRoundWinner();
            // With the boss counter at 1 no ordinary pose is sent; just the matching losing side
            // gets a command, and step 0 of state 4 then waits for that side alone.
            if (gm->GetBossCounter() == 1) {
                for (int32_t side = 0; side < count && side < kSideCount; ++side) {
                    if (rule.Variant == 2 && setup.Players[side].Fighter == 16 && side != winner) {
                        host.Command(kCommandBossDefeated, side);
                    }
                }
            } else {
                PosesCommands(host, false);
            }
            return;
        }
        case 13: {
            gm->IncrementBattleCounter();
            // The result is recorded before the listener is told and before the record is read
            // below for the mode rule.
            host.RecordResult(1);
            host.NotifyResultListener();
            if (setup.IsVersusBattle()) {
                if (const BattleResult* result = host.GetResultRecord()) {
                    mode.OnMatchDecided(result->sides[0].words[0], result->sides[1].words[0],
                                        result->matchWinner);
                }
            }
            // Variant 3 comes first and wins over the other tests. After that, a trial, option bit
            // 4 or a match winner of -1 leads to 6. State 5 is thus entered with a real winner,
            // whose number its commands use.
            if (rule.Variant == 3) {
                Enter(7, host);
            } else if (kind == kBattleKindTrial || (setup.Block.BattleOptions & 4) != 0) {
                Enter(6, host);
            } else {
                Enter(gm->GetMatchWinner() != -1 ? 5 : 6, host);
            }
            return;
        }
        case 5:
            host.RequestTimeStop(gm->GetMatchWinner());
            host.Command(kCommandMatchWinPose, gm->GetMatchWinner());
            host.Hud(4, 0, 0);
            return;
        case 6:
            PosesCommands(host, true);
            return;
        // The winner's pose is the quiet one whatever the finish kind, which is why PosesCommands
        // is not used here.
        case 7: {
            const int32_t winner = gm->GetRoundWinner();
            for (int32_t side = 0; side < count && side < kSideCount; ++side) {
                host.Command(side == winner ? kCommandWinPoseQuiet : kCommandLosePose, side);
            }
            return;
        }
        case 11:
            BattleFinished(host);
            return;
        case 8:
            // Kept for the whole of state 8, whose steps send their commands and count the
            // continue for this side.
            continueSide_ = setup.Block.MainPlayer;
            gm->ContinuePhase(0, continueSide_);
            host.Command(kCommandContinue, continueSide_);
            host.StopSoundHandles();
            return;
        case 9: {
            host.RecordResult(2);
            host.Command(kCommandGameOver, setup.Block.MainPlayer);
            bool offer = false;
            // A side whose continue state is 2 still has a question open. One such side is enough
            // to start at step 0, which waits for the answers; with none the flow starts at step
            // 1, after the closing calls made here.
            for (int32_t side = 0; side < kSideCount; ++side) {
                const bool running = mode.GetContinueState(side) == 2;
                SetSideActive(host, side, running ? 1 : 0);
                offer = offer || running;
            }
            if (offer) {
                gm->ContinuePhase(4, 0);
                // State 8 has already stopped the handles on its own entry.
                if (previousState_ != 8) host.StopSoundHandles();
                NextStep(0);
            } else {
                if (kind != kBattleKindTrial) gm->ContinuePhase(3, 0);
                host.StartNetworkHook();
                host.StopSoundHandles();
                host.PlaySound(2, 222);
                NextStep(1);
            }
            return;
        }
        default:
            return;
    }
}

// Settles what follows the match by battle kind. Most paths end the flow with a result code: 0 for
// versus, 3 for the benchmark. An arcade match without a local winner may instead stay in state 11
// until the fade is over and then go on to the continue.
void Flow::BattleFinished(IFlowHost& host) {
    const BattleSetup& setup = host.GetSetup();
    const BattleRule& rule = setup.Block.Rule;
    GameManager* gm = host.GetGameManager();
    IModeRule& mode = host.GetModeRule();
    const int32_t winner = gm->GetMatchWinner();
    const bool local = winner != -1 && host.IsSideLocal(winner);
    const bool decided = host.IsSetDecided();
    switch (rule.BattleKind) {
        case kBattleKindArcade: {
            // A local win that does not yet decide the set: any other local side that lost is
            // marked defeated if it may continue, otherwise out.
            if (local && !decided) {
                for (int32_t side = 0; side < kSideCount; ++side) {
                    if (!host.IsSideLocal(side) || !gm->IsNotMatchWinner(side)) continue;
                    // The exact opposite of the test in state 11 that leads to game over; the two
                    // have to change together.
                    if (rule.ContinueAllowed == 1 &&
                        (rule.RuleParam15 != 0 || !setup.IsVersusBattle())) {
                        mode.OnSideDefeated(side);
                    } else {
                        mode.OnSideOut(side);
                    }
                }
            }
            // A local winner or a playback ends here with code 0. The sides are left active unless
            // a local win has decided the set.
            if (local || rule.ReplayMode == 2) {
                for (int32_t side = 0; side < kSideCount; ++side) {
                    SetSideActive(host, side, local && decided ? 0 : 1);
                }
                EndWithResult(host, 0);
                return;
            }
            bool extraBoss = false;
            for (int32_t side = 0; side < kSideCount; ++side) {
                const int32_t f = setup.Players[side].Fighter;
                if (rule.Variant == 2 && setup.Players[side].ControlKind == kControlComputer &&
                    (f == 17 || f == 18 || f == 37 || f == 38)) {
                    extraBoss = true;
                }
            }
            // Losing with one of these computer fighters in variant 2 offers no continue: the
            // sides are made inactive, the local ones are marked out, and the battle ends with
            // code 1.
            if (extraBoss) {
                host.RecordResult(2);
                for (int32_t side = 0; side < kSideCount; ++side) SetSideActive(host, side, 0);
                for (int32_t side = 0; side < kSideCount; ++side) {
                    if (host.IsSideLocal(side)) mode.OnSideOut(side);
                }
                EndWithResult(host, 1);
                return;
            }
            host.StartFade(kFadeFrames);
            // Set after the fade was started; without it the frame work of state 11 returns at
            // once, as it does for every other battle kind.
            fadeWait_ = true;
            return;
        }
        case kBattleKindVersus:
            // A replay plays a match that is over; its results are not the players' to keep.
            if (rule.ReplayMode != 2) host.CarryResultIntoSetup();
            EndWithResult(host, 0);
            return;
        case kBattleKindBenchmark:
            EndWithResult(host, 3);
            return;
        case kBattleKindTraining:
        case kBattleKindVersusLike:
        case kBattleKindTraining2:
            // The flow stays in state 11 with fadeWait_ false, so its frames do nothing more and
            // the start task has to take over.
            host.StartTask(1);
            return;
        default:
            EndWithResult(host, 0);
            return;
    }
}

// The flags are chosen after the step work, so they suit the state reached in this frame: when the
// fight gives way to state 3, the flags are those of state 3. State 11 and the end leave the last
// flags standing.
void Flow::Frame(IFlowHost& host) {
    Update(host.GetTimeScale());
    StepWork(host);
    switch (state_) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
            host.SetFlowControl(true, true);
            break;
        case 5:
            host.SetFlowControl(true, false);
            break;
        case 11:
        case kFlowEnd:
            break;
        default:
            host.SetFlowControl(false, false);
            break;
    }
}

// Does at most one step a frame, since the steps of a state form an else-if chain; a step or state
// begun here gets its first frame work in the next frame, with the step clock already advanced.
// State 4 is the exception, as its skip is handled before the chain.
void Flow::StepWork(IFlowHost& host) {
    const BattleSetup& setup = host.GetSetup();
    const BattleRule& rule = setup.Block.Rule;
    const int32_t kind = rule.BattleKind;
    GameManager* gm = host.GetGameManager();
    IModeRule& mode = host.GetModeRule();
    const bool single = rule.Variant == 3 || kind == kBattleKindTrial;
    const int32_t count = setup.Block.PlayerCount;
    switch (state_) {
        case kFlowIntroduction:
            host.IntroductionFrame();
            if (step_ == 0) {
                if (Waited(15)) NextStep(1);
            } else if (step_ == 1) {
                // Takes the introductions one after another. Once the last has ended introSide_ is
                // -1, which keeps it from being counted again in later frames.
                if (introSide_ >= 0 && host.IsScriptedActionFinished(introSide_)) {
                    const int32_t finished = introSide_;
                    ++introsDone_;
                    int32_t next = introSide_ + 1;
                    // Passes over sides without an introduction, using the same test as the count
                    // on entry, so introsDone_ can reach introsFlagged_.
                    while (next < count && next < kSideCount &&
                           setup.Players[next].SpecialFlag == 0)
                        ++next;
                    introSide_ = next < count && next < kSideCount ? next : -1;
                    if (introsDone_ < introsFlagged_ && introSide_ >= 0) {
                        host.Command(kCommandIntroduction, introSide_);
                        host.SendSubtitle(finished);
                    }
                }
                const bool all = introsDone_ >= introsFlagged_;
                // The step clock is not restarted between introductions, so the bound of 1200
                // frames covers all of them together. The skip is asked for just while the wait is
                // still open.
                if (Bounded(all, host) || host.SkipRequest(SkipKindA(host), 1)) {
                    host.BeginTimeStop();
                    host.StartFade(kFadeFrames);
                    host.ReleaseStartWait();
                    NextStep(2);
                }
            } else if (step_ == 2) {
                // Step 2 holds until the picture is dark; only then is time released and the round
                // entered.
                if (host.IsFadeDarkening()) {
                    host.SetFightBegun(0);
                    return;
                }
                host.EndTimeStop();
                host.StopAllSound();
                host.SendSubtitle(-2);
                Enter(kFlowNextRound, host);
                host.EndIntroduction();
            }
            return;
        case 1:
            host.RecordInputHistory();
            if (step_ == 0) {
                if (Waited(40)) {
                    gm->Announce(0);
                    NextStep(1);
                }
            } else if (step_ == 1) {
                if (rule.ReplayMode == 1 || rule.ReplayMode == 2) host.StartReplay(rule.ReplayMode);
                // Keeps the step clock, so the wait of step 2 counts from the first announcement.
                // At normal speed the usual call takes 90 + 60 = 150 frames, and the shorter one
                // 40 + 30 + 60 = 130.
                NextStep(2, true);
            } else if (step_ == 2) {
                if (Waited(single ? 30 : 90)) {
                    gm->Announce(1);
                    NextStep(3);
                }
            } else if (step_ == 3) {
                if (Waited(60)) {
                    gm->CursorPhase2(0);
                    Enter(kFlowFight, host);
                }
            }
            return;
        case kFlowFight:
            // The game manager is updated before it judges, so the judgement sees this frame's
            // state, and a decided round enters state 3 in the same frame.
            gm->Update();
            if (gm->JudgeRound()) Enter(3, host);
            return;
        case 3: {
            const int32_t finish = gm->GetFinishKind();
            const bool quietFinish = finish == kFinishTimeOver || finish == kFinishStageSuccess ||
                                     finish == kFinishStageFailure;
            if (step_ == 0) {
                if (Waited(4)) {
                    // Finishes by time or by stage rule leave the factor alone. The others go to 0
                    // after 4 frames, to a quarter once the HUD is ready, and back to full in step
                    // 2.
                    if (!quietFinish) host.SetFinishFactor(0);
                    NextStep(1);
                }
            } else if (step_ == 1) {
                if (Bounded(gm->IsHudReady(), host)) {
                    if (!quietFinish) host.SetFinishFactor(kFixedOne / 4);
                    // The same bits sent a HUD message on entry; the voices play when neither of
                    // them is set.
                    if ((gm->GetRoundFlags() & 6) == 0) host.PlayKnockOutVoices();
                    host.Hud(2, 1, 0);
                    NextStep(2);
                }
            } else if (step_ == 2) {
                if (Waited(kind == kBattleKindTrial ? 4 : 120)) {
                    host.SetFinishFactor(kFixedOne);
                    host.EndFinishEffect();
                    host.StopReplay();
                    host.RoundEndSound(gm->IsMatchDecided() || (gm->GetRoundFlags() & 8) != 0);
                    NextStep(3);
                }
            } else if (step_ == 3) {
                bool ready = true;
                const int32_t winner = gm->GetRoundWinner();
                // After a quiet finish every side must be back in state kind 0. Otherwise the
                // winner must be in 0 and the rest in 19: with winner 1, side 0 is awaited in 19
                // and side 1 in 0. With winner -1 all are awaited in 19.
                for (int32_t side = 0; side < count && side < kSideCount; ++side) {
                    const int32_t stateKind = host.GetStateKind(side);
                    if (quietFinish) {
                        ready = ready && stateKind == 0;
                    } else {
                        ready = ready && stateKind == (side == winner ? 0 : 19);
                    }
                }
                if (Bounded(ready, host)) {
                    if (quietFinish) {
                        Enter(15, host);
                    } else {
                        NextStep(4);
                    }
                }
            } else if (step_ == 4) {
                if (Waited(60)) Enter(15, host);
            }
            return;
        }
        case 4:
            // A skip jumps to step 3 from any earlier step, and that step's branch below runs in
            // this same frame with the clock at 0, so the start task still comes 10 frames later.
            if (step_ < 3 && host.SkipRequest(SkipKindA(host), 1)) {
                host.ReleaseStartWait();
                NextStep(3);
            }
            if (step_ == 0) {
                // A double knock-out does not wait for any pose.
                const bool done = gm->GetFinishKind() == kFinishDoubleKnockOut ||
                                  PosesDone(host, gm->GetBossCounter() == 1);
                if (Bounded(done, host)) {
                    host.BeginTimeStop();
                    gm->Announce(3);
                    NextStep(1);
                }
            } else if (step_ == 1) {
                gm->Announce(4);
                NextStep(2);
            } else if (step_ == 2) {
                const bool go =
                    gm->GetFinishKind() == kFinishPerfect ? gm->IsHudReady() : Waited(30);
                if (go) {
                    host.ReleaseStartWait();
                    NextStep(3);
                }
            } else if (step_ == 3) {
                // The wait is true just in the frame that crosses 10, so the task is started once
                // although the flow stays in this step.
                if (Waited(10)) host.StartTask(2);
            }
            return;
        case 5:
            if (step_ == 0) {
                gm->Announce(3);
                NextStep(1);
            } else if (step_ == 1) {
                if (Bounded(gm->IsHudReady(), host)) {
                    gm->Announce(4);
                    host.PlaySound(2, 220);
                    NextStep(2);
                }
            } else if (step_ == 2) {
                if (Waited(30)) {
                    gm->SendResult(0);
                    NextStep(3);
                }
            } else if (step_ == 3) {
                if (Waited(30)) {
                    gm->SendResult(1);
                    NextStep(4);
                }
            } else if (step_ == 4) {
                if (Waited(160)) NextStep(5);
            } else if (step_ == 5) {
                // A skip counts from this step on, so both results are sent and 160 more frames
                // pass first. Without a skip the step ends by itself after 300 frames.
                if (host.SkipRequest(SkipKindA(host), 1) || Waited(300)) {
                    host.ReleaseStartWait();
                    Enter(11, host);
                }
            }
            return;
        case 6:
            if (step_ == 0) {
                // A trial goes on after 30 frames even if its poses are still running.
                const bool done = gm->GetFinishKind() == kFinishDoubleKnockOut ||
                                  PosesDone(host, false) ||
                                  (kind == kBattleKindTrial && (stepTime_ >> 16) >= 30);
                if (Bounded(done, host)) {
                    gm->Announce(3);
                    NextStep(1);
                }
            } else if (step_ == 1) {
                if (Bounded(gm->IsHudReady(), host)) {
                    gm->SendResult(0);
                    NextStep(2);
                }
            } else if (step_ == 2) {
                if (host.SkipRequest(SkipKindA(host), 1) || Waited(30)) {
                    host.ReleaseStartWait();
                    Enter(11, host);
                }
            }
            return;
        case 7:
            if (step_ == 0) {
                if (Bounded(PosesDone(host, false), host)) {
                    gm->Announce(3);
                    NextStep(1);
                }
            } else if (step_ == 1) {
                if (Bounded(gm->IsHudReady(), host)) {
                    gm->SendResult(0);
                    // Step 2 is not used in this state; the flow goes from 1 to 3.
                    NextStep(3);
                }
            } else if (step_ == 3) {
                if (Waited(30)) {
                    gm->SendResult(2);
                    NextStep(4);
                }
            } else if (step_ == 4) {
                if (host.SkipRequest(SkipKindA(host), 1)) {
                    host.ReleaseStartWait();
                    Enter(11, host);
                } else if (Waited(180)) {
                    NextStep(5);
                }
            } else if (step_ == 5) {
                // The result display may hold the battle (a new record's banner); without a
                // HUD unit a short pause stands in for it.
                const bool hudDone =
                    host.HasHud() ? Bounded(gm->IsHudResultFinished(), host) : Waited(4);
                // An arcade battle leaves in the first frame of this step, whatever the HUD says.
                const bool go =
                    host.SkipRequest(SkipKindA(host), 1) || kind == kBattleKindArcade || hudDone;
                if (go) {
                    host.ReleaseStartWait();
                    Enter(11, host);
                }
            }
            return;
        case 11:
            // Only the arcade path that started a fade gets past this, and not before the
            // darkening has ended.
            if (!fadeWait_ || host.IsFadeDarkening()) return;
            fadeWait_ = false;
            host.EndTimeStop();
            host.StopMusic();
            gm->AnnounceReady();
            gm->SendResult(3);
            if ((rule.RuleParam15 == 0 && setup.IsVersusBattle()) || rule.ContinueAllowed != 1) {
                Enter(9, host);
                return;
            }
            // Sides still in continue state 1 are marked defeated before state 8 begins to ask for
            // their continue time and answer.
            for (int32_t side = 0; side < kSideCount; ++side) {
                if (mode.GetContinueState(side) == 1) mode.OnSideDefeated(side);
            }
            if (rule.RuleParam15 != 0) {
                for (int32_t side = 0; side < kSideCount; ++side) SetSideActive(host, side, 1);
            }
            if (setup.Players[0].ControlKind == kControlComputer ||
                setup.Players[1].ControlKind == kControlComputer)
                host.SetPadFlag();
            Enter(8, host);
            return;
        case 8:
            if (step_ == 0) {
                // The questions go to the active main player (side 0 unless the rule reports
                // sides), the commands to the main player.
                const int32_t asked = rule.RuleParam15 != 0 ? setup.Block.MainPlayer : 0;
                const int32_t frames = mode.GetContinueTime(asked);
                // The mode rule owns the countdown, and the step clock is overwritten with it each
                // frame; Update has kept last frame's value as the previous time.
                const int32_t before = previousStepTime_ >> 16;
                stepTime_ = frames << 16;
                const int32_t seconds = frames / 60;
                // Reports a second when it changes or when the countdown has jumped up. Going from
                // 600 to 599 frames changes 10 to 9 and is reported, with phase 0 sent again at 9;
                // 599 to 598 is not.
                if (seconds != before / 60 || frames > before) {
                    if (seconds == 9) gm->ContinuePhase(0, continueSide_);
                    gm->ContinuePhase(1, seconds);
                }
                const int32_t answer = mode.GetContinueAnswer(asked);
                if (answer == 1) {
                    mode.OnContinueAccepted(asked);
                    SetSideActive(host, 1 - continueSide_, 0);
                    gm->ContinuePhase(2, 0);
                    host.Command(kCommandContinueAccepted, continueSide_);
                    host.StopSoundHandles();
                    host.PlaySound(2, 223);
                    // Restarts the step clock, which until now held the countdown, so that the
                    // waits of step 1 count from the acceptance.
                    NextStep(1);
                } else if (answer == 2) {
                    Enter(9, host);
                }
            } else if (step_ == 1) {
                // A skip is accepted after 90 frames; without one the battle ends with code 2
                // after 240.
                if (((stepTime_ >> 16) >= 90 && host.SkipRequest(0, 1)) || Waited(240)) {
                    host.RecordResult(3);
                    gm->IncrementSideCounter(continueSide_);
                    host.ReleaseStartWait();
                    EndWithResult(host, 2);
                }
            }
            return;
        case 9:
            if (step_ == 0) {
                bool busy = false;
                for (int32_t side = 0; side < kSideCount; ++side) {
                    const int32_t state = mode.GetContinueState(side);
                    if (state == 2 && mode.GetContinueAnswer(side) == 2) {
                        mode.OnSideOut(side);
                        SetSideActive(host, side, 0);
                    }
                    // Asked again because OnSideOut may just have changed it. Step 0 lasts while
                    // any side is in state 2 or 4.
                    const int32_t now = mode.GetContinueState(side);
                    busy = busy || now == 2 || now == 4;
                }
                if (!busy) {
                    for (int32_t side = 0; side < kSideCount; ++side) SetSideActive(host, side, 0);
                    gm->ContinuePhase(3, 0);
                    host.StartNetworkHook();
                    host.StopSoundHandles();
                    host.PlaySound(2, 222);
                    NextStep(1);
                }
            } else if (step_ == 1) {
                if (Waited(150)) {
                    const int32_t main = setup.Block.MainPlayer;
                    // The main player's side is handled first, then the other. The range test
                    // keeps a main player other than 0 or 1 from naming a side that does not
                    // exist, and the mode rule gets the side number just when RuleParam15 is set,
                    // otherwise 0.
                    for (int32_t side : {main, 1 - main}) {
                        if (side >= 0 && side < kSideCount && host.IsSideLocal(side)) {
                            mode.OnGameOver(rule.RuleParam15 != 0 ? side : 0);
                        }
                    }
                    NextStep(2);
                }
            } else if (step_ == 2) {
                if (host.SkipRequest(0, 1) || Waited(210)) {
                    host.ReleaseStartWait();
                    EndWithResult(host, 1);
                }
            }
            return;
        default:
            return;
    }
}

}  // namespace Prelk::Game::Battle
