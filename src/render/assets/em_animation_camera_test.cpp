// Camera keys read from animation files: which tracks a file has, and the key at a frame.
#include "render/assets/em_animation_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/assets/em_model_source.h"
#include "render/assets/em_model_test_support.h"

namespace Prelk::Eva {
namespace {

// A body node, then the camera bones a case asks for and one clip of 11 frames moving them.
std::unique_ptr<EmAnimationFile> CameraFile(bool eye, bool target, bool lens) {
    std::string text = "node WAIST - 0 1 0\n";
    if (eye) text += "bone CAMERA_EYE\n";
    if (target) text += "bone CAMERA_TARGET\n";
    if (lens) text += "bone CAMERA_ROLL_FOV\n";
    text += "animation stand 4\n  key WAIST 0 -0.1 0\nanimation shot 11\n";
    if (eye) text += "  key CAMERA_EYE -2 1 0 -3 2 1\n";
    if (target) text += "  key CAMERA_TARGET 0 1 0 0 1.5 -1\n";
    if (lens) text += "  key CAMERA_ROLL_FOV 0 40 0 10 50 0\n";
    return Testing::LoadTextModel(text).animation;
}

void ExpectPoint(const EmVector4& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_EQ(v.w, 1.0f);
}

TEST(EmAnimationCameraTest, AKeySetsOnlyTheTracksTheFileHas) {
    const struct {
        bool eye, target, lens;
        uint32_t flags;
    } cases[] = {
        {true, true, true, kEmCameraKeyEye | kEmCameraKeyTarget | kEmCameraKeyRollFov},
        {true, false, false, kEmCameraKeyEye},
        {false, true, false, kEmCameraKeyTarget},
        {false, false, true, kEmCameraKeyRollFov},
        {false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye << c.target << c.lens);
        const auto file = CameraFile(c.eye, c.target, c.lens);
        ASSERT_NE(file, nullptr);
        EmAnimator animator(file.get());
        animator.Select(1, 0.0f);
        EmCameraKey key;
        EXPECT_EQ(EmGetCameraKey(animator, &key), c.flags != 0);
        EXPECT_EQ(key.flags, c.flags);
        if (c.eye) ExpectPoint(key.eye, -2.0f, 1.0f, 0.0f);
        if (c.target) ExpectPoint(key.target, 0.0f, 1.0f, 0.0f);
        if (c.lens) {
            EXPECT_FLOAT_EQ(key.rollDegrees, 0.0f);
            EXPECT_FLOAT_EQ(key.fovDegrees, 40.0f);
        }
    }
}

TEST(EmAnimationCameraTest, TheKeyMovesLinearlyOverTheClipAndHoldsAtItsEnds) {
    const auto file = CameraFile(true, true, true);
    ASSERT_NE(file, nullptr);
    const struct {
        float frame;
        float t;  // along the clip's 10 frames
    } cases[] = {{-3.0f, 0.0f}, {0.0f, 0.0f},  {2.5f, 0.25f},
                 {5.0f, 0.5f},  {10.0f, 1.0f}, {40.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EmAnimator animator(file.get());
        animator.Select(1, c.frame);
        EmCameraKey key;
        ASSERT_TRUE(EmGetCameraKey(animator, &key));
        ExpectPoint(key.eye, -2.0f - c.t, 1.0f + c.t, c.t);
        ExpectPoint(key.target, 0.0f, 1.0f + 0.5f * c.t, -c.t);
        EXPECT_FLOAT_EQ(key.rollDegrees, 10.0f * c.t);
        EXPECT_FLOAT_EQ(key.fovDegrees, 40.0f + 10.0f * c.t);
    }
}

TEST(EmAnimationCameraTest, NoKeyWithoutASelectedAnimation) {
    const auto file = CameraFile(true, true, true);
    EmAnimator animator(file.get());
    EmCameraKey key;
    key.flags = kEmCameraKeyEye;
    EXPECT_FALSE(EmGetCameraKey(animator, &key));  // nothing selected yet
    EXPECT_EQ(key.flags, 0u);
    animator.Select(9, 0.0f);  // outside the file
    EXPECT_FALSE(EmGetCameraKey(animator, &key));
    EmAnimator empty(nullptr);
    EXPECT_FALSE(EmGetCameraKey(empty, &key));
}

}  // namespace
}  // namespace Prelk::Eva
