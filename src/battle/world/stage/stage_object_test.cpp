// Stage objects: motion ends with and without Loop, the current motion again, one cross-fade
// source per frame, the pose interval, the hold tree and its cycles, and the bone work of a
// fixed seed: look-at limits and hand-over, blink depth, swing range, billboards facing the
// camera, scale carrying the children and the turn rate of RotateTrace.
#include "battle/world/stage/stage_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "battle/world/stage/stage_euler.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::BoneRelative;
using Testing::BoneWorld;
using Testing::BuildProp;

constexpr float kDeg = 0.017453292f;

std::unique_ptr<Object> Prop(uint32_t seed = 7) {
    auto object = std::make_unique<Object>(seed);
    BuildProp(*object);
    return object;
}

TEST(StageObjectTest, TheFixtureHasItsBonesAndMotions) {
    auto o = Prop();
    ASSERT_NE(o->GetModel(), nullptr);
    ASSERT_NE(o->GetMotionPlayer(), nullptr);
    EXPECT_EQ(o->GetMotionCount(), 5);
    EXPECT_EQ(o->GetRootBone(), o->GetModel()->FindBone("TRS"));
    EXPECT_EQ(o->GetSwingCount(), 2);
    EXPECT_EQ(o->GetBillboardCount(), 1);
    EXPECT_EQ(o->FindMotion("ko"), Testing::kMotionKo);
}

// A script may give an object another model after creating it and create it again: the swing
// joints and billboards are the new model's alone, not added to the old ones (which overran
// the arrays made for the new model).
TEST(StageObjectTest, AModelBuiltAgainHasItsOwnSwingJointsAndBillboards) {
    auto o = Prop();
    const auto& f = Testing::PropFiles();
    const std::vector<uint8_t> again(f.model.begin(), f.model.end());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        o->SetModelData(round == 0 ? again.data() : Testing::Bytes(f.model), f.model.size());
        o->Create();
        ASSERT_NE(o->GetModel(), nullptr);
        EXPECT_EQ(o->GetSwingCount(), 2);
        EXPECT_EQ(o->GetBillboardCount(), 1);
    }
}

TEST(StageObjectTest, AMotionWrapsWithLoopAndStopsWithout) {
    struct Case {
        bool loop;
        float speed;
        float start;  // from the last frame
        float expected;
    };
    // IDLE has 11 frames: the last is 10.
    const Case cases[] = {{true, 1.0f, -0.5f, 0.5f},
                          {false, 1.0f, -0.5f, 10.0f},
                          {true, -1.0f, -9.5f, 9.5f},
                          {false, -1.0f, -9.5f, 0.0f}};
    for (const Case& c : cases) {
        auto o = Prop();
        o->SetFlags(c.loop ? kObjectDefaultFlags : kObjectDefaultFlags & ~kObjectLoop);
        o->SetMotion(Testing::kMotionIdle, false);
        o->SetMotionSpeed(c.speed);
        o->SetMotionFrame(10.0f + c.start, false);
        o->Update(DefaultObjectFrame());
        EXPECT_FLOAT_EQ(o->GetMotionFrame(), c.expected) << c.loop << " " << c.speed;
    }
}

TEST(StageObjectTest, TheCurrentMotionAgainNeitherRestartsNorBlends) {
    auto o = Prop();
    o->AddFlags(kObjectMerge);
    o->SetMotion(Testing::kMotionBlow, false);
    for (int i = 0; i < 5; ++i) o->Update(DefaultObjectFrame());
    o->SetMotion(Testing::kMotionBlow, true);
    EXPECT_FLOAT_EQ(o->GetMotionFrame(), 5.0f);
    EXPECT_EQ(o->GetState() & kObjectBlending, 0u);
}

TEST(StageObjectTest, TwoChangesInOneFrameTakeTheFadeSourceOnce) {
    auto o = Prop();
    o->SetMotion(Testing::kMotionIdle, false);
    o->Update(DefaultObjectFrame());
    o->AddFlags(kObjectMerge);
    o->SetMotion(Testing::kMotionBlow, false);
    EXPECT_NE(o->GetState() & kObjectBlendSourceTaken, 0u);
    o->SetMotion(Testing::kMotionKo, false);
    EXPECT_EQ(o->GetMotion(), Testing::kMotionKo);
    // Still fading out of IDLE, the pose on show before both changes.
    EXPECT_NE(o->GetState() & kObjectBlending, 0u);
    EXPECT_EQ(o->GetBlendSourceMotion(), Testing::kMotionIdle);
    // The fade runs 15 frames; the next frame may take a new source.
    for (int i = 0; i < 15; ++i) o->Update(DefaultObjectFrame());
    EXPECT_NE(o->GetState() & kObjectBlending, 0u);
    o->Update(DefaultObjectFrame());
    EXPECT_EQ(o->GetState() & kObjectBlending, 0u);
}

TEST(StageObjectTest, AnIntervalOfThreeAtPhaseOnePosesOnFramesZeroOneFourSeven) {
    auto o = Prop();
    o->AddFlags(kObjectInterval);
    o->SetInterval(3, 1);
    o->SetMotion(Testing::kMotionKo, false);
    ObjectFrame frame;
    std::string posed;
    for (int32_t f = 0; f < 9; ++f) {
        frame.frameCount = f;
        o->Update(frame);
        // A posed frame clears the frame-changed mark.
        if ((o->GetState() & kObjectFrameChanged) == 0) posed += std::to_string(f);
    }
    EXPECT_EQ(posed, "0147");
}

TEST(StageObjectTest, DestroyingAParentReleasesItsChildrenWhereTheyAre) {
    ObjectManager manager;
    Object* a = manager.CreateObject();
    Object* b = manager.CreateObject();
    Object* c = manager.CreateObject();
    for (Object* o : {a, b, c}) BuildProp(*o);
    const float at[4] = {2.0f, 0.0f, 1.0f, 1.0f};
    a->SetPosition(at);
    b->Hold(a, a->GetModel()->FindBone("TOP"));
    c->Hold(b, 0);
    manager.UpdateAll();
    const Eva::EmMatrix before = *b->GetWorld();
    EXPECT_FLOAT_EQ(before.m[3][1], 2.0f);  // on the parent's TOP
    EXPECT_EQ(manager.GetFirstTopLevel(), a);
    EXPECT_EQ(manager.GetNextTopLevel(a), nullptr);

    manager.DestroyObject(a);
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetParentBone(), -1);
    EXPECT_EQ(manager.GetFirstTopLevel(), b);
    EXPECT_EQ(c->GetParent(), b);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(b->GetWorld()->m[r][k], before.m[r][k]);
    manager.UpdateAll();
    EXPECT_EQ(manager.GetNextTopLevel(b), nullptr);
}

// Handles go to the lowest free slot, with a new generation, so a stale handle finds nothing
// and the slots a script's handles name stay few however many props come and go.
TEST(StageObjectTest, NewHandlesTakeTheLowestFreeSlotAndStaleOnesFindNothing) {
    ObjectManager manager;
    Object* made[5] = {};
    for (Object*& o : made) o = manager.CreateObject();
    const auto slotOf = [](const Object* o) {
        uint32_t slot = 0, generation = 0;
        ObjectManager::GetHandle(o, &slot, &generation);
        return std::pair{slot, generation};
    };
    const auto stale = slotOf(made[3]);
    const auto staleLow = slotOf(made[1]);
    manager.DestroyObject(made[3]);
    manager.DestroyObject(made[1]);
    EXPECT_EQ(manager.Resolve(stale.first, stale.second), nullptr);
    EXPECT_EQ(manager.Resolve(staleLow.first, staleLow.second), nullptr);

    struct Case {
        uint32_t slot;
        uint32_t generation;
    };
    // The lower hole first, then the upper one, then a new slot past the end.
    const Case cases[] = {{1, 2}, {3, 2}, {5, 1}};
    for (const Case& c : cases) {
        Object* o = manager.CreateObject();
        EXPECT_EQ(slotOf(o), std::pair(c.slot, c.generation));
        EXPECT_EQ(manager.Resolve(c.slot, c.generation), o);
    }
    EXPECT_EQ(manager.Resolve(stale.first, stale.second), nullptr);
    // A hole below slots given out since is found again.
    const auto first = slotOf(made[0]);
    manager.DestroyObject(made[0]);
    EXPECT_EQ(slotOf(manager.CreateObject()), std::pair(first.first, first.second + 1));
}

TEST(StageObjectTest, HoldingOnItselfOrADescendantIsIgnored) {
    ObjectManager manager;
    Object* a = manager.CreateObject();
    Object* b = manager.CreateObject();
    Object* c = manager.CreateObject();
    b->Hold(a, 1);
    c->Hold(b, 2);
    a->Hold(c, 0);
    a->Hold(a, 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(manager.GetFirstTopLevel(), a);
    EXPECT_EQ(manager.GetNextTopLevel(a), nullptr);
    // Letting go puts the object back at the tail of the update list.
    c->Hold(nullptr, 0);
    EXPECT_EQ(manager.GetNextTopLevel(a), c);
    EXPECT_EQ(b->GetFirstChild(), nullptr);
}

TEST(StageObjectTest, LookAtStaysInItsLimitsAndHandsOverInSixteenFrames) {
    auto o = Prop();
    ObjectFrame frame;
    frame.lookTargetCount = 2;
    // High above and far to the side: both limits are reached.
    frame.lookTargets[0] = {40.0f, 60.0f, 1.0f, 1.0f};
    frame.lookTargets[1] = {42.0f, 60.0f, 1.0f, 1.0f};
    o->Update(frame);
    o->AddFlags(kObjectLookAt);
    EXPECT_FLOAT_EQ(o->GetLookWeight(), 1.0f);
    for (int i = 0; i < 8; ++i) o->Update(frame);
    EXPECT_FLOAT_EQ(o->GetLookWeight(), 0.5f);
    for (int i = 0; i < 8; ++i) o->Update(frame);
    EXPECT_FLOAT_EQ(o->GetLookWeight(), 0.0f);
    for (int i = 0; i < 400; ++i) {
        o->Update(frame);
        const float* a = o->GetLookAngles();
        ASSERT_GE(a[0], -10.0f * kDeg - 1e-5f);
        ASSERT_LE(a[0], 40.0f * kDeg + 1e-5f);
        ASSERT_LE(std::fabs(a[1]), 70.0f * kDeg + 1e-5f);
    }
    EXPECT_NEAR(o->GetLookAngles()[0], 40.0f * kDeg, 1e-3f);
    // A target at +X turns the head to negative yaw.
    EXPECT_NEAR(o->GetLookAngles()[1], -70.0f * kDeg, 1e-3f);
    // The neck carries a third of the pitch and 0.8 of the yaw.
    float neck[3];
    MatrixToEuler(BoneRelative(*o, "NECK"), neck);
    EXPECT_NEAR(neck[0], o->GetLookAngles()[0] / 3.0f, 1e-3f);
    EXPECT_NEAR(neck[1], o->GetLookAngles()[1] * 0.8f, 1e-3f);
}

TEST(StageObjectTest, ABlinkReachesTwentyFiveDegrees) {
    auto o = Prop(11);
    o->AddFlags(kObjectBlink);
    float deepest = 0.0f;
    int blinks = 0;
    for (int i = 0; i < 400; ++i) {
        o->Update(DefaultObjectFrame());
        const Eva::EmMatrix eye = BoneRelative(*o, "EYE");
        // A turn about X by -a: row 1 is (0, cos a, -sin a).
        const float a = std::atan2(-eye.m[1][2], eye.m[1][1]) / kDeg;
        deepest = std::max(deepest, a);
        if (o->GetBlinkState() == 1 && o->GetBlinkTimer() == 1.0f) ++blinks;
        EXPECT_NEAR(eye.m[3][2], 0.1f, 1e-4f);  // the eye stays where it is
    }
    EXPECT_GE(blinks, 1);
    EXPECT_NEAR(deepest, 25.0f, 1e-3f);
}

TEST(StageObjectTest, SwingStaysWithinTwentyDegrees) {
    auto o = Prop(3);
    const float start = o->GetSwingJoint(0)->angleX;
    EXPECT_LE(std::fabs(start), 1.5f * kDeg);
    for (int i = 0; i < 2000; ++i) {
        o->Update(DefaultObjectFrame());
        for (int32_t j = 0; j < o->GetSwingCount(); ++j) {
            ASSERT_LE(std::fabs(o->GetSwingJoint(j)->angleX), 20.0f * kDeg + 1e-6f);
            ASSERT_LE(std::fabs(o->GetSwingJoint(j)->angleZ), 20.0f * kDeg + 1e-6f);
        }
    }
    EXPECT_NE(o->GetSwingJoint(0)->angleX, start);
}

TEST(StageObjectTest, BillboardsFaceTheCamera) {
    for (float turn : {0.0f, 0.7f, -2.0f}) {
        auto o = Prop();
        const float rotation[4] = {0.0f, turn, 0.0f, 0.0f};
        o->SetRotation(rotation);
        ObjectFrame frame;
        frame.hasCamera = true;
        frame.cameraEye = {5.0f, 3.0f, 10.0f, 1.0f};
        frame.cameraTarget = {0.0f, 1.0f, 0.0f, 1.0f};
        o->Update(frame);
        const Eva::EmMatrix sign = BoneWorld(*o, "BBD_SIGN");
        float d[3] = {-5.0f, -2.0f, -10.0f};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The bone's Z axis points away from the camera: its face looks at it.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(sign.m[2][k], d[k] / length, 1e-4f) << turn;
    }
}

TEST(StageObjectTest, AScaleCarriesTheChildren) {
    auto plain = Prop();
    auto scaled = Prop();
    scaled->SetScale(2.0f);
    for (Object* o : {plain.get(), scaled.get()}) {
        o->SetMotion(Testing::kMotionIdle, false);
        o->Update(DefaultObjectFrame());
    }
    for (const char* bone : {"HIPS", "HEAD", "BBD_SIGN"}) {
        const Eva::EmMatrix a = BoneWorld(*plain, bone);
        const Eva::EmMatrix b = BoneWorld(*scaled, bone);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.m[3][k], 2.0f * a.m[3][k], 1e-4f) << bone;
    }
    scaled->SetScale(0.0f);
    scaled->SetScale(-1.0f);
    EXPECT_FLOAT_EQ(scaled->GetScale(), 2.0f);
}

TEST(StageObjectTest, RotateTraceTurnsAtMostThreeDegreesAFrame) {
    auto o = Prop();
    const float at[4] = {10.0f, 0.0f, 0.0f, 1.0f};
    o->SetPosition(at);
    o->AddFlags(kObjectRotateTrace);
    float previous = 0.0f;
    for (int i = 0; i < 40; ++i) {
        o->Update(DefaultObjectFrame());
        const float y = o->GetRotation()[1];
        EXPECT_LE(y - previous, 3.0f * kDeg + 1e-6f);
        EXPECT_GE(y - previous, 0.0f);
        previous = y;
    }
    // Its +Z points away from the fight's base position at the origin.
    EXPECT_NEAR(previous, 90.0f * kDeg, 1e-5f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
