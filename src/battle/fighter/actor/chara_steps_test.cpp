// The fighter's script-record hooks and per-frame steps over real action scripts: command lists
// and cancel entries live exactly as long as their records' ranges, script-driven turns, the
// collision preparation's gauge regeneration and recovery time, the post-state step's frames,
// the command step, and the floor, camera-focus and throw-attachment steps.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_steps_test_support.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::Fx16;
using Testing::gStepsWorld;

constexpr const char* kScripts =
    // A command list on frames 10 to 20.
    "action 0 10\n length 40\n table effect\n 10 21 flags=0 id=5\nend\n"
    // A cancel entry over the whole action.
    "action 0 11\n length 40\n table effect\n 0 30 flags=1 id=7\nend\n"
    // Bit 8 (turn) on frames 2 to 5 and 9 to 10.
    "action 0 12\n length 40\n table scriptflags\n 2 6 a=0x100\n 9 11 a=0x100\nend\n"
    // Airborne.
    "action 0 13\n length 30\n fighter posture=2\nend\n"
    // Bit 6 (turn pending) on frames 0 to 2, bit 7 (face the desired side) on 3 and 4; the
    // fighter may act from frame 5.
    "action 0 14\n length 20\n phases 0 0 5\n table scriptflags\n 0 3 a=0x40\n 3 5 a=0x80\nend\n"
    // Lying.
    "action 0 15\n length 30\n fighter posture=3\nend\n";

class CharaStepsTest : public Testing::StepsTest {
protected:
    void Start(int32_t a = 0, int32_t b = 1) { StartBattle(a, b, kScripts); }
};

TEST_F(CharaStepsTest, AnEffectRecordHoldsItsListExactlyThroughItsRange) {
    Start();
    Testing::SlotRecognizer recognizer;
    Fx(0).commandRecognizer = &recognizer;
    A(0).StartCommonAction(10);
    for (int i = 0; i < 26; ++i) {
        Frame();
        const int32_t frame = EngineFrame();
        const bool held = Fx(0).commandLists[1].key != -1;
        EXPECT_EQ(held, frame >= 10 && frame <= 20) << frame;
    }
    // One slot taken on frame 10, released by the sweep of frame 21.
    ASSERT_EQ(recognizer.added.size(), 1u);
    EXPECT_EQ(recognizer.added[0], std::make_pair(5, 0));
    EXPECT_EQ(recognizer.removed, std::vector<int32_t>{1});
    Fx(0).commandRecognizer = nullptr;
}

TEST_F(CharaStepsTest, ANewActionClearsCancelEntriesWhoseRangeGoesOn) {
    Start();
    A(0).StartCommonAction(11);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(Fx(0).cancelEntries[0].id, 7);
    EXPECT_NE(Fx(0).cancelEntries[0].key, -1);
    A(0).StartCommonAction(12);
    EXPECT_EQ(Fx(0).cancelEntries[0].key, -1);
    Frame();
    EXPECT_EQ(Fx(0).cancelEntries[0].key, -1);
}

TEST_F(CharaStepsTest, FullTablesDropNewEntries) {
    Start();
    Testing::SlotRecognizer recognizer;
    Fx(0).commandRecognizer = &recognizer;
    for (int32_t i = 0; i < kCommandListCount + 3; ++i) A(0).ApplyEffectCommand({0, 40 + i}, i);
    EXPECT_EQ(recognizer.added.size(), static_cast<std::size_t>(kCommandListCount - 1));
    EXPECT_EQ(Fx(0).commandLists[kCommandListCount - 1].listId, 40 + kCommandListCount - 2);
    Fx(0).commandLists[0].key = 0;  // entry 0 stays the command mode's
    A(0).OnActionSelected();
    EXPECT_EQ(recognizer.removed.size(), static_cast<std::size_t>(kCommandListCount - 1));
    Fx(0).commandRecognizer = nullptr;
}

TEST_F(CharaStepsTest, TurnBitFlipsOncePerRisingEdge) {
    Start();
    A(0).SetFacing(0);
    A(0).StartCommonAction(12);
    std::vector<int32_t> turns;
    int32_t facing = Fx(0).facing;
    for (int i = 0; i < 14; ++i) {
        Frame();
        if (Fx(0).facing != facing) turns.push_back(EngineFrame());
        facing = Fx(0).facing;
    }
    EXPECT_EQ(turns, (std::vector<int32_t>{2, 9}));
}

TEST_F(CharaStepsTest, ScriptFacingBitsEndReportAndYaw) {
    Start();
    A(0).SetFacing(0);
    Fx(0).desiredFacing = 1;
    A(0).StartCommonAction(14);
    Frame();
    // Bit 6: the turn is pending; the yaw shows the side it turns to.
    EXPECT_EQ(Fx(0).turnPending, 1);
    EXPECT_FLOAT_EQ(Fx(0).members.facingEuler[1], 1.5707963f);
    EXPECT_EQ(Fx(0).facing, 0);
    for (int i = 0; i < 3; ++i) Frame();
    // Bit 7: faces the desired side.
    EXPECT_EQ(EngineFrame(), 3);
    EXPECT_EQ(Fx(0).turnPending, 0);
    EXPECT_EQ(Fx(0).facing, 1);
    EXPECT_FLOAT_EQ(Fx(0).members.facingEuler[1], 1.5707963f);
    EXPECT_EQ(Fx(0).actionEnded, 0);
    Frame();
    Frame();
    EXPECT_EQ(EngineFrame(), 5);
    EXPECT_EQ(Fx(0).actionEnded, 1);
}

TEST_F(CharaStepsTest, GaugesRegenerateByTheirSettingModes) {
    request_->SetBehaviourSetting(0, 30, 8);   // super: regain once the delay ran out
    request_->SetBehaviourSetting(0, 34, 60);  // level: one point a frame
    request_->SetBehaviourSetting(1, 30, kGaugeModeEmpty);
    request_->SetBehaviourSetting(1, 33, kGaugeModeFull);
    Start();
    for (int side = 0; side < 2; ++side) {
        ActorFields& f = Fx(side);
        f.vitalityMax = f.recoverableVitalityMax = Fx16(1000);
        f.vitality = Fx16(500);
        f.recoverableVitality = Fx16(600);
        f.superGauge = Fx16(100);
        f.superGaugeMax = Fx16(1000);
        f.levelGauge = Fx16(100);
        f.levelGaugeMax = Fx16(400);
    }
    ActorFields& f = Fx(0);
    f.superRegainDelay = Fx16(2);
    A(0).PrepareCollision();
    EXPECT_EQ(f.superGauge, Fx16(100));
    EXPECT_EQ(f.levelGauge, Fx16(101));
    EXPECT_EQ(f.vitality, Fx16(500.5));  // half a point back toward the recoverable mark
    A(0).PrepareCollision();
    EXPECT_EQ(f.superGauge, Fx16(110));
    EXPECT_EQ(f.levelGauge, Fx16(102));
    // A hit's damage delay stops the vitality coming back.
    f.damageDelay = Fx16(5);
    A(0).PrepareCollision();
    EXPECT_EQ(f.vitality, Fx16(501));
    EXPECT_EQ(f.damageDelay, Fx16(4));

    A(1).PrepareCollision();
    EXPECT_EQ(Fx(1).superGauge, 0);
    EXPECT_EQ(Fx(1).levelGauge, Fx16(400));
}

TEST_F(CharaStepsTest, RecoveryTimeResetsInReactionsAndWaitsInHitStop) {
    Start();
    ActorFields& f = Fx(0);
    f.stateJustEntered = 1;
    f.gimmickChanged = 1;
    f.recoveryTime = Fx16(100);
    f.stateKind = ToInt(StateKind::HitStun);
    A(0).PrepareCollision();
    EXPECT_EQ(f.recoveryTime, 0);
    EXPECT_EQ(f.stateJustEntered, 0);
    EXPECT_EQ(f.gimmickChangedBefore, 1);
    EXPECT_EQ(f.gimmickChanged, 0);
    f.stateKind = ToInt(StateKind::Stand);
    A(0).PrepareCollision();
    EXPECT_EQ(f.recoveryTime, kFixedOne);
    // Landing out of a hit without control still counts as the reaction.
    f.stateKind = ToInt(StateKind::Landing);
    f.previousStateKind = ToInt(StateKind::HitStun);
    f.state.hasControl = 0;
    A(0).PrepareCollision();
    EXPECT_EQ(f.recoveryTime, 0);
    f.state.hasControl = 1;
    A(0).PrepareCollision();
    EXPECT_EQ(f.recoveryTime, kFixedOne);
    // Dizzy: not reset.
    f.stateKind = ToInt(StateKind::GetUp);
    f.dizzyPhase = 2;
    A(0).PrepareCollision();
    EXPECT_EQ(f.recoveryTime, Fx16(2));
    f.dizzyPhase = 0;
    // Capped.
    f.stateKind = ToInt(StateKind::Stand);
    f.recoveryTime = Fx16(29999.5);
    A(0).PrepareCollision();
    EXPECT_EQ(f.recoveryTime, Fx16(30000));
    // A hit stop of 3 frames holds the time and the landing recovery, then runs out.
    f.recoveryTime = 0;
    f.state.landingRecovery = Fx16(5);
    A(0).StartStopTimer(Fx16(3));
    A(0).PrepareCollision();
    A(0).PrepareCollision();
    EXPECT_TRUE(A(0).IsStopTimerActive());
    EXPECT_EQ(f.recoveryTime, 0);
    EXPECT_EQ(f.state.landingRecovery, Fx16(5));
    A(0).PrepareCollision();
    EXPECT_FALSE(A(0).IsStopTimerActive());
    EXPECT_EQ(f.recoveryTime, kFixedOne);
    EXPECT_EQ(f.state.landingRecovery, Fx16(4));
}

TEST_F(CharaStepsTest, PerFighterCommandStateBits) {
    Start();
    struct Case {
        int32_t charaId, timedGaugeA;
        uint32_t before, after;
    };
    const Case cases[] = {
        {30, 0, 2, 1}, {30, 5, 1, 2}, {35, 0, 0, 1}, {36, 5, 3, 2},
        {28, 0, 3, 1}, {24, 0, 0, 1}, {0, 0, 6, 6},
    };
    for (const Case& c : cases) {
        Fx(0).charaId = c.charaId;
        Fx(0).timedGaugeA = Fx16(c.timedGaugeA);
        Fx(0).commandStateBits = c.before;
        A(0).PrepareCollision();
        EXPECT_EQ(Fx(0).commandStateBits, c.after) << c.charaId;
    }
    // Fighter 24 loses bit 0 while one of its projectiles of kind 1 is active.
    Fx(0).charaId = 24;
    gStepsWorld.activeProjectileKind = 2;
    A(0).PrepareCollision();
    EXPECT_EQ(Fx(0).commandStateBits & 1u, 1u);
    gStepsWorld.activeProjectileKind = 1;
    A(0).PrepareCollision();
    EXPECT_EQ(Fx(0).commandStateBits & 1u, 0u);
}

TEST_F(CharaStepsTest, PostStateStepCountsFramesUntilTheFighterMayAct) {
    Start();
    ActorFields& f = Fx(0);
    Action::Physics* physics = A(0).GetPhysics();
    const float high[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // A fighter in control may act now, whatever it plays: nothing is left.
    ASSERT_NE(f.state.hasControl, 0) << "a round starts standing, in control";
    A(0).StartCommonAction(15);
    A(0).PostStateStep();
    EXPECT_EQ(f.recoveryLeft, 0);

    // Held by its action: the frames until it may act, without the action's length.
    f.state.hasControl = 0;
    struct Case {
        float v, a;
        int32_t frames;
    };
    // In the air: the frames until the body is back on the floor; 1000 when that never happens
    // (no acceleration or no real root).
    const Case air[] = {{0.0f, -0.5f, 2}, {0.0f, 0.0f, 1000}, {0.0f, 0.5f, 1000}};
    for (const Case& c : air) {
        A(0).StartCommonAction(13);
        A(0).SetPosition(high);
        physics->velocity[1] = c.v;
        physics->acceleration[1] = c.a;
        A(0).PostStateStep();
        EXPECT_EQ(f.recoveryLeft, Fx16(c.frames)) << c.a;
    }
    // Lying: cannot tell.
    A(0).StartCommonAction(15);
    A(0).PostStateStep();
    EXPECT_EQ(f.recoveryLeft, Fx16(1000));

    // On the ground: the frames to the end phase at the fighter's speed, down to none.
    A(0).StartCommonAction(14);
    Frame();
    A(0).PostStateStep();
    EXPECT_EQ(f.recoveryLeft, Fx16(5));
    for (int i = 0; i < 5; ++i) Frame();
    A(0).PostStateStep();
    EXPECT_EQ(f.recoveryLeft, 0);

    // Just back in control near the end of a reaction: the reversal command mode.
    A(0).StartCommonAction(14);
    Frame();
    f.stateKind = ToInt(StateKind::HitStun);
    f.recoveryTime = Fx16(0.5);
    f.commandMode = -1;
    A(0).PostStateStep();
    EXPECT_EQ(f.commandMode, -1);
    Frame();
    Frame();
    A(0).PostStateStep();
    EXPECT_EQ(f.commandMode, 4);
}

TEST_F(CharaStepsTest, CommandStepRecognisesAndTakesTheStyle) {
    Start(25, 1);
    A(0).CommandStep();  // no recogniser: nothing
    Testing::SlotRecognizer recognizer;
    recognizer.style = 1;
    Fx(0).commandRecognizer = &recognizer;
    Fx(0).inputEnabled = 0;
    A(0).CommandStep();
    EXPECT_EQ(Fx(0).actionVariantSetDefault, 0);
    Fx(0).inputEnabled = 1;
    A(0).CommandStep();
    EXPECT_EQ(Fx(0).actionVariantSetDefault, 1);
    Fx(0).commandRecognizer = nullptr;
}

TEST_F(CharaStepsTest, FloorAndCameraFocus) {
    Start();
    gStepsWorld.floorHeight = 0.75f;
    A(0).UpdateFloorHeight();
    EXPECT_EQ(Fx(0).floorHeight, 0.75f);
    gStepsWorld.floorHeight = 0.25f;
    A(0).StartStopTimer(Fx16(2));
    A(0).UpdateFloorHeight();
    EXPECT_EQ(Fx(0).floorHeight, 0.75f);  // held in hit stop

    // The first focus snaps to the body centre; later ones follow by 30 percent.
    float* centre = Fx(0).partPositions[kPartCentre];
    centre[0] = 1.0f;
    centre[1] = 2.0f;
    A(0).UpdateCameraFocusPoint();
    EXPECT_EQ(Fx(0).cameraFocusPoint[0], 1.0f);
    EXPECT_EQ(Fx(0).cameraFocusPoint[1], 2.0f);
    EXPECT_EQ(Fx(0).cameraFocusPoint[3], 1.0f);
    centre[0] = 2.0f;
    A(0).UpdateCameraFocusPoint();
    EXPECT_FLOAT_EQ(Fx(0).cameraFocusPoint[0], 1.3f);
}

TEST_F(CharaStepsTest, ThrowAttachmentMeetsPartsOnItsAxes) {
    Start();
    const float p0[4] = {-1.0f, 0.0f, 0.5f, 1.0f};
    const float p1[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // Without a throw target the fighter stays on the plane.
    A(0).SetPosition(p0);
    A(0).AttachToThrow();
    EXPECT_EQ(A(0).GetPosition()[2], 0.0f);
    // Parts outside 0..36 are part 0: x (bit 1) meets the opponent's part 0.
    A(0).SetPosition(p0);
    A(1).SetPosition(p1);
    A(1).RefreshPartPositions(1u);
    A(0).SetThrowTarget(1, 99, -4);
    A(0).AttachToThrow();
    A(0).RefreshPartPositions(1u);
    EXPECT_NEAR(Fx(0).partPositions[0][0], Fx(1).partPositions[0][0], 1e-5f);
    EXPECT_EQ(A(0).GetPosition()[1], 0.0f);
    EXPECT_EQ(A(0).GetPosition()[2], 0.5f);
    // A held fighter in its scripted action stands where the thrower stands while the thrower
    // has no target.
    A(0).SetThrowTarget(0, -1, -1);
    Fx(0).heldInThrow = 1;
    Fx(0).stateKind = ToInt(StateKind::ScriptedAction);
    A(0).AttachToThrow();
    EXPECT_EQ(A(0).GetPosition()[0], 1.0f);
    EXPECT_EQ(A(0).GetPosition()[1], 0.5f);
    // Below the floor the landing point is lifted onto it.
    Fx(0).heldInThrow = 0;
    const float low[4] = {0.0f, -0.5f, 0.0f, 1.0f};
    A(0).SetPosition(low);
    A(0).RefreshPartPositions(1u << kPartLanding);
    const float landing = Fx(0).partPositions[kPartLanding][1];
    ASSERT_LT(landing, 0.0f);
    A(0).AttachToThrow();
    EXPECT_FLOAT_EQ(A(0).GetPosition()[1], -0.5f - landing);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
