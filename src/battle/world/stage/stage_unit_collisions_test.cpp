// The stage unit answering the fighters in a battle: the floor under a fighter, hazards that hit
// fighters, objects that attacks damage (with the hit effects reaching the visual-effects unit),
// the boxes the passes show it, the turn-enable area, the screen wall holding a pushed fighter
// and the stage's solid walls pushing grounded fighters out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle {
namespace {

using Chara::Testing::AddAttackBox;
using Chara::Testing::MakeQuad;
using Chara::Testing::SetHurtQuad;
using Chara::Testing::StrikeRecord;
using Testing::WorldBattle;

// Two fighters sharing this script are placed in a battle, their hurt, push or attack quads are
// set by hand, one of the fighters' passes runs, and the outcome is read from the fighters, the
// stage's collisions and the visual-effects unit. Entry 0 of the table serves plain hits and entry
// 3 guarded ones, so the damage and effect numbers expected below come from here. MakeQuad takes a
// centre and half sizes. Tests with several cases call SetUp again for a fresh battle each time.
const std::string kScript = Chara::Testing::FighterScriptWith(R"(
hittable 0
  entry 0 damage=50 reaction=0 reaction_action=0 receiver_stop=7 receiver_shake=4 effect1=101 effect2=-1 sound1=20 sound2=-1 voice=-1
  entry 3 damage=5 reaction=2 reaction_action=0 effect1=40 effect2=-1 sound1=21 sound2=22 voice=-1
end
)");

// The battle is held in an optional so that a test can drop and rebuild it. The accessors
// dereference it, so they may not be called between a reset() and the next SetUp().
class StageUnitBattleTest : public ::testing::Test {
protected:
    // emplace destroys a battle that is still there before it builds the new one, so references
    // and pointers taken from the old one end here.
    void SetUp() override { battle_.emplace(kScript, kScript); }
    Chara::Actor& F(int32_t side) { return battle_->Fighter(side); }
    Chara::ActorFields& Fx(int32_t side) { return battle_->Fields(side); }
    Stage::Unit& StageUnit() { return *battle_->Stage(); }
    Vfx::Unit& VfxUnit() { return *battle_->Vfx(); }

    std::optional<WorldBattle> battle_;
};

TEST_F(StageUnitBattleTest, AFightersFloorIsTheStagesRaisedFloorUnderItsCentre) {
    struct Case {
        const char* name;
        bool raised;
        float x;
        float floor;
    };
    // The raised floor: 0.5 high over -1.0 <= x <= 0.0.
    const Case cases[] = {
        {"flat stage", false, -0.5f, 0.0f},
        {"over the raised floor", true, -0.5f, 0.5f},
        {"on its edge", true, 0.0f, 0.5f},
        {"beside it", true, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.raised) StageUnit().SetFloorArea(0.5f, -1.0f, 0.0f);
        battle_->Place(0, c.x);
        F(0).UpdateFloorHeight();
        EXPECT_FLOAT_EQ(Fx(0).floorHeight, c.floor);
        // The flag is a by-product of the height query: it is set when the raised floor gave the
        // answer, so it must be read after UpdateFloorHeight.
        EXPECT_EQ(StageUnit().IsFloorHit(), c.floor > 0.0f);
        battle_.reset();
    }
}

// Both ends of the turn-enable area are inside it; without an area nothing is.
TEST_F(StageUnitBattleTest, TheTurnAreaHoldsFromItsMinimumToItsMaximum) {
    struct Case {
        const char* name;
        bool area;
        float x;
        bool inside;
    };
    // The area: -1.0 <= x <= 0.5.
    const Case cases[] = {
        {"no area", false, 0.0f, false},
        {"inside", true, 0.0f, true},
        {"its lower end", true, -1.0f, true},
        {"its upper end", true, 0.5f, true},
        {"past its upper end", true, 0.5001f, false},
        {"below its lower end", true, -1.0001f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.area) StageUnit().SetTurnArea(-1.0f, 0.5f);
        const Chara::IStageGroundSource& ground = StageUnit();
        // The ends themselves count as inside, while 0.0001 past either one is outside; a strict
        // comparison would fail the two end cases.
        EXPECT_EQ(ground.IsInTurnArea(c.x), c.inside);
        battle_.reset();
    }
}

TEST_F(StageUnitBattleTest, AHazardHitsTheFighterTouchingItAndKeepsTheSide) {
    // The hazard covers x from -0.4 to 0.0. The fighter's box is centred on -0.5, left of the
    // hazard's centre, which gives the side -1 below.
    const int32_t hazard = StageUnit().GetCollisions().AddHazard(MakeQuad(-0.2f, 1.0f, 0.2f, 0.2f));
    ASSERT_EQ(hazard, 0);
    SetHurtQuad(F(0), 1, -0.5f, 1.0f);
    Chara::RunCollisionPasses(battle_->Fighters());
    ASSERT_TRUE(F(0).HasPendingHit());
    // A hazard has no attacker, so the owner is null and the hit is read from the hazards' own
    // table, not from a fighter's script. Code that handles a pending hit has to allow for the
    // null.
    EXPECT_EQ(Fx(0).hit.hitOwner, nullptr);
    EXPECT_EQ(Fx(0).state.hitTable, Chara::GetHazardHitTable());
    const Stage::HazardCollision* h = StageUnit().GetCollisions().GetHazard(hazard);
    EXPECT_EQ(h->hitFlag, 1);
    EXPECT_EQ(h->hitSide, -1);  // touched from the left of its centre
    EXPECT_FALSE(F(1).HasPendingHit());
    // Both fighters' hurt boxes were shown to the stage.
    EXPECT_EQ(StageUnit().GetHurtReports(), 2u);

    // A suspended hazard hits nobody.
    SetUp();
    // The battle is a new one, so the hazard gets index 0 again. `h` above pointed into the old
    // battle and may not be used from here on.
    StageUnit().GetCollisions().AddHazard(MakeQuad(-0.2f, 1.0f, 0.2f, 0.2f));
    StageUnit().GetCollisions().SuspendHazard(0, true);
    SetHurtQuad(F(0), 1, -0.5f, 1.0f);
    Chara::RunCollisionPasses(battle_->Fighters());
    EXPECT_FALSE(F(0).HasPendingHit());
}

TEST_F(StageUnitBattleTest, AttacksDamageStageObjectsAndTheirEffectsReachTheVisualEffects) {
    struct Case {
        const char* name;
        bool guarded;
        int32_t life;
        int32_t lifeAfter;
        int32_t damageClass;
        bool destroyed;
        int32_t effect;  // of the hit entry (0) or the guard entry (3)
    };
    // Entry 0 takes 50: 100 leaves 50, and 50 leaves 0 and breaks the object. The guarded object
    // takes the 5 of entry 3 and reaches 0 too, yet it isn't destroyed and its damage class is 0.
    const Case cases[] = {
        {"an object takes the hit entry's damage", false, 100, 50, 1, false, 101},
        {"the last life point breaks it", false, 50, 0, 1, true, 101},
        {"a guarded object takes the guard entry and stays", true, 5, 0, 0, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int32_t object = StageUnit().GetCollisions().AddObject(
            MakeQuad(2.0f, 1.0f, 0.3f, 0.3f), c.life, c.guarded);
        BoxEntry* box =
            AddAttackBox(F(1).GetBoxPool(Chara::kListStrike), &F(1), StrikeRecord(0), 1.9f, 1.0f);
        Chara::RunCollisionPasses(battle_->Fighters());
        // Striking a stage object uses the attack box up.
        EXPECT_EQ(box->state, Chara::kBoxSpent);
        const Stage::ObjectCollision* o = StageUnit().GetCollisions().GetObject(object);
        EXPECT_EQ(o->life, c.lifeAfter);
        EXPECT_EQ(o->hitFlag, 1);
        EXPECT_EQ(o->damageClass, c.damageClass);
        // Life 0 alone doesn't mean destroyed, as the guarded case shows, so the two are checked
        // separately.
        EXPECT_EQ(o->destroyed, c.destroyed);
        // A broken object is no longer tested.
        EXPECT_EQ(StageUnit().GetObjectBox(object) == nullptr, c.destroyed);
        EXPECT_EQ(StageUnit().GetAttackBoxReports(), 1u);
        const Vfx::HitEffectRecord* effect = VfxUnit().GetHitEffect(0);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->id, c.effect);
        EXPECT_EQ(effect->request.owner, &F(1));
        // Midway between the two centres: (1.9 + 2.0) / 2 = 1.95.
        EXPECT_FLOAT_EQ(effect->request.position[0], 1.95f);  // between box and object
        battle_.reset();
    }
}

TEST_F(StageUnitBattleTest, TheScreenWallHoldsAFighterPushedIntoItAndPushesThePusherBack) {
    // Position and push quad are set together so that they agree; the separation compares the
    // quads and moves the fighters.
    const auto place = [this](int32_t side, float x) {
        battle_->Place(side, x);
        Fx(side).pushQuads[0] = MakeQuad(x, 1.0f, 0.2f, 0.5f);
        Fx(side).effectiveCollisionMasks[0] = 1;
    };
    place(0, -Chara::kScreenLimitX);          // at the left screen limit
    // The half widths add up to 0.4 but the centres are only 0.3 apart, hence the 0.1.
    place(1, -Chara::kScreenLimitX + 0.3f);   // push quads overlapping by 0.1
    Action::AddScriptFlags(&F(1), 0x800, 0);  // fighter 1 pushes: fighter 0 would give way
    Chara::RunSeparation(battle_->Fighters());
    EXPECT_NEAR(F(0).GetPosition()[0], -Chara::kScreenLimitX, 1e-5f);
    EXPECT_EQ(Fx(0).wallContact & 1u, 1u);
    // Fighter 0 can't go further left, so the pusher takes the whole 0.1 itself: 0.3 + 0.1 = 0.4
    // from the limit.
    EXPECT_NEAR(F(1).GetPosition()[0], -Chara::kScreenLimitX + 0.4f, 1e-5f);
}

TEST_F(StageUnitBattleTest, AStageWallPushesAGroundedFighterOutAlongX) {
    struct Case {
        const char* name;
        float x;         // the fighter's push quad is 0.4 wide
        bool airborne;   // the walls leave airborne fighters alone
        bool suspended;  // a suspended wall pushes nobody
        float after;
    };
    // The wall spans -1.0 <= x <= 0.0.
    const Case cases[] = {
        {"overlapping its right side", 0.1f, false, false, 0.2f},
        {"overlapping its left side", -1.15f, false, false, -1.2f},
        {"clear of it", 0.25f, false, false, 0.25f},
        {"airborne", 0.1f, true, false, 0.1f},
        {"suspended", 0.1f, false, true, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int32_t wall =
            StageUnit().GetCollisions().AddSolid(MakeQuad(-0.5f, 1.0f, 0.5f, 1.0f));
        if (c.suspended) StageUnit().GetCollisions().SuspendSolid(wall, true);
        battle_->Place(0, c.x);
        // The other fighter stands far off, so only the wall can move fighter 0.
        battle_->Place(1, 3.0f);
        Fx(0).pushQuads[0] = MakeQuad(c.x, 1.0f, 0.2f, 0.5f);
        Fx(0).effectiveCollisionMasks[0] = 1;
        if (c.airborne) Fx(0).stateKind = 2;  // jumping
        ASSERT_EQ(F(0).IsAirborne(0), c.airborne);
        Chara::SeparateFighters(battle_->Fighters());
        // At 0.1 the push quad covers -0.1 to 0.3 and reaches 0.1 into the wall, so the fighter
        // goes to 0.2, its half width from the wall's edge. At -1.15 the overlap on the left is
        // 0.05, which leads to -1.2.
        EXPECT_NEAR(F(0).GetPosition()[0], c.after, 1e-5f);
        // The push quad has to move with the fighter, or a later test against it would still see
        // the overlap.
        EXPECT_NEAR(Fx(0).pushQuads[0].centre[0], c.after, 1e-5f);
        battle_.reset();
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Battle {
namespace {

// A Coli object's square of half size 0.3 at (x, y), its quad built as the stage's update would.
int32_t AddColiAt(Stage::Unit& stage, float x, float y, uint32_t flags) {
    Stage::CollisionManager& m = stage.GetCollisions();
    const int32_t slot = m.CreateColi();
    Stage::ColiObject* c = m.GetColiAt(slot);
    c->position[0] = x;
    c->position[1] = y;
    const float corners[4][2] = {{-0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, -0.3f}, {-0.3f, -0.3f}};
    for (int p = 0; p < 4; ++p) {
        c->points[p][0] = corners[p][0];
        c->points[p][1] = corners[p][1];
    }
    c->flags = flags;
    const float origin[3] = {};
    // Points, position and flags are set before this update builds the quad. It updates the
    // objects added earlier as well and clears their hit marks, so all objects must be added
    // before the pass under test runs.
    m.Update(origin, 1.0f);
    return slot;
}

TEST_F(StageUnitBattleTest, TheFightersPassesRecordTheirHitsOnColiObjects) {
    const int32_t body = AddColiAt(StageUnit(), -0.5f, 1.0f, Stage::kColiBodyAll);
    // This object admits only attacks and lies at the attack box, while the one before admits only
    // bodies and lies on fighter 0. One run of the passes therefore covers both kinds of hit.
    const int32_t attacked = AddColiAt(StageUnit(), 2.0f, 1.0f, Stage::kColiAttack);
    const int32_t untouched = AddColiAt(StageUnit(), 4.0f, 1.0f, Stage::kColiBodyAll);
    SetHurtQuad(F(0), 1, -0.5f, 1.0f);
    AddAttackBox(F(1).GetBoxPool(Chara::kListStrike), &F(1), StrikeRecord(0), 1.9f, 1.0f);
    Chara::RunCollisionPasses(battle_->Fighters());
    const Stage::CollisionManager& m = StageUnit().GetCollisions();
    EXPECT_EQ(m.GetColiAt(body)->hitFlag, 1);
    EXPECT_EQ(m.GetColiAt(body)->hitKind, 0) << "a fighter in a plain state";
    EXPECT_EQ(m.GetColiAt(attacked)->hitKind, Stage::kColiHitAttack);
    // The attack box is at 1.9 and the object at 2.0, so the direction along x is -1.
    EXPECT_FLOAT_EQ(m.GetColiAt(attacked)->hitDirection[0], -1.0f) << "the box came from its left";
    EXPECT_EQ(m.GetColiAt(untouched)->hitFlag, 0);
    // The stage's next update clears the marks; the hit objects stay quiet.
    StageUnit().UpdateForTesting();
    EXPECT_EQ(m.GetColiAt(body)->hitFlag, 0);
    EXPECT_EQ(m.GetColiAt(body)->state, Stage::kBodySuspended);
}

TEST_F(StageUnitBattleTest, AChildWakesTwentyFiveStageFramesAfterAnAttackOnItsParent) {
    Stage::CollisionManager& m = StageUnit().GetCollisions();
    const int32_t parent = m.AddObject(MakeQuad(2.0f, 1.0f, 0.3f, 0.3f), 300, false);
    const int32_t child = m.AddObject(MakeQuad(4.0f, 1.0f, 0.3f, 0.3f), 100, false);
    // The link is made before the attack because the hit on the parent is what starts the child's
    // countdown.
    m.SetChild(parent, Stage::kCollisionObject, child);
    AddAttackBox(F(1).GetBoxPool(Chara::kListStrike), &F(1), StrikeRecord(0), 1.9f, 1.0f);
    Chara::RunCollisionPasses(battle_->Fighters());
    const Stage::CollisionParam* p = m.GetAt(Stage::kCollisionObject, parent);
    // The parent takes the 50 of entry 0: 300 - 50 = 250.
    EXPECT_EQ(p->life, 250);
    EXPECT_EQ(p->hitSide, -1) << "hit from its left";
    // A suspended object shows the fighters no box, so null here means that the child is asleep.
    EXPECT_EQ(StageUnit().GetObjectBox(child), nullptr);
    int32_t frames = 0;
    // The limit of 60 ends the test with a failure, not an endless loop, if the child never wakes.
    while (StageUnit().GetObjectBox(child) == nullptr && frames < 60) {
        StageUnit().UpdateForTesting();
        ++frames;
    }
    EXPECT_EQ(frames, 25);
}

TEST_F(StageUnitBattleTest, AForcedJumpNeedsAGroundedFighterOverTheRaisedFloor) {
    // Fighters that have the jump-off action 56 take it.
    const std::string script =
        kScript + "action 0 56 jump_off\n  length 20\n  table animation\n  0 20 index=0\nend\n";
    // SetUp has already built a battle with the plain script. It is replaced before `stage` is
    // taken, since that reference would not survive the change.
    battle_.reset();
    battle_.emplace(script, script);
    const auto standing = Chara::ToInt(Chara::StateKind::Stand);
    const auto jumping = Chara::ToInt(Chara::StateKind::ScriptedAction);
    Stage::Unit& stage = StageUnit();
    EXPECT_FALSE(stage.IsHitHeightArea());
    EXPECT_FALSE(stage.SendForceJumpEvent()) << "no floor met this frame";
    stage.SetFloorArea(0.5f, -1.0f, 0.0f);
    const float point[4] = {-0.5f, 0.0f, 0.0f, 1.0f};
    // This query has an effect: it records that the raised floor was met, which IsHitHeightArea
    // and SendForceJumpEvent rely on. Without it both would still refuse.
    EXPECT_EQ(stage.GetFloorHeight(point), 0.5f);
    EXPECT_TRUE(stage.IsHitHeightArea());
    // The floor hit lasts one frame.
    stage.UpdateForTesting();
    EXPECT_FALSE(stage.IsHitHeightArea());
    EXPECT_FALSE(stage.SendForceJumpEvent());
    // Only the fighter over the floor counts: moved away, none is.
    battle_->Place(0, -3.0f);
    // The point asked about is still over the floor and gives 0.5, but fighter 0 now stands at -3,
    // outside -1 to 0. A floor hit alone is therefore not enough.
    EXPECT_EQ(stage.GetFloorHeight(point), 0.5f);
    EXPECT_FALSE(stage.IsHitHeightArea());
    EXPECT_FALSE(stage.SendForceJumpEvent());
    EXPECT_EQ(Fx(0).stateKind, standing) << "a refused jump sends nothing";
    EXPECT_EQ(Fx(1).stateKind, standing);
    // Back over it: the message goes out and the fighters jump off.
    battle_->Place(0, -0.5f);
    EXPECT_EQ(stage.GetFloorHeight(point), 0.5f);
    EXPECT_TRUE(stage.SendForceJumpEvent());
    // Fighter 0 is the one put over the floor, yet the message makes both sides jump.
    for (int32_t side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_EQ(Fx(side).stateKind, jumping);
        EXPECT_EQ(F(side).GetCurrentAction(), 56);
    }
    // The side follows fighter 0's facing and is 1 or -1; 0 is left for a stage without fighters.
    EXPECT_EQ(stage.GetCharaSide(), F(0).GetFacing() != 0 ? 1 : -1);
}

TEST_F(StageUnitBattleTest, TheCollisionsComeBackWithTheTrainingSnapshot) {
    Stage::Unit& stage = StageUnit();
    Stage::CollisionManager& m = stage.GetCollisions();
    const int32_t object = m.AddObject(MakeQuad(2.0f, 1.0f, 0.3f, 0.3f), 300, false);
    EXPECT_FALSE(stage.HasMemento(kTrainingMementoKey));
    ASSERT_EQ(stage.PushMemento(kTrainingMementoKey), 1);
    // 300 - 120 = 180, a change made after the snapshot, as is the Coli object created next.
    m.DamageObjectCollision(object, 0.0f, 120, nullptr);
    m.CreateColi();
    // A key that was never pushed returns 0 and restores nothing, so the life stays at 180.
    EXPECT_EQ(stage.PopMemento(GameMementoKey{9, 9}), 0) << "another key";
    EXPECT_EQ(m.GetAt(Stage::kCollisionObject, object)->life, 180);
    ASSERT_EQ(stage.PopMemento(kTrainingMementoKey), 1);
    // The collision is fetched anew after the restore, so the check doesn't depend on a pointer
    // from before it.
    EXPECT_EQ(m.GetAt(Stage::kCollisionObject, object)->life, 300);
    // The restore also removes what was created after the snapshot, so no Coli object is left.
    EXPECT_EQ(m.GetColiCount(), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle
