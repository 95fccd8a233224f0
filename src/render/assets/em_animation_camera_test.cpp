// Camera clips in the animation format: the readable model text's camera bones compile to a
// camera "#EMA" whose animations stand where the text's clips stand, and the player's camera
// node carries only the tracks the clip has, its key at a frame and its ends held.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/assets/em_animation.h"
#include "render/assets/em_model_source.h"
#include "render/core/em_camera.h"

namespace Prelk::Eva {
namespace {

using Player = std::unique_ptr<EmAnimation, void (*)(EmAnimation*)>;

// A body node, then the camera bones a case asks for and two clips: "stand" of 4 frames, which
// leaves the camera alone, and "shot" of 11 frames moving them.
std::string CameraMotions(bool eye, bool target, bool lens) {
    std::string text = "node WAIST - 0 1 0\n";
    if (eye) text += "bone CAMERA_EYE\n";
    if (target) text += "bone CAMERA_TARGET\n";
    if (lens) text += "bone CAMERA_ROLL_FOV\n";
    text += "animation stand 4\n  key WAIST 0 -0.1 0\nanimation shot 11\n";
    if (eye) text += "  key CAMERA_EYE -2 1 0 -3 2 1\n";
    if (target) text += "  key CAMERA_TARGET 0 1 0 0 1.5 -1\n";
    if (lens) text += "  key CAMERA_ROLL_FOV 0 40 0 10 50 0\n";
    EmModelSourceFiles files;
    std::string error;
    EXPECT_TRUE(CompileModelSource(text, &files, &error)) << error;
    return files.cameraMotions;
}

// The bytes are read in place: they must outlive the player.
Player Bind(const std::string& data) {
    Player player(EmAnimation::Create(kEmAnimationCamera), &EmAnimation::Destroy);
    EXPECT_EQ(player->SetData(data.data(), data.size()), 0);
    return player;
}

EmCameraKey KeyAt(EmAnimation& player, int32_t clip, uint32_t frame) {
    EXPECT_EQ(player.SelectAnimation(clip), 1);
    player.SetFrame(frame);
    EXPECT_EQ(player.Evaluate(), 1);
    EmAnimationNode node;
    player.GetCameraNode(&node);
    EXPECT_NE(node.definition, nullptr);
    return node.current;
}

void ExpectPoint(const EmVector4& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Every clip of the text has its place in the camera file, so that an action script's clip
// number names the same clip in the body and the camera files; a key gives only the tracks the
// clip has.
TEST(EmAnimationCameraTest, ClipsKeepTheirPlacesAndAKeyGivesOnlyTheClipsTracks) {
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
        const std::string data = CameraMotions(c.eye, c.target, c.lens);
        Player player = Bind(data);
        ASSERT_EQ(player->GetAnimationCount(), 2);
        EXPECT_EQ(player->GetKind(), kEmAnimationCamera);
        EXPECT_EQ(player->FindAnimation("shot"), 1);
        EXPECT_EQ(KeyAt(*player, 0, 0).flags, 0u) << "the stand leaves the camera alone";
        const EmCameraKey key = KeyAt(*player, 1, 0);
        for (const uint32_t part : {kEmCameraKeyEye, kEmCameraKeyTarget, kEmCameraKeyRollFov})
            EXPECT_EQ((key.flags & part) != 0, (c.flags & part) != 0) << part;
        if (c.eye) ExpectPoint(key.eye, -2.0f, 1.0f, 0.0f);
        if (c.target) ExpectPoint(key.target, 0.0f, 1.0f, 0.0f);
        if (c.lens) {
            EXPECT_FLOAT_EQ(key.rollDegrees, 0.0f);
            EXPECT_FLOAT_EQ(key.fovDegrees, 40.0f);
        }
    }
}

// The key runs from the clip's first frame to its last (eased at both ends, as the format's
// keys without tangents do) and holds at its last frame past it.
TEST(EmAnimationCameraTest, TheKeyRunsOverTheClipAndHoldsAtItsEnd) {
    const std::string data = CameraMotions(true, true, true);
    Player player = Bind(data);
    const struct {
        uint32_t frame;  // 16.16
        float t;         // eased share of the way along the clip's 10 frames
    } cases[] = {{0u, 0.0f}, {5u << 16, 0.5f}, {10u << 16, 1.0f}, {40u << 16, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame >> 16);
        const EmCameraKey key = KeyAt(*player, 1, c.frame);
        ExpectPoint(key.eye, -2.0f - c.t, 1.0f + c.t, c.t);
        ExpectPoint(key.target, 0.0f, 1.0f + 0.5f * c.t, -c.t);
        EXPECT_FLOAT_EQ(key.rollDegrees, 10.0f * c.t);
        EXPECT_FLOAT_EQ(key.fovDegrees, 40.0f + 10.0f * c.t);
    }
}

// Without a selected clip the node is empty, and a clip number outside the file selects nothing.
TEST(EmAnimationCameraTest, NoNodeWithoutASelectedClip) {
    Player player(EmAnimation::Create(kEmAnimationCamera), &EmAnimation::Destroy);
    EmAnimationNode node;
    player->GetCameraNode(&node);
    EXPECT_EQ(node.definition, nullptr);
    const std::string data = CameraMotions(true, true, true);
    ASSERT_EQ(player->SetData(data.data(), data.size()), 0);
    EXPECT_EQ(player->SelectAnimation(9), 0);
}

}  // namespace
}  // namespace Prelk::Eva
