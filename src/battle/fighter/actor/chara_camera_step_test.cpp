// The fighter's camera animation reaching the battle camera in a sample battle: the launcher's
// camera clip leads the camera for as long as the move plays, placed by the fighter's world
// matrix and mirrored for the fighter facing 1; of two fighters playing one, the one that runs
// faster wins and equal ones cancel; without the battle camera nothing happens.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "battle/base/fixed16.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/view/camera_unit.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_model_test_support.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr int32_t kLauncher = 205;
constexpr int32_t kLauncherLength = 30;

class CharaCameraStepTest : public Battle::Testing::SampleBattleTest {
protected:
    // A fight of the two mini-fighters, both standing.
    void BeginFight() {
        Begin(0, 1);
        for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frames(1);
        ASSERT_TRUE(system_->IsFighting());
        ASSERT_NE(Cam(), nullptr);
    }
    Actor* A(int32_t side) const {
        auto* unit = dynamic_cast<Unit*>(system_->GetUnit(kUnitChara));
        return unit != nullptr ? unit->GetFighter(side) : nullptr;
    }
    Battle::Camera::Unit* Cam() const {
        return dynamic_cast<Battle::Camera::Unit*>(system_->GetUnit(kUnitCamera));
    }
    void Launch(int32_t side) {
        A(side)->ChangeState(ToInt(StateKind::ScriptedAction), 0, kLauncher, nullptr);
    }
};

// Where the fighter's camera clip puts the eye this frame.
Eva::EmVector4 ExpectedEye(const Actor& fighter) {
    const ActorFields& f = fighter.Fields();
    f.frameCameraAnimator->Evaluate();
    Eva::EmAnimationNode node;
    f.frameCameraAnimator->GetCameraNode(&node);
    EXPECT_NE(node.definition, nullptr);
    const Eva::EmCameraKey& key = node.current;
    EXPECT_NE(key.flags & Eva::kEmCameraKeyEye, 0u);
    const float* m = f.charaWorldMatrix;
    Eva::EmVector4 eye{key.eye.x * m[0] + key.eye.y * m[4] + key.eye.z * m[8] + m[12],
                       key.eye.x * m[1] + key.eye.y * m[5] + key.eye.z * m[9] + m[13],
                       key.eye.x * m[2] + key.eye.y * m[6] + key.eye.z * m[10] + m[14], 1.0f};
    if (fighter.GetFacing() == 1) eye.z = -eye.z;
    return eye;
}

TEST_F(CharaCameraStepTest, TheLaunchersCameraClipLeadsTheCameraWhileTheMovePlays) {
    BeginFight();
    for (int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        Actor& fighter = *A(side);
        EXPECT_EQ(fighter.GetFacing(), side);
        Launch(side);
        int32_t blended = 0;
        float firstFov = 0.0f;
        float lastFov = 0.0f;
        for (int32_t i = 0; i < kLauncherLength + 10; ++i) {
            Frames(1);
            // The camera's main task takes the request of the frame and clears it.
            EXPECT_FALSE(Cam()->IsAnimationRequested());
            const bool launching = fighter.GetCurrentAction() == kLauncher;
            EXPECT_EQ(Cam()->GetCurrentCamera() == Cam()->GetBlendCamera(), launching)
                << "frame " << i;
            if (!launching) {
                EXPECT_EQ(fighter.Fields().frameCameraAnimator, nullptr) << "frame " << i;
                continue;
            }
            ASSERT_NE(fighter.Fields().frameCameraAnimator, nullptr) << "frame " << i;
            ++blended;
            const Eva::EmVector4 expected = ExpectedEye(fighter);
            const Eva::EmVector4 eye = Cam()->GetAnimationCamera()->GetEye();
            EXPECT_NEAR(eye.x, expected.x, 1e-5f) << "frame " << i;
            EXPECT_NEAR(eye.y, expected.y, 1e-5f) << "frame " << i;
            EXPECT_NEAR(eye.z, expected.z, 1e-5f) << "frame " << i;
            EXPECT_LT(eye.z, -2.0f);  // on the viewer's side for either facing
            lastFov = Cam()->GetAnimationCamera()->GetFov();
            if (blended == 1) firstFov = lastFov;
            EXPECT_EQ(Cam()->GetAnimationWeight(), 1.0f);  // no camera blend in the script
        }
        EXPECT_GE(blended, kLauncherLength);  // and the frame the move ends on
        EXPECT_NEAR(firstFov, 38.0f * 0.017453292f, 1e-5f);
        EXPECT_GT(lastFov, firstFov);  // the clip widens the view as it plays
        EXPECT_EQ(Cam()->GetCurrentCamera(), Cam()->GetMainCamera());
    }
}

// Bit 3 of the camera record mirrors the clip the other way: the camera takes it for the other
// side.
TEST_F(CharaCameraStepTest, TheCameraRecordsBitThreeTurnsTheClipToTheOtherSide) {
    BeginFight();
    for (int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        Actor& fighter = *A(side);
        Launch(side);
        Frames(3);
        ASSERT_NE(fighter.Fields().frameCameraAnimator, nullptr);
        for (const int32_t flags : {0, 8}) {
            Cam()->MainTask(nullptr);
            fighter.Fields().members.cameraFlags = flags;
            fighter.PlayCameraAnimationStep();
            const Eva::EmVector4 plain = ExpectedEye(fighter);
            const Eva::EmVector4 eye = Cam()->GetAnimationCamera()->GetEye();
            EXPECT_NEAR(eye.x, plain.x, 1e-5f) << flags;
            EXPECT_NEAR(eye.z, flags != 0 ? -plain.z : plain.z, 1e-5f) << flags;
        }
        Frames(kLauncherLength);
    }
}

TEST_F(CharaCameraStepTest, OfTwoCameraAnimationsTheFasterFightersWinsAndEqualOnesCancel) {
    BeginFight();
    Launch(0);
    Launch(1);
    Frames(3);
    Actor* fighters[2] = {A(0), A(1)};
    Eva::EmAnimation* animators[2];
    for (int32_t side : {0, 1}) {
        animators[side] = fighters[side]->Fields().frameCameraAnimator;
        ASSERT_NE(animators[side], nullptr);
        // The weight tells which fighter the camera took.
        fighters[side]->Fields().members.cameraAnimationWeight = side == 0 ? 0.25f : 0.75f;
    }
    const struct {
        bool plays[2];
        float timeScale[2];
        int32_t winner;  // -1: the camera gets none
    } cases[] = {
        {{true, true}, {1.0f, 1.0f}, -1},  // equal steps: neither
        {{true, true}, {1.0f, 0.5f}, 0},
        {{true, true}, {0.5f, 1.0f}, 1},
        {{true, true}, {1.0f, 0.0f}, 0},  // a stopped opponent does not hold the camera
        {{true, true}, {0.0f, 1.0f}, 1},
        {{true, false}, {0.5f, 1.0f}, 0},  // alone it plays at any speed
        {{false, true}, {1.0f, 1.0f}, 1},
        {{false, false}, {1.0f, 1.0f}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.plays[0] << c.plays[1] << " " << c.timeScale[0] << "/" << c.timeScale[1]);
        Cam()->MainTask(nullptr);  // a new frame of the camera
        ASSERT_FALSE(Cam()->IsAnimationRequested());
        for (int32_t side : {0, 1}) {
            ActorFields& f = fighters[side]->Fields();
            f.frameCameraAnimator = c.plays[side] ? animators[side] : nullptr;
            f.timeScale = FloatToFixed(c.timeScale[side]);
        }
        for (Actor* fighter : fighters) fighter->PlayCameraAnimationStep();
        EXPECT_EQ(Cam()->IsAnimationRequested(), c.winner >= 0);
        if (c.winner >= 0) {
            EXPECT_EQ(Cam()->GetAnimationWeight(), c.winner == 0 ? 0.25f : 0.75f);
        }
    }
    for (Actor* fighter : fighters) fighter->Fields().timeScale = kFixedOne;
}

// Without the battle camera (the frame driver's battle has idle units) the step leaves the
// fighter's camera clip as it was.
TEST(CharaCameraStepWithoutCamera, NothingHappens) {
    Chara::Testing::FighterBattle battle({});
    const Eva::Testing::TextModel shot =
        Eva::Testing::LoadTextModel("bone CAMERA_EYE\nanimation shot 4\nkey CAMERA_EYE 1 2 3\n");
    std::unique_ptr<Eva::EmAnimation, void (*)(Eva::EmAnimation*)> clip(
        Eva::EmAnimation::Create(Eva::kEmAnimationCamera), &Eva::EmAnimation::Destroy);
    ASSERT_EQ(clip->SetData(shot.files.cameraMotions.data(), shot.files.cameraMotions.size()), 0);
    ASSERT_EQ(clip->SelectAnimation(0), 1);
    clip->SetFrame(2u << 16);
    battle.Fields(0).frameCameraAnimator = clip.get();
    battle.Fighter(0).PlayCameraAnimationStep();
    EXPECT_EQ(clip->GetSelected(), 0);
    EXPECT_EQ(clip->GetFrame(), 2u << 16);
    EXPECT_FALSE(clip->IsEvaluated()) << "nothing read the clip";
    battle.Fields(0).frameCameraAnimator = nullptr;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
