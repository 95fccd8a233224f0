// The collision passes: pending hits from attack boxes with their box tests, spending and
// armor; throws ending the pass; clashes; projectile hits, cancels and clashes; the push
// separation and the walls with the corner push-back.
#include "battle/fighter/actor/chara_collision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/world/effect/effect_actor.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::AddAttackBox;
using Testing::HitBattle;
using Testing::HitLog;
using Testing::MakeQuad;
using Testing::SetHurtQuad;
using Testing::StrikeRecord;
using Testing::TestProjectile;

// Entry 0 answers a plain hit and entry 3 a guard. Their damage (50 against 5) and sounds differ,
// so a test can tell from the result which entry was read: 5 damage marks a guarded stage object,
// and sounds 21 and 22 mark a projectile clash.
const std::string kTables = R"(
hittable 0
  entry 0 damage=50 reaction=0 reaction_action=0 receiver_stop=7 receiver_shake=4 effect1=101 effect2=-1 sound1=20 sound2=-1 voice=-1
  entry 3 damage=5 reaction=2 reaction_action=0 effect1=40 effect2=-1 sound1=21 sound2=22 voice=-1
end
)";

// The tests that loop over cases call SetUp() themselves for each case and end it with
// battle_.reset(), so spent boxes, counters and pending hits cannot leak from one case into the
// next.
class CollisionTest : public ::testing::Test {
protected:
    // emplace destroys a battle that still exists before it builds the new one, so a loop may call
    // this on its first turn although gtest has already run it. Both fighters get the same script.
    void SetUp() override {
        const std::string script = Testing::FighterScriptWith(kTables);
        battle_.emplace(script, script);
    }
    // References and pointers from these helpers belong to the current battle and dangle after a
    // reset, so loops must fetch them again once SetUp() has run.
    Actor& F(int32_t side) { return battle_->Fighter(side); }
    ActorFields& Fx(int32_t side) { return battle_->Fields(side); }
    HitLog& Log() { return battle_->Log(); }
    Actor* const* Fighters() { return battle_->Fighters(); }
    CollisionPool* Projectiles(int32_t player, int32_t list) {
        return Log().projectilePools[player][list].get();
    }
    // Gives the fighter a push quad of half-width 0.2 centred on x, so its body edge lies 0.2
    // beyond its position. Mask 1 makes quad 0 the only active one.
    void Place(int32_t side, float x) {
        const float p[4] = {x, 0.0f, 0.0f, 1.0f};
        F(side).SetPosition(p);
        // The screen limit is tested on the centre-relative x, so that value has to be refreshed
        // after the move.
        Action::UpdateRelativePosition(&F(side));
        Fx(side).pushQuads[0] = MakeQuad(x, 1.0f, 0.2f, 0.5f);
        Fx(side).effectiveCollisionMasks[0] = 1;
    }

    // Empty between a reset and the next SetUp(); the helpers dereference it without a check.
    std::optional<HitBattle> battle_;
};

// Calls the fighter pass alone, so no stage or clash pass can touch the box. Only fighter 0 gets a
// hurt quad and only fighter 1 an attack box, so the hit can go one way only.
TEST_F(CollisionTest, AStrikeRecordsAPendingHitAndSpendsItsLastHit) {
    SetHurtQuad(F(0), 3, -0.5f, 1.0f);
    Action::BoxRecord record = StrikeRecord(0, 1, 2);
    record.startValue = 4;
    BoxEntry* box = AddAttackBox(F(1).GetBoxPool(kListStrike), &F(1), record, -0.3f, 1.0f);
    PassFighterHits(Fighters());
    const ActorFields& r = Fx(0);
    ASSERT_TRUE(F(0).HasPendingHit());
    EXPECT_EQ(r.hit.guardThreat, 1);
    EXPECT_EQ(r.hit.hitRequestKind, 1);
    EXPECT_EQ(r.hitHeight, 2);
    EXPECT_EQ(r.hit.hitOwner, &F(1));
    EXPECT_EQ(r.hit.hitStartValue, 4);
    EXPECT_EQ(r.state.hitTable, F(1).GetActionFile()->GetHitTable(0));
    // Halfway from the hurt quad's centre to the box's.
    EXPECT_FLOAT_EQ(r.hit.hitPosition[0][0], -0.4f);
    EXPECT_FLOAT_EQ(r.hit.hitPosition[0][1], 1.0f);
    EXPECT_EQ(box->state, kBoxSpent);
    EXPECT_FALSE(F(1).HasPendingHit());
    // The spent box reaches nobody else this frame.
    Fx(0).hit.hitRequestKind = kHitRequestNone;
    // The box is still in the list and still overlaps the hurt quad, so the refusal comes from its
    // spent state.
    EXPECT_FALSE(TryHit(&F(0), F(1).GetBoxPool(kListStrike), 3));
}

// The limit of 2 hits belongs to the group, not to the single box. The first TryHit raises the
// counter from 0 to 1 and leaves the box live; the second reaches 2, spends the box that hit and
// sets the group's off bit.
TEST_F(CollisionTest, AGroupCountsItsHitsAndSwitchesOffWithTheLast) {
    SetHurtQuad(F(0), 3, -0.5f, 1.0f);
    Action::BoxRecord record = StrikeRecord(0, 1, 0, 2);
    record.group = 2;
    CollisionPool* strikes = F(1).GetBoxPool(kListStrike);
    BoxEntry* first = AddAttackBox(strikes, &F(1), record, -0.3f, 1.0f);
    BoxEntry* second = AddAttackBox(strikes, &F(1), record, -0.3f, 1.0f);
    EXPECT_TRUE(TryHit(&F(0), strikes, 3));
    EXPECT_EQ(F(1).GetCounter(2), 1);
    EXPECT_EQ(first->state, kBoxLive);
    EXPECT_TRUE(TryHit(&F(0), strikes, 3));
    EXPECT_EQ(first->state, kBoxSpent);
    EXPECT_NE(F(1).GetFlagWord(2) & kGroupOffBit, 0u);
    // The other box of the switched-off group is spent when it is tested.
    EXPECT_FALSE(CanHit(second, &F(0)));
    // CanHit is not a pure query: a box of a switched-off group stays live until this call spends
    // it.
    EXPECT_EQ(second->state, kBoxSpent);
}

TEST_F(CollisionTest, TheBoxTestsFollowTheReceiverAndTheBoxFlags) {
    struct Case {
        const char* name;
        int32_t stateKind;  // 0 stand, 1 crouch, 2 air
        int32_t airHitCounter;
        // Goes into the record's third value: 3 refuses an airborne receiver, 4 refuses a grounded
        // one, and 0 sets no such limit.
        int32_t condition;
        uint16_t flags;
        int32_t ownerDesired;  // the owner faces side 1; desiring side 0 turns its back
        bool ownerHalted;
        bool knockedOut;
        bool hits;
    };
    // Rows differ from "plain" only in the fields their name speaks of. The juggle limit is 3 in
    // each row, so an air hit counter of 3 still passes and 4 is refused.
    const Case cases[] = {
        {"plain", 0, -1, 0, 0, 1, false, false, true},
        {"juggle at the limit", 2, 3, 0, 0, 1, false, false, true},
        {"juggle past the limit", 2, 4, 0, 0, 1, false, false, false},
        {"grounded only against air", 2, -1, 3, 0, 1, false, false, false},
        {"airborne only against ground", 0, -1, 4, 0, 1, false, false, false},
        {"misses standing", 0, -1, 0, kBoxMissesStanding, 1, false, false, false},
        {"misses crouching", 1, -1, 0, kBoxMissesCrouching, 1, false, false, false},
        {"misses crouching, standing", 0, -1, 0, kBoxMissesCrouching, 1, false, false, true},
        {"misses airborne", 2, -1, 0, kBoxMissesAirborne, 1, false, false, false},
        {"misses knocked out", 0, -1, 0, kBoxMissesKnockedOut, 1, false, true, false},
        {"behind only from the front", 0, -1, 0, kBoxOnlyFromBehind, 1, false, false, false},
        {"back turned", 0, -1, 0, 0, 0, false, false, false},
        {"behind only with the owner's side", 0, -1, 0, kBoxOnlyFromBehind | kBoxOwnerFacingSide, 0,
         false, false, true},
        {"halted owner", 0, -1, 0, 0, 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Fx(0).stateKind = c.stateKind;
        Fx(0).airHitCounter = c.airHitCounter;
        Fx(0).knockedOut = c.knockedOut ? 1 : 0;
        F(1).SetDesiredFacing(c.ownerDesired);
        // A running stop timer is what makes the owner count as halted.
        if (c.ownerHalted) F(1).StartStopTimer(IntToFixed(3));
        Action::BoxRecord record = StrikeRecord(0, 1, c.condition);
        record.juggleLimit = 3;
        record.flags = c.flags;
        BoxEntry* box = AddAttackBox(F(1).GetBoxPool(kListStrike), &F(1), record, -0.3f, 1.0f);
        // No hurt quad is placed, because CanHit judges the box, its owner and the receiver's
        // state; overlap is left to TryHit.
        EXPECT_EQ(CanHit(box, &F(0)), c.hits);
        battle_.reset();
    }
}

TEST_F(CollisionTest, ArmorMatchesKindBoxHeightStartAndSide) {
    struct Case {
        const char* name;
        uint32_t kindMask;
        uint8_t conditions;
        int8_t start;
        int32_t height;
        // Reverses the front-only test: a receiver that has turned away is refused without the
        // marker and accepted with it, as the last two rows show.
        bool behind;
        int32_t desired;  // the receiver faces side 0
        bool breaks;
        int32_t result;
    };
    const Case cases[] = {
        {"absorbs", 16, 0, 0, 0, false, 0, false, 1},
        {"breaks", 16, 0, 0, 0, false, 0, true, 3},
        {"other hit kind", 32, 0, 0, 0, false, 0, false, 0},
        {"low bit against a low", 16, 0x04, 0, 2, false, 0, false, 1},
        {"low bit against an overhead", 16, 0x04, 0, 1, false, 0, false, 0},
        {"start value at least the hit's", 16, 0, 5, 0, false, 0, false, 1},
        {"start value below the hit's", 16, 0, 2, 0, false, 0, false, 0},
        {"front only, facing", 16, 0x20, 0, 0, false, 0, false, 1},
        {"front only, turned", 16, 0x20, 0, 0, false, 1, false, 0},
        {"front only, from behind", 16, 0x20, 0, 0, true, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ActorFields& r = Fx(0);
        // The fifth value is the remaining hits (2), the seventh the damage percentage (40) and
        // the last the active flag.
        r.armorEntries[0] = {c.kindMask, 1, 3, c.start, 2, c.conditions, 40, 0, 9, 1};
        // The hit starts at 3, so an entry with 5 takes it and one with 2 does not. An entry with
        // 0 takes it as well, so 0 means that no start value is compared.
        r.hit.hitStartValue = 3;
        r.hitHeight = c.height;
        F(0).SetDesiredFacing(c.desired);
        EXPECT_EQ(MatchArmor(&F(0), &F(1), 16, 1, c.breaks, c.behind), c.result);
        // Only an absorbed hit is scaled: 65536 * 40 / 100 gives 26214 in fixed point. A hit that
        // breaks the armor keeps the full scale.
        EXPECT_EQ(r.damageScaleOnce, c.result == 1 ? 0x10000 * 40 / 100 : kFixedOne);
        // Absorbing and breaking both cost the entry one hit, from 2 to 1; an entry that does not
        // match keeps its 2.
        EXPECT_EQ(r.armorEntries[0].remainingHits, c.result != 0 ? 1 : 2);
        battle_.reset();
    }
    // The last hit frees the entry and clears its mask bit.
    SetUp();
    Fx(0).armorEntries[0] = {16, 1, 3, 0, 1, 0, 100, 0, 9, 1};
    // The owner may be null here, as it is for hits without an owner.
    EXPECT_EQ(MatchArmor(&F(0), nullptr, 16, 1, false, false), 1);
    EXPECT_EQ(Fx(0).armorEntries[0].active, 0);
    EXPECT_EQ(F(0).GetMaskWord() & 8, 0u);
}

// Both fighters are in reach of each other: the throw meets fighter 0's kind-2 hurt quad and the
// strike fighter 1's kind-3 quad. The throw is tested first and ends the pass, so the strike
// records nothing.
TEST_F(CollisionTest, ALandedThrowEndsThePassAndMarksItsOwnerUnderTheThrowFlag) {
    battle_->GetSystem()->SetThrowFlag(true);
    SetHurtQuad(F(0), 2, -0.5f, 1.0f);
    SetHurtQuad(F(1), 3, 0.5f, 1.0f);
    AddAttackBox(F(1).GetBoxPool(kListThrow), &F(1), StrikeRecord(0, 2), -0.3f, 1.0f);
    AddAttackBox(F(0).GetBoxPool(kListStrike), &F(0), StrikeRecord(0), 0.3f, 1.0f);
    PassFighterHits(Fighters());
    EXPECT_EQ(Fx(0).hit.hitRequestKind, kHitRequestThrow);
    EXPECT_FALSE(F(1).HasPendingHit());
    EXPECT_EQ(F(1).GetMarkFlag(), 1);
    battle_->GetSystem()->SetThrowFlag(false);
}

// The hurt quads at -1.5 and 1.5 are out of reach while the strikes at -0.1 and 0.1 overlap, so
// the boxes meet each other but no body. All nine passes run, so a second clash later in the frame
// would show in the counts.
TEST_F(CollisionTest, OverlappingStrikesClashOnce) {
    SetHurtQuad(F(0), 3, -1.5f, 1.0f);
    SetHurtQuad(F(1), 3, 1.5f, 1.0f);
    BoxEntry* a = AddAttackBox(F(0).GetBoxPool(kListStrike), &F(0), StrikeRecord(0), -0.1f, 1.0f);
    BoxEntry* b = AddAttackBox(F(1).GetBoxPool(kListStrike), &F(1), StrikeRecord(0), 0.1f, 1.0f);
    RunCollisionPasses(Fighters());
    EXPECT_FALSE(F(0).HasPendingHit());
    EXPECT_FALSE(F(1).HasPendingHit());
    EXPECT_EQ(a->state, kBoxSpent);
    EXPECT_EQ(b->state, kBoxSpent);
    int32_t clashEffects = 0;
    // Counts over the whole log, because the clash makes one effect for the pair and not one for
    // each fighter.
    for (const Testing::EffectLog& e : Log().effects) clashEffects += e.id == 30 ? 1 : 0;
    EXPECT_EQ(clashEffects, 1);
    EXPECT_EQ(HitBattle::CountPlays(116), 1);
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(F(side).GetStopTimerRemaining(), IntToFixed(7));
        EXPECT_EQ(F(side).GetShakeTimerRemaining(), IntToFixed(4));
        EXPECT_NE(F(side).GetStateFlags(0) & 4, 0u);
    }
}

// Three phases share one battle. Their boxes sit at heights 1, 2 and 3 so that leftovers of one
// phase cannot meet those of the next, and the projectile hit log keeps growing across the phases.
TEST_F(CollisionTest, ProjectilesHitAreCancelledAndClash) {
    TestProjectile shot0(0, F(0).GetActionFile());
    TestProjectile shot1(1, F(1).GetActionFile());
    const float at0[4] = {-0.2f, 1.1f, 0.0f, 1.0f};
    const float at1[4] = {0.2f, 1.1f, 0.0f, 1.0f};
    shot0.SetPosition(at0);
    shot1.SetPosition(at1);

    // A hit: the pending hit is the projectile's, at its position.
    SetHurtQuad(F(0), 3, -0.5f, 1.0f);
    BoxEntry* hit =
        AddAttackBox(Projectiles(1, kListStrike), &shot1, StrikeRecord(0, 3), -0.3f, 1.0f);
    PassFighterHits(Fighters());
    EXPECT_EQ(Fx(0).hit.hitOwner, &shot1);
    // The projectile stands at 0.2 while its box is at -0.3. A fighter's own strike would give the
    // midpoint -0.4 here, so 0.2 shows that the projectile's position was taken.
    EXPECT_FLOAT_EQ(Fx(0).hit.hitPosition[0][0], 0.2f);
    EXPECT_EQ(hit->state, kBoxSpent);
    ASSERT_EQ(Log().projectileHits.size(), 1u);

    // A cancel: the cancelling box and the projectile box are both spent, every group of the
    // projectile is switched off.
    BoxEntry* shot =
        AddAttackBox(Projectiles(1, kListStrike), &shot1, StrikeRecord(0, 3, 0, 5), 0.0f, 2.0f);
    BoxEntry* cancel =
        AddAttackBox(F(0).GetBoxPool(kListCancel), &F(0), StrikeRecord(0), 0.0f, 2.0f);
    PassProjectileCancel(Fighters());
    EXPECT_EQ(shot->state, kBoxSpent);
    EXPECT_EQ(cancel->state, kBoxSpent);
    // The shot could hit five times and had not hit yet. The cancel sets its hit count straight to
    // the limit of 5 instead of adding one.
    EXPECT_EQ(shot->data->further[0], 5);
    // The shot's box has no group, so the off bit in word 31 can only come from switching off all
    // groups.
    EXPECT_NE(shot1.GetFlagWord(31) & kGroupOffBit, 0u);
    EXPECT_EQ(Log().projectileHits.size(), 2u);

    // A clash of two projectiles: both spent, each plays its guard entry's two sounds.
    Sound::ClearLog();
    BoxEntry* p0 =
        AddAttackBox(Projectiles(0, kListSecondary), &shot0, StrikeRecord(0, 3), 0.0f, 3.0f);
    BoxEntry* p1 =
        AddAttackBox(Projectiles(1, kListSecondary), &shot1, StrikeRecord(0, 3), 0.1f, 3.0f);
    PassProjectileClash(Fighters());
    EXPECT_EQ(p0->state, kBoxSpent);
    EXPECT_EQ(p1->state, kBoxSpent);
    EXPECT_EQ(HitBattle::CountPlays(21), 2);
    EXPECT_EQ(HitBattle::CountPlays(22), 2);
}

// With equal flags each fighter moves 0.05, from 0.15 to 0.2 on its side. When one of them stays
// or is held by its wall, the other moves the whole 0.1 and ends at 0.25.
TEST_F(CollisionTest, PushBoxesShareTheOverlapByTheirPushFlagsAndWalls) {
    struct Case {
        const char* name;
        uint32_t flags0;
        uint32_t wall0;
        float x0;
        float x1;
    };
    // Fighters at -0.15 and 0.15 with push quads 0.4 wide overlap by 0.1.
    const Case cases[] = {
        {"equal flags halve it", 0, 0, -0.2f, 0.2f},
        {"the pusher stays", 0x800, 0, -0.15f, 0.25f},
        {"the other gives way", 0x1000, 0, -0.25f, 0.15f},
        {"a fighter at its wall passes its share on", 0, 1, -0.15f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Place(0, -0.15f);
        Place(1, 0.15f);
        if (c.flags0 != 0) Action::AddScriptFlags(&F(0), c.flags0, 0);
        // Set by hand here; in RunSeparation the first KeepInsideWalls finds the contact and the
        // second SeparateFighters uses it.
        Fx(0).wallContact = c.wall0;
        SeparateFighters(Fighters());
        EXPECT_NEAR(F(0).GetPosition()[0], c.x0, 1e-6f);
        EXPECT_NEAR(F(1).GetPosition()[0], c.x1, 1e-6f);
        // The push quad has to move with the fighter, or the next separation step would measure
        // the old overlap again.
        EXPECT_NEAR(Fx(0).pushQuads[0].centre[0], c.x0, 1e-6f);
        // The contact mask names the other fighter by player index: 1 << 1 for fighter 0 and 1 <<
        // 0 for fighter 1.
        EXPECT_EQ(Fx(0).hit.pushContacts, 2u);
        EXPECT_EQ(Fx(1).hit.pushContacts, 1u);
        battle_.reset();
    }
}

// Fighter 0 is brought from -3.0 to the limit at -2.5, a correction of 0.5. If it is in hit stun
// from the other fighter's own attack, that fighter is moved by the same 0.5, from 1.0 to 1.5.
TEST_F(CollisionTest, TheScreenLimitHoldsAndTheCornerPushesTheAttackerBack) {
    struct Case {
        const char* name;
        int32_t stateKind;
        bool projectileOwner;
        float x1;
    };
    const Case cases[] = {
        {"standing alone", 0, false, 1.0f},
        {"hit stun pushes the attacker back", ToInt(StateKind::HitStun), false, 1.5f},
        {"not by a projectile's hit", ToInt(StateKind::HitStun), true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Place(0, -3.0f);
        Place(1, 1.0f);
        TestProjectile shot(1, nullptr);
        Fx(0).stateKind = c.stateKind;
        // The cast gives both branches the common base type, which the conditional operator needs.
        Fx(0).hit.hitOwner = c.projectileOwner ? static_cast<Action::Actor*>(&shot) : &F(1);
        KeepInsideWalls(Fighters(), true);
        EXPECT_NEAR(F(0).GetPosition()[0], -2.5f, 1e-6f);
        EXPECT_EQ(Fx(0).wallContact, 1u);
        EXPECT_NEAR(F(1).GetPosition()[0], c.x1, 1e-6f);
        battle_.reset();
    }
    // Without the round timer the stage wall holds the body edge instead.
    SetUp();
    battle_->GetSystem()->SetFlowControl(true, false);
    Place(0, -7.5f);  // body edge at -7.7
    Place(1, 7.0f);   // body edge at 7.2: inside
    KeepInsideWalls(Fighters(), true);
    // The edge at -7.7 is 0.2 past the wall at -7.5, so the fighter moves to -7.3. The screen
    // limit of 2.5 would have moved both fighters much further.
    EXPECT_NEAR(F(0).GetPosition()[0], -7.3f, 1e-5f);
    EXPECT_NEAR(F(1).GetPosition()[0], 7.0f, 1e-6f);
    EXPECT_EQ(Fx(1).wallContact, 0u);
}

// The hit has no owner, so its reaction must come from the built-in table, and whatever applies it
// has to cope with a null owner.
TEST_F(CollisionTest, StageHazardsHitWithTheBuiltInTableAndNoOwner) {
    SetHurtQuad(F(0), 1, -0.5f, 1.0f);
    battle_->Stage().hazards.push_back(MakeQuad(-0.2f, 1.0f, 0.2f, 0.2f));
    RunCollisionPasses(Fighters());
    const ActorFields& r = Fx(0);
    ASSERT_TRUE(F(0).HasPendingHit());
    EXPECT_EQ(r.hit.hitOwner, nullptr);
    EXPECT_EQ(r.hitHeight, 2);
    EXPECT_EQ(r.hit.hitAttributes, 28);
    EXPECT_EQ(r.hitAttackId, -1);
    EXPECT_EQ(r.state.hitTable, GetHazardHitTable());
    ASSERT_EQ(battle_->Stage().hazardContacts.size(), 1u);
    // Hazard 0 was touched from side 0: the hurt quad at -0.5 lies left of the hazard's centre at
    // -0.2.
    EXPECT_EQ(battle_->Stage().hazardContacts[0], std::make_pair(0, 0));
    // One showing per fighter, although only fighter 0 was given a hurt quad.
    EXPECT_EQ(battle_->Stage().hurtBoxesShown, 2);
    F(0).ApplyHit();
    EXPECT_EQ(Fx(0).nextActionId, 146);
    EXPECT_EQ(Fx(0).state.nextStateKind, ToInt(StateKind::HitStun));
    EXPECT_EQ(Fx(0).vitality, IntToFixed(1000));
}

// The box at 1.9 overlaps the object at 2.0. An open object takes entry 0's damage of 50, a
// guarded one entry 3's damage of 5 together with sound 110.
TEST_F(CollisionTest, StageObjectsTakeTheHitEntryOrTheGuardEntry) {
    struct Case {
        bool guarded;
        int32_t damage;
        int32_t sound;  // 110 for a guarded object
    };
    for (const Case& c : {Case{false, 50, -1}, Case{true, 5, 110}}) {
        SCOPED_TRACE(c.guarded);
        SetUp();
        battle_->Stage().objects.push_back({MakeQuad(2.0f, 1.0f, 0.3f, 0.3f), c.guarded, 0});
        BoxEntry* box =
            AddAttackBox(F(1).GetBoxPool(kListStrike), &F(1), StrikeRecord(0), 1.9f, 1.0f);
        RunCollisionPasses(Fighters());
        EXPECT_EQ(box->state, kBoxSpent);
        EXPECT_EQ(battle_->Stage().objects[0].damage, c.damage);
        // Pass 1 shows the box to the stage while it is still live; the object pass that spends it
        // comes later in the fixed order.
        EXPECT_EQ(battle_->Stage().attackBoxesShown, 1);
        if (c.sound >= 0) {
            EXPECT_EQ(HitBattle::CountPlays(c.sound), 1);
        }
        battle_.reset();
    }
}

// Uses the battle's own effect unit in place of the logged pools of the tests above, so the pass
// has to find the projectile's box through that unit's GetCollisionPool.
TEST(EffectUnitCollisionTest, TheEffectUnitsProjectilesHitAndEndSpent) {
    const std::string script = Testing::FighterScriptWith(kTables);
    HitBattle battle(script, script, 0, true);
    // The cast yields null when the unit is of another type; the assertion then stops the test
    // before the pointer is used.
    auto* effects = dynamic_cast<Effect::Unit*>(battle.GetSystem()->GetUnit(kUnitEffect));
    ASSERT_NE(effects, nullptr);
    Effect::Actor* shot = effects->AllocActor(1);
    ASSERT_NE(shot, nullptr);
    SetHurtQuad(battle.Fighter(0), 3, -0.5f, 1.0f);
    BoxEntry* box = AddAttackBox(effects->GetCollisionPool(1, kListStrike), shot,
                                 StrikeRecord(0, 3), -0.3f, 1.0f);
    PassFighterHits(battle.Fighters());
    EXPECT_EQ(battle.Fields(0).hit.hitOwner, shot);
    EXPECT_EQ(box->state, kBoxSpent);
    // Spending the box's last hit is reported to the effect unit through OnProjectileHit, and the
    // projectile ends with the hit code.
    EXPECT_EQ(shot->GetEndCode(), Effect::kEndHit);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
