// The battle light unit: lifetime modes, animation chaining and wrapping, groups at the flow
// changes, name lookup, placement and the state record.
#include "battle/view/light_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "render/assets/em_animation.h"
#include "render/assets/em_model_writer.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Game::Battle::Light {
namespace {

using Eva::EmVector4;

// "#EMA" light animations of the given frame counts; frame k of clip c lies at (c, k, 0).
std::string MakeData(std::initializer_list<int> frameCounts) {
    Eva::EmAnimationFileSource file;
    file.components = 4;
    int clipIndex = 0;
    for (int frames : frameCounts) {
        Eva::EmAnimationSource clip;
        clip.name = "clip" + std::to_string(clipIndex);
        clip.kind = Eva::kEmAnimationLight;
        clip.frameCount = static_cast<uint16_t>(frames);
        Eva::EmTrackSource x, y;
        x.axis = 0;
        y.axis = 1;
        // Two equal keys hold x at the clip index over the whole clip, so a light's world x tells
        // which clip is playing and its y which frame.
        x.frames = {0, static_cast<uint16_t>(frames)};
        x.values = {static_cast<float>(clipIndex), static_cast<float>(clipIndex)};
        // Keys run from 0 to the frame count inclusive, one beyond the last frame a light stops or
        // wraps at: a clip of 4 frames has keys 0 to 4, but its last frame is 3.
        for (int k = 0; k <= frames; ++k) {
            y.frames.push_back(static_cast<uint16_t>(k));
            y.values.push_back(static_cast<float>(k));
        }
        clip.tracks = {x, y};
        file.animations.push_back(clip);
        ++clipIndex;
    }
    return Eva::EmWriteAnimationFile(file);
}

// Drives a unit without a running battle: the tests call MainTask by hand, and one call is one
// frame with a step of 1.
class LightUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Unit::SetFrameStepForTesting(1.0f);
        // Create hands back the base interface and may return null; the cast gives access to
        // MainTask, GetFirst and the main light.
        unit_.reset(static_cast<Unit*>(Unit::Create()));
        ASSERT_NE(unit_, nullptr);
    }
    void TearDown() override {
        unit_.reset();
        // The step is set through a static function and belongs to no unit, so it is put back here
        // instead of carrying over into later tests.
        Unit::SetFrameStepForTesting(-1.0f);
    }

    // The unit owns the light. A null from an exhausted pool passes through the cast as null,
    // which the pool test relies on.
    InstanceImpl* Create(int32_t attach = 0) {
        return static_cast<InstanceImpl*>(unit_->CreateInstance(attach));
    }
    // Compares addresses without dereferencing the argument, so it may be asked about a light that
    // is already destroyed, as long as no newer light could have taken its address.
    bool Contains(const Instance* light) const {
        for (const InstanceImpl* l = unit_->GetFirst(); l != nullptr; l = l->GetNext())
            if (l == light) return true;
        return false;
    }
    // Frames until the light is gone (at most `limit`).
    int FramesUntilGone(const Instance* light, int limit) {
        // Counting starts at 1 because the check follows the step: a light removed by the first
        // call yields 1.
        for (int frame = 1; frame <= limit; ++frame) {
            unit_->MainTask(nullptr);
            if (!Contains(light)) return frame;
        }
        // Still listed after the limit; -1 can't be mistaken for a frame count.
        return -1;
    }

    std::unique_ptr<Unit> unit_;
};

TEST_F(LightUnitTest, ATimedLightDiesAfterItsTimeWhateverItsAnimationDoes) {
    const std::string data = MakeData({5});
    InstanceImpl* light = Create();
    light->BindAnimation(data.data(), data.size());
    light->SetLoop(true);
    light->SetMode(kModeTimed, 30.0f);
    float left = 0.0f;
    EXPECT_EQ(light->GetMode(&left), kModeTimed);
    EXPECT_EQ(left, 30.0f);
    // The first frame already uses up time although it does not advance the animation, so 30 steps
    // of 1 end the light in the 30th call. The 5-frame loop wraps several times meanwhile without
    // affecting this.
    EXPECT_EQ(FramesUntilGone(light, 100), 30);
}

TEST_F(LightUnitTest, AllAnimationsPlayInOrderCarryingTheOvershoot) {
    const std::string data = MakeData({4, 4, 4});
    InstanceImpl* light = Create();
    light->BindAnimation(data.data(), data.size());
    light->SetMode(kModeAllAnimations, 0.0f);
    light->SetSpeed(2.5f);
    unit_->MainTask(nullptr);  // the first frame does not advance
    EXPECT_EQ(light->GetFrame(), 0.0f);
    unit_->MainTask(nullptr);  // 2.5
    unit_->MainTask(nullptr);  // 5.0: past the last frame 3 by 2 -> next animation at 2
    EXPECT_EQ(light->GetCurrentAnimation(), 1);
    EXPECT_EQ(light->GetFrame(), 2.0f);
    EmVector4 position;
    light->GetWorldPosition(&position);
    EXPECT_EQ(position.x, 1.0f);  // the node shows the second animation, frame 2
    EXPECT_EQ(position.y, 2.0f);
    // 4.5 -> third animation at 1.5; 4.0 -> the end of the last: clamped, then the light dies.
    unit_->MainTask(nullptr);
    EXPECT_EQ(light->GetCurrentAnimation(), 2);
    EXPECT_EQ(light->GetFrame(), 1.5f);
    unit_->MainTask(nullptr);
    EXPECT_EQ(light->GetFrame(), 3.0f);
    // The call that clamps to frame 3 keeps the light in the list, so reading its frame above is
    // still valid; the next call removes it.
    EXPECT_EQ(FramesUntilGone(light, 5), 1);
}

TEST_F(LightUnitTest, APendingAnimationTakesOverWithItsLoopBit) {
    const std::string data = MakeData({3, 5});
    InstanceImpl* light = Create();
    light->BindAnimation(data.data(), data.size());
    light->SetMode(kModeOneAnimation, 0.0f);
    // The loop bit given here waits in kFlagPendingLoop and becomes kFlagLoop when the animation
    // takes over, so the clip playing now still ends normally.
    light->SetPendingAnimation(1, true);
    EXPECT_EQ(light->GetPendingAnimation(), 1);
    for (int i = 0; i < 3; ++i) unit_->MainTask(nullptr);  // 0, 1, 2: the end of the first
    EXPECT_EQ(light->GetCurrentAnimation(), 1);
    EXPECT_EQ(light->GetFrame(), 0.0f);  // mode 1 starts the pending one from 0
    EXPECT_NE(light->GetFlags() & kFlagLoop, 0u);
    EXPECT_EQ(light->GetFlags() & kFlagPendingLoop, 0u);
    EXPECT_EQ(light->GetPendingAnimation(), -1);
    // The last frame is the frame count less one, here 5 - 1, and already belongs to the new
    // animation.
    EXPECT_EQ(light->GetLastFrame(), 4.0f);
    // It now loops: frame 4 wraps to 0 and the mode-1 light lives on.
    for (int i = 0; i < 4; ++i) unit_->MainTask(nullptr);
    EXPECT_EQ(light->GetFrame(), 0.0f);
    EXPECT_TRUE(Contains(light));
    // Without a pending animation and without the loop bit a mode-1 light ends with its clip.
    InstanceImpl* once = Create();
    once->BindAnimation(data.data(), data.size());
    once->SetMode(kModeOneAnimation, 0.0f);
    // The 3-frame clip shows frames 0, 1 and 2 in the first three calls, and the light goes in the
    // fourth.
    EXPECT_EQ(FramesUntilGone(once, 10), 4);
}

TEST_F(LightUnitTest, WrappingNeverSpinsOnShortAnimationsOrHugeSteps) {
    const std::string data = MakeData({1, 3});
    InstanceImpl* single = Create();
    // With a last frame of 0 there is no length to wrap by; a loop subtracting it until the frame
    // fits would never finish.
    single->BindAnimation(data.data(), data.size());  // a one-frame animation: last frame 0
    single->SetLoop(true);
    InstanceImpl* fast = Create();
    fast->BindAnimation(data.data(), data.size());
    fast->SetAnimation(1);
    fast->SetLoop(true);
    // Clip 1 has last frame 2, so each advance spans about five million wraps; the frame must
    // still land in 0 to 2, with 2 itself excluded.
    fast->SetSpeed(1.0e7f + 1.0f);
    for (int i = 0; i < 3; ++i) unit_->MainTask(nullptr);
    EXPECT_EQ(single->GetFrame(), 0.0f);
    EXPECT_GE(fast->GetFrame(), 0.0f);
    EXPECT_LT(fast->GetFrame(), 2.0f);
    // Backwards past 0 wraps from the top.
    fast->SetSpeed(-0.5f);
    fast->SetFrame(0.25f);
    unit_->MainTask(nullptr);
    // 0.25 - 0.5 gives -0.25, and adding the last frame 2 gives 1.75.
    EXPECT_FLOAT_EQ(fast->GetFrame(), 1.75f);
}

TEST_F(LightUnitTest, LightsWithoutAnimationInAnimatedModesDie) {
    InstanceImpl* one = Create();
    one->SetMode(kModeOneAnimation, 0.0f);
    InstanceImpl* all = Create();
    all->SetMode(kModeAllAnimations, 0.0f);
    InstanceImpl* persistent = Create();
    // One call is enough: with no animation to wait for, both animated modes end at once, while
    // the persistent mode needs none.
    unit_->MainTask(nullptr);
    EXPECT_FALSE(Contains(one));
    EXPECT_FALSE(Contains(all));
    EXPECT_TRUE(Contains(persistent));
    EXPECT_EQ(unit_->GetCount(), 1);
}

TEST_F(LightUnitTest, FlowChangesRemoveTheirGroupsAndKeepTheMainLight) {
    Instance* main = unit_->CreateStageMainLight();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(unit_->CreateStageMainLight(), main);  // one main light only
    // CreateInstance puts new lights in group 1, so this one needs no SetGroup; the effect light
    // below has to be moved to group 2.
    InstanceImpl* script = Create(1);
    script->SetName("torch");
    InstanceImpl* effect = Create();
    effect->SetGroup(kGroupEffect);
    unit_->Receive(FlowMessage(14));
    // Dead lights leave the list in MainTask, so membership is checked after a step.
    unit_->MainTask(nullptr);
    EXPECT_TRUE(Contains(main));
    EXPECT_FALSE(Contains(script));
    EXPECT_TRUE(Contains(effect));
    unit_->Receive(FlowMessage(kFlowRestart));
    unit_->MainTask(nullptr);
    EXPECT_TRUE(Contains(main));
    EXPECT_FALSE(Contains(effect));
    // Registration drops script lights at once and keeps the main light.
    Create();
    // No MainTask follows before the count is read, so registration itself has to remove the
    // light.
    unit_->RegisterTasks();
    EXPECT_EQ(unit_->GetCount(), 1);
}

TEST_F(LightUnitTest, NamesAreFoundWithoutRegardToCaseAndCutAt31) {
    EXPECT_EQ(unit_->FindInstance("main"), nullptr);
    // Created before the other light and therefore first in the list, which decides the lookups
    // that several names could match.
    Instance* main = unit_->CreateStageMainLight();
    Instance* other = Create();
    other->SetName("Lantern");
    EXPECT_EQ(unit_->FindInstance("main"), main);
    EXPECT_EQ(unit_->FindInstance("MA"), main);  // over the given name's length
    EXPECT_EQ(unit_->FindInstance("LANTERN"), other);
    EXPECT_EQ(unit_->FindInstance(""), main);  // an empty name matches the first light
    EXPECT_EQ(unit_->FindInstance(nullptr), nullptr);
    // Of these 40 characters 31 are kept; the terminating zero takes the last of the 32 bytes.
    other->SetName("0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(other->GetName()), "0123456789012345678901234567890");
    other->SetName(nullptr);
    EXPECT_STREQ(other->GetName(), "");
}

TEST_F(LightUnitTest, AnExhaustedPoolGivesNoLightAndDestroyedLightsReturnTheirNodes) {
    const int32_t capacity = unit_->GetLightManager()->GetPoolSize();
    for (int32_t i = 0; i < capacity; ++i) ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Create(), nullptr);
    unit_->GetFirst()->Release();
    // The node is back without a MainTask in between, and the failed creation above has not taken
    // one.
    EXPECT_EQ(unit_->GetLightManager()->GetUsedCount(), capacity - 1);
    EXPECT_NE(Create(), nullptr);
    // Terminate destroys the lights but leaves the unit and its pool usable for the queries below.
    unit_->Terminate();
    EXPECT_EQ(unit_->GetCount(), 0);
    EXPECT_EQ(unit_->GetLightManager()->GetUsedCount(), 0);
}

TEST_F(LightUnitTest, PlacementRotatesOffsetsAndFollowsTheStage) {
    InstanceImpl* light = Create(1);
    light->SetPosition(EmVector4{1.0f, 0.0f, 0.0f, 1.0f});
    light->SetDirection(EmVector4{1.0f, 0.0f, 0.0f, 0.0f});
    light->SetRotation(EmVector4{0.0f, 0.0f, 1.5707964f, 0.0f});  // a quarter turn about z
    // The offset lies along the rotation axis, so it shows up as exactly 2 in z.
    light->SetOffset(EmVector4{0.0f, 0.0f, 2.0f, 0.0f});
    Eva::EmMatrix stage;
    EmMatrixIdentity(stage);
    // Translation sits in the fourth row of the matrix; SetStageMatrix also updates the inverse,
    // hence -10 below.
    stage.m[3][0] = 10.0f;
    unit_->SetStageMatrix(stage);
    EXPECT_EQ(unit_->GetStageMatrixInverse()->m[3][0], -10.0f);
    PlaceLight(light);
    EmVector4 position, direction;
    light->GetWorldPosition(&position);
    light->GetWorldDirection(&direction);
    // The turn goes through the sine and cosine of a rounded angle, so the results are compared
    // with a tolerance.
    EXPECT_NEAR(position.x, 10.0f, 1e-6f);  // (1,0,0) -> (0,1,0), +offset, +stage
    EXPECT_NEAR(position.y, 1.0f, 1e-6f);
    EXPECT_NEAR(position.z, 2.0f, 1e-6f);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);  // turned, not moved
    EXPECT_NEAR(direction.y, 1.0f, 1e-6f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
    // A world-space light ignores the stage.
    InstanceImpl* world = Create(0);
    world->SetPosition(EmVector4{1.0f, 2.0f, 3.0f, 1.0f});
    PlaceLight(world);
    world->GetWorldPosition(&position);
    // Attach 0 leaves out the stage's shift of 10, which would have given 11.
    EXPECT_EQ(position.x, 1.0f);
}

TEST_F(LightUnitTest, TheStateRecordRoundTrips) {
    InstanceImpl* light = Create(1);
    light->SetName("spot");
    light->SetMode(kModeTimed, 12.5f);
    light->SetOffset(EmVector4{1.0f, 2.0f, 3.0f, 4.0f});
    light->SetSpeed(0.5f);
    StateRecord record;
    EXPECT_EQ(light->GetStateSize(), 144);
    ASSERT_EQ(light->SaveState(&record), 1);
    EXPECT_EQ(light->SaveState(nullptr), 0);
    InstanceImpl* copy = Create(0);
    ASSERT_EQ(copy->LoadState(&record), 1);
    // The null load comes before the field checks, so these also show that it leaves the loaded
    // state alone.
    EXPECT_EQ(copy->LoadState(nullptr), 0);
    EXPECT_STREQ(copy->GetName(), "spot");
    // The copy was created with attach 0; loading replaces that too.
    EXPECT_EQ(copy->GetAttach(), 1);
    float left = 0.0f;
    EXPECT_EQ(copy->GetMode(&left), kModeTimed);
    EXPECT_EQ(left, 12.5f);
    EXPECT_EQ(copy->GetOffset()->z, 3.0f);
    EXPECT_EQ(copy->GetSpeed(), 0.5f);
}

TEST_F(LightUnitTest, TheSharedValueIsWrittenUnderTheLock) {
    unit_->SetSharedValue(7);
    EXPECT_EQ(unit_->GetSharedValue(), 7);
    // Both getters read the same atomic, with an acquire load and without taking the lock.
    EXPECT_EQ(unit_->GetLightState(), 7);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Light
