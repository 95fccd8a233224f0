// The effect unit's projectile query in a battle: whether a player has a flying projectile of a
// motion kind, and fighter 24's command-state bit following it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle {
namespace {

using Testing::WorldBattle;

// Projectile 0 flies along x; projectile 1 starts an orbit (motion kind 1) on its first frame.
const std::string kScript = std::string(Chara::Testing::kLeastFighterScript) + R"(
action 1 0
  length 60
  flags loop keep_vx
  table physics
    0 1 vx=0.1 vx_op=1
end
action 1 1
  length 60
  flags loop
  table event
    0 1 category=0 kind=100 a0=1 a1=0
end
)";

constexpr int32_t kOrbitFighter = 24;

Effect::Actor* Launch(Effect::Unit& unit, int32_t player, int32_t action) {
    Effect::Actor* actor = unit.AllocActor(player);
    EXPECT_NE(actor, nullptr);
    if (actor == nullptr) return nullptr;
    Effect::LaunchInfo info;
    info.position[1] = 1.0f;
    info.player = player;
    info.action = action;
    actor->Launch(info);
    return actor;
}

TEST(EffectUnitProjectileStateTest, AnOrbitingProjectileClearsItsFightersCommandBit) {
    WorldBattle battle(kScript, kScript, kOrbitFighter);
    Effect::Unit& unit = *battle.Effect();
    Chara::Actor& fighter = battle.Fighter(0);
    const auto frame = [&] {
        unit.PreCollision(kFixedOne);
        unit.Execute(kFixedOne);
        fighter.PrepareCollision();
    };
    frame();
    EXPECT_EQ(fighter.GetCommandStateBits() & 1u, 1u);  // no projectile

    // A plain projectile is flying but not of kind 1.
    ASSERT_NE(Launch(unit, 0, 0), nullptr);
    frame();
    EXPECT_TRUE(unit.HasActiveProjectile(0, 0));
    EXPECT_FALSE(unit.HasActiveProjectile(0, 1));
    EXPECT_EQ(fighter.GetCommandStateBits() & 1u, 1u);

    // The orbit is kind 1: the bit clears while it lasts, and only for its own player.
    Effect::Actor* orbit = Launch(unit, 0, 1);
    ASSERT_NE(orbit, nullptr);
    frame();
    ASSERT_EQ(orbit->GetMotionMode(), Effect::kMotionOrbit);
    EXPECT_TRUE(unit.HasActiveProjectile(0, 1));
    EXPECT_FALSE(unit.HasActiveProjectile(1, 1));
    EXPECT_FALSE(unit.HasActiveProjectile(5, 1));  // no such player
    EXPECT_EQ(fighter.GetCommandStateBits() & 1u, 0u);

    unit.ClearActors(Effect::kBothSides, false);
    frame();
    EXPECT_FALSE(unit.HasActiveProjectile(0, 1));
    EXPECT_EQ(fighter.GetCommandStateBits() & 1u, 1u);
}

}  // namespace
}  // namespace Prelk::Game::Battle
