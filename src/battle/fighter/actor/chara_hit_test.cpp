// Hit application: the entry a hit takes by guard, height, posture and counter; damage, gauges
// and the attack message; armor absorb and break; knock-out and dizzy rewrites; the throw hold;
// hit stops with the camera trigger; and ConsumeHit entering the reaction.
#include "battle/fighter/actor/chara_hit.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/command/command.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/system/game_manager.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::AddAttackBox;
using Testing::FakeRecognizer;
using Testing::HitBattle;
using Testing::SetHurtQuad;
using Testing::StrikeRecord;

// Attack 0: every entry distinct (reaction bases 1000 apart where the type adds no offset);
// attack 1: a throw (reaction base -1); attacks 2 and 3: the longer hit stop 8 or 9 frames;
// attack 4: a guard entry that hurts.
const std::string kTables = R"(
hittable 0
  entry 0 damage=100 stun=40 reaction=0 reaction_action=0 attacker_stop=9 attacker_shake=3 receiver_stop=9 receiver_shake=5 effect1=101 effect2=-1 sound1=20 sound2=-1 voice=-1 score=10 attacker_gain=20 receiver_gain=10 juggle=2
  entry 1 damage=100 reaction=0 reaction_action=0 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 2 damage=100 reaction=4 reaction_action=2000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1 juggle=3
  entry 3 damage=0 reaction=2 reaction_action=0 receiver_stop=6 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 4 damage=0 reaction=2 reaction_action=0 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 5 damage=0 reaction=3 reaction_action=5000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 6 damage=120 reaction=1 reaction_action=6000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 7 damage=120 reaction=1 reaction_action=7000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 8 damage=120 reaction=5 reaction_action=8000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 9 damage=90 reaction=1 reaction_action=9000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 10 damage=90 reaction=1 reaction_action=10000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 11 damage=90 reaction=5 reaction_action=11000 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
end
hittable 1
  entry 0 damage=80 reaction=1 reaction_action=-1 receiver_stop=4 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
end
hittable 2
  entry 0 damage=10 reaction=1 reaction_action=20 attacker_stop=8 receiver_stop=8 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
end
hittable 3
  entry 0 damage=10 reaction=1 reaction_action=20 attacker_stop=4 receiver_stop=9 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
end
hittable 4
  entry 0 damage=100 reaction=0 reaction_action=0 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
  entry 3 damage=5 reaction=2 reaction_action=0 effect1=-1 effect2=-1 sound1=-1 sound2=-1 voice=-1
end
# Reactions the fighters can play: a standing hit (posture 0) and a lying one (posture 3).
action 0 131
  length 10
  table animation
  0 10 index=0
end
action 0 134
  length 10
  fighter posture=3
  table animation
  0 10 index=0
end
action 0 20
  length 10
  table animation
  0 10 index=0
end
# A strike whose box stands on the body centre from its first frame.
action 0 600
  length 10
  table animation
  0 10 index=0
  table box
  0 10 pool=3 class=-1 part_a=25 part_b=-1 half_width=0.3 extension=0.3 hit_kind=1 max_hits=1 attack_id=0 juggle_limit=10 group=-1
end
)";

// Every test builds its own battle, puts one pending hit on fighter 0 and then calls ApplyHit, and
// in some cases ConsumeHit, by hand. That way a test can look at the fighter between the two
// steps: ApplyHit chooses the entry and the next state, and ConsumeHit enters that state.
class HitTest : public ::testing::Test {
protected:
    // Both fighters load the same script, so either of them has all the hit tables. The emplace
    // replaces any earlier battle, and the accessors below are valid only from here until the
    // battle is reset.
    void Start(int32_t guardChip = 0) {
        const std::string script = Testing::FighterScriptWith(kTables);
        battle_.emplace(script, script, guardChip);
    }
    // Fighter 0 takes the hits and fighter 1 deals them in every test; the expected player indices
    // in the logs and records follow from that.
    Actor& R() { return battle_->Fighter(0); }
    Actor& A() { return battle_->Fighter(1); }
    ActorFields& Rf() { return battle_->Fields(0); }
    ActorFields& Af() { return battle_->Fields(1); }

    // Fighter 1's box of `record` reaches fighter 0's hurt quad at height y (the hit position's
    // height is the mean of the two centres).
    void Pend(const Action::BoxRecord& record, float y = 1.0f) {
        // Both centres lie at y, so their mean is y as well, and the caller's y is exactly the
        // height that picks the variant. RecordHit is called directly, so no collision pass has to
        // find the overlap.
        SetHurtQuad(R(), 3, -0.5f, y);
        BoxEntry* box = AddAttackBox(A().GetBoxPool(3), &A(), record, -0.3f, y);
        RecordHit(&R(), box, 1, 3);
    }
    // The fighter guards because its recognizer reports the guard move; no input is played. The
    // fighter keeps a pointer to the fixture's recognizer, so a test that wants an open hit later
    // in the same battle has to set that pointer back to null.
    void Guard(int32_t kind) {
        recognizer_.AnswerKind(kind);
        Rf().commandRecognizer = &recognizer_;
    }

    // Optional so that a loop can drop one case's battle and start the next from full vitality, an
    // empty log and no combo.
    std::optional<HitBattle> battle_;
    FakeRecognizer recognizer_;
};

// With references 1.6, 1.0 and 0.5, the height 0.75 lies 0.25 from both the middle and the lower
// one and must give 1. Heights beyond the outer references, such as 1.7 or -1.0, still take the
// nearest end.
TEST(HitHeightTest, TheNearestReferenceHeightWinsAndTheMiddleTakesTies) {
    struct Case {
        float y;
        int32_t variant;
    };
    const Case cases[] = {{1.7f, 0},  {1.55f, 0}, {1.3f, 1}, {1.0f, 1},
                          {0.75f, 1}, {0.6f, 2},  {0.1f, 2}, {-1.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(SelectNearestHeight(c.y, 1.6f, 1.0f, 0.5f), c.variant) << c.y;
}

TEST_F(HitTest, TheEntryFollowsGuardHeightPostureAndCounter) {
    enum Guarding { kNone, kStand, kCrouch };
    struct Case {
        const char* name;
        Guarding guard;
        // 0 is a mid hit, 1 an overhead and 2 a low. The stand guard fails against 2 and the
        // crouch guard against 1; a failed guard takes the open entry of the guard's posture, 0 or
        // 1.
        int32_t height;
        int32_t stateKind;
        // Flags set on the receiver: 0x10 moves the entry up by the counter offset of 6, and 0x20
        // by the second-set offset of 9.
        uint32_t scriptFlags;
        bool forced;
        int32_t inCombo;
        int32_t entry;
        int32_t nextKind;
        int32_t action;  // at hit height 1.0: the middle variant (b = 1)
    };
    // The action is the entry's base plus what the reaction type adds. Open standing: base 0, 3
    // for the middle variant and 128 for type 0 make 131. The guard type 2 adds 64 in place of
    // 128, and the crouching forms have 9 where the standing ones have 3. The airborne type 4 adds
    // 192 with no height part, and type 1 plays its base as it is, so a counter hit gives 6000.
    const Case cases[] = {
        {"open standing", kNone, 0, 0, 0, false, 0, 0, 21, 0 + 3 + 128},
        {"open crouching", kNone, 0, 1, 0, false, 0, 1, 21, 0 + 9 + 128},
        {"open airborne", kNone, 0, 2, 0, false, 0, 2, 23, 2000 + 192},
        {"low against stand guard", kStand, 2, 0, 0, false, 0, 0, 21, 0 + 3 + 128},
        {"mid against stand guard", kStand, 0, 0, 0, false, 0, 3, 22, 0 + 3 + 64},
        {"overhead against crouch guard", kCrouch, 1, 0, 0, false, 0, 1, 21, 0 + 3 + 128},
        {"low against crouch guard", kCrouch, 2, 0, 0, false, 0, 4, 22, 0 + 9 + 64},
        {"counter hit", kNone, 0, 0, 0x10, false, 0, 6, 21, 6000},
        {"forced counter hit", kNone, 0, 0, 0, true, 0, 6, 21, 6000},
        {"forced counter waits for the combo end", kNone, 0, 0, 0, true, 1, 0, 21, 131},
        {"second hit set", kNone, 0, 0, 0x20, false, 0, 9, 21, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // Set before ApplyHit, which reads the posture and the combo state of the receiver to
        // choose the entry. A forced counter hit with inCombo at 1 therefore falls back to entry
        // 0.
        Rf().stateKind = c.stateKind;
        Rf().inCombo = c.inCombo;
        if (c.guard == kStand) Guard(Command::kMoveGuardStand);
        if (c.guard == kCrouch) Guard(Command::kMoveGuardCrouch);
        battle_->GetSystem()->SetForcedCounterHit(0, c.forced);
        if (c.scriptFlags != 0) Action::AddScriptFlags(&R(), c.scriptFlags, 0);
        Pend(StrikeRecord(0, 1, c.height));
        R().ApplyHit();
        EXPECT_EQ(Rf().state.hitEntryIndex, c.entry);
        EXPECT_EQ(Rf().state.nextStateKind, c.nextKind);
        EXPECT_EQ(Rf().nextActionId, c.action);
        // The applied entry points into the table itself, at the index times the 80 bytes of an
        // entry: entry 6 begins 480 bytes in.
        EXPECT_EQ(Rf().state.appliedHitEntry,
                  Rf().state.hitTable + c.entry * sizeof(Action::HitReactionEntry));
        // A guarded hit sends no attack message and starts no combo.
        const bool guarded = c.nextKind == 22;
        EXPECT_EQ(battle_->Log().attackCount, guarded ? 0 : 1);
        EXPECT_EQ(Rf().inCombo, guarded ? c.inCombo : 1);
        // Cleared before the reset, because the system is reached through the battle and an empty
        // optional must not be dereferenced.
        battle_->GetSystem()->SetForcedCounterHit(0, false);
        battle_.reset();
    }
}

// Uses entry 0 of attack 0, the one entry in the tables that fills in stun, gains, sound, effect
// and shakes, so each number below can be found in its line: 1000 - 100 leaves 900 vitality, and
// stun rises to 40.
TEST_F(HitTest, AnOpenHitDealsDamageGaugesSoundsEffectsAndTheMessage) {
    Start();
    Pend(StrikeRecord(0));
    R().ApplyHit();
    EXPECT_EQ(Rf().vitality, IntToFixed(900));
    EXPECT_EQ(Rf().stun, IntToFixed(40));
    EXPECT_GT(Af().superGauge, 0);
    EXPECT_GT(Rf().superGauge, 0);
    EXPECT_EQ(Rf().comboHits, 1);
    EXPECT_EQ(Rf().hit.comboScaling, 1);
    EXPECT_EQ(battle_->Log().attackCount, 1);
    EXPECT_EQ(battle_->Log().lastAttackReceiver, 0);
    EXPECT_EQ(HitBattle::CountPlays(20), 1);
    // An assertion rather than an expectation, since the next lines index the list. One effect is
    // right: effect1 is 101 and effect2 is -1, which plays nothing.
    ASSERT_EQ(battle_->Log().effects.size(), 1u);
    EXPECT_EQ(battle_->Log().effects[0].id, 101);
    EXPECT_EQ(battle_->Log().effects[0].request.ownerPlayer, 1);
    EXPECT_EQ(battle_->Log().effects[0].request.receiverPlayer, 0);
    // The owner's contact flags and both hit stops.
    EXPECT_EQ(A().GetStateFlags(1) & 2, 2u);
    // Attacker and receiver both stop for 9 frames but shake for different times, 3 and 5, so a
    // mix-up of the two sides would show in the shake timers.
    EXPECT_EQ(A().GetStopTimerRemaining(), IntToFixed(9));
    EXPECT_EQ(A().GetShakeTimerRemaining(), IntToFixed(3));
    EXPECT_EQ(R().GetStopTimerRemaining(), IntToFixed(9));
    EXPECT_EQ(R().GetShakeTimerRemaining(), IntToFixed(5));
    EXPECT_EQ(Rf().damageScaleOnce, kFixedOne);
}

// Entry 3 of attack 0 has damage 0. With the setup value at 0 the guard costs nothing; with 1 the
// same entry takes 25 of the 1000 points.
TEST_F(HitTest, GuardEntriesWithoutDamageChipOnlyWithTheSetupValue) {
    for (const int32_t chip : {0, 1}) {
        SCOPED_TRACE(chip);
        Start(chip);
        Guard(Command::kMoveGuardStand);
        Pend(StrikeRecord(0));
        R().ApplyHit();
        EXPECT_EQ(Rf().state.hitEntryIndex, 3);
        EXPECT_EQ(Rf().vitality, IntToFixed(chip != 0 ? 975 : 1000));
        battle_.reset();
    }
}

TEST_F(HitTest, CameraShakesOnlyForHitStopsAboveEightFrames) {
    struct Case {
        int32_t attackId;
        int32_t triggers;
        int32_t strength;
    };
    // The longer of the two stops decides. Attack 0 stops both sides for 9 frames, and 9 / 4 gives
    // strength 2. Attack 2 has 8 on both sides, which is not above the limit. Attack 3 has only 4
    // for the attacker, but the receiver's 9 is enough.
    const Case cases[] = {{0, 1, 2}, {2, 0, 0}, {3, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackId);
        Start();
        Pend(StrikeRecord(c.attackId));
        R().ApplyHit();
        ASSERT_EQ(static_cast<int32_t>(battle_->Log().cameraTriggers.size()), c.triggers);
        if (c.triggers == 1) {
            const Action::ScriptEventRecord& t = battle_->Log().cameraTriggers[0];
            EXPECT_EQ(t.category, 0);
            EXPECT_EQ(t.kind, 2);
            EXPECT_EQ(t.argument[0], c.strength);
            // This word is a product, the strength (capped at 4) times 5, so strength 2 gives 10.
            EXPECT_EQ(t.argument[3], c.strength * 5);
        }
        battle_.reset();
    }
}

TEST_F(HitTest, ComboScalingAndTheForcedCounterStartAgainWithEachCombo) {
    // Attack 0 deals 100 (120 as a counter hit); the third hit of a combo is scaled to 80
    // percent, the fourth to 70. Ending the combo between blows gives each its full damage,
    // and the training's forced counter hit takes the first blow of every combo.
    struct Case {
        const char* name;
        bool endBetween;
        bool forced;
        int32_t entries[4];
        int32_t damage[4];
    };
    const Case cases[] = {
        {"one combo", false, false, {0, 0, 0, 0}, {100, 100, 80, 70}},
        {"separate combos", true, false, {0, 0, 0, 0}, {100, 100, 100, 100}},
        {"forced counter, one combo", false, true, {6, 0, 0, 0}, {120, 100, 80, 70}},
        {"forced counter, separate combos", true, true, {6, 6, 6, 6}, {120, 120, 120, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        battle_->GetSystem()->SetForcedCounterHit(0, c.forced);
        for (int32_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // Vitality is not refilled between blows, so each one is measured as a difference. The
            // hardest case costs 4 x 120 = 480 of 1000, which keeps the knock-out rewrite out of
            // the results.
            const int32_t before = Rf().vitality;
            Pend(StrikeRecord(0));
            // ConsumeHit is left out on purpose of the case: the fighter stays in its standing
            // state, so each blow picks from the standing entries and only the combo changes the
            // outcome.
            R().ApplyHit();
            EXPECT_EQ(Rf().state.hitEntryIndex, c.entries[k]);
            EXPECT_EQ(before - Rf().vitality, IntToFixed(c.damage[k]));
            if (c.endBetween) {
                // Ending the combo clears both the scaling count and the in-combo state. The first
                // restores full damage, and the second lets the forced counter hit apply again.
                R().EndCombo();
                EXPECT_EQ(Rf().hit.comboScaling, 0);
                EXPECT_FALSE(R().IsInCombo());
            }
        }
        battle_->GetSystem()->SetForcedCounterHit(0, false);
        battle_.reset();
    }
}

TEST_F(HitTest, EachAttackAComboUsesRaisesItsBonusOnceAndCountsForTheAttacker) {
    Start();
    GameManager* manager = battle_->GetSystem()->GetGameManager();
    ASSERT_NE(manager, nullptr);
    // Attacks 0, 2 and 3 (0 twice); a guarded blow of a fourth attack adds nothing.
    for (int32_t attack : {0, 2, 0, 3}) {
        Pend(StrikeRecord(attack));
        R().ApplyHit();
    }
    Guard(Command::kMoveGuardStand);
    Pend(StrikeRecord(4));
    R().ApplyHit();
    // Without this the last blow of the test would be guarded too and could not open a new combo.
    Rf().commandRecognizer = nullptr;
    // Four open hits came from three different attacks, so the bonus is 3 while comboHits is 4.
    // The guarded blow neither adds to the bonus nor ends the combo.
    EXPECT_EQ(Rf().comboBonus, 3);
    // Record flags 0: the plain hit statistic of the attacker, once per attack.
    EXPECT_EQ(manager->GetRecord(1, 19), 3);
    EXPECT_EQ(manager->GetRecord(0, 19), 0);

    // The combo's end pays the bonus: 500 a count on top of the hits' scores (10 + 0 + 10 + 0).
    ASSERT_EQ(Rf().comboHits, 4);
    // Read after the hits and before EndCombo. The difference still contains the hits' own 20
    // points, so those are paid at the combo's end together with the bonus: 1500 + 20 = 1520.
    const int32_t score = manager->GetSideWord(1, kSideScore);
    R().EndCombo();
    EXPECT_EQ(manager->GetSideWord(1, kSideScore) - score, 3 * 500 + 20);
    EXPECT_EQ(manager->GetRecord(1, 10), 3);
    // The next combo counts the same attack again.
    Pend(StrikeRecord(0));
    R().ApplyHit();
    EXPECT_EQ(Rf().comboBonus, 1);
    EXPECT_EQ(manager->GetRecord(1, 19), 4);
}

TEST_F(HitTest, AGuardedKnockOutTakesTheHitEntryAndMarksTheGuard) {
    Start();
    // One point left, and guard entry 3 of attack 4 deals 5, so the guarded blow itself knocks the
    // fighter out. The result is then rewritten to open entry 0, and the attack message goes out
    // although a guarded hit normally sends none.
    Rf().vitality = Rf().recoverableVitality = IntToFixed(1);
    Guard(Command::kMoveGuardStand);
    Pend(StrikeRecord(4));
    R().ApplyHit();
    EXPECT_TRUE(R().IsKnockedOut());
    EXPECT_EQ(Rf().state.hitEntryIndex, 0);
    // Bit 0x200 keeps the fact that the fatal blow was guarded, which the rewritten entry index no
    // longer tells.
    EXPECT_NE(Rf().knockOutFlags & 0x200, 0u);
    EXPECT_EQ(Rf().state.nextStateKind, 21);
    // The standing reaction 131 becomes the knock-out reaction 147.
    EXPECT_EQ(Rf().nextActionId, 147);
    EXPECT_EQ(Rf().knockOutWithReaction, 1);
    EXPECT_EQ(battle_->Log().attackCount, 1);
}

TEST_F(HitTest, ADizzyFighterIsLaunchedUnlessTheReactionLies) {
    struct Case {
        float y;  // 1.0 takes action 131 (standing), 0.5 takes 134 (lying)
        int32_t action;
        int32_t kind;
        int32_t entry;
    };
    // At 1.0 the chosen action 131 is a standing one, so the hit turns into the air entry 2 with
    // action 192: the base 0 of entry 0 is kept, not the 2000 of entry 2. At 0.5 the lower variant
    // gives 0 + 6 + 128 = 134, whose script sets posture 3, and nothing is rewritten.
    const Case cases[] = {{1.0f, 192, 23, 2}, {0.5f, 134, 21, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Start();
        Rf().dizzyPhase = 1;
        Pend(StrikeRecord(0), c.y);
        R().ApplyHit();
        EXPECT_EQ(Rf().nextActionId, c.action);
        EXPECT_EQ(Rf().state.nextStateKind, c.kind);
        EXPECT_EQ(Rf().state.hitEntryIndex, c.entry);
        battle_.reset();
    }
}

TEST_F(HitTest, ArmorAbsorbsOrBreaks) {
    struct Case {
        const char* name;
        uint16_t boxFlags;
        int32_t state;
        int32_t entry;
        int32_t nextAction;
        int32_t vitality;
        int32_t attachedEffect;
        int32_t sound;
    };
    // The absorbed hit reports guard entry 3, yet its damage comes from open entry 0: half of 100,
    // leaving 950. A next action of -1 means that no reaction is waiting.
    const Case cases[] = {
        // Absorbed: guard entry 3, the hit entry's damage at the armor's 50 percent, no reaction.
        {"absorb", 0, 2, 3, -1, 950, 35, 127},
        // A breaking box takes the armor away and the hit lands in full.
        {"break", kBoxBreaksAbsorb, 4, 0, 131, 900, 36, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        Rf().armorEntries[0] = {16, 1, -1, 0, 1, 0, 50, 0, 7, 1};
        Action::BoxRecord record = StrikeRecord(0);
        record.flags = c.boxFlags;
        Pend(record);
        R().ApplyHit();
        EXPECT_EQ(Rf().absorbArmorState, c.state);
        EXPECT_EQ(Rf().armorEntries[0].active, 0);  // its one hit is used up
        EXPECT_EQ(Rf().state.hitEntryIndex, c.entry);
        EXPECT_EQ(Rf().nextActionId, c.nextAction);
        EXPECT_EQ(Rf().vitality, IntToFixed(c.vitality));
        bool attached = false;
        // The log holds played and attached effects together, and entry 0 can add its own effect
        // 101, so the search asks for an attached one with the right id that is bound to the
        // receiver.
        for (const Testing::EffectLog& e : battle_->Log().effects)
            attached =
                attached || (e.attached && e.id == c.attachedEffect && e.request.owner == &R());
        EXPECT_TRUE(attached);
        EXPECT_EQ(HitBattle::CountPlays(c.sound), 1);
        battle_.reset();
    }
}

TEST_F(HitTest, AReactionBaseOfMinusOneHoldsTheReceiverInTheOpponentsThrow) {
    Start();
    Pend(StrikeRecord(1, 2));
    R().ApplyHit();
    EXPECT_TRUE(A().IsHoldingThrow());
    // The hold replaces the entry's own receiver_stop of 4; the receiver stays frozen until the
    // throw lets go.
    EXPECT_EQ(R().GetStopTimerRemaining(), IntToFixed(kThrowHoldStop));
    EXPECT_EQ(Rf().nextActionId, -1);
    // Consumed without a reaction: the state stays, the pending hit is gone.
    const int32_t kind = Rf().stateKind;
    R().ConsumeHit();
    EXPECT_EQ(Rf().stateKind, kind);
    EXPECT_FALSE(R().HasPendingHit());
}

TEST_F(HitTest, JugglesStartFromTheEntryAndGrowByTheBoxesJuggleAdd) {
    Start();
    // State kind 2 selects air entry 2, whose juggle value 3 starts the counter. The second blow
    // adds only the box's amount, giving 4, and not the entry's 3 again.
    Rf().stateKind = 2;  // airborne
    Pend(StrikeRecord(0));
    R().ApplyHit();
    EXPECT_EQ(Rf().airHitCounter, 3);
    R().ConsumeHit();
    // ConsumeHit has moved the fighter into its reaction state, so the airborne state is set again
    // for the second blow to meet the same conditions.
    Rf().stateKind = 2;
    Pend(StrikeRecord(0));
    R().ApplyHit();
    EXPECT_EQ(Rf().airHitCounter, 4);
}

TEST_F(HitTest, ConsumeHitEntersTheReactionAndClearsThePendingHit) {
    Start();
    Pend(StrikeRecord(0, 1, 0));
    Rf().stateKind = ToInt(StateKind::Stand);
    R().ApplyHit();
    R().ConsumeHit();
    // The state before the reaction is saved when the hit is consumed, because stateKind itself is
    // overwritten by the hit stun.
    EXPECT_EQ(Rf().hit.kindAtHit, ToInt(StateKind::Stand));
    EXPECT_EQ(Rf().stateKind, ToInt(StateKind::HitStun));
    EXPECT_EQ(Rf().state.quickRiseAllowed, 1);
    EXPECT_FALSE(R().HasPendingHit());
    EXPECT_EQ(Rf().hitHeight, -1);
    EXPECT_EQ(Rf().state.hitTable, nullptr);
    EXPECT_EQ(Rf().state.appliedHitEntry, nullptr);
    // The hit's owner stays for the corner push-back of the frame.
    EXPECT_EQ(Rf().hit.hitOwner, &A());
}

// The missing table is noticed when the hit is applied, not when it is recorded. ApplyHit then
// returns a scale of one and clears the request, and a ConsumeHit after it leaves the state alone.
TEST_F(HitTest, APendingHitWithoutATableIsDropped) {
    Start();
    Pend(StrikeRecord(9));  // no table 9
    EXPECT_TRUE(R().HasPendingHit());
    EXPECT_EQ(R().ApplyHit(), kFixedOne);
    EXPECT_FALSE(R().HasPendingHit());
    EXPECT_EQ(Rf().vitality, IntToFixed(1000));
    R().ConsumeHit();
    EXPECT_EQ(Rf().stateKind, 0);
}

TEST_F(HitTest, AScriptedStrikeLandsThroughThePassesAndTheNextFrame) {
    Start();
    // Fighter 1 plays its strike; the box command places a strike box on its body centre.
    Action::Actor::StartAction(&A(), 600);
    Action::UpdateAction(&A(), kFixedOne);
    Action::PlaceBoxes(&A());
    const BoxEntry* box = A().GetBoxPool(kListStrike)->FirstLive();
    ASSERT_NE(box, nullptr);
    // The quad is set relative to the box that was really placed, 0.2 to its side and at the same
    // height, so the overlap does not depend on where the fighters start.
    SetHurtQuad(R(), 3, box->quad.centre[0] - 0.2f, box->quad.centre[1]);
    Actor* const fighters[2] = {&R(), &A()};
    RunCollisionPasses(fighters);
    ASSERT_TRUE(R().HasPendingHit());
    // Fighter 0 plays no attack, so the passes must leave a hit on one side only.
    EXPECT_FALSE(A().HasPendingHit());
    // A single frame both applies and consumes the hit: the damage of attack 0 is taken, the hit
    // stun entered and the request gone. Both stop timers run afterwards, although only the
    // receiver's frame was played.
    Testing::RunFighterFrame(R());
    EXPECT_FALSE(R().HasPendingHit());
    EXPECT_EQ(Rf().stateKind, ToInt(StateKind::HitStun));
    EXPECT_EQ(Rf().hit.kindAtHit, ToInt(StateKind::Stand));
    EXPECT_EQ(Rf().vitality, IntToFixed(900));
    EXPECT_TRUE(R().IsStopTimerActive());
    EXPECT_TRUE(A().IsStopTimerActive());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
