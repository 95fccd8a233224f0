// The skeletal model of the sample fighters in a battle through the battle system and the real
// fighter unit: the costume's skeletal files bind, the model and effect jobs pose, place and
// commit it every frame, it stands where the gameplay pose puts the fighter's parts, and its
// braid swings with the costume's secondary motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/extras/secondary.h"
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
    // The secondary motion moves the drawn braid: each chain bone of the model points at its
    // simulated point (the direction from the first bone to the second is the direction from
    // the first point to the second).
    for (int32_t side = 0; side < 2; ++side) {
        const Actor* fighter = U()->GetFighter(side);
        const auto* secondary =
            dynamic_cast<const Secondary::Old::Secondary*>(fighter->GetSecondary());
        ASSERT_NE(secondary, nullptr);
        const auto& points = secondary->GetParticles();
        ASSERT_GE(points.size(), 2u);
        const Eva::EmPose* pose = fighter->GetRig()->GetModel()->GetPose(0);
        const auto placed = [&](int32_t bone) {
            Eva::EmMatrix world;
            return Eva::EmMatrixMultiply(world, pose->GetBones()[bone], *pose->GetWorld());
        };
        const Eva::EmMatrix a = placed(points[0].bone), b = placed(points[1].bone);
        float drawn[3], simulated[3];
        for (int k = 0; k < 3; ++k) {
            drawn[k] = b.m[3][k] - a.m[3][k];
            simulated[k] = (&points[1].position.x)[k] - (&points[0].position.x)[k];
        }
        const auto length = [](const float v[3]) {
            return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        };
        const float cosine = (drawn[0] * simulated[0] + drawn[1] * simulated[1] +
                              drawn[2] * simulated[2]) /
                             (length(drawn) * length(simulated));
        EXPECT_GT(cosine, 0.999f) << "side " << side;
    }
    // The pose ring filled: the frames before the newest are there for motion blur.
    EXPECT_EQ(filled[0], U()->GetFighter(0)->GetRig()->GetModel()->GetRingDepth());
    EXPECT_EQ(filled[1], U()->GetFighter(1)->GetRig()->GetModel()->GetRingDepth());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
