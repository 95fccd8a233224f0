// The fighter's action-state machine: the ordered state change with its dizzy and knock-out
// rewrites, the first entry of a round, the one follow-up update, the end of an action with a
// queued move, forced poses, frozen time, the return to neutral, the frame's masks, facing and
// the recovery tests. Fighters play small scripts compiled in the tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "battle/command/command_data.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::FakeRecognizer;
using Testing::FighterBattle;

constexpr int32_t F(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

// One action of the test script: its length, end posture (value 2), per-action values and
// whether it loops.
std::string Act(int32_t id, int32_t length, int32_t endPosture, const std::string& fighter = "",
                bool loop = false) {
    std::string s = "action 0 " + std::to_string(id) + "\n  length " + std::to_string(length) +
                    "\n  values 0 " + std::to_string(endPosture) + " 0\n";
    if (loop) s += "  flags loop\n";
    if (!fighter.empty()) s += "  fighter " + fighter + "\n";
    s += "  table animation\n  0 " + std::to_string(length) + " index=0\nend\n";
    return s;
}

// Common actions the state machine plays, each short so that tests reach their ends.
std::string StateScript() {
    return Act(0, 10, 0, "", true) + Act(1, 10, 1, "posture=1", true) + Act(48, 3, 0) +
           Act(49, 3, 0) + Act(147, 4, 0) + Act(148, 4, 3, "posture=3") +
           // Actions that end in each posture.
           Act(600, 3, 0) + Act(601, 3, 1) + Act(602, 3, 2, "posture=2") +
           Act(603, 3, 3, "posture=3") + Act(604, 3, 4, "posture=4") +
           Act(605, 3, 5, "posture=5 knockdown=2") + Act(606, 3, 0, "landing=6") +
           Act(607, 3, 0, "landing=1") +
           // Down and knock-down actions.
           Act(26, 3, 3, "posture=3") + Act(28, 3, 3, "posture=3") + Act(32, 40, 3, "posture=3") +
           Act(33, 40, 4, "posture=4") + Act(34, 5, 0) + Act(35, 5, 0);
}

class CharaStateTest : public ::testing::Test {
protected:
    void Start(FighterBattle::Options options = {}) {
        options.script0 = options.script1 = StateScript();
        battle_.emplace(options);
    }
    Actor& A() { return battle_->Fighter(0); }
    ActorFields& Fx() { return battle_->Fields(0); }
    int32_t Action() { return A().GetCurrentAction(); }
    // The fighter plays `action` in ScriptedAction, as a pose asked for by the flow.
    void Play(int32_t action) { A().ChangeState(24, 0, action, nullptr); }
    // Frames until the state kind changes (at most `limit`); the number of frames run.
    int32_t RunUntilKindChanges(int32_t limit = 20) {
        const int32_t kind = Fx().stateKind;
        for (int32_t i = 1; i <= limit; ++i) {
            Testing::RunFighterFrame(A());
            if (Fx().stateKind != kind) return i;
        }
        return -1;
    }

    std::optional<FighterBattle> battle_;
};

TEST_F(CharaStateTest, StandAndCrouchEntriesBecomeDizzyOrTheKnockOutCollapse) {
    struct Case {
        int32_t kind;
        int32_t dizzyPhase;
        int32_t knockedOut;
        int32_t expectedKind;
        int32_t expectedAction;
    };
    const Case cases[] = {
        {0, 0, 0, 0, -2},  {1, 0, 0, 1, -2},   {0, 1, 0, 17, 48},
        {1, 1, 1, 17, 48}, {0, 0, 1, 24, 148}, {1, 0, 1, 24, 148},
    };
    for (const Case& c : cases) {
        Start();
        Play(600);
        Fx().dizzyPhase = c.dizzyPhase;
        Fx().knockedOut = c.knockedOut;
        A().SetState(c.kind, 0);
        EXPECT_EQ(Fx().stateKind, c.expectedKind) << c.kind;
        EXPECT_EQ(Fx().previousStateKind, 24);
        if (c.expectedAction != -2) {
            EXPECT_EQ(Action(), c.expectedAction) << c.kind;
        }
        // Every entry made while dizzy marks the parameter.
        EXPECT_EQ(Fx().stateParam < 0, c.dizzyPhase != 0 || c.expectedKind == 17) << c.kind;
        battle_.reset();
    }
}

TEST_F(CharaStateTest, AnEntryResetsTheStateWordsAndTheMoveBeingPerformed) {
    Start();
    Command::CommandEntry move{};
    ActorFields& f = Fx();
    f.currentMoveRecord = &move;
    f.currentMove = 3;
    f.moveInputFlag = 1;
    f.reversalMark = 1;
    f.state.currentCancelId = 5;
    f.state.stateStep = 2;
    f.state.stateTime = F(7);
    f.state.nextStateKind = 3;
    f.state.facingInvertOnEntry = 1;
    f.delayedWakeUpRequested = 1;
    A().SetBoxAttribute(0x40);
    // A move keeps the move being performed.
    f.nextActionId = 600;
    A().SetState(16, 9);
    EXPECT_EQ(f.stateKind, 16);
    EXPECT_EQ(f.stateParam, 9);
    EXPECT_EQ(f.currentMoveRecord, &move);
    EXPECT_EQ(f.state.stateTime, 0);
    EXPECT_EQ(f.state.stateStep, 0);
    EXPECT_EQ(f.state.nextStateKind, -1);
    EXPECT_EQ(f.state.facingInvertOnEntry, 0);
    EXPECT_EQ(f.delayedWakeUpRequested, 0);
    EXPECT_EQ(f.stateJustEntered, 1);
    EXPECT_EQ(A().GetBoxAttribute(), 0);
    // Any other kind drops it.
    Play(600);
    EXPECT_EQ(f.previousStateKind, 16);
    EXPECT_EQ(f.previousStateParam, 9);
    EXPECT_EQ(f.currentMoveRecord, nullptr);
    EXPECT_EQ(f.currentMove, -1);
    EXPECT_EQ(f.state.currentCancelId, -1);
    EXPECT_EQ(f.moveInputFlag, 0);
    EXPECT_EQ(f.reversalMark, 0);
    // Down keeps a delayed wake-up request.
    f.delayedWakeUpRequested = 1;
    f.nextActionId = 32;
    A().SetState(19, 0);
    EXPECT_EQ(f.stateKind, 19);
    EXPECT_EQ(f.downTime, F(20 + 11));
}

TEST_F(CharaStateTest, TheFirstEntryOfARoundKeepsItsPositionAndLaterEntriesCommit) {
    Start();
    ActorFields& f = Fx();
    // After a reset there is no kind yet.
    A().ResetStateMachine();
    EXPECT_EQ(f.stateKind, -1);
    EXPECT_EQ(f.state.nextStateKind, -1);
    const float at[4] = {-1.5f, 0.0f, 0.0f, 1.0f};
    A().SetPosition(at);
    f.partPositions[kPartLanding][0] = 0.75f;
    f.partPositions[kPartLanding][1] = 0.5f;
    f.nextActionId = 600;
    A().SetState(24, 0);
    EXPECT_EQ(f.previousStateKind, -1);
    EXPECT_FLOAT_EQ(A().GetPosition()[0], -1.5f);
    // A later ground entry takes x from the landing point; y stays.
    f.partPositions[kPartLanding][0] = 0.75f;
    A().SetState(24, 0);
    EXPECT_FLOAT_EQ(A().GetPosition()[0], 0.75f);
    EXPECT_FLOAT_EQ(A().GetPosition()[1], 0.0f);
    // An airborne action also takes y.
    f.partPositions[kPartLanding][0] = 0.25f;
    f.partPositions[kPartLanding][1] = 0.5f;
    f.nextActionId = 602;
    A().SetState(24, 0);
    EXPECT_FLOAT_EQ(A().GetPosition()[0], 0.25f);
    EXPECT_FLOAT_EQ(A().GetPosition()[1], 0.5f);
}

TEST_F(CharaStateTest, FacingTurnsOnEntryAndWalkRequestsTurnIntoAWalkTurn) {
    Start();
    ActorFields& f = Fx();
    // A pending turn flips the facing at the next entry.
    f.turnPending = 1;
    Play(600);
    EXPECT_EQ(f.facing, 1);
    EXPECT_EQ(f.mirrored, 1);
    EXPECT_EQ(f.turnPending, 0);
    A().SetFacing(0);
    EXPECT_EQ(f.mirrored, 0);
    EXPECT_FALSE(A().NeedsTurn());
    A().SetDesiredFacing(1);
    EXPECT_TRUE(A().NeedsTurn());
    // The input facing counts a pending turn.
    f.turnPending = 1;
    EXPECT_FALSE(A().NeedsTurn());
    f.turnPending = 0;
    // A walk that needs a turn becomes a walk turn; the kind it comes from is the other walk.
    A().SetState(10, 0);
    EXPECT_EQ(f.stateKind, 9);
    EXPECT_EQ(f.previousStateKind, 11);
    Play(600);
    A().SetState(11, 0);
    EXPECT_EQ(f.stateKind, 9);
    EXPECT_EQ(f.previousStateKind, 10);
    // Dashes face the desired side.
    Play(600);
    A().SetState(12, 0);
    EXPECT_EQ(f.facing, 1);
    A().FlipFacing();
    EXPECT_EQ(f.facing, 0);
    A().FaceDesiredSide();
    EXPECT_EQ(f.facing, 1);
    // A move started facing away turns and marks the transition.
    A().SetDesiredFacing(0);
    f.nextActionId = 600;
    f.transitionMark = 0;
    A().SetState(16, 0);
    EXPECT_EQ(f.facing, 0);
    EXPECT_EQ(f.transitionMark, 1);
    // Holding no throw, facing like the opponent does nothing.
    battle_->Fighter(1).SetFacing(1);
    A().FaceLikeOpponent();
    EXPECT_EQ(f.facing, 0);
    f.heldInThrow = 1;
    A().FaceLikeOpponent();
    EXPECT_EQ(f.facing, 1);
}

TEST_F(CharaStateTest, AReactionFacesTheWayTheHitCameFrom) {
    Start();
    ActorFields& f = Fx();
    Actor& opponent = battle_->Fighter(1);
    opponent.ChangeState(24, 0, 601, nullptr);
    struct Case {
        bool owned;
        bool byOpponent;
        int32_t towardOther;  // the opponent's attack facing
        bool invert;
        int32_t expected;
    };
    const Case cases[] = {
        {false, false, 0, false, 0},  // no owner: the facing stays
        {false, false, 0, true, 1},   // inverted on request
        {true, true, 0, false, 1},    // away from the opponent's attack
        {true, true, 1, false, 0},   {true, true, 0, true, 0},
        {true, false, 0, false, 1},  // another owner: opposite to the owner's facing (0)
    };
    for (const Case& c : cases) {
        A().SetFacing(0);
        opponent.SetFacing(1);
        opponent.Fields().facingTowardOther = c.towardOther;
        f.hit.hitOwner = !c.owned ? nullptr : c.byOpponent ? &opponent : &A();
        f.state.facingInvertOnEntry = c.invert ? 1 : 0;
        f.nextActionId = 600;
        A().SetState(21, 0);
        EXPECT_EQ(f.facing, c.expected) << c.owned << c.byOpponent << c.towardOther << c.invert;
    }
    // An air hit remembers the owner's action that launched it.
    f.hit.hitOwner = &opponent;
    f.nextActionId = 602;
    A().SetState(23, 0);
    EXPECT_EQ(f.juggleLaunchAction, 601);
    f.hit.hitOwner = nullptr;
}

TEST_F(CharaStateTest, LandingRecoveryComesFromTheMoveThatLands) {
    struct Case {
        int32_t fromKind;
        int32_t action;
        int32_t expected;
    };
    // Landing values below 4 give 3 frames; outside a move none.
    const Case cases[] = {{16, 606, 6}, {16, 607, 3}, {24, 606, 0}};
    for (const Case& c : cases) {
        Start();
        Fx().nextActionId = c.action;
        A().SetState(c.fromKind, 0);
        A().SetState(6, 0);
        EXPECT_EQ(Fx().state.landingRecovery, F(c.expected)) << c.action;
        battle_.reset();
    }
}

TEST_F(CharaStateTest, AnUpdateThatChangesTheStateGetsOneFollowUpAndNoMore) {
    Start();
    ActorFields& f = Fx();
    // A pose that ends lying face up: ScriptedAction's update enters Down (32), whose update
    // then runs once in the same frame; a third call would have counted down twice.
    Play(603);
    const int32_t frames = RunUntilKindChanges();
    ASSERT_GT(frames, 0);
    EXPECT_EQ(f.stateKind, 19);
    EXPECT_EQ(f.previousStateKind, 24);
    EXPECT_EQ(Action(), 32);
    EXPECT_EQ(f.downTime, F(19));
}

TEST_F(CharaStateTest, StateTimeStandsStillWhileTheSideIsFrozen) {
    Start();
    ActorFields& f = Fx();
    f.nextActionId = 32;
    A().SetState(19, 0);
    f.timeScale = F(0.5);
    A().UpdateState();
    EXPECT_EQ(f.state.stateTime, F(0.5));
    // Frozen: no time passes, so nothing that waits on time moves either.
    f.timeScale = 0;
    for (int i = 0; i < 5; ++i) A().UpdateState();
    EXPECT_EQ(f.state.stateTime, F(0.5));
    EXPECT_EQ(f.state.previousStateTime, F(0.5));
    battle_->GetSystem()->BeginTimeStop(false);
    f.timeScale = F(1);
    const int32_t down = f.downTime;
    for (int i = 0; i < 5; ++i) A().UpdateState();
    EXPECT_EQ(f.state.stateTime, F(0.5));
    EXPECT_EQ(f.downTime, down);
    battle_->GetSystem()->EndTimeStop();
}

TEST_F(CharaStateTest, AnActionEndingStandingWithAQueuedMoveLeavesTheFrameToTheMove) {
    Start();
    ActorFields& f = Fx();
    FakeRecognizer recognizer;
    f.commandRecognizer = &recognizer;
    Command::CommandEntry move{};
    struct Case {
        int32_t action;
        bool queued;
        int32_t conditions;
        bool expected;
        int32_t expectedKind;
    };
    const Case cases[] = {
        {600, true, 0, true, 0},     // standing, a move waits: true
        {601, true, 0x40, true, 1},  // crouching; bit 6 is not a hit condition
        {600, true, 0x2, false, 0},  // a move that waits on a hit condition
        {600, false, 0, false, 0},   // nothing queued
    };
    for (const Case& c : cases) {
        Play(c.action);
        f.state.stateTime = F(3);
        f.actionEnded = 1;
        f.stateJustEntered = 0;
        f.state.hasControl = 0;
        f.queuedMove = c.queued ? &move : nullptr;
        f.queuedMoveConditions = c.conditions;
        recognizer.baseLists.clear();
        EXPECT_EQ(A().HandleActionEnd(), c.expected) << c.action << " " << c.conditions;
        EXPECT_EQ(f.stateKind, c.expectedKind);
        EXPECT_EQ(f.previousStateKind, 24);
        EXPECT_EQ(f.stateJustEntered, 0);  // no entry ran
        EXPECT_EQ(f.state.stateTime, F(3));
        EXPECT_EQ(f.state.hasControl, 1);
        EXPECT_EQ(f.actionEnded, 0);
        EXPECT_EQ(f.actionEndHandled, 1);
        // The command mode 0 comes back unless the move may start now.
        EXPECT_EQ(recognizer.baseLists.empty(), c.expected);
        f.queuedMove = nullptr;
    }
    // The frame's update is skipped on the true path, so the queued move keeps the frame.
    Play(600);
    f.actionEnded = 1;
    f.queuedMove = &move;
    f.queuedMoveConditions = 0;
    A().UpdateState();
    EXPECT_EQ(f.stateKind, 0);
    EXPECT_EQ(f.queuedMove, &move);
    EXPECT_EQ(f.state.stateTime, F(1));
    f.queuedMove = nullptr;
    f.commandRecognizer = nullptr;
}

TEST_F(CharaStateTest, TheQueuedMoveStartsInTheFrameItsActionEnds) {
    Start();
    ActorFields& f = Fx();
    Command::CommandEntry move{};
    move.action = 606;
    Play(600);
    f.actionEnded = 1;
    f.queuedMove = &move;
    f.queuedMoveCancelKind = 0;  // needs control: the action's end gives it back
    f.queuedMoveCancelId = 2;
    f.queuedMoveConditions = 0;
    A().UpdateState();
    A().StartQueuedMove();
    EXPECT_EQ(f.stateKind, 16);
    EXPECT_EQ(f.previousStateKind, 0);
    EXPECT_EQ(Action(), 606);
    EXPECT_EQ(f.currentMoveRecord, &move);
    EXPECT_EQ(f.queuedMove, nullptr);
}

TEST_F(CharaStateTest, AnActionEndingInTheAirOrLyingIsLeftToTheUpdate) {
    Start();
    ActorFields& f = Fx();
    Play(603);
    f.actionEnded = 1;
    EXPECT_FALSE(A().HandleActionEnd());
    EXPECT_EQ(f.stateKind, 24);
    EXPECT_EQ(f.actionEndHandled, 1);
    EXPECT_EQ(f.actionEnded, 0);
    // Dizzy or knocked out on the ground: the fighter enters Dizzy or the collapse.
    Play(600);
    f.actionEnded = 1;
    f.dizzyPhase = 1;
    EXPECT_FALSE(A().HandleActionEnd());
    EXPECT_EQ(f.stateKind, 17);
    f.dizzyPhase = 0;
    struct Case {
        int32_t action;
        int32_t collapse;
    };
    for (const Case& c : {Case{600, 147}, Case{601, 148}}) {
        Play(c.action);
        f.actionEnded = 1;
        f.knockedOut = 1;
        EXPECT_FALSE(A().HandleActionEnd());
        EXPECT_EQ(f.stateKind, 24);
        EXPECT_EQ(Action(), c.collapse);
        f.knockedOut = 0;
    }
    EXPECT_FALSE(A().HandleActionEnd());  // nothing ended
}

TEST_F(CharaStateTest, ReturnToNeutralFollowsTheEndPosture) {
    struct Case {
        int32_t action;
        bool landed;
        int32_t expectedKind;  // -1: stays
        int32_t expectedAction;
    };
    const Case cases[] = {
        {600, false, 0, 0},   {601, false, 1, 1},    {603, false, 19, 32}, {604, false, 19, 33},
        {605, false, 18, 28}, {602, false, -1, 602}, {602, true, 6, -2},
    };
    for (const Case& c : cases) {
        Start();
        ActorFields& f = Fx();
        Play(c.action);
        // Until the action ends only a landing counts.
        f.landedThisFrame = c.landed ? 1 : 0;
        if (!c.landed) {
            EXPECT_FALSE(A().ReturnToNeutral());
        }
        if (!c.landed) Testing::RunFighterFrames(A(), 4);
        f.landedThisFrame = c.landed ? 1 : 0;
        if (c.expectedKind < 0) {
            EXPECT_FALSE(A().ReturnToNeutral());
            EXPECT_EQ(f.stateKind, 24);
        } else {
            EXPECT_TRUE(A().ReturnToNeutral()) << c.action;
            EXPECT_EQ(f.stateKind, c.expectedKind) << c.action;
        }
        if (c.expectedAction != -2) {
            EXPECT_EQ(Action(), c.expectedAction) << c.action;
        }
        battle_.reset();
    }
}

TEST_F(CharaStateTest, ForcedPosesWaitForTheTurnUnlessImmediate) {
    Start();
    ActorFields& f = Fx();
    f.nextActionId = 0;
    A().SetState(0, 0);
    ASSERT_EQ(f.stateKind, 0);
    f.forcedActionId = 600;
    A().SetDesiredFacing(1);
    A().UpdateState();
    EXPECT_NE(f.stateKind, 24);
    EXPECT_EQ(f.forcedActionId, 600);
    // Standing with no turn needed any more: the pose starts.
    f.turnPending = 0;
    A().SetDesiredFacing(f.facing);
    f.nextActionId = 0;
    A().SetState(0, 0);
    A().UpdateState();
    EXPECT_EQ(f.stateKind, 24);
    EXPECT_EQ(Action(), 600);
    EXPECT_EQ(f.forcedActionId, -1);
    EXPECT_EQ(f.state.stateTime, F(1));
    // Immediate: at once, whatever the state.
    f.nextActionId = 32;
    A().SetState(19, 0);
    A().SetDesiredFacing(1);
    f.forcedActionId = 601;
    f.forcedActionNow = 1;
    A().UpdateState();
    EXPECT_EQ(f.stateKind, 24);
    EXPECT_EQ(Action(), 601);
    EXPECT_EQ(f.forcedActionNow, 0);
}

TEST_F(CharaStateTest, TheFramesMasksFollowTheStateRecoveryAndThrows) {
    Start();
    ActorFields& f = Fx();
    const auto masks = [&f] {
        return std::vector<int32_t>(f.collisionMasks, f.collisionMasks + 4);
    };
    const std::vector<int32_t> all = {15, 0x7777F, 7, 0x7777F};
    Play(600);
    f.recoveryTime = F(1000);
    A().UpdateStateMasks();
    EXPECT_EQ(masks(), all);
    // Just recovered: not throwable.
    f.recoveryTime = F(1.5);
    A().UpdateStateMasks();
    EXPECT_EQ(masks(), (std::vector<int32_t>{15, 0x7777F, 0, 0x7777F}));
    f.recoveryTime = F(1000);
    // Holding the opponent in a throw: neither hit nor thrown.
    f.holdingThrow = 1;
    A().UpdateStateMasks();
    EXPECT_EQ(masks(), (std::vector<int32_t>{15, 0, 0, 0}));
    f.holdingThrow = 0;
    // Dizzy on the ground: no hits.
    f.nextActionId = 32;
    A().SetState(19, 0);
    A().UpdateStateMasks();
    EXPECT_EQ(masks(), all);
    f.dizzyPhase = 2;
    A().UpdateStateMasks();
    EXPECT_EQ(masks(), (std::vector<int32_t>{15, 0, 0, 0}));
    f.dizzyPhase = 0;
    // The landing hook itself: after a hit stun without control.
    f.previousStateKind = 21;
    f.state.hasControl = 0;
    LandingMaskHook(A());
    EXPECT_EQ(masks(), (std::vector<int32_t>{15, 0, 0, 0}));
}

TEST_F(CharaStateTest, RecoveryTestsAndLaterRegulations) {
    Start();
    ActorFields& f = Fx();
    f.nextActionId = 600;
    A().SetState(16, 0);
    A().SetBoxAttribute(0x20);
    struct Case {
        double recovery;
        int32_t reversalMark;
        bool just, justForMove, throwProtected, recently;
    };
    const Case cases[] = {
        {0.5, 0, true, true, true, true},    {0.5, 1, true, false, true, true},
        {1.0, 0, false, false, true, true},  {1.99, 0, false, false, true, true},
        {2.0, 0, false, false, false, true}, {20.0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        f.recoveryTime = F(c.recovery);
        f.reversalMark = c.reversalMark;
        EXPECT_EQ(A().IsJustRecovered(false), c.just) << c.recovery;
        EXPECT_EQ(A().IsJustRecovered(true), c.justForMove) << c.recovery;
        EXPECT_EQ(A().IsRecoveringThrowProtected(), c.throwProtected) << c.recovery;
        EXPECT_EQ(A().IsRecentlyRecovered(), c.recently) << c.recovery;
    }
    // A move without a reversal class never counts, however soon.
    f.recoveryTime = 0;
    f.reversalMark = 0;
    A().SetBoxAttribute(0x8);
    EXPECT_FALSE(A().IsJustRecovered(true));

    for (int32_t r : {5, 6, 8, 10, 12, 14, 16}) EXPECT_TRUE(IsLaterRegulation(r, 5)) << r;
    for (int32_t r : {-1, 0, 4, 7, 9, 11, 13, 15}) EXPECT_FALSE(IsLaterRegulation(r, 5)) << r;
}

TEST_F(CharaStateTest, ControlQueueAndActionVariant) {
    Start();
    ActorFields& f = Fx();
    Command::CommandEntry move{};
    f.queuedMove = &move;
    f.queuedMoveCancelId = 4;
    f.queuedMoveCancelKind = 16;
    f.queuedMoveExtra = 3;
    f.queuedMoveConditions = 2;
    f.actionVariantSetDefault = 1;
    f.actionVariantSet = 0;
    // A queued move keeps the variant it was recognised under.
    A().ResetActionVariant();
    EXPECT_EQ(f.actionVariantSet, 0);
    A().ClearQueuedMove();
    EXPECT_EQ(f.queuedMove, nullptr);
    EXPECT_EQ(f.queuedMoveCancelId, -1);
    EXPECT_EQ(f.queuedMoveCancelKind, -1);
    EXPECT_EQ(f.queuedMoveExtra, 0);
    EXPECT_EQ(f.queuedMoveConditions, 2);
    A().ResetActionVariant();
    EXPECT_EQ(f.actionVariantSet, 1);
    A().SetControl(1);
    EXPECT_EQ(f.state.hasControl, 1);
    A().SetLandingRecovery(F(4));
    EXPECT_EQ(f.state.landingRecovery, F(4));
    // ChangeState keeps the action and the request object, then changes the state.
    int token = 0;
    A().ChangeState(24, 0, 601, &token);
    EXPECT_EQ(f.stateChangeObject, &token);
    EXPECT_EQ(f.stateKind, 24);
    EXPECT_EQ(Action(), 601);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
