// The body blend's choices by blend value, the root facing difference, the region-blend record,
// the idle posture's action, the facing toward the opponent, the camera animation's turn and the
// root motion taken out of an evaluated pose.
#include "battle/fighter/body/motion_blend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/assets/em_model_source.h"
#include "render/assets/em_model_test_support.h"

namespace Prelk::Game::Battle::Chara {
namespace {

TEST(MotionBlendTest, TheBlendInByBlendValue) {
    struct Case {
        const char* what;
        BodyBlendInput in;
        BlendIn blendIn;
        bool invert;
        int32_t animator;
        int32_t stored;
    };
    // blendValue, transitionMark, layers, loops, previous, body, posture, slow, side slow
    const Case cases[] = {
        {"off", {-1, false, 2, 0, 1, 0, 0, false, false}, BlendIn::kNone, false, -1, -1},
        {"slow motion of the other side",
         {1, false, 2, 0, 1, 0, 0, true, false},
         BlendIn::kNone,
         false,
         -1,
         -1},
        {"slow motion of this side",
         {1, false, 2, 0, 1, 0, 0, true, true},
         BlendIn::kSecondLayer,
         false,
         -1,
         -1},
        {"0 inverted",
         {0, false, 2, 0, 1, 0, 0, false, false},
         BlendIn::kSecondLayer,
         true,
         -1,
         -1},
        {"0 in a transition",
         {0, true, 2, 0, 1, 0, 0, false, false},
         BlendIn::kNone,
         false,
         -1,
         -1},
        {"1 with one layer",
         {1, false, 1, 0, 1, 0, 0, false, false},
         BlendIn::kNone,
         false,
         -1,
         -1},
        {"2 back to the previous",
         {2, false, 1, 0, 2, 0, 0, false, false},
         BlendIn::kPreviousBody,
         true,
         2,
         -1},
        {"2 after a loop", {2, false, 1, 1, 2, 0, 0, false, false}, BlendIn::kNone, true, -1, -1},
        {"2 without a previous",
         {2, false, 1, 0, -1, 0, 0, false, false},
         BlendIn::kNone,
         true,
         -1,
         -1},
        {"2 with two layers",
         {2, false, 2, 0, 2, 0, 0, false, false},
         BlendIn::kNone,
         false,
         -1,
         -1},
        {"3 stand", {3, false, 1, 0, 0, 2, 0, false, false}, BlendIn::kIdlePosture, false, 0, 0},
        {"3 crouch", {3, false, 1, 0, 0, 0, 1, false, false}, BlendIn::kIdlePosture, false, 1, 1},
        {"3 another posture",
         {3, false, 1, 0, 0, 1, 2, false, false},
         BlendIn::kNone,
         false,
         -1,
         2},
        {"3 with two layers",
         {3, false, 2, 0, 0, 1, 0, false, false},
         BlendIn::kNone,
         false,
         -1,
         -1},
        {"unknown value", {5, false, 2, 0, 1, 0, 0, false, false}, BlendIn::kNone, false, -1, -1},
    };
    for (const Case& c : cases) {
        const BodyBlendChoice choice = ChooseBodyBlend(c.in);
        EXPECT_EQ(choice.blendIn, c.blendIn) << c.what;
        EXPECT_EQ(choice.invert, c.invert) << c.what;
        EXPECT_EQ(choice.animator, c.animator) << c.what;
        EXPECT_EQ(choice.storedReference, c.stored) << c.what;
    }
}

TEST(MotionBlendTest, TheIdlePosturesAction) {
    auto has = [](int32_t id, const void*) { return id == 1001 || id == 2000; };
    EXPECT_EQ(PostureActionId(1, true, false, has, nullptr), 1001);
    EXPECT_EQ(PostureActionId(0, true, true, has, nullptr), 2000);
    EXPECT_EQ(PostureActionId(1, true, true, has, nullptr), 1);  // no 2001: the posture
    EXPECT_EQ(PostureActionId(0, false, false, has, nullptr), 0);
    EXPECT_EQ(PostureActionId(1, true, false, nullptr, nullptr), 1);
}

TEST(MotionBlendTest, FacingDifferenceOfTheTwoRoots) {
    struct Case {
        float out[3];
        float in[3];
        float delta;
        float h;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f},
        {{0, 90, 0}, {0, 0, 0}, 0.0f, 1.0f},
        {{0, 0, 0}, {0, 180, 0}, 0.0f, 1.0f},  // facing away counts as a right angle
        {{0, 60, 0}, {0, 0, 0}, 0.0f, 0.5f},
        {{0, 0, 0}, {0, 90, 0}, -1.5707964f, 0.0f},  // the references' turn undoes it
        {{30, 0, 0}, {30, 0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeFacingDifference(c.out, c.in, c.delta), c.h, 1e-5f)
            << c.out[1] << " " << c.in[1];
}

TEST(MotionBlendTest, TheRegionBlendRecordIsPassedAsListed) {
    const float weights[6] = {0.0f, 0.2f, 0.5f, 0.9f, 1.0f, -0.5f};
    const int32_t groups[6] = {3, 4, 5, 6, 7, -1};
    const float ref[3] = {0.0f, 1.0f, 0.0f};
    RegionBlendParams p = MakeRegionBlendParams(weights, 0.3f, false, groups, ref, ref);
    const float expected[6] = {0.3f, 0.5f, 0.8f, 1.0f, 1.0f, 0.0f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(p.regionWeights[k], expected[k]) << k;
        EXPECT_EQ(p.regionGroups[k], groups[k]);
    }
    EXPECT_FLOAT_EQ(p.rootWeight, 0.3f);
    EXPECT_EQ(p.flags, 30u);
    EXPECT_EQ(p.offsetTranslation[0], 0.0f);
    EXPECT_FLOAT_EQ(p.offsetRotation.w, 1.0f);  // equal references: no offset turn
    p = MakeRegionBlendParams(weights, 0.3f, true, groups, ref, ref);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(p.regionWeights[k], 1.0f - expected[k]) << k;
    EXPECT_FLOAT_EQ(p.rootWeight, 0.7f);
    const float turned[3] = {0.0f, 1.0f + 3.14159265f, 0.0f};
    p = MakeRegionBlendParams(weights, 0.0f, false, groups, turned, ref);
    EXPECT_NEAR(p.offsetRotation.w, 0.0f, 1e-6f);  // half a turn about y
    EXPECT_NEAR(p.offsetRotation.y, 1.0f, 1e-6f);
}

TEST(MotionBlendTest, FacingAndCameraAnimationChoices) {
    const float right = 2.0f;
    const float here = 1.0f;
    EXPECT_EQ(FacingTowardOpponent(false, 1, 1.0f, &right), 0);
    EXPECT_EQ(FacingTowardOpponent(false, 0, 3.0f, &right), 1);
    EXPECT_EQ(FacingTowardOpponent(false, 1, 1.0f, &here), 1);  // on top of each other
    EXPECT_EQ(FacingTowardOpponent(false, 0, 1.0f, &here), 0);
    EXPECT_EQ(FacingTowardOpponent(true, 1, 1.0f, &right), 1);  // a stage object decides
    EXPECT_EQ(FacingTowardOpponent(false, 0, -0.5f, nullptr), 0);
    EXPECT_EQ(FacingTowardOpponent(false, 0, 0.5f, nullptr), 1);

    struct Case {
        bool own;
        bool other;
        int32_t otherScale;
        int32_t otherStep;
        int32_t ownStep;
        bool plays;
    };
    const Case cases[] = {
        {false, false, 1, 1, 1, false}, {true, false, 1, 1, 1, true}, {true, true, 1, 1, 1, false},
        {true, true, 0, 1, 1, true},    {true, true, 1, 1, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldPlayCameraAnimation(c.own, c.other, c.otherScale, c.otherStep, c.ownStep),
                  c.plays);
}

// A root that travels (2, 4, 6) over the clip, a hip after it that sways 0.5 along x and so
// carries the travel in its own translation, a leg hanging below the hip, a hat no clip moves.
constexpr const char* kTravelSkeleton = R"(
node ROOT - 0 0 0
node HIP - 0 1 0
node LEG HIP 0 -0.5 0
node HAT - 0 2 0
animation travel 3
  key ROOT 0 0 0 2 4 6
  key HIP 0 0 0 0.5 0 0
)";

TEST(MotionLayerTest, RootMotionComesOutAlongTheSelectedAxes) {
    const Eva::Testing::TextModel travel = Eva::Testing::LoadTextModel(kTravelSkeleton);
    const std::unique_ptr<Eva::EmRecordModel>& model = travel.model;
    const std::unique_ptr<Eva::EmAnimationFile>& file = travel.animation;
    ASSERT_TRUE(model && file);
    struct Case {
        uint32_t blendWord;
        float root[3];  // the root node's place
        float hip[3];   // the hip's (the leg hangs 0.5 below it)
    };
    const Case cases[] = {
        {0x0, {2, 4, 6}, {2.5f, 5, 6}},   // nothing taken out
        {0x1, {0, 4, 6}, {0.5f, 5, 6}},   // x
        {0x2, {2, 0, 6}, {2.5f, 1, 6}},   // y
        {0x4, {2, 4, 0}, {2.5f, 5, 0}},   // z
        {0x7, {0, 0, 0}, {0.5f, 1, 0}},   // all three: only the sway is left
        {0x18, {2, 4, 6}, {2.5f, 5, 6}},  // the mirror and loop bits take nothing out
    };
    for (const Case& c : cases) {
        Eva::EmAnimator animator(file.get());
        animator.Select(0, 2.0f);
        ASSERT_TRUE(animator.Evaluate());
        RemoveRootMotion(c.blendWord, file->GetRootBone(), animator.GetBonePoses(),
                         animator.GetBonePoseCount());
        Eva::EmRecordPose pose(model.get());
        pose.Apply(animator);  // the pose is current: the changes stand
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(pose.GetNodeMatrix(0)[12 + k], c.root[k]) << c.blendWord << " " << k;
            EXPECT_FLOAT_EQ(pose.GetNodeMatrix(1)[12 + k], c.hip[k]) << c.blendWord << " " << k;
            EXPECT_FLOAT_EQ(pose.GetNodeMatrix(2)[12 + k], c.hip[k] + (k == 1 ? -0.5f : 0.0f))
                << c.blendWord << " " << k;
        }
        // The hat is no bone the clip moves: it keeps its bind place whatever follows.
        EXPECT_FLOAT_EQ(pose.GetNodeMatrix(3)[13], 2.0f);
    }

    // A later bone without the follow flag keeps its translation; a root outside the pose
    // changes nothing.
    Eva::EmBonePose poses[3] = {{kPoseFlagFollowsRoot, {1, 2, 3, 0}, {}},
                                {Eva::kEmPoseAnimated, {10, 20, 30, 0}, {}},
                                {Eva::kEmPoseAnimated, {7, 7, 7, 0}, {}}};
    RemoveRootMotion(0x7, 1, poses, 3);
    EXPECT_EQ(poses[2].translation[0], 7.0f);
    EXPECT_EQ(poses[0].translation[0], 1.0f);  // before the root
    EXPECT_EQ(poses[1].translation[1], 0.0f);
    RemoveRootMotion(0x7, 3, poses, 3);
    EXPECT_EQ(poses[0].translation[2], 3.0f);
}

TEST(MotionLayerTest, OptionBoneActionsFaceAndCameraWeights) {
    int kept = 0;
    for (int32_t action = 0; action < 1000; ++action) kept += KeepsOptionBoneAnimation(action);
    EXPECT_EQ(kept, 11);
    EXPECT_TRUE(KeepsOptionBoneAnimation(293));
    EXPECT_TRUE(KeepsOptionBoneAnimation(650));
    EXPECT_FALSE(KeepsOptionBoneAnimation(294));

    EXPECT_EQ(FaceBlendWeight(true, true, 0, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(FaceBlendWeight(false, true, 4 << 16, 1.0f), 0.8f);
    EXPECT_FLOAT_EQ(FaceBlendWeight(false, false, 4 << 16, 2.0f), 0.5f);

    EXPECT_EQ(CameraAnimationWeight(0, 0.25f, 0.5f, 9.0f), 0.5f);
    EXPECT_EQ(CameraAnimationWeight(1, 0.25f, 0.5f, 9.0f), 0.5f);
    EXPECT_EQ(CameraAnimationWeight(2, 0.25f, 0.5f, 9.0f), 0.25f);
    EXPECT_EQ(CameraAnimationWeight(3, 0.25f, 0.5f, 9.0f), 0.75f);
    EXPECT_EQ(CameraAnimationWeight(4, 0.25f, 0.5f, 9.0f), 9.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
