// The visual-effects unit answering the fighters in a battle: a landed hit's effect and an armor's
// bound effect reach its log, and a fighter takes its player's colour fade from it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "battle/fighter/chara_collision.h"
#include "battle/fighter/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/world/vfx/vfx_unit.h"

namespace Prelk::Game::Battle {
namespace {

using Chara::Testing::AddAttackBox;
using Chara::Testing::SetHurtQuad;
using Chara::Testing::StrikeRecord;
using Testing::WorldBattle;

const std::string kScript = Chara::Testing::FighterScriptWith(R"(
hittable 0
  entry 0 damage=50 reaction=0 reaction_action=0 receiver_stop=7 receiver_shake=4 effect1=101 effect2=102 sound1=20 sound2=-1 voice=-1
  entry 3 damage=5 reaction=2 reaction_action=0 effect1=40 effect2=-1 sound1=21 sound2=22 voice=-1
end
)");

class VfxUnitBattleTest : public ::testing::Test {
protected:
    void SetUp() override { battle_.emplace(kScript, kScript); }
    Chara::Actor& F(int32_t side) { return battle_->Fighter(side); }
    Chara::ActorFields& Fx(int32_t side) { return battle_->Fields(side); }
    Vfx::Unit& VfxUnit() { return *battle_->Vfx(); }

    std::optional<WorldBattle> battle_;
};

TEST_F(VfxUnitBattleTest, ALandedHitsEffectsReachTheLogWithTheirRequest) {
    SetHurtQuad(F(0), 3, -0.5f, 1.0f);
    AddAttackBox(F(1).GetBoxPool(Chara::kListStrike), &F(1), StrikeRecord(0), -0.3f, 1.0f);
    Chara::RunCollisionPasses(battle_->Fighters());
    ASSERT_TRUE(F(0).HasPendingHit());
    const uint32_t before = VfxUnit().GetHitEffectCount();
    F(0).ApplyHit();
    ASSERT_EQ(VfxUnit().GetHitEffectCount(), before + 2);
    // Both of the entry's effects, in the entry's order, for the hit's owner and receiver.
    const Vfx::HitEffectRecord* first = VfxUnit().GetHitEffect(1);
    const Vfx::HitEffectRecord* second = VfxUnit().GetHitEffect(0);
    EXPECT_EQ(first->id, 101);
    EXPECT_EQ(second->id, 102);
    for (const Vfx::HitEffectRecord* effect : {first, second}) {
        EXPECT_EQ(effect->attachedTo, nullptr);
        EXPECT_EQ(effect->request.owner, &F(1));
        EXPECT_EQ(effect->request.ownerPlayer, 1);
        EXPECT_EQ(effect->request.receiverPlayer, 0);
        EXPECT_FLOAT_EQ(effect->request.position[0], -0.4f);  // halfway to the box
    }
}

TEST_F(VfxUnitBattleTest, AFighterTakesItsPlayersColourFadeAndNoneWithoutOne) {
    float words[Vfx::kColourFadeWords];
    for (int32_t i = 0; i < Vfx::kColourFadeWords; ++i) words[i] = 0.25f * static_cast<float>(i);
    VfxUnit().SetColourFade(0, words);
    for (int32_t side = 0; side < 2; ++side) {
        Fx(side).colourFade[3] = 9.0f;  // stale
        F(side).CopyColourFade();
    }
    EXPECT_EQ(Fx(0).members.colourFadeActive, 1);
    EXPECT_FLOAT_EQ(Fx(0).colourFade[3], 0.75f);
    EXPECT_FLOAT_EQ(Fx(0).colourFade[13], 3.25f);
    EXPECT_EQ(Fx(1).members.colourFadeActive, 0);
    EXPECT_FLOAT_EQ(Fx(1).colourFade[3], 0.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle
