// Movement states and move start on a headless fighter: the recogniser reads scripted pad words,
// the fighter runs its frames in the fighter unit's order, and the tests follow its state kinds
// through standing, crouching, turns, walks, jumps, landings, guards and queued moves.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/assets/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Command::Testing::ReadFile;
using Command::Testing::SourcePath;

// The common actions the movement states play, with the postures that decide how each ends:
// transitions and turns end in their posture, jump starts and landings end airborne so that
// their own states pick what follows, the jump flies for about 20 frames. The turns raise
// script flag 6 (the turn is done) near their end, which the timed step reports as a pending
// turn.
constexpr const char* kScript = R"(
action 0 0 STAND
  length 30
  flags loop
end
action 0 1 CROUCH
  length 30
  flags loop
  fighter posture=1
  values 0 1 0
end
action 0 2 STAND_TO_CROUCH
  length 4
  fighter posture=1
  values 0 1 0
end
action 0 3 CROUCH_TO_STAND
  length 4
end
action 0 4 JUMP_START
  length 3
  values 0 2 0
end
action 0 7 JUMP_START_FORWARD
  length 3
  values 0 2 0
end
action 0 10 JUMP_START_BACK
  length 3
  values 0 2 0
end
action 0 5 JUMP
  length 60
  fighter posture=2
  values 0 2 0
  table physics
    0 1 vy=0.1 vy_op=1 ay=-0.01 ay_op=1
end
action 0 8 JUMP_FORWARD
  length 60
  fighter posture=2
  values 0 2 0
  table physics
    0 1 vx=0.03 vy=0.1 vx_op=1 vy_op=1 ay=-0.01 ay_op=1
end
action 0 11 JUMP_BACK
  length 60
  fighter posture=2
  values 0 2 0
  table physics
    0 1 vx=-0.03 vy=0.1 vx_op=1 vy_op=1 ay=-0.01 ay_op=1
end
action 0 6 LANDING
  length 4
  values 0 2 0
end
action 0 9 LANDING_FORWARD
  length 4
  values 0 2 0
end
action 0 12 LANDING_BACK
  length 4
  values 0 2 0
end
action 0 13 STAND_TURN
  length 6
  table scriptflags
    3 6 a=0x40 b=0
end
action 0 14 CROUCH_TURN
  length 6
  fighter posture=1
  values 0 1 0
  table scriptflags
    3 6 a=0x40 b=0
end
action 0 15 WALK_TURN
  length 12
  table scriptflags
    9 12 a=0x40 b=0
end
action 0 16 WALK_FORWARD
  length 20
  flags loop
end
action 0 17 WALK_BACK
  length 20
  flags loop
end
action 0 18 DASH_FORWARD
  length 8
end
action 0 19 DASH_BACK
  length 8
end
action 0 21 STAND_GUARD
  length 20
  flags loop
end
action 0 24 CROUCH_GUARD
  length 20
  flags loop
  fighter posture=1
  values 0 1 0
end
action 0 48 INTRO
  length 10
end
action 0 400 STRIKE
  length 12
end
action 0 436 ZORUV
  length 12
end
action 0 440 APPEAL
  phases 2 4 6
  length 12
end
action 0 450 APPEAL_COSTUME_1
  length 12
end
)";

// Moves the tests queue: a plain strike, a "ZORUV COMBO" and an "APPEL" move.
constexpr const char* kCommands = R"(
entry strike
    buttons "LP" button "INCLUSIVE" "PRESS"
    action 400
end
entry zoruv
    buttons "HP" button "INCLUSIVE" "PRESS"
    categories "ZORUV COMBO"
    action 436
end
entry appeal
    buttons "HK" button "INCLUSIVE" "PRESS"
    categories "APPEL"
    action 440
end
list all
    strike zoruv appeal
end
)";

// Pad words. The fighter starts on the left facing right: right is forward until the opponent
// crosses over.
constexpr uint32_t kUp = 0x1;
constexpr uint32_t kDown = 0x2;
constexpr uint32_t kBack = 0x4;     // left
constexpr uint32_t kForward = 0x8;  // right

constexpr int32_t F(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

Actor* gActors[2] = {};

class TestCharaUnit final : public IUnit, public Com::IFighterDataSource {
public:
    Com::FighterData GetFighterData(int32_t) const override { return {nullptr, nullptr}; }
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gActors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};
class IdleUnit final : public Battle::IUnit {};
Battle::IUnit* CreateIdleUnit() {
    return new IdleUnit();
}
Battle::IUnit* CreateCharaUnit() {
    return new TestCharaUnit();
}

ByteView View(const std::vector<uint8_t>& v) {
    return ByteView{v.data(), v.size()};
}

class CharaMovementTest : public Testing::SystemTestBase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SystemTestBase::SetUp());
        std::string error;
        ASSERT_TRUE(Action::CompileActionSource(kScript, &script_, &error)) << error;
    }
    void ReleaseBeforeShutdown() override {
        for (Actor*& actor : gActors) {
            delete actor;
            actor = nullptr;
        }
    }

    // Both fighters bound to the test script in the fight; fighter 0 reads the recogniser.
    void StartBattle() {
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreateIdleUnit);
        System::SetUnitCreator(kUnitChara, &CreateCharaUnit);
        request_->SetFinishSelect(0, finishSelect_);
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
        MakeFighters(gActors);
        const BindSide sides[2] = {MiniSide(View(script_)), MiniSide(View(script_))};
        BindFighters(gActors, sides);
        rig_.Bind(kCommands);
        Fx().commandRecognizer = &rig_.command;
        A().SetInputEnabled(1);  // as the fighter unit does once the fighters may act
        A().SetDesiredFacing(0);
    }

    Actor& A() { return *gActors[0]; }
    ActorFields& Fx() { return gActors[0]->Fields(); }
    int32_t Kind() { return Fx().stateKind; }
    int32_t Action() { return A().GetEngine()->GetAction(); }

    // One frame of fighter 0 with `word` held, then the frame's script events (the jumps'
    // physics).
    void Frame(uint32_t word) {
        rig_.fighter.facing = A().GetDisplayFacing();
        rig_.Frame(word);
        Testing::RunFighterFrame(A());
        Action::DispatchActionEvents(&A());
    }
    void Hold(uint32_t word, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) Frame(word);
    }
    // Holds `word` until the fighter is in `kind` (at most `limit` frames); the frames taken.
    int32_t HoldUntil(uint32_t word, int32_t kind, int32_t limit = 80) {
        for (int32_t i = 1; i <= limit; ++i) {
            Frame(word);
            if (Kind() == kind) return i;
        }
        return -1;
    }

    const Command::CommandEntry& Entry(const char* name) {
        return rig_.data.GetEntry(rig_.Entry(name));
    }
    // Queues a move as move recognition does.
    void Queue(const Command::CommandEntry& move, int32_t cancelKind, int32_t cancelId = 3,
               int32_t conditions = 0) {
        ActorFields& f = Fx();
        f.queuedMove = &move;
        f.queuedMoveCancelId = cancelId;
        f.queuedMoveCancelKind = cancelKind;
        f.queuedMoveExtra = 0;
        f.queuedMoveConditions = conditions;
    }

    std::vector<uint8_t> script_;
    Command::Testing::Rig rig_;
    int32_t finishSelect_ = 0;
};

constexpr int32_t kStand = ToInt(StateKind::Stand);
constexpr int32_t kCrouch = ToInt(StateKind::Crouch);
constexpr int32_t kJump = ToInt(StateKind::Jump);
constexpr int32_t kStandToCrouch = ToInt(StateKind::StandToCrouch);
constexpr int32_t kCrouchToStand = ToInt(StateKind::CrouchToStand);
constexpr int32_t kJumpStart = ToInt(StateKind::JumpStart);
constexpr int32_t kLanding = ToInt(StateKind::Landing);
constexpr int32_t kStandTurn = ToInt(StateKind::StandTurn);
constexpr int32_t kCrouchTurn = ToInt(StateKind::CrouchTurn);
constexpr int32_t kWalkTurn = ToInt(StateKind::WalkTurn);
constexpr int32_t kWalkForward = ToInt(StateKind::WalkForward);
constexpr int32_t kWalkBackward = ToInt(StateKind::WalkBackward);
constexpr int32_t kStandGuard = ToInt(StateKind::StandGuard);
constexpr int32_t kCrouchGuard = ToInt(StateKind::CrouchGuard);
constexpr int32_t kMove = ToInt(StateKind::Move);

// ---- Standing, crouching and turning ----

TEST_F(CharaMovementTest, DownCrouchesThroughTheTransitionAndNeutralStandsUpAgain) {
    StartBattle();
    Frame(0);
    EXPECT_EQ(Kind(), kStand);
    Frame(kDown);
    EXPECT_EQ(Kind(), kStandToCrouch);
    EXPECT_EQ(Action(), 2);
    EXPECT_EQ(HoldUntil(kDown, kCrouch), 5);  // the four frames of the transition
    Hold(kDown, 10);
    EXPECT_EQ(Kind(), kCrouch);
    EXPECT_EQ(Action(), 1);
    Frame(0);
    EXPECT_EQ(Kind(), kCrouchToStand);
    EXPECT_EQ(Action(), 3);
    EXPECT_GT(HoldUntil(0, kStand), 0);
    // Down during the way up goes straight back down.
    Frame(kDown);
    Frame(0);
    EXPECT_EQ(Kind(), kCrouchToStand);
    Frame(kDown);
    EXPECT_EQ(Kind(), kStandToCrouch);
}

TEST_F(CharaMovementTest, AFighterThatNeedsToTurnTurnsInItsPostureAndKeepsTheTurnsFrame) {
    struct Case {
        const char* name;
        uint32_t hold;  // held from the start and during the turn
        uint32_t duringTurn;
        int32_t turn;   // the first turn kind
        int32_t after;  // the kind at the end
    };
    const Case cases[] = {
        {"standing", 0, 0, kStandTurn, kStand},
        {"crouching", kDown, kDown, kCrouchTurn, kCrouch},
        {"down during a standing turn", 0, kDown, kCrouchTurn, kCrouch},
        {"up out of a crouching turn", kDown, 0, kStandTurn, kStand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartBattle();
        Hold(c.hold, 12);
        A().SetDesiredFacing(1);  // the opponent crossed over
        Frame(c.hold);
        const int32_t first = c.hold == kDown ? kCrouchTurn : kStandTurn;
        EXPECT_EQ(Kind(), first);
        Frame(c.hold);
        Frame(c.duringTurn);
        EXPECT_EQ(Kind(), c.turn);
        if (c.turn != first) {
            // A turn continued by the other turn goes on from the frame it had reached.
            EXPECT_EQ(Fx().previousStateKind, first);
            EXPECT_EQ(A().GetEngine()->GetFrame(), F(1.0));
            EXPECT_EQ(Fx().turnPending, 0);
        }
        EXPECT_GT(HoldUntil(c.duringTurn, c.after, 20), 0);
        Hold(c.duringTurn, 3);
        EXPECT_EQ(Kind(), c.after);
        EXPECT_EQ(Fx().facing, 1);
        EXPECT_FALSE(A().NeedsTurn());
        TearDown();
        SetUp();
    }
}

TEST_F(CharaMovementTest, WithInputDisabledOnlyNeutralIsProposed) {
    StartBattle();
    Hold(kDown, 12);
    ASSERT_EQ(Kind(), kCrouch);
    A().SetInputEnabled(0);
    Frame(kDown);  // the held down no longer counts: the fighter stands up
    EXPECT_EQ(Kind(), kCrouchToStand);
    EXPECT_GT(HoldUntil(kDown, kStand, 10), 0);
    Hold(kForward | kUp, 5);
    EXPECT_EQ(Kind(), kStand);
    // A check that does not allow neutral proposes nothing.
    EXPECT_FALSE(A().CheckMovementCommand(2046));
    EXPECT_TRUE(A().CheckMovementCommand(1));
    EXPECT_EQ(Fx().state.nextStateKind, kStand);
    // A queued move or a stopped side ask nothing at all.
    A().SetInputEnabled(1);
    Queue(Entry("strike"), 0);
    EXPECT_FALSE(A().CheckMovementCommand(2047));
    A().ClearQueuedMove();
    system_->BeginTimeStop(false);
    EXPECT_FALSE(A().CheckMovementCommand(2047));
    system_->EndTimeStop();
    EXPECT_TRUE(A().CheckMovementCommand(2047));
}

TEST_F(CharaMovementTest, FacingFighter14AStandingFighterTurnsBeforeReadingItsInput) {
    // With down held the fighter ends the frame in CrouchTurn either way; it got there through
    // StandTurn only when it turned first.
    struct Case {
        int32_t opponentId;
        int32_t regulation;
        int32_t previous;
    };
    const Case cases[] = {
        {14, 5, kStandTurn},  // fighter 14
        {14, 4, kStand},      // an earlier regulation reads the input first
        {14, 7, kStand},      // 7 keeps the earlier rules
        {13, 5, kStand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opponentId * 100 + c.regulation);
        StartBattle();
        gActors[1]->Fields().charaId = c.opponentId;
        Fx().regulation = c.regulation;
        Frame(0);
        A().SetDesiredFacing(1);
        Frame(kDown);
        EXPECT_EQ(Kind(), kCrouchTurn);
        EXPECT_EQ(Fx().previousStateKind, c.previous);
        TearDown();
        SetUp();
    }
}

TEST_F(CharaMovementTest, AnAppealPlaysOutItsTailStandingBeforeTheFighterTurns) {
    StartBattle();
    Queue(Entry("appeal"), 16);
    A().StartQueuedMove();
    ASSERT_EQ(Kind(), kMove);
    EXPECT_EQ(Action(), 440);
    A().SetDesiredFacing(1);  // the opponent crosses over during the appeal
    // From its last phase the appeal is over as a move: the fighter stands (no entry), and the
    // rest of the action plays without a turn.
    EXPECT_GT(HoldUntil(0, kStand, 12), 0);
    EXPECT_EQ(Action(), 440);
    EXPECT_NE(Fx().currentMove, -1);
    int32_t standing = 0;
    while (Kind() == kStand && standing < 12) {
        EXPECT_EQ(Action(), 440);
        Frame(0);
        ++standing;
    }
    EXPECT_GE(standing, 3);
    // Its end restarts the stand loop, which drops the move, and the turn follows at once.
    EXPECT_EQ(Kind(), kStandTurn);
    EXPECT_EQ(Fx().previousStateKind, kStand);
    EXPECT_EQ(Fx().currentMove, -1);
}

TEST_F(CharaMovementTest, Fighter35PlaysItsCostumesAppealWhenTheScriptHasIt) {
    StartBattle();
    ActorFields& f = Fx();
    f.charaId = 35;  // fighter 35
    for (const auto& [costume, action] :
         {std::pair{0, 440}, std::pair{1, 450}, std::pair{2, 440}, std::pair{3, 440}}) {
        f.costumeId = costume;
        A().SetState(kStand, 0);
        Queue(Entry("appeal"), 16);
        A().StartQueuedMove();
        EXPECT_EQ(f.nextActionId, action) << costume;  // 460 is not in the script
    }
    f.charaId = 34;
    f.costumeId = 1;
    A().SetState(kStand, 0);
    Queue(Entry("appeal"), 16);
    A().StartQueuedMove();
    EXPECT_EQ(f.nextActionId, 440);
}

TEST_F(CharaMovementTest, ALandingOutOfAHitStunTakesInputOnceItHasBegun) {
    struct Case {
        const char* name;
        uint32_t hold;
        int32_t kind;
    };
    const Case cases[] = {
        {"neutral waits for the landing", 0, kLanding},
        {"down waits for the landing", kDown, kLanding},
        {"forward walks at once", kForward, kWalkForward},
        {"up jumps at once", kUp, kJumpStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartBattle();
        ActorFields& f = Fx();
        f.stateKind = ToInt(StateKind::HitStun);
        A().SetState(kLanding, 0);
        A().SetControl(0);
        EXPECT_EQ(f.previousStateKind, ToInt(StateKind::HitStun));
        Frame(c.hold);
        EXPECT_EQ(Kind(), c.kind);
        if (c.kind == kLanding) {
            EXPECT_EQ(f.state.hasControl, 1);
        }
        TearDown();
        SetUp();
    }
}

// ---- Walking and the walk turn ----

TEST_F(CharaMovementTest, ACrossOverWhileWalkingTurnsWhileTheWalkIsHeldAndStandsOnRelease) {
    struct Case {
        const char* name;
        uint32_t hold;  // after the cross-over
        int32_t from;   // the walk turn's previous kind: 11 a forward request, 10 a backward one
    };
    const Case cases[] = {
        {"toward the opponent", kBack, kWalkBackward},
        {"away from the opponent", kForward, kWalkForward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartBattle();
        Hold(kForward, 3);
        EXPECT_EQ(Kind(), kWalkForward);
        EXPECT_EQ(Action(), 16);
        A().SetDesiredFacing(1);  // the opponent crossed over: left is forward now
        Frame(c.hold);
        EXPECT_EQ(Kind(), kWalkTurn);
        EXPECT_EQ(Fx().previousStateKind, c.from);
        EXPECT_EQ(Action(), 15);
        EXPECT_EQ(A().GetEngine()->GetSpeed(), 2 * kFixedOne);
        // A walk turn entered again doubles 1.0 again: the speeds never compound.
        A().ChangeState(kWalkTurn, 0, -1, nullptr);
        EXPECT_EQ(A().GetEngine()->GetSpeed(), 2 * kFixedOne);
        Hold(c.hold, 3);
        EXPECT_EQ(Kind(), kWalkTurn);  // the held walk keeps the turn going
        Frame(0);
        EXPECT_EQ(Kind(), kStandTurn);  // released: the turn ends standing
        EXPECT_EQ(Action(), 13);
        // The walk turn's doubled speed ends with it: every later action starts at 1.0.
        EXPECT_EQ(A().GetEngine()->GetSpeed(), kFixedOne);
        EXPECT_GT(HoldUntil(0, kStand, 20), 0);
        Hold(0, 3);
        EXPECT_EQ(Kind(), kStand);
        EXPECT_EQ(A().GetEngine()->GetSpeed(), kFixedOne);
        EXPECT_EQ(Fx().facing, 1);
        TearDown();
        SetUp();
    }
}

TEST_F(CharaMovementTest, BackWalksBackwardWithoutAGuardThreatAndGuardsUnderOne) {
    StartBattle();
    Hold(kBack, 3);
    EXPECT_EQ(Kind(), kWalkBackward);
    EXPECT_EQ(Action(), 17);
    Fx().hit.guardThreat = 1;
    Frame(kBack);
    EXPECT_EQ(Kind(), kStandGuard);
    EXPECT_EQ(Action(), 21);
    Fx().hit.guardThreat = 1;
    Frame(kBack | kDown);
    EXPECT_EQ(Kind(), kCrouchGuard);
    EXPECT_EQ(Action(), 24);
    // The threat is gone: back is a walk again, down-back a crouch.
    Fx().hit.guardThreat = 0;
    Frame(kBack | kDown);
    EXPECT_EQ(Kind(), kCrouch);
    Fx().hit.guardThreat = 0;
    Hold(kBack, 6);
    EXPECT_EQ(Kind(), kWalkBackward);
}

TEST_F(CharaMovementTest, GuardIsAllowedOnlyUnderAThreatOnTheGroundInTheGuardingKinds) {
    StartBattle();
    ActorFields& f = Fx();
    EXPECT_FALSE(A().IsGuardAllowed());  // no threat
    f.hit.guardThreat = 1;
    EXPECT_TRUE(A().IsGuardAllowed());
    f.state.landingRecovery = F(2.0);
    EXPECT_FALSE(A().IsGuardAllowed());
    f.state.landingRecovery = 0;
    struct Case {
        int32_t kind;
        bool allowed;
    };
    for (const Case& c :
         {Case{1, true}, Case{2, false}, Case{5, false}, Case{10, true}, Case{11, true},
          Case{12, false}, Case{13, false}, Case{14, true}, Case{16, false}, Case{18, false},
          Case{21, false}, Case{22, true}, Case{23, false}, Case{24, false}}) {
        f.stateKind = c.kind;
        EXPECT_EQ(A().IsGuardAllowed(), c.allowed) << c.kind;
    }
    f.stateKind = 17;  // Dizzy: only once the dizziness is over
    f.dizzyPhase = 0;
    EXPECT_TRUE(A().IsGuardAllowed());
    f.dizzyPhase = 2;
    EXPECT_FALSE(A().IsGuardAllowed());
}

TEST_F(CharaMovementTest, WalkingBackIntoTheWallBehindTurns) {
    StartBattle();
    Hold(kBack, 3);
    ASSERT_EQ(Kind(), kWalkBackward);
    Fx().wallContact = 1;  // the left wall, behind a fighter facing side 0
    Frame(kBack);
    EXPECT_EQ(Kind(), kWalkTurn);
    EXPECT_EQ(Fx().previousStateKind, kWalkBackward);
}

TEST_F(CharaMovementTest, ADoubleTapDashesWithoutControlAndStandsWhenTheDashEnds) {
    struct Case {
        uint32_t tap;
        int32_t kind;
        int32_t action;
    };
    for (const Case& c : {Case{kForward, ToInt(StateKind::DashForward), 18},
                          Case{kBack, ToInt(StateKind::DashBackward), 19}}) {
        SCOPED_TRACE(c.action);
        StartBattle();
        for (const uint32_t word : {0u, c.tap, 0u}) Frame(word);
        EXPECT_EQ(Kind(), kStand);
        Frame(c.tap);
        EXPECT_EQ(Kind(), c.kind);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(Fx().state.hasControl, 0);
        EXPECT_EQ(Fx().commandMode, -1);
        Hold(c.tap, 4);
        EXPECT_EQ(Kind(), c.kind);  // held input does not cut the dash short
        EXPECT_GT(HoldUntil(0, kStand, 12), 0);
        TearDown();
        SetUp();
    }
}

// ---- Jumping and landing ----

TEST_F(CharaMovementTest, ANeutralJumpTakesADirectionUntilTheJumpStartEnds) {
    struct Case {
        const char* name;
        uint32_t start;   // the first frame
        uint32_t during;  // the jump start's other frames
        int32_t direction;
        int32_t jumpAction;
    };
    const Case cases[] = {
        {"neutral", kUp, kUp, 0, 5},
        {"forward pressed during the start", kUp, kUp | kForward, 1, 8},
        {"back pressed during the start", kUp, kUp | kBack, 2, 11},
        {"forward from the start", kUp | kForward, kUp, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartBattle();
        Frame(c.start);
        EXPECT_EQ(Kind(), kJumpStart);
        EXPECT_EQ(HoldUntil(c.during, kJump, 10), 4);
        EXPECT_EQ(Fx().stateParam & 3, c.direction);
        EXPECT_EQ(Action(), c.jumpAction);
        // Once in the air the direction is fixed.
        Frame(kUp | kBack);
        EXPECT_EQ(Fx().stateParam & 3, c.direction);
        TearDown();
        SetUp();
    }
}

TEST_F(CharaMovementTest, APlainJumpLandsIntoCrouchAndANeutralCommandThenStandsUp) {
    for (const uint32_t held : {0u, kDown}) {
        SCOPED_TRACE(held);
        StartBattle();
        Frame(kUp);
        ASSERT_GT(HoldUntil(0, kJump, 10), 0);
        ASSERT_GT(HoldUntil(0, kLanding, 60), 10);
        EXPECT_EQ(Action(), 6);  // no horizontal speed: the plain landing
        EXPECT_EQ(Fx().state.landingRecovery, 0);
        if (held == 0) {
            // The landing ends in Crouch, whose update turns neutral into the way up at once.
            EXPECT_GT(HoldUntil(0, kCrouchToStand, 10), 0);
            EXPECT_EQ(Fx().previousStateKind, kCrouch);
            EXPECT_EQ(Action(), 3);
        } else {
            EXPECT_GT(HoldUntil(kDown, kCrouch, 10), 0);
            EXPECT_EQ(Fx().previousStateKind, kLanding);
            EXPECT_EQ(Action(), 1);
        }
        TearDown();
        SetUp();
    }
}

// ---- Queued moves ----

TEST_F(CharaMovementTest, AQueuedMoveStartsThroughControlCancelKind16OrAMatchingCancelEntry) {
    struct Case {
        const char* name;
        int32_t cancelKind;
        bool control;
        int32_t activeCancelId;  // -1 none
        bool starts;
    };
    const Case cases[] = {
        {"kind 0 with control", 0, true, -1, true},
        {"kind 0 without control", 0, false, -1, false},
        {"kind 0 never takes a cancel entry", 0, false, 3, false},
        {"kind 16 without control", 16, false, -1, true},
        {"a list with its cancel entry", 5, false, 3, true},
        {"a list with another cancel entry", 5, true, 4, false},
    };
    StartBattle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorFields& f = Fx();
        A().SetState(kStand, 0);
        A().SetControl(c.control ? 1 : 0);
        for (CancelEntry& e : f.cancelEntries) e = {-1, -1, 0};
        if (c.activeCancelId >= 0)
            f.cancelEntries[kCancelEntryCount - 1] = {c.activeCancelId, 7, 1};
        Queue(Entry("strike"), c.cancelKind);
        A().StartQueuedMove();
        EXPECT_EQ(Kind() == kMove, c.starts);
        if (c.starts) {
            EXPECT_EQ(f.nextActionId, 400);
            EXPECT_EQ(Action(), 400);
            EXPECT_EQ(f.queuedMove, nullptr);
            EXPECT_EQ(f.currentMoveRecord, &Entry("strike"));
            EXPECT_EQ(f.state.currentCancelKind, c.cancelKind);
            EXPECT_EQ(f.state.currentCancelId, 3);
        } else {
            EXPECT_EQ(f.queuedMove, &Entry("strike"));  // it stays queued
        }
    }
}

TEST_F(CharaMovementTest, AHitConditionLetsAQueuedMoveStartOnlyAfterTheMatchingContact) {
    struct Case {
        int32_t conditions;
        uint32_t contact;  // the fighter's contact flags of the frame
        bool starts;
    };
    const Case cases[] = {
        {0x2, 0x2, true},   {0x2, 0x4, false}, {0x6, 0x4, true},   {0x2, 0, false},
        {0xA, 0, true},     {0xA, 0x4, false}, {0x22, 0x20, true}, {0x22, 0x2, true},
        {0x20, 0x4, false}, {0x1, 0, true},  // bit 0 is no hit condition
    };
    StartBattle();
    for (const Case& c : cases) {
        A().SetState(kStand, 0);
        A().ResetStateFlags(1);
        A().SetStateFlagBits(1, c.contact);
        Queue(Entry("strike"), 0, 3, c.conditions);
        A().StartQueuedMove();
        EXPECT_EQ(Kind() == kMove, c.starts) << c.conditions << " " << c.contact;
    }
}

TEST_F(CharaMovementTest, AHumanMoveIsConfirmedWhenItsTimeReachesTwoFramesAndWaitsWhileFrozen) {
    StartBattle();
    Hold(0, 2);
    Queue(Entry("strike"), 0);
    Frame(0);
    ASSERT_EQ(Kind(), kMove);
    ActorFields& f = Fx();
    EXPECT_EQ(f.state.hasControl, 1);  // another queued move may still replace it
    EXPECT_NE(f.currentMoveRecord, nullptr);
    system_->BeginTimeStop(false);
    Hold(0, 5);
    EXPECT_EQ(f.state.stateTime, 0);
    EXPECT_NE(f.currentMoveRecord, nullptr);
    system_->EndTimeStop();
    Frame(0);
    EXPECT_EQ(f.state.stateTime, F(1.0));
    EXPECT_NE(f.currentMoveRecord, nullptr);
    EXPECT_EQ(f.state.hasControl, 1);
    Frame(0);
    EXPECT_EQ(f.state.stateTime, F(2.0));
    EXPECT_EQ(f.currentMoveRecord, nullptr);  // confirmed
    EXPECT_EQ(f.state.hasControl, 0);
    EXPECT_EQ(f.commandMode, -1);
    EXPECT_EQ(Kind(), kMove);
}

TEST_F(CharaMovementTest, AMoveCancelledIntoAnotherIsConfirmedAtOnce) {
    StartBattle();
    Queue(Entry("strike"), 0);
    A().StartQueuedMove();
    ASSERT_EQ(Kind(), kMove);
    EXPECT_NE(Fx().currentMoveRecord, nullptr);
    EXPECT_EQ(Fx().transitionMark, 0);
    Queue(Entry("zoruv"), 16);
    A().StartQueuedMove();
    EXPECT_EQ(Fx().previousStateKind, kMove);
    EXPECT_EQ(Fx().currentMoveRecord, nullptr);  // confirmed in its entry
    EXPECT_EQ(Fx().state.hasControl, 0);
    EXPECT_EQ(Fx().transitionMark, 1);  // a cancel
    EXPECT_EQ(A().GetBoxAttribute(), 0x40);
}

TEST_F(CharaMovementTest, TheMoveFlagWordComesFromTheMovesCategories) {
    struct Case {
        uint32_t categories;
        uint16_t raw30;
        int32_t word;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0x40, 0, 2},                      // THROW
        {0x80, 0, 0x80},                   // SAVING
        {0x1000, 0, 0x100},                // EX
        {0x200 | 0x400 | 0x800, 0, 0x10},  // SUPER MOVE first
        {0x400 | 0x800, 0, 0x20},          // then SUPER COMBO
        {0x800, 0, 0x40},                  // ZORUV COMBO
        {0x800, 2000, 0x440},              // its variant
        {0x200000, 0, 0},                  // bit 21 alone
        {0x200000 | 0x1000, 0, 0x900 | 0x100},
    };
    StartBattle();
    for (const Case& c : cases) {
        Command::CommandEntry move = Entry("strike");
        move.categories = c.categories;
        move.raw30 = c.raw30;
        A().SetState(kStand, 0);
        Queue(move, 16);
        A().StartQueuedMove();
        ASSERT_EQ(Kind(), kMove);
        EXPECT_EQ(A().GetBoxAttribute(), c.word) << std::hex << c.categories;
    }
}

TEST_F(CharaMovementTest, Fighter34PicksItsZoruvVariantByTheLevelGauge) {
    struct Case {
        int32_t gauge;
        int32_t action;
        int32_t gaugeAfter;
    };
    const Case cases[] = {
        {279, 460, 240}, {199, 459, 200}, {0, 459, 200},   {400, 437, 400},
        {240, 460, 240}, {360, 463, 360}, {999, 437, 400},
    };
    finishSelect_ = 2;
    StartBattle();
    ActorFields& f = Fx();
    f.charaId = 34;  // fighter 34
    for (const Case& c : cases) {
        A().SetState(kStand, 0);
        f.levelGauge = F(c.gauge) + 0x8000;  // the fraction does not count
        Queue(Entry("zoruv"), 16);
        A().StartQueuedMove();
        EXPECT_EQ(f.nextActionId, c.action) << c.gauge;
        EXPECT_EQ(f.levelGauge, F(c.gaugeAfter)) << c.gauge;
    }
    // Fighter 40: 451 becomes 456 with a full gauge, 453 becomes 457 without.
    f.charaId = 40;  // fighter 40
    f.levelGaugeMax = F(400);
    Command::CommandEntry move = Entry("zoruv");
    for (const auto& [action, gauge, expected] :
         {std::tuple{451, 400, 456}, std::tuple{451, 399, 451}, std::tuple{453, 399, 457},
          std::tuple{453, 400, 453}}) {
        move.action = action;
        f.levelGauge = F(gauge);
        A().SetState(kStand, 0);
        Queue(move, 16);
        A().StartQueuedMove();
        EXPECT_EQ(f.nextActionId, expected) << action << " " << gauge;
    }
}

TEST_F(CharaMovementTest, WithoutFinishSelect2TheZoruvActionStays) {
    StartBattle();
    Fx().charaId = 34;
    Fx().levelGauge = F(300);
    Queue(Entry("zoruv"), 16);
    A().StartQueuedMove();
    EXPECT_EQ(Fx().nextActionId, 436);
    EXPECT_EQ(Fx().levelGauge, F(300));
}

TEST_F(CharaMovementTest, AMoveStartedRightAfterARecoveryIsAReversalOnlyForTheSuperClasses) {
    StartBattle();
    ActorFields& f = Fx();
    const int32_t counter = f.state.moveCounter;
    f.recoveryTime = F(0.5);
    Queue(Entry("strike"), 16);
    A().StartQueuedMove();
    EXPECT_EQ(f.reversalMark, 0);
    EXPECT_EQ(f.state.moveCounter, (counter + 1) & 0xFF);
    A().SetState(kStand, 0);
    f.recoveryTime = F(0.5);
    f.state.moveCounter = 255;
    Queue(Entry("zoruv"), 16);
    A().StartQueuedMove();
    EXPECT_EQ(f.reversalMark, 1);
    EXPECT_EQ(f.state.moveCounter, 0);  // wraps at 256
    EXPECT_EQ(A().GetScaleA(), kFixedOne);
    EXPECT_EQ(A().GetScaleB(), kFixedOne);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
