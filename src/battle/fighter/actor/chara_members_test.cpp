// The fighter's per-frame members: gauge settings, stun upkeep, timed gauges and their
// messages, the cockpit record, combo and move damage scaling, hit shake, the facing lock, gimmick
// nodes, look selection, the move-input check and the small operations.
#include "battle/fighter/actor/chara_members.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battle/command/command_data.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_steps_test_support.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::Fx16;
using Testing::gStepsWorld;

// Adds nothing to the shared fixture. It exists because TEST_F takes its suite name from a class,
// and it passes on StartBattle, Fx, A, request_ and log_ to the tests below.
class MembersTest : public Testing::StepsTest {};

TEST_F(MembersTest, CockpitRecordIsSeventySixBytesInItsOrder) {
    // The control kind goes into the player set-up before the battle starts, and the 1 must come
    // back at byte 48 of the record.
    request_->SetControlKind(0, 1);
    StartBattle();
    ActorFields& f = Fx(0);
    // The gauge pairs are chosen so that the ratios are exact binary fractions, 500 / 1000 = 0.5
    // or 100 / 400 = 0.25, which lets the checks below compare floats with EXPECT_EQ.
    f.vitality = Fx16(500);
    f.vitalityMax = Fx16(1000);
    f.recoverableVitality = Fx16(750);
    f.superGauge = Fx16(250);
    f.superGaugeMax = Fx16(1000);
    f.timedGaugeA = Fx16(30);
    f.timedGaugeAMax = Fx16(60);
    f.levelGauge = Fx16(100);
    f.levelGaugeMax = Fx16(400);
    f.timedGaugeB = 0;
    f.timedGaugeBMax = 0;  // no maximum: ratio 0
    f.regulation = 9;
    A(0).SendCockpitMessage();
    ASSERT_EQ(gStepsWorld.cockpits.size(), 1u);
    // The record is read as raw bytes by offset rather than by field name, so swapping two fields
    // of the same type would show up here. memcpy keeps the reads free of alignment and aliasing
    // trouble.
    uint8_t bytes[76];
    std::memcpy(bytes, &gStepsWorld.cockpits[0], sizeof bytes);
    const auto word = [&](int offset) {
        int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    const auto real = [&](int offset) {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(word(4), 1);
    EXPECT_EQ(word(8), 0);
    EXPECT_EQ(word(12), 0);
    EXPECT_EQ(real(16), 0.5f);
    EXPECT_EQ(real(20), 0.75f);
    EXPECT_EQ(real(24), 0.25f);
    EXPECT_EQ(real(28), 0.5f);
    EXPECT_EQ(real(32), 0.25f);
    EXPECT_EQ(real(36), 0.0f);
    EXPECT_EQ(word(44), 9);
    EXPECT_EQ(word(48), 1);
    // The reserved tail runs from 52 to 76, 24 bytes, and has to be zero rather than whatever was
    // in memory.
    for (int i = 52; i < 76; ++i) EXPECT_EQ(bytes[i], 0) << i;

    // The HUD's words are the record's words from byte 8 on.
    const CockpitRecordMessage message(gStepsWorld.cockpits[0]);
    // Floats travel as their bit pattern: HUD word 1 is the player index at byte 12, and word 2 is
    // the vitality ratio at byte 16, compared here as an integer.
    EXPECT_EQ(message.GetRequestKind(), 1);
    for (int i = 0; i < Hud::kHudWordCount; ++i) EXPECT_EQ(message.GetWord(i), word(8 + 4 * i));
}

TEST_F(MembersTest, ComboScalingAndTheMoveDamageScale) {
    // Full value up to a count of 2, then 10 points less per count down to 10 percent.
    const int32_t counts[][2] = {{0, 100}, {2, 100}, {3, 80}, {4, 70}, {9, 20}, {10, 10}, {25, 10}};
    // From a count of 3 on the percentage is 110 - 10 * count: 3 gives 80, so the step from 2 to 3
    // drops 20 points at once, 9 gives 20 and 10 gives 10. A count of 25 stays at that floor.
    for (const auto& c : counts) {
        int32_t v = Fx16(100);
        // The value is scaled in place, and starting from 100 makes the result read as a
        // percentage. The function is static, so it runs before any battle is started.
        Actor::ScaleByCombo(&v, c[0]);
        EXPECT_EQ(v, Fx16(c[1])) << c[0];
    }

    StartBattle();
    Command::CommandEntry selectorMove{};
    selectorMove.selector = 1;
    struct Case {
        int32_t attribute, level, levelMax, charaId, regulation;
        bool selector;
        double scale;
    };
    // Attribute bit 0x40 switches the scale on; EnterMove sets that bit through MoveFlagWord. The
    // scale is then 1 + 0.5 * (level - 200) / (max - 200): level 300 of 400 gives 1 + 0.5 * 100 /
    // 200 = 1.25, and a full gauge gives 1.5. With a maximum of 200 or less the span is zero or
    // negative, and the scale stays 1.0 instead of being divided by it.
    const Case cases[] = {
        {0x00, 400, 400, 0, 5, false, 1.0},   // not a level-gauge move
        {0x40, 200, 400, 0, 5, false, 1.0},   // the first level
        {0x40, 300, 400, 0, 5, false, 1.25},  //
        {0x40, 400, 400, 0, 5, false, 1.5},   // a full gauge
        {0x40, 400, 200, 0, 5, false, 1.0},   // no span above the first level
        {0x40, 150, 100, 0, 5, false, 1.0},   //
        {0x40, 400, 400, 8, 5, true, 1.0},    // fighter 8's selector-1 moves, later rules
        {0x40, 400, 400, 8, 7, true, 1.5},    // regulation 7 keeps the earlier rule
        {0x40, 400, 400, 8, 5, false, 1.5},   //
    };
    for (const Case& c : cases) {
        ActorFields& f = Fx(0);
        A(0).SetBoxAttribute(c.attribute);
        f.levelGauge = Fx16(c.level);
        f.levelGaugeMax = Fx16(c.levelMax);
        f.charaId = c.charaId;
        f.regulation = c.regulation;
        // A null move record is a valid input: the rows without a selector run with it and still
        // reach 1.25 and 1.5.
        f.currentMoveRecord = c.selector ? &selectorMove : nullptr;
        // Seeded with a non-zero value, so that the 0 checked below proves the call clears it,
        // even in the rows where the scale stays 1.0.
        A(0).SetAuxValue2(7);
        A(0).ApplyMoveDamageScale();
        EXPECT_EQ(A(0).GetScaleA(), Fx16(c.scale)) << c.level << " " << c.levelMax;
        EXPECT_EQ(A(0).GetAuxValue2(), 0);
    }

    // Confirming a move sets its scale.
    Command::CommandEntry move{};
    // The last row left fighter 8 and a null move record behind. Both are replaced, because
    // ConfirmMove only reaches FinishMove with a move record present.
    Fx(0).charaId = 0;
    Fx(0).currentMoveRecord = &move;
    A(0).SetBoxAttribute(0x40);
    Fx(0).levelGauge = Fx(0).levelGaugeMax = Fx16(400);
    // Zeroed first, so the 1.5 below can only come from FinishMove. In play EnterMove resets the
    // scale to 1.0 before the move is confirmed.
    A(0).SetScaleA(0);
    A(0).FinishMove();
    EXPECT_EQ(A(0).GetScaleA(), Fx16(1.5));
}

TEST_F(MembersTest, StunIsHeldSixtyFramesAfterAReactionThenFalls) {
    // Only player 1 gets the full-gauge mode; fighter 0 keeps the ordinary upkeep that most of
    // this test follows.
    request_->SetBehaviourSetting(1, 36, kGaugeModeFull);
    StartBattle();
    ActorFields& f = Fx(0);
    f.stunMax = Fx16(1000);
    f.stun = Fx16(500);
    // The hit-stun state arms the delay and leaves the gauge alone.
    f.stateKind = ToInt(StateKind::HitStun);
    A(0).UpdateStun(kFixedOne);
    EXPECT_EQ(f.stunRecoveryDelay, Fx16(30));
    EXPECT_EQ(f.stun, Fx16(500));
    f.stateKind = ToInt(StateKind::Stand);
    // The delay was set to 30 but lasts sixty one-frame calls, which works out at half a unit a
    // call. The gauge holds for 59 calls and falls on the 60th, then loses 6 points a frame: 500,
    // 494, 488.
    for (int frame = 1; frame < 60; ++frame) {
        A(0).UpdateStun(kFixedOne);
        ASSERT_EQ(f.stun, Fx16(500)) << frame;
    }
    A(0).UpdateStun(kFixedOne);
    EXPECT_EQ(f.stun, Fx16(494));
    A(0).UpdateStun(kFixedOne);
    EXPECT_EQ(f.stun, Fx16(488));
    // Less than one step of 6 is left, so the gauge has to stop at 0 instead of going to -2.
    f.stun = Fx16(4);
    A(0).UpdateStun(kFixedOne);
    EXPECT_EQ(f.stun, 0);
    // Nothing moves while dizzy.
    f.stun = Fx16(100);
    // The state is still standing and the delay has run out, so the dizzy phase alone keeps the
    // gauge from falling here.
    f.dizzyPhase = 2;
    A(0).UpdateStun(kFixedOne);
    EXPECT_EQ(f.stun, Fx16(100));

    // Mode 7 holds the gauge full.
    Fx(1).stunMax = Fx16(800);
    // Starting from empty shows that a single call refills the gauge to its maximum, without a
    // ramp.
    Fx(1).stun = 0;
    A(1).UpdateStun(kFixedOne);
    EXPECT_EQ(Fx(1).stun, Fx16(800));
}

TEST_F(MembersTest, VitalitySettingModes) {
    request_->SetBehaviourSetting(0, 26, 8);   // regain
    // The setting counts points per sixty frames, so 60 adds 1 a frame.
    request_->SetBehaviourSetting(0, 27, 60);  // one point a frame
    request_->SetBehaviourSetting(1, 26, kGaugeModeEmpty);
    request_->SetBehaviourSetting(1, 28, kGaugeModeFull);
    StartBattle();
    ActorFields& f = Fx(0);
    f.vitalityMax = f.recoverableVitalityMax = Fx16(1000);
    f.recoverableVitality = Fx16(900);
    f.vitality = Fx16(500);
    f.damageDelay = Fx16(10);
    A(0).UpdateVitalitySetting(kFixedOne);
    EXPECT_EQ(f.vitality, Fx16(501));  // the rate only while the damage delay runs
    // Without the damage delay a frame adds 1 + 1000 / 100 = 11 points, taking 501 to 512. From
    // 895 the same step would give 906, so the recoverable mark of 900 cuts it off.
    f.damageDelay = 0;
    A(0).UpdateVitalitySetting(kFixedOne);
    EXPECT_EQ(f.vitality, Fx16(512));  // plus a hundredth of the maximum
    f.vitality = Fx16(895);
    A(0).UpdateVitalitySetting(kFixedOne);
    EXPECT_EQ(f.vitality, Fx16(900));  // capped at the recoverable mark

    // Both gauges start partway, so that being forced to empty and being forced to full are both
    // visible. Setting 26 governs the vitality and setting 28 the recoverable mark, independently
    // of each other.
    Fx(1).vitality = Fx16(300);
    Fx(1).recoverableVitality = Fx16(400);
    Fx(1).recoverableVitalityMax = Fx16(1000);
    A(1).UpdateVitalitySetting(kFixedOne);
    A(1).UpdateRecoverableSetting(kFixedOne);
    EXPECT_EQ(Fx(1).vitality, 0);
    EXPECT_EQ(Fx(1).recoverableVitality, Fx16(1000));
}

TEST_F(MembersTest, TimedGaugesRunDownAndReportOnce) {
    StartBattle(0, 33);
    ActorFields& f = Fx(0);
    f.timedGaugeA = Fx16(1.5);
    A(0).UpdateTimedGaugeA(kFixedOne);
    EXPECT_EQ(f.timedGaugeA, Fx16(0.5));
    EXPECT_TRUE(log_.chara_.empty());
    // The first of these calls takes the gauge from 0.5 to 0 and reports it. The other two find it
    // already empty and must stay silent, so the log holds one entry: type 1, player 0.
    for (int i = 0; i < 3; ++i) A(0).UpdateTimedGaugeA(kFixedOne);
    EXPECT_EQ(f.timedGaugeA, 0);
    ASSERT_EQ(log_.chara_.size(), 1u);
    EXPECT_EQ(log_.chara_[0], std::make_pair(1, 0));

    // A knock-out ends gauge B at once: type 3.
    f.timedGaugeB = Fx16(100);
    // An ordinary step would take one frame off the 100; the knock-out drops the whole gauge in
    // one call and still sends the report.
    f.knockedOut = 1;
    A(0).UpdateTimedGaugeB(kFixedOne);
    EXPECT_EQ(f.timedGaugeB, 0);
    ASSERT_EQ(log_.chara_.size(), 2u);
    EXPECT_EQ(log_.chara_[1], std::make_pair(3, 0));

    // Gauge C tells only the fighter itself: fighter 33 leaves its variant on type 5.
    Fx(1).actionVariantSet = Fx(1).actionVariantSetDefault = 1;
    Fx(1).timedGaugeC = Fx16(1);
    // The variant falls back to 0 although its default was also 1, and the log keeps its two
    // entries because this expiry is not reported to others.
    A(1).UpdateTimedGaugeC(kFixedOne);
    EXPECT_EQ(Fx(1).timedGaugeC, 0);
    EXPECT_EQ(Fx(1).actionVariantSet, 0);
    EXPECT_EQ(log_.chara_.size(), 2u);
}

TEST_F(MembersTest, HitShakeAlternatesSidesAndFades) {
    StartBattle();
    MemberFields& m = Fx(0).members;
    A(0).UpdateHitShake(kFixedOne);
    EXPECT_EQ(m.shakeOffset, 0.0f);
    // The offset is 0.025 * sin(remaining / total * pi / 2), with the sign flipping on successive
    // calls. At 4 of 4 frames that is 0.025; one frame later, at 3 of 4, it is about -0.0231.
    A(0).StartShakeTimer(Fx16(4));
    A(0).UpdateHitShake(kFixedOne);
    EXPECT_NEAR(m.shakeOffset, 0.025f, 1e-6f);
    Action::TickShakeTimer(&A(0), kFixedOne);
    A(0).UpdateHitShake(kFixedOne);
    EXPECT_NEAR(m.shakeOffset, -0.025f * std::sin(0.75f * 1.5707963f), 1e-6f);
    // This uses up the last three frames. With the timer at 0 the quiver flag keeps the shake
    // going at a fixed fraction of 0.5, about 0.0177, and the side goes on alternating.
    Action::TickShakeTimer(&A(0), Fx16(3));
    m.quiver = 1;
    A(0).UpdateHitShake(kFixedOne);
    EXPECT_NEAR(m.shakeOffset, 0.025f * std::sin(0.5f * 1.5707963f), 1e-6f);
}

TEST_F(MembersTest, FacingLockNeedsALaterRegulationAGuardAndACrossOver) {
    StartBattle();
    ActorFields& f = Fx(0);
    // Runs one guard turn and returns the lock. The side and position are remembered first, then
    // the fighter moves and its desired facing flips from 0 to 1; remembering after the move would
    // hide both changes.
    const auto run = [&](int32_t regulation, int32_t kind, int32_t attack, bool moved) {
        f.regulation = regulation;
        f.desiredFacing = 0;
        A(0).RememberDesiredSide();
        A(0).RememberPosition();
        if (moved) {
            const float p[4] = {0.25f, 0.0f, 0.0f, 1.0f};
            A(0).SetPosition(p);
        }
        A(0).MarkMoved();
        f.desiredFacing = 1;
        f.stateKind = kind;
        f.hitAttackId = attack;
        A(0).LockFacingOnGuardTurn();
        const int32_t lock = f.facingLock;
        // Back to the origin, so that the next run measures its movement from the same place.
        const float back[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        A(0).SetPosition(back);
        return lock;
    };
    const int32_t guard = ToInt(StateKind::StandGuard);
    EXPECT_EQ(run(5, guard, 3, true), 1);
    EXPECT_EQ(A(0).GetDisplayFacing(), f.facing);
    // From here on each run breaks one condition of the first: the regulation, the attack that
    // hit, the movement, then the standing guard. Regulation 7 falls under the earlier rules
    // despite its higher number, as it does for the damage scale.
    EXPECT_EQ(run(7, guard, 3, true), 0);
    EXPECT_EQ(run(5, guard, 0, true), 0);
    EXPECT_EQ(run(5, guard, 3, false), 0);
    EXPECT_EQ(run(5, ToInt(StateKind::CrouchGuard), 3, true), 0);
}

TEST_F(MembersTest, PositionRootAndBoundsCopies) {
    StartBattle();
    const float p[4] = {7.5f, 1.0f, 0.5f, 1.0f};
    A(0).SetPosition(p);
    // Only x is limited: 7.5 becomes 6.0 while the depth of 0.5 stays as it was.
    A(0).ClampToBounds(6.0f);
    EXPECT_EQ(A(0).GetPosition()[0], 6.0f);
    EXPECT_EQ(A(0).GetPosition()[2], 0.5f);
    Fx(0).referenceVectors[0][1] = 0.25f;
    A(0).SetFacing(1);
    A(0).UpdateRootTransform();
    const float* m = Fx(0).charaWorldMatrix;
    // The first twelve floats are the facing matrix, the last four the translation. Its height is
    // the position plus the reference vector, 1.0 + 0.25 = 1.25, and its x is the clamped 6.0.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(m[k], Fx(0).facingMatrix[k]) << k;
    EXPECT_EQ(m[12], 6.0f);
    EXPECT_EQ(m[13], 1.25f);
    EXPECT_EQ(m[14], 0.5f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST_F(MembersTest, GimmickNodesFollowTheFighterRulesAndStayInTheTable) {
    StartBattle(9, 28);
    ActorFields& f = Fx(0);
    // A value that no call below asks for, so that any write to a node shows.
    for (int i = 0; i < kGimmickNodeCount; ++i) f.gimmickNodeState[i] = 5;
    // Indices outside 0..7 change nothing.
    A(0).SetGimmickNodeState(-1, 0);
    A(0).SetGimmickNodeState(8, 0);
    for (int i = 0; i < kGimmickNodeCount; ++i) EXPECT_EQ(f.gimmickNodeState[i], 5);
    // Fighter 9 hides node 4 + j while its item stock j is 0.
    f.itemStock[0] = 0;
    f.itemStock[1] = 2;
    // All four calls ask for 0, visible. Nodes 4 and 7 end up at -1, hidden, because the fighter's
    // rule overrides the request.
    A(0).SetGimmickNodeState(4, 0);
    A(0).SetGimmickNodeState(5, 0);
    A(0).SetGimmickNodeState(6, 0);  // stock 2 reads stock 1
    A(0).SetGimmickNodeState(7, 0);  // no stock 3
    EXPECT_EQ(f.gimmickNodeState[4], -1);
    EXPECT_EQ(f.gimmickNodeState[5], 0);
    EXPECT_EQ(f.gimmickNodeState[6], 0);
    EXPECT_EQ(f.gimmickNodeState[7], -1);
    // Fighter 28 shows node 0 while it holds its knife; 6 and 33 in variant 1.
    Fx(1).itemStock[0] = 1;
    // The override also works the other way: the call asks for hidden and the held item turns that
    // into visible.
    A(1).SetGimmickNodeState(0, -1);
    EXPECT_EQ(Fx(1).gimmickNodeState[0], 0);
    Fx(1).itemStock[0] = 0;
    A(1).SetGimmickNodeState(0, -1);
    EXPECT_EQ(Fx(1).gimmickNodeState[0], -1);
    // Changing the id on the running fighter is enough, since the rule is picked from the current
    // id at the time of the call.
    Fx(1).charaId = 33;
    Fx(1).actionVariantSet = 1;
    A(1).SetGimmickNodeState(0, -1);
    EXPECT_EQ(Fx(1).gimmickNodeState[0], 0);
    A(1).SetGimmickNodeState(1, -1);
    EXPECT_EQ(Fx(1).gimmickNodeState[1], -1);
}

TEST_F(MembersTest, LookSelectionByKindAndScriptBits) {
    StartBattle();
    struct Case {
        int32_t kind;
        uint32_t flags2;
        int32_t dizzy, reset, bits;
    };
    // Kind 0 starts from 3; script bit 0x8 takes away 1 and bit 0x2 takes away 2, so 0xA leaves
    // nothing and the pending reset gives 12. Kind 24 works in reverse: it starts from 0, 0x4 adds
    // 1 and 0x1 adds 2. Kind 20 yields 2, or 0 once the dizzy phase is set.
    const Case cases[] = {
        {0, 0, 0, 0, 3},    {15, 0, 0, 0, 3},   {16, 0, 0, 0, 2},   {22, 0, 0, 0, 2},
        {21, 0, 0, 0, 12},  {23, 0, 0, 0, 12},  {20, 0, 0, 0, 2},   {20, 0, 1, 0, 0},
        {24, 0x5, 0, 0, 3}, {24, 0x4, 0, 0, 1}, {24, 0x1, 0, 0, 2}, {24, 0, 0, 0, 0},
        {0, 0x8, 0, 0, 2},  {0, 0x2, 0, 0, 1},  {0, 0xA, 0, 1, 12},
    };
    for (const Case& c : cases) {
        Fx(0).stateKind = c.kind;
        Fx(0).dizzyPhase = c.dizzy;
        Fx(0).members.secondaryReset = c.reset;
        // Cleared for each row, so that bits set for one case cannot carry over into the next.
        Action::ClearScriptFlags(&A(0));
        Action::AddScriptFlags(&A(0), 0, c.flags2);
        EXPECT_EQ(A(0).LookSelection(), c.bits) << c.kind << " " << c.flags2;
    }
}

TEST_F(MembersTest, MoveInputCheckAsksTheRecogniserOnce) {
    StartBattle();
    Testing::SlotRecognizer recognizer;
    ActorFields& f = Fx(0);
    f.commandRecognizer = &recognizer;
    f.inputEnabled = 1;
    Command::CommandEntry move{};
    A(0).MoveInputCheck();  // no move
    EXPECT_TRUE(recognizer.notHeldAsked.empty());
    f.currentMoveRecord = &move;
    // The recogniser must be asked with exactly this move id and cancel word, the values
    // StartQueuedMove stores when a move begins.
    f.currentMove = 12;
    f.state.currentCancelExtra = 0x30;
    A(0).MoveInputCheck();
    ASSERT_EQ(recognizer.notHeldAsked.size(), 1u);
    EXPECT_EQ(recognizer.notHeldAsked[0], std::make_pair(12, uint16_t{0x30}));
    EXPECT_EQ(f.moveInputFlag, 0);
    recognizer.notHeld = 1;
    A(0).MoveInputCheck();
    EXPECT_EQ(f.moveInputFlag, 1);
    A(0).MoveInputCheck();  // stays set without asking again
    EXPECT_EQ(recognizer.notHeldAsked.size(), 2u);
    // Without input the buttons count as released.
    f.moveInputFlag = 0;
    f.inputEnabled = 0;
    A(0).MoveInputCheck();
    EXPECT_EQ(f.moveInputFlag, 1);
    EXPECT_EQ(recognizer.notHeldAsked.size(), 2u);
    // The recogniser is a local of this test and the fighter outlives it, so the pointer must not
    // be left behind for the fixture's teardown.
    f.commandRecognizer = nullptr;
}

TEST_F(MembersTest, SmallOperations) {
    // Ties within 2^-23.
    EXPECT_EQ(CompareWithTolerance(1.0f, 1.0f + 1e-8f, 7), 7);
    EXPECT_EQ(CompareWithTolerance(1.0f, 2.0f, 7), 0);
    EXPECT_EQ(CompareWithTolerance(2.0f, 1.0f, 7), 1);

    StartBattle();
    ActorFields& f = Fx(0);
    // A node-switch group steps through its nodes once.
    f.nodeSwitchGroups[2] = {2, 0, {4, 5, -1}};
    // The first step hides node 4 and shows node 5. One more step succeeds, after which the group
    // is used up and reports false.
    EXPECT_TRUE(A(0).AdvanceNodeSwitchGroup(2));
    EXPECT_EQ(A(0).GetModelPose()->GetVisibility(4), -1);
    EXPECT_EQ(A(0).GetModelPose()->GetVisibility(5), 0);
    EXPECT_TRUE(A(0).AdvanceNodeSwitchGroup(2));
    EXPECT_FALSE(A(0).AdvanceNodeSwitchGroup(2));
    EXPECT_FALSE(A(0).AdvanceNodeSwitchGroup(6));

    // The secondary step: a reset settles once, then the step follows the time step capped at 2.
    f.secondaryState = 0;
    A(0).SecondaryStep(Fx16(3));
    EXPECT_EQ(f.secondaryState, 2);
    EXPECT_EQ(f.members.secondaryStep, Fx16(2));
    EXPECT_EQ(f.members.secondaryReset, 1);
    A(0).SecondaryStep(Fx16(0.5));
    EXPECT_EQ(f.members.secondaryStep, Fx16(0.5));
    A(0).StartStopTimer(Fx16(5));
    Action::RollStopTimer(&A(0));
    // An active stop timer overrides the time step, so the secondary motion gets 0 instead of 0.5.
    A(0).SecondaryStep(Fx16(0.5));
    EXPECT_EQ(f.members.secondaryStep, 0);

    // Recovery time resets unless dizzy.
    f.recoveryTime = Fx16(50);
    // The hit record flags are cleared together with the recovery time, and only when the reset
    // goes through.
    f.hitRecordFlags = 4;
    f.dizzyPhase = 1;
    EXPECT_FALSE(A(0).ResetRecoveryTime());
    EXPECT_EQ(f.recoveryTime, Fx16(50));
    f.dizzyPhase = 0;
    EXPECT_TRUE(A(0).ResetRecoveryTime());
    EXPECT_EQ(f.recoveryTime, 0);
    EXPECT_EQ(f.hitRecordFlags, 0u);

    // Throw breaks by the kind the hit found the fighter in; never on the entry frame.
    struct Break {
        int32_t kind, param, ready;
        bool can;
    };
    // Kinds 0, 3 and 22 can break without the ready mark, but a parameter of -1 rules it out. Kind
    // 16, a move, needs the mark, and kind 21 is refused even with it.
    const Break breaks[] = {{0, 0, 0, true},   {3, 5, 0, true},  {22, 0, 0, true},
                            {0, -1, 0, false}, {2, 0, 0, false}, {16, 0, 1, true},
                            {16, 0, 0, false}, {21, 0, 1, false}};
    f.state.stateTime = kFixedOne;
    for (const Break& b : breaks) {
        f.hit.kindAtHit = b.kind;
        f.hit.paramAtHit = b.param;
        f.hit.throwBreakReady = b.ready;
        EXPECT_EQ(A(0).CanBreakThrow(), b.can) << b.kind;
    }
    f.hit.kindAtHit = 0;
    f.hit.paramAtHit = 0;
    // Kind 0 with parameter 0 passed in the table above, so the state time of 0 is the sole reason
    // for this refusal.
    f.state.stateTime = 0;
    EXPECT_FALSE(A(0).CanBreakThrow());

    // The ground point: the body bounds' x and z at the fighter's height.
    f.look.bodyBoundsCentre[0] = 0.5f;
    f.look.bodyBoundsCentre[2] = -0.25f;
    // The position's x of 1.0 differs from the bounds' 0.5, so a mix-up of the two sources would
    // be caught.
    const float at[4] = {1.0f, 0.75f, 0.0f, 1.0f};
    A(0).SetPosition(at);
    A(0).UpdateGroundPoint();
    EXPECT_EQ(f.groundPoint[0], 0.5f);
    EXPECT_EQ(f.groundPoint[1], 0.75f);
    EXPECT_EQ(f.groundPoint[2], -0.25f);
    EXPECT_EQ(f.groundPoint[3], 1.0f);

    // A script marking the frame as no landing (flag 0x400) takes the landing back.
    f.landedThisFrame = 1;
    A(0).ApplyScriptFlagsCommand({0x1, 0});
    EXPECT_EQ(f.landedThisFrame, 1);
    // UpdateJump enters the landing state when it sees landedThisFrame, so taking the mark back
    // keeps a falling fighter in its jump. Other bits, such as the 0x1 above, leave the mark
    // alone.
    A(0).ApplyScriptFlagsCommand({0x400, 0});
    EXPECT_EQ(f.landedThisFrame, 0);

    // Vibration ramps and the colour fade without a source.
    A(0).SetVibration(0.5f, 2.0f, 10.0f);
    EXPECT_EQ(f.vibrationFrom, 32768.0f);
    EXPECT_EQ(f.vibrationTo, 65535.0f);
    EXPECT_EQ(f.vibrationDuration, 10.0f);
    A(0).ClearVibration();
    EXPECT_EQ(f.vibrationDuration, 0.0f);
    // A leftover value from an earlier fade: with no source to ask, the copy must clear the record
    // as well as the active mark.
    f.colourFade[3] = 1.0f;
    A(0).CopyColourFade();
    EXPECT_EQ(f.members.colourFadeActive, 0);
    EXPECT_EQ(f.colourFade[3], 0.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
