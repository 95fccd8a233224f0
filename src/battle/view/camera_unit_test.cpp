// The battle camera: framing by a table of fighter positions, the field of view per display,
// the shake, the animation camera and its blend, the fixed camera and the snapshot.
#include "battle/view/camera_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "battle/action/action_actor.h"
#include "battle/system/battle_system.h"
#include "battle/view/world_links.h"
#include "engine/em_task.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_model_writer.h"
#include "render/core/em_camera.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Camera {
namespace {

using Eva::EmVector4;

// A one-frame "#EMA" camera animation holding the eye, the target, the roll and the field of
// view (degrees).
std::string MakeCameraData(const float (&eye)[3], const float (&target)[3], float roll,
                           float fov) {
    Eva::EmAnimationFileSource file;
    file.components = 3;
    Eva::EmAnimationSource shot;
    shot.kind = Eva::kEmAnimationCamera;
    shot.name = "shot";
    const auto track = [&](uint8_t component, uint8_t axis, float value) {
        Eva::EmTrackSource t;
        t.component = component;
        t.axis = axis;
        t.frames = {0, 1};
        t.values = {value, value};
        shot.tracks.push_back(t);
    };
    for (uint8_t a = 0; a < 3; ++a) track(0, a, eye[a]);
    for (uint8_t a = 0; a < 3; ++a) track(1, a, target[a]);
    track(2, 0, roll);
    track(2, 1, fov);
    file.animations.push_back(shot);
    return Eva::EmWriteAnimationFile(file);
}

constexpr float kDegrees = 0.017453292f;

class FakeFighter final : public IWorldFighter {
public:
    EmVector4 focus{0.0f, 1.0f, 0.0f, 1.0f};
    EmVector4 head{0.0f, 1.6f, 0.0f, 1.0f};
    EmVector4 GetCameraFocusPoint() const override { return focus; }
    EmVector4 GetWorldPosition() const override { return {focus.x, 0.0f, focus.z, 1.0f}; }
    EmVector4 GetPartPosition(int32_t) const override { return head; }
};

FakeFighter fighters[2];
bool present[2] = {false, false};

IWorldFighter* Source(int32_t side) {
    return present[side] ? &fighters[side] : nullptr;
}

// Two fighters at these focus points, in flow state `flow`.
FramingInput Frame(int32_t flow, float x0, float y0, float x1, float y1) {
    FramingInput input;
    input.flowState = flow;
    input.present[0] = input.present[1] = true;
    input.focusPoint[0] = input.position[0] = EmVector4{x0, y0, 0.0f, 1.0f};
    input.focusPoint[1] = input.position[1] = EmVector4{x1, y1, 0.0f, 1.0f};
    return input;
}

void ExpectVector(const EmVector4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(CameraFraming, PositionsGiveEyeTargetRollAndFieldOfView) {
    const AreaLimits limits;
    const FramingCamera previous{{1.0f, 2.0f, -3.0f, 1.0f}, {1.0f, 2.0f, 1.0f, 1.0f}, 0.0f, 0.0f};
    const float fov40 = 40.0f * kDegrees;
    const struct {
        const char* name;
        FramingInput input;
        int32_t snap;
        EmVector4 eye, target;
        float roll, fov;
    } cases[] = {
        // Close fighters (g = 0): distance 4.0, the eye 0.25 below the target.
        {"close, snapped",
         Frame(2, -1.0f, 1.0f, 1.0f, 1.0f),
         1,
         {0.0f, 1.0f, -4.0f, 1.0f},
         {0.0f, 1.25f, 0.0f, 1.0f},
         0.0f,
         fov40},
        // Damped towards the previous camera: a1 0.1, a2 0.2, b 0.03; the field of view moves
        // by trunc(7282 x 0.03) = 218 units from 0.
        {"close, damped",
         Frame(2, -1.0f, 1.0f, 1.0f, 1.0f),
         0,
         {0.97f, 1.95f, -3.03f, 1.0f},
         {0.9f, 1.85f, 0.9f, 1.0f},
         0.0f,
         Eva::EmUnitsToAngle(218)},
        // Far apart (g = 1): distance 4.5 and no damping of the target; b = 0.3 for the eye.
        {"far, damped",
         Frame(3, -3.0f, 1.0f, 3.0f, 1.0f),
         0,
         {0.7f, 2.0f + (1.15625f - 2.0f) * 0.25f, -3.0f + (-4.5f + 3.0f) * 0.3f, 1.0f},
         {0.0f, 1.40625f, 0.0f, 1.0f},
         0.0f,
         Eva::EmUnitsToAngle(static_cast<int32_t>(7282 * 0.3f))},
        // Outside the tracking states the framing snaps every frame with roll 0.
        {"outside tracking",
         Frame(8, -1.0f, 1.0f, 1.0f, 1.0f),
         0,
         {0.0f, 1.0f, -4.0f, 1.0f},
         {0.0f, 1.25f, 0.0f, 1.0f},
         0.0f,
         fov40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t snap = c.snap;
        const FramingCamera r = UpdateFraming(c.input, previous, &snap, limits);
        ExpectVector(r.eye, c.eye.x, c.eye.y, c.eye.z);
        ExpectVector(r.target, c.target.x, c.target.y, c.target.z);
        EXPECT_EQ(snap, 0);
        float roll = c.roll;
        if (c.snap == 0 && c.input.flowState == 3) {
            // The damped eye sits 0.7 right of the target: a small positive lean, 0.3 of the way.
            const float nx = r.target.x - r.eye.x, nz = r.target.z - r.eye.z;
            const float lean = (1.0f - nz / std::sqrt(nx * nx + nz * nz)) * 30.0f * kDegrees;
            roll = Eva::EmUnitsToAngle(
                static_cast<int32_t>(static_cast<float>(Eva::EmAngleToUnits(lean)) * 0.3f));
            EXPECT_GT(roll, 0.0f);
        }
        EXPECT_NEAR(r.roll, roll, 1e-6f);
        EXPECT_NEAR(r.fov, c.fov, 1e-6f);
    }
}

TEST(CameraFraming, TheRollLeansAgainstTheSwingOnSixteenBitUnits) {
    // A camera far off to the left of the framed point swings right: the roll target is
    // negative (n.x > 0) and one step moves trunc(w x b) units the short way round.
    const AreaLimits limits;
    const FramingCamera previous{
        {-20.0f, 1.25f, -4.0f, 1.0f}, {0.0f, 1.40625f, 0.0f, 1.0f}, 0.0f, 40.0f * kDegrees};
    int32_t snap = 0;
    const FramingCamera r =
        UpdateFraming(Frame(2, -3.0f, 1.0f, 3.0f, 1.0f), previous, &snap, limits);
    const float nx = r.target.x - r.eye.x, nz = r.target.z - r.eye.z;
    const float c = std::clamp(nz / std::sqrt(nx * nx + nz * nz), 0.0f, 1.0f);
    const int32_t target = Eva::EmAngleToUnits(-(1.0f - c) * 30.0f * kDegrees);
    const int32_t step = static_cast<int32_t>(static_cast<float>(target - 65536) * 0.3f);
    EXPECT_EQ(Eva::EmAngleToUnits(r.roll), (65536 + step) & 0xFFFF);
    EXPECT_GT(r.roll, static_cast<float>(M_PI));  // just below a full turn: a small lean
}

TEST(CameraFraming, FocusModeClosesInOnTheMarkedFighter) {
    FramingInput input = Frame(2, 0.5f, 1.2f, -0.5f, 1.2f);
    input.marked[0] = true;
    int32_t snap = 1;
    const FramingCamera r = UpdateFraming(input, FramingCamera{}, &snap, AreaLimits{});
    EXPECT_NEAR(r.target.z - r.eye.z, 2.8f, 1e-5f);  // 0.7 of 4.0
    // s = 0.5 / 2.5, shifted by 2.5 x 0.5 x s x 0.7; the height comes onto the marked fighter.
    EXPECT_NEAR(r.target.x, 0.175f, 1e-5f);
    EXPECT_NEAR(r.target.y, 1.2f + 2.8f / 3.2f, 1e-5f);
}

TEST(CameraFraming, FocusModeKeepsTheFramedRangeInsideTheLimits) {
    FramingInput input = Frame(2, 3.0f, 1.0f, 2.0f, 1.0f);
    input.marked[0] = true;
    input.cameraAnchor = EmVector4{2.5f, 0.0f, 0.0f, 1.0f};
    int32_t snap = 1;
    const FramingCamera r = UpdateFraming(input, FramingCamera{}, &snap, AreaLimits{});
    const float half = (2.5f / 4.5f) * 2.8f;
    EXPECT_NEAR(r.target.x + half, 2.5f, 1e-5f);  // shifted back onto the right limit
    EXPECT_NEAR(r.eye.x, r.target.x, 1e-6f);
}

TEST(CameraFraming, FieldOfViewKeepsTheHorizontalAngle) {
    EXPECT_NEAR(FieldOfViewForAspect(16.0f / 9.0f) / kDegrees, 40.0f, 1e-4f);
    EXPECT_NEAR(FieldOfViewForAspect(4.0f / 3.0f) / kDegrees, 51.8f, 0.05f);
    // A display that has not reported its size counts as 16:9.
    EXPECT_NEAR(FieldOfViewForAspect(0.0f) / kDegrees, 40.0f, 1e-4f);
}

TEST(CameraAnimation, AFacingOneFighterMirrorsTheCameraInZ) {
    const std::string data = MakeCameraData({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 10.0f, 30.0f);
    std::unique_ptr<Eva::EmAnimation, void (*)(Eva::EmAnimation*)> animation(
        Eva::EmAnimation::Create(), &Eva::EmAnimation::Destroy);
    ASSERT_EQ(animation->SetData(data.data(), data.size()), 0);
    ASSERT_TRUE(animation->SelectAnimation(0));
    ASSERT_TRUE(animation->Evaluate());
    Eva::EmMatrix world;
    EmMatrixIdentity(world);
    world.m[3][0] = 0.5f;  // the fighter stands at x 0.5
    for (int32_t facing : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "facing " << facing);
        Eva::EmCamera camera;
        ApplyCameraAnimation(&camera, animation.get(), world, facing);
        const float sign = facing == 1 ? -1.0f : 1.0f;
        ExpectVector(camera.GetEye(), 1.5f, 2.0f, 3.0f * sign);
        ExpectVector(camera.GetTarget(), 4.5f, 5.0f, 6.0f * sign);
        EXPECT_NEAR(camera.GetRoll(), 10.0f * kDegrees * sign, 1e-6f);
        EXPECT_NEAR(camera.GetFov(), 30.0f * kDegrees, 1e-6f);
    }
}

class CameraUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Eva::EmTaskListConfig config;
        for (auto*& list : lists_) {
            list = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
            ASSERT_NE(list, nullptr);
        }
        Unit::SetTaskListsForTesting(lists_[0], lists_[1]);
        Unit::SetAspectRatioOverride(16.0f / 9.0f);
        SetWorldFighterSource(&Source);
        present[0] = present[1] = false;
        fighters[0] = fighters[1] = FakeFighter{};
        RenderPass::ResetForTesting();
        system_ = System::GetInstance();
        system_->SetFrameStep(kFixedOne);
        unit_.reset(static_cast<Unit*>(Unit::Create()));
        ASSERT_NE(unit_, nullptr);
    }
    void TearDown() override {
        unit_.reset();
        system_->UnmarkSlowMotion(0);
        system_->SetFadeA(1.0f);
        SetWorldFighterSource(nullptr);
        Unit::SetTaskListsForTesting(nullptr, nullptr);
        Unit::SetAspectRatioOverride(0.0f);
        for (auto* list : lists_) list->Release();
    }

    // Runs the shake alone for one frame and returns the offset it added.
    EmVector4 ShakeFrame() {
        const EmVector4 before = unit_->GetShakeOffset();
        lists_[0]->Update();
        const EmVector4 after = unit_->GetShakeOffset();
        return EmVector4{after.x - before.x, after.y - before.y, after.z - before.z, 0.0f};
    }

    Eva::EmTaskList* lists_[2] = {nullptr, nullptr};
    System* system_ = nullptr;
    std::unique_ptr<Unit> unit_;
};

TEST_F(CameraUnitTest, ADefaultShakeLastsEightFramesAlternatingWithACosineDecay) {
    unit_->Receive(TriggerMessage(kCameraTriggerCategory | (kCameraTriggerShake << 16), 0, 0, 0));
    ASSERT_TRUE(unit_->IsShaking());
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        const EmVector4 added = ShakeFrame();
        const float expected =
            0.1f * std::cos(static_cast<float>(frame) / 8.0f * 1.5707964f) * (frame % 2 ? -1 : 1);
        EXPECT_NEAR(added.y, expected, 1e-6f);
        EXPECT_EQ(added.x, 0.0f);
        EXPECT_EQ(added.z, 0.0f);
    }
    EXPECT_FALSE(unit_->IsShaking());
    EXPECT_EQ(ShakeFrame().y, 0.0f);
}

TEST_F(CameraUnitTest, AFocusedFighterStopsTheAmplitudeButNotTheTime) {
    present[0] = true;
    ASSERT_TRUE(system_->MarkSlowMotion(0));
    unit_->StartShake(3, 0, 0, 0);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(ShakeFrame().y, 0.0f);
    EXPECT_FALSE(unit_->IsShaking());
}

TEST_F(CameraUnitTest, OnlyShakeRecordsAndTheHitTriggerStartAShake) {
    const struct {
        int16_t category;
        uint16_t kind;
        bool withSource;
        bool shakes;
    } cases[] = {{7, 2, true, true},  {7, 0, true, false}, {7, 1, true, false}, {7, 5, true, false},
                 {0, 2, false, true}, {0, 2, true, false}, {6, 2, false, false}};
    Action::Actor* someActor = reinterpret_cast<Action::Actor*>(this);  // never dereferenced
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << c.kind << " " << c.withSource);
        unit_->UnregisterTasks();
        Action::ScriptEventRecord record{c.category, c.kind, {9, 0, 0, 20, 0, 0, 0}};
        unit_->Receive(Action::ScriptTriggerMessage(c.withSource ? someActor : nullptr, record));
        EXPECT_EQ(unit_->IsShaking(), c.shakes);
    }
    // The hit's trigger: a nine-frame hit stop shakes nine frames, 0.2 in z.
    unit_->UnregisterTasks();
    unit_->Receive(Action::ScriptTriggerMessage(nullptr, {0, 2, {9, 0, 0, 20, 0, 0, 0}}));
    EXPECT_NEAR(ShakeFrame().z, 0.2f, 1e-6f);
    for (int frame = 1; frame < 9; ++frame) ShakeFrame();
    EXPECT_FALSE(unit_->IsShaking());
    // The flow's restart ends a running shake.
    unit_->StartShake(5, 1, 1, 1);
    unit_->Receive(FlowMessage(kFlowRestart));
    EXPECT_FALSE(unit_->IsShaking());
}

TEST_F(CameraUnitTest, TheMainTaskPublishesTheFramingWithTheShakeOnce) {
    present[0] = present[1] = true;
    fighters[0].focus = EmVector4{-1.0f, 1.0f, 0.0f, 1.0f};
    fighters[1].focus = EmVector4{1.0f, 1.0f, 0.0f, 1.0f};
    unit_->RegisterTasks();
    unit_->Receive(FlowMessage(kFlowFight));
    unit_->StartShake(2, 0, 10, 0);
    lists_[0]->Update();  // framing, then the shake adds its first offset
    unit_->MainTask(nullptr);
    const Eva::EmCamera* camera = unit_->GetCurrentCamera();
    ASSERT_EQ(camera, unit_->GetMainCamera());
    EXPECT_EQ(unit_->GetShakeOffset().y, 0.0f);  // applied once, then reset
    EXPECT_EQ(system_->GetFadeA(), 1.0f);
    Eva::EmCamera expected = *camera;
    expected.RebuildIfDirty();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(unit_->GetViewMatrix()->m[r][c], expected.GetView().m[r][c]);
    // The post task keeps this frame's matrices for the next frame's motion blur.
    lists_[1]->Update();
    EXPECT_EQ(
        std::memcmp(unit_->GetPreviousViewMatrix(), unit_->GetViewMatrix(), sizeof(Eva::EmMatrix)),
        0);
    ASSERT_NE(unit_->GetCurrentState(), nullptr);
    EXPECT_EQ(unit_->GetCurrentState()->eye[2], camera->GetEye().z);
}

TEST_F(CameraUnitTest, AnAnimationCameraBlendsInOnlyWhileAFighterPlaysIt) {
    present[0] = present[1] = true;
    fighters[0].head = EmVector4{0.0f, 1.6f, 0.0f, 1.0f};
    unit_->RegisterTasks();
    unit_->Receive(FlowMessage(kFlowFight));
    // Eye x beyond 8: clamped while fighting.
    const std::string data = MakeCameraData({12.0f, 1.6f, -1.0f}, {0.0f, 1.6f, 0.0f}, 0.0f, 30.0f);
    Eva::EmAnimation* animation = Eva::EmAnimation::Create();
    animation->SetData(data.data(), data.size());
    animation->SelectAnimation(0);
    animation->Evaluate();
    Eva::EmMatrix world;
    EmMatrixIdentity(world);

    // A time stop's look on the block survives the camera's writes.
    RenderPass::MotionBlurParams look = RenderPass::GetMotionBlurParams();
    look.mode = 0;
    look.weights[0] = look.weights[1] = 2.0f;
    RenderPass::SetMotionBlurParams(look);
    unit_->PlayCameraAnimation(animation, world, 0, 1.0f);
    unit_->MainTask(nullptr);
    EXPECT_EQ(unit_->GetCurrentCamera(), unit_->GetBlendCamera());
    EXPECT_NEAR(unit_->GetBlendCamera()->GetEye().x, 8.0f, 1e-6f);
    EXPECT_EQ(RenderPass::GetCameraAnimationFlag(), 1);
    EXPECT_EQ(RenderPass::GetCameraAnimationFactor(), 1.0f);
    EXPECT_EQ(RenderPass::GetMotionBlurParams().enable, 0);
    // The nearer head is ~8.2 away: tan(15 degrees) x 8.2 is above 0.75, no close-up.
    EXPECT_EQ(RenderPass::GetCloseUpFlag(), 0);
    EXPECT_EQ(system_->GetFadeA(), 0.0f);  // 1 - weight

    // The frame no fighter asks for it, the main camera is back.
    unit_->MainTask(nullptr);
    EXPECT_EQ(unit_->GetCurrentCamera(), unit_->GetMainCamera());
    EXPECT_EQ(RenderPass::GetCameraAnimationFlag(), 0);
    EXPECT_EQ(RenderPass::GetMotionBlurParams().enable, 1);
    EXPECT_EQ(RenderPass::GetMotionBlurParams().scales[0], 1.0f);
    EXPECT_EQ(system_->GetFadeA(), 1.0f);
    EXPECT_EQ(RenderPass::GetMotionBlurParams().mode, 0);
    EXPECT_EQ(RenderPass::GetMotionBlurParams().weights[1], 2.0f);
    Eva::EmAnimation::Destroy(animation);
}

TEST_F(CameraUnitTest, TheFixedCameraLooksAtTheTallestFighter) {
    present[0] = present[1] = true;
    fighters[0].focus.y = 1.2f;
    fighters[1].focus.y = 2.5f;
    GetAreaLimits().CameraHalfRange = 1.0f;
    unit_->FixedMainTask(nullptr);
    const Eva::EmCamera* camera = unit_->GetCurrentCamera();
    ExpectVector(camera->GetEye(), 0.0f, 1.156f, -4.5f);
    ExpectVector(camera->GetTarget(), 0.0f, 2.5f, 0.0f);
    EXPECT_EQ(GetAreaLimits().CameraHalfRange, 2.5f);
    present[0] = present[1] = false;
    unit_->FixedMainTask(nullptr);
    EXPECT_NEAR(unit_->GetCurrentCamera()->GetTarget().y, 1.406f, 1e-6f);
    ResetAreaLimits();
}

TEST_F(CameraUnitTest, TheSnapshotRestoresCamerasMatricesAndOffsetButNotTheShake) {
    unit_->RegisterTasks();
    unit_->Receive(FlowMessage(kFlowFight));
    unit_->MainTask(nullptr);
    const GameMementoKey key{1, 1};
    ASSERT_EQ(unit_->StoreMemento(key), 1);
    EXPECT_TRUE(unit_->HasMemento(key));
    const EmVector4 eye = unit_->GetMainCamera()->GetEye();
    const Eva::EmMatrix view = *unit_->GetViewMatrix();

    unit_->GetMainCamera()->SetEye(EmVector4{9.0f, 9.0f, 9.0f, 1.0f});
    unit_->StartShake(20, 0, 50, 0);
    lists_[0]->Update();
    ASSERT_TRUE(unit_->IsShaking());
    ASSERT_EQ(unit_->RestoreMemento(key), 1);
    ExpectVector(unit_->GetMainCamera()->GetEye(), eye.x, eye.y, eye.z);
    EXPECT_NE(unit_->GetMainCamera()->GetDirty(), 0u);  // rebuilt before the next use
    EXPECT_EQ(std::memcmp(unit_->GetViewMatrix(), &view, sizeof(view)), 0);
    EXPECT_EQ(unit_->GetShakeOffset().y, 0.0f);
    EXPECT_TRUE(unit_->IsShaking());  // the running shake task is not part of the snapshot
    EXPECT_EQ(unit_->RestoreMemento(GameMementoKey{2, 2}), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Camera
