// The skeletal model of the sample fighters in a battle through the battle system and the real
// fighter unit: the costume's skeletal files bind, the model and effect jobs pose, place and
// commit it every frame, and it stands where the gameplay pose puts the fighter's parts.
#include <gtest/gtest.h>

#include <cstring>

#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/testing/sample_battle_fixture.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Game::Battle::Chara {
namespace {

class FighterRigSampleTest : public Testing::SampleBattleTest {
protected:
    Unit* U() const { return dynamic_cast<Unit*>(system_->GetUnit(kUnitChara)); }
};

TEST_F(FighterRigSampleTest, TheSampleFightersPoseTheirSkeletalModelsEveryFrame) {
    Begin(0, 1);
    ASSERT_NE(U(), nullptr);
    int32_t filled[2] = {};
    for (int32_t frame = 0; frame < 90; ++frame) {
        Frames(1);
        for (int32_t side = 0; side < 2; ++side) {
            const Actor* fighter = U()->GetFighter(side);
            ASSERT_NE(fighter, nullptr);
            const FighterRig* rig = fighter->GetRig();
            ASSERT_NE(rig, nullptr);
            Eva::EmModel* model = rig->GetModel();
            ASSERT_NE(model, nullptr) << "side " << side;
            ASSERT_NE(rig->GetSkeletonModel(), nullptr);
            ASSERT_NE(rig->GetPlayer(0), nullptr);
            // Each frame the effect job closed the frame it placed at the fighter's world matrix
            // of that moment.
            ASSERT_TRUE(model->IsCommitted());
            filled[side] = model->GetFilledCount();
            if (fighter->Fields().currentBodyAnimator == nullptr) continue;
            // Bones the model's constraints leave alone stand where the gameplay pose has the
            // nodes (the skeletal players ease between keys: a few thousandths apart).
            const Eva::EmPose* pose = model->GetPose(0);
            for (const char* name : {"WAIST", "CHEST", "NECK"}) {
                const int32_t bone = model->FindBone(name);
                const float* node =
                    fighter->GetModelPose()->GetNodeMatrix(fighter->GetModel()->FindNode(name));
                ASSERT_TRUE(bone >= 0 && node != nullptr) << name;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(pose->GetBones()[bone].m[3][k], node[12 + k], 5e-3f)
                        << name << " side " << side << " frame " << frame;
            }
        }
    }
    // The pose ring filled: the frames before the newest are there for motion blur.
    EXPECT_EQ(filled[0], U()->GetFighter(0)->GetRig()->GetModel()->GetRingDepth());
    EXPECT_EQ(filled[1], U()->GetFighter(1)->GetRig()->GetModel()->GetRingDepth());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
