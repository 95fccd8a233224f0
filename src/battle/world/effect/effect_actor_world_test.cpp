// Effect actors among real fighters, stage and visual-effects units: the orbit's length by the
// owner's power and its path around the owner, aiming at the opponent, and landing on the
// stage's floor with the landing variant where the fall meets it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/testing/world_battle_test_support.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle {
namespace {

using Testing::WorldBattle;

// Projectile 0 starts an orbit in lane 0 and 2 in lane 1, each followed by its leaving action;
// 4 aims with n = 0, 5 with n = 4; 6 falls with a one-hit attack box whose attack shows effect
// 213.
const std::string kScript = std::string(Chara::Testing::kLeastFighterScript) + R"(
hittable 0
  entry 0 damage=10 effect1=213
end
action 1 0
  length 60
  flags loop
  table event
    0 1 category=0 kind=100 a0=1 a1=0
end
action 1 1
  length 400
  flags loop
end
action 1 2
  length 60
  flags loop
  table event
    0 1 category=0 kind=100 a0=1 a1=1
end
action 1 3
  length 400
  flags loop
end
action 1 4
  length 60
  flags loop keep_vx
  table event
    0 1 category=0 kind=102 a0=0
end
action 1 5
  length 60
  flags loop keep_vx
  table event
    0 1 category=0 kind=102 a0=4
end
action 1 6
  length 60
  flags loop keep_vx keep_vy
  table physics
    0 1 vx=0.2 vy=-0.1 vx_op=1 vy_op=1
  table box
    0 60 pool=1 class=-1 part_a=0 group=-1 hit_kind=3 max_hits=1 attack_id=0
end
)";

class EffectActorWorldTest : public ::testing::Test {
protected:
    EffectActorWorldTest() : battle_(kScript, kScript) {}

    Effect::Actor* Launch(int32_t player, int32_t action, float x, float y, int32_t facing = 0) {
        Effect::Actor* actor = Unit().AllocActor(player);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        Effect::LaunchInfo info;
        info.position[0] = x;
        info.position[1] = y;
        info.player = player;
        info.facing = facing;
        info.action = action;
        actor->Launch(info);
        return actor;
    }
    void Frame() {
        Unit().PreCollision(kFixedOne);
        Unit().Execute(kFixedOne);
    }
    Effect::Unit& Unit() { return *battle_.Effect(); }

    WorldBattle battle_;
};

TEST_F(EffectActorWorldTest, AnOrbitLastsByItsOwnersPowerAndThenLeavesOnItsNextAction) {
    struct Case {
        float power;
        int32_t frames;
    };
    for (const Case& c : {Case{1.0f, 300}, Case{1.25f, 450}, Case{1.5f, 600}, Case{3.0f, 600},
                          Case{0.5f, 300}}) {
        battle_.Fighter(0).SetScaleA(FloatToFixed(c.power));
        Effect::Actor* orbit = Launch(0, 0, 0.0f, 1.0f);
        Frame();  // the event switches to the orbit
        ASSERT_EQ(orbit->GetMotionMode(), Effect::kMotionOrbit);
        EXPECT_EQ(orbit->GetOrbitTimer(), IntToFixed(c.frames)) << c.power;
        for (int32_t i = 0; i < c.frames - 1; ++i) Frame();
        EXPECT_EQ(orbit->GetState(), Effect::kStateFlying) << c.power;
        Frame();  // the timer reaches 0: the next action plays and the actor leaves
        EXPECT_EQ(orbit->GetState(), Effect::kStateLeaving) << c.power;
        EXPECT_EQ(orbit->GetMotionMode(), Effect::kMotionPhysics);
        EXPECT_EQ(orbit->GetCurrentAction(), 1);
        Unit().ClearActors(0, false);
    }
}

TEST_F(EffectActorWorldTest, OrbitLanesCircleHalfATurnApartTiltedOppositeWays) {
    battle_.Place(0, -1.0f);  // reference point (-1, 1, 0)
    battle_.Fighter(0).SetScaleA(kFixedOne);
    Effect::Actor* lane0 = Launch(0, 0, 0.0f, 1.0f);
    Effect::Actor* lane1 = Launch(0, 2, 0.0f, 1.0f);
    Effect::Actor* mirrored = Launch(0, 0, 0.0f, 1.0f, 1);
    Frame();
    Frame();  // 300 frames left: lane 0 at angle 0, lane 1 half a turn on
    const auto expect = [](const Effect::Actor* actor, float x, float y, float z) {
        EXPECT_NEAR(actor->GetPosition()[0], x, 1e-4f);
        EXPECT_NEAR(actor->GetPosition()[1], y, 1e-4f);
        EXPECT_NEAR(actor->GetPosition()[2], z, 1e-4f);
    };
    expect(lane0, -1.0f + 0.8f, 2.2f, 0.0f);
    expect(lane1, -1.0f - 0.8f, 2.2f, 0.0f);
    expect(mirrored, -1.0f - 0.8f, 2.2f, 0.0f);
    // Fifteen frames on, a quarter turn: the lanes' tilts show in opposite heights.
    for (int i = 0; i < 15; ++i) Frame();
    const float h = 1.2f / std::sqrt(2.0f);
    const float d = 0.8f / std::sqrt(2.0f);
    expect(lane0, -1.0f, 2.2f - h, d);
    expect(lane1, -1.0f, 2.2f + h, d);
    // The attack bodies sweep from the last position on the circle: the previous position moves.
    EXPECT_NE(lane0->GetPreviousPosition()[1], lane0->GetPosition()[1]);
}

TEST_F(EffectActorWorldTest, AimingSplitsTheWayToTheOpponentsCentre) {
    battle_.Fields(0).opponentIndex = 1;
    battle_.Place(1, 2.0f);
    struct Case {
        int32_t action;
        float vx;
    };
    for (const Case& c : {Case{4, 2.0f}, Case{5, 0.5f}}) {
        Effect::Actor* actor = Launch(0, c.action, 0.0f, 1.0f);
        Frame();
        float v[4];
        actor->GetVelocity(v);
        EXPECT_FLOAT_EQ(v[0], c.vx) << c.action;
        EXPECT_FLOAT_EQ(v[1], 0.0f);
        Unit().ClearActors(0, false);
    }
    // Without an opponent the velocity is 0.
    battle_.Fields(0).opponentIndex = -1;
    Effect::Actor* actor = Launch(0, 4, 0.0f, 1.0f);
    Frame();
    float v[4];
    actor->GetVelocity(v);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
}

TEST_F(EffectActorWorldTest, AProjectileLandsOnARaisedFloorWithItsVariantWhereTheFallMeetsIt) {
    battle_.Stage()->SetFloorArea(1.0f, -5.0f, 5.0f);
    const uint32_t before = battle_.Vfx()->GetHitEffectCount();
    Effect::Actor* actor = Launch(0, 6, 0.0f, 1.6f);
    Frame();  // the script starts: velocity (0.2, -0.1)
    Frame();  // 1.5
    Frame();  // 1.4
    Frame();  // 1.3: above the floor's margin
    EXPECT_EQ(actor->GetState(), Effect::kStateFlying);
    Frame();  // 1.2 < 1.0 + 0.25: lands
    EXPECT_EQ(Unit().GetFirstActor(0), nullptr);
    EXPECT_EQ(actor->GetEndCode(), Effect::kEndLanded);
    ASSERT_EQ(battle_.Vfx()->GetHitEffectCount(), before + 1);
    const Vfx::HitEffectRecord* landing = battle_.Vfx()->GetHitEffect(0);
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(landing->id, 219);  // effect 213 in its landing variant
    // From (0.8, 1.2) moving (0.2, -0.1): the floor at 1.0 is met 2 frames on.
    EXPECT_NEAR(landing->request.position[0], 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(landing->request.position[1], 1.0f);
    EXPECT_EQ(landing->request.ownerPlayer, 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle
