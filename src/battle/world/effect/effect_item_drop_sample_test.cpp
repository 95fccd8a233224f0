// An item drop in a battle of the sample fighters: fighter 28 brings the knife the fighter unit
// names as its floor item, and the other sample fighter's super projectile (an item-drop
// projectile with a model) ends by throwing that knife. The knife starts where the projectile
// was in the fight, not where its shown model stood.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kKnifeFighter = 28;
constexpr int32_t kDropFighter = 1;      // wears the mini-fighter whose super drops an item
constexpr int32_t kSuperProjectile = 2;  // its projectile table's item-drop action

using EffectItemDropSampleTest = Testing::SampleBattleTest;

TEST_F(EffectItemDropSampleTest, TheSuperProjectileThrowsTheKnifeFromWhereItFlew) {
    Begin(kKnifeFighter, kDropFighter);
    Frames(400);  // into the fight
    auto* fighters = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
    auto* effects = dynamic_cast<Effect::Unit*>(system_->GetUnit(kUnitEffect));
    ASSERT_NE(fighters, nullptr);
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(fighters->GetItemCollection(), nullptr);
    Chara::impl::Item* knife =
        fighters->GetItemCollection()->GetItem(*fighters->GetPlacedItemIndexAddress());
    ASSERT_NE(knife, nullptr) << "fighter 28 names its knife as the floor item";
    ASSERT_EQ(knife->GetKind(), Chara::kItemPexKnife);

    // Launched high above the fighters, it flies out of the middle untouched.
    Effect::Actor* projectile = effects->AllocActor(1);
    ASSERT_NE(projectile, nullptr);
    Effect::LaunchInfo info;
    info.position[0] = Fighter(1)->GetPosition()[0];
    info.position[1] = 4.0f;
    info.player = 1;
    info.facing = 0;
    info.action = kSuperProjectile;
    projectile->Launch(info);
    float last[3] = {};
    bool shown = false;
    int32_t frames = 0;
    while (knife->GetState().state != Chara::kItemFlying && frames < 240) {
        if (projectile->GetState() == Effect::kStateFlying)
            for (int k = 0; k < 3; ++k) last[k] = projectile->GetPosition()[k];
        Frames(1);
        ++frames;
        if (projectile->GetMotionMode() == Effect::kMotionItemDrop &&
            projectile->GetObjectHandle() >= 0)
            shown = true;
    }
    ASSERT_EQ(knife->GetState().state, Chara::kItemFlying) << "after " << frames << " frames";
    EXPECT_TRUE(shown) << "the projectile flew with its model";
    // It started at the projectile's place of the drop frame (one frame's flight past the last
    // place seen while flying) and falls at most 2.0 toward the thrower's aim point.
    const Eva::EmMatrix& start = knife->GetState().heldTransform;
    const float step = std::fabs(start.m[3][0] - last[0]);
    EXPECT_GT(step, 0.0f);
    EXPECT_LT(step, 0.1f);
    EXPECT_FLOAT_EQ(start.m[3][1], last[1]);
    EXPECT_LE(std::fabs(knife->GetState().target.x - start.m[3][0]), 2.0f + 1e-5f);
    EXPECT_FLOAT_EQ(knife->GetState().target.y, 0.02f);
}

}  // namespace
}  // namespace Prelk::Game::Battle
