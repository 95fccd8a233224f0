// The fighter extras in a sample battle through the battle system and the real fighter unit:
// the fighters' secondary motion is built from their costumes' ".bsr", their ".bef" loads and
// its forces reach the running chain, and the item fighters' items sit in the unit's collection
// (the knife laid on the floor counts as lying there only while the fight is shown).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"
#include "battle/fighter/extras/secondary.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/sample_battle_fixture.h"
#include "engine/em_file_loader.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_texture_test_support.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Chara {
namespace {

class CharaExtrasSampleTest : public Testing::SampleBattleTest {
protected:
    Unit* U() const { return dynamic_cast<Unit*>(system_->GetUnit(kUnitChara)); }
    std::vector<Eva::EmVector4> Particles(int32_t side) const {
        std::vector<Eva::EmVector4> out;
        auto* secondary =
            dynamic_cast<Secondary::Old::Secondary*>(U()->GetFighter(side)->GetSecondary());
        if (secondary != nullptr)
            for (const auto& p : secondary->GetParticles()) out.push_back(p.position);
        return out;
    }
};

TEST_F(CharaExtrasSampleTest, TheUnitRunsTheFightersSecondaryMotionUnderTheirForces) {
    Begin(0, 1);
    ASSERT_NE(U(), nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = U()->GetFighter(side);
        ASSERT_NE(fighter, nullptr);
        EXPECT_NE(fighter->GetSecondary(), nullptr);
        EXPECT_EQ(fighter->Fields().exForceLoaded, 1);
    }
    Frames(30);
    const std::vector<Eva::EmVector4> before = Particles(0);
    Frames(30);
    const std::vector<Eva::EmVector4> after = Particles(0);
    EXPECT_TRUE(U()->GetFighter(0)->GetExForce().IsReady());
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    float moved = 0.0f;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(std::isfinite(after[i].x + after[i].y + after[i].z));
        moved = std::max(moved, std::fabs(after[i].x - before[i].x) +
                                    std::fabs(after[i].y - before[i].y) +
                                    std::fabs(after[i].z - before[i].z));
    }
    EXPECT_GT(moved, 1e-4f);
}

// The running fighters' secondary motion reads and writes the drawn skeletal model: set back
// to the pose, a chain's first particle stands on its bone of the skeletal model (placed by
// the fighter's world matrix), not on the record pose.
TEST_F(CharaExtrasSampleTest, TheSecondaryMotionFollowsTheSkeletalBones) {
    Begin(0, 1);
    ASSERT_NE(U(), nullptr);
    Frames(40);
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = U()->GetFighter(side);
        Eva::EmModel* model = fighter->GetSkeletalModel();
        ASSERT_NE(model, nullptr);
        auto* secondary = dynamic_cast<Secondary::Old::Secondary*>(fighter->GetSecondary());
        ASSERT_NE(secondary, nullptr);
        ASSERT_FALSE(secondary->GetParticles().empty());
        const int32_t bone = secondary->GetParticles().front().bone;
        ASSERT_GE(bone, 0);
        ASSERT_LT(bone, model->GetBoneCount());
        // A bone moved in the skeletal model alone: the record pose does not know of it.
        model->GetBoneMatrices()[bone].m[3][1] += 0.5f;
        secondary->ResetToPose();
        Eva::EmMatrix world;
        std::memcpy(&world, fighter->Fields().charaWorldMatrix, sizeof world);
        Eva::EmMatrix expected;
        Eva::EmMatrixMultiply(expected, model->GetBoneMatrices()[bone], world);
        const Eva::EmVector4& at = secondary->GetParticles().front().position;
        EXPECT_NEAR(at.x, expected.m[3][0], 1e-4f) << "side " << side;
        EXPECT_NEAR(at.y, expected.m[3][1], 1e-4f) << "side " << side;
        EXPECT_NEAR(at.z, expected.m[3][2], 1e-4f) << "side " << side;
    }
}

TEST_F(CharaExtrasSampleTest, TheItemFightersItemsAreInTheUnitsCollection) {
    Begin(9, 28);
    ASSERT_NE(U(), nullptr);
    ItemCollection* items = U()->GetItemCollection();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->GetCount(), 3);
    const ActorFields& claw = U()->GetFighter(0)->Fields();
    const ActorFields& knife = U()->GetFighter(1)->Fields();
    EXPECT_EQ(items->GetItem(claw.itemRefs[0])->GetKind(), kItemSiv01Claw);
    EXPECT_EQ(items->GetItem(claw.itemRefs[1])->GetKind(), kItemSiv01Mask);
    EXPECT_EQ(*U()->GetPlacedItemIndexAddress(), 2);
    EXPECT_EQ(knife.itemRefs[0], 2);
    EXPECT_EQ(items->GetItem(2)->GetKind(), kItemPexKnife);
    Frames(10);
    EXPECT_EQ(claw.itemStock[0], 1);
    EXPECT_EQ(knife.itemStock[0], 0);

    // The knife laid on the floor counts as lying there while the fight is on screen, not while
    // the screen is faded out.
    for (int32_t i = 0; i < 2000 && !system_->IsFightShown(); ++i) Frames(1);
    ASSERT_TRUE(system_->IsFightShown());
    impl::Item* laid = items->GetItem(2);
    laid->SetCommand(kItemCommandPlace);
    Frames(1);
    ASSERT_TRUE(laid->IsOnFloor());
    EXPECT_TRUE(laid->IsOnFloorAndShown());
    system_->SetFadeA(0.0f);
    EXPECT_FALSE(system_->IsFightShown());
    EXPECT_TRUE(laid->IsOnFloor());
    EXPECT_FALSE(laid->IsOnFloorAndShown());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
