// The world step: music tension, the focus tracker, the shadow-map fitting, and the step run by
// a battle (slow-motion fade to the stage, the cockpit timer, the turn offset past a thrown
// fighter, the display mask reaching every drawer).
#include "battle/view/world_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/hud/hud_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"
#include "battle/sound/sound_unit.h"
#include "battle/world/vfx/vfx_unit.h"
#include "engine/em_signature.h"
#include "render/passes/render_services.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle {
namespace {

using Eva::EmVector4;

class FakeFighter final : public IWorldFighter {
public:
    EmVector4 focus{0.0f, 1.0f, 0.0f, 1.0f};
    EmVector4 hips{0.0f, 1.0f, 0.0f, 1.0f};
    EmVector4 chest{0.0f, 1.2f, 0.0f, 1.0f};
    float level = 1.0f;
    float recoverable = 1.0f;
    bool held = false;
    bool hidden = false;
    int32_t gaugeB = 0;
    uint32_t box = 0;
    uint32_t events = 0xFFFFFFFFu;
    int32_t drawn = -1;

    EmVector4 GetCameraFocusPoint() const override { return focus; }
    EmVector4 GetPartPosition(int32_t part) const override { return part == 2 ? chest : hips; }
    bool IsHeldInThrow() const override { return held; }
    bool IsHidden() const override { return hidden; }
    int32_t GetTimedGaugeB() const override { return gaugeB; }
    uint32_t GetBoxAttribute() const override { return box; }
    float GetLevelGaugeFraction() const override { return level; }
    float GetRecoverableVitalityFraction() const override { return recoverable; }
    uint32_t GetEventFlags() const override { return events; }
    void SetDrawEnabled(int32_t on) override { drawn = on; }
};

FakeFighter fighters[2];
bool present[2] = {false, false};
IWorldFighter* Source(int32_t side) {
    return present[side] ? &fighters[side] : nullptr;
}

TEST(MusicTension, FollowsTheClockTheGaugesAndTheHighlight) {
    FakeFighter calm, lowLevel, danger;
    lowLevel.level = 0.49f;
    danger.recoverable = 0.15f;
    const int32_t plenty = IntToFixed(60);
    const struct {
        const char* name;
        int32_t flow;
        int32_t remaining;
        const IWorldFighter* a;
        const IWorldFighter* b;
        int32_t highlight;
        int32_t tension;
    } cases[] = {
        {"calm fight", kFlowFight, plenty, &calm, &calm, 0, 1},
        {"15 seconds left", kFlowFight, IntToFixed(15) + 0xFFFF, &calm, &calm, 0, 2},
        {"16 seconds left", 3, IntToFixed(16), &lowLevel, &lowLevel, 0, 0},
        {"a low level gauge breaks the calm", kFlowFight, plenty, &calm, &lowLevel, 0, 0},
        {"recoverable vitality at 0.15", kFlowFight, plenty, &calm, &danger, 0, 2},
        {"danger with the highlight", kFlowFight, plenty, &calm, &danger, 1, 1},
        {"no fighters", kFlowFight, plenty, nullptr, nullptr, 0, 1},
        {"outside the fight", 8, 0, &danger, &danger, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IWorldFighter* pair[2] = {c.a, c.b};
        EXPECT_EQ(ComputeMusicTension(c.flow, c.remaining, pair, c.highlight), c.tension);
    }
}

class FocusTrackerTest : public ::testing::Test {
protected:
    void Step(uint32_t flags = 0, float frameStep = 1.0f, int32_t flow = kFlowFight) {
        FocusTrackerInput input;
        input.flowState = flow;
        input.flags = flags;
        input.frameStep = frameStep;
        for (int side = 0; side < 2; ++side)
            input.fighters[side] = present[side] ? &a[side] : nullptr;
        StepFocusPoints(input, stage, anchor, limits);
    }
    FakeFighter a[2];
    bool present[2] = {true, true};
    float stage[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float anchor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Camera::AreaLimits limits;
};

TEST_F(FocusTrackerTest, FightersInsideTheDeadZoneDoNotMoveThePoints) {
    a[0].focus.x = -0.6f;
    a[1].focus.x = 0.6f;
    Step();
    EXPECT_EQ(stage[0], 0.0f);
    EXPECT_EQ(anchor[0], 0.0f);
    // Both close: heights are the plain average of the focus heights.
    EXPECT_FLOAT_EQ(stage[1], 1.0f);
    EXPECT_FLOAT_EQ(anchor[1], 1.0f);
}

TEST_F(FocusTrackerTest, ThePushIsCappedScaledByTheStepAndNeverOvershoots) {
    const struct {
        const char* name;
        float x0, x1;
        bool held;
        float frameStep;
        float expected;
    } cases[] = {
        {"capped", 2.0f, 2.0f, false, 1.0f, 0.0625f},
        {"held in a throw: no cap", 2.0f, 2.0f, true, 1.0f, 1.375f},
        {"half speed", 2.0f, 2.0f, false, 0.5f, 0.03125f},
        {"a small push is not exceeded", 0.665f, 0.665f, false, 2.0f, 0.04f},
        {"pushes to both sides average out", 1.625f, -1.625f, false, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stage[0] = anchor[0] = 0.0f;
        a[0].focus.x = c.x0;
        a[1].focus.x = c.x1;
        a[0].held = c.held;
        Step(0, c.frameStep);
        EXPECT_NEAR(stage[0], c.expected, 1e-6f);
        EXPECT_NEAR(anchor[0], c.expected, 1e-6f);
    }
}

TEST_F(FocusTrackerTest, FlagsHoldPointsOrHeightsAndNoFighterLeavesTheHeights) {
    a[0].focus = EmVector4{3.0f, 2.0f, 0.0f, 1.0f};
    a[1].focus = EmVector4{3.0f, 2.0f, 0.0f, 1.0f};
    Step(kFocusHoldPoints);
    EXPECT_EQ(stage[0], 0.0f);
    EXPECT_FLOAT_EQ(stage[1], 2.0f);
    Step(kFocusHoldHeights);
    EXPECT_GT(stage[0], 0.0f);
    stage[1] = anchor[1] = 0.7f;
    present[0] = present[1] = false;
    Step();
    EXPECT_EQ(stage[1], 0.7f);
    EXPECT_EQ(anchor[1], 0.7f);
    // Far apart fighters lower the heights by half of the normalised separation.
    present[0] = present[1] = true;
    a[0].focus = a[0].hips = EmVector4{-3.0f, 2.0f, 0.0f, 1.0f};
    a[1].focus = a[1].hips = EmVector4{3.0f, 2.0f, 0.0f, 1.0f};
    Step();
    EXPECT_FLOAT_EQ(stage[1], 1.0f);
    // Nothing outside the tracking states.
    stage[1] = 5.0f;
    Step(0, 1.0f, 8);
    EXPECT_EQ(stage[1], 5.0f);
}

TEST_F(FocusTrackerTest, PointsStayInsideTheStage) {
    a[0].focus.x = a[1].focus.x = 20.0f;
    a[0].held = true;
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FLOAT_EQ(stage[0], 5.375f);
}

class ShadowFitTest : public ::testing::Test {
protected:
    void SetUp() override { RenderParam::Reset(); }
    void TearDown() override { RenderParam::Reset(); }
};

TEST_F(ShadowFitTest, ALightStraightDownUsesTheZAxisAsUp) {
    ShadowFitInput input;
    input.flowState = kFlowFight;
    input.hasCamera = true;
    input.cameraEye = EmVector4{0.0f, 1.0f, -4.0f, 1.0f};
    input.cameraTarget = EmVector4{0.0f, 1.25f, 0.0f, 1.0f};
    input.cameraFov = 0.6981317f;
    input.cameraAspect = 16.0f / 9.0f;
    input.lightDirection = EmVector4{0.0f, -3.0f, 0.0f, 0.0f};
    const ShadowFitResult down = FitShadowMap(input);
    EXPECT_EQ(down.up.z, 1.0f);
    EXPECT_EQ(down.up.y, 0.0f);
    EXPECT_EQ(down.fov, input.cameraFov);  // mode 1: the battle camera's
    // Block 0 outside flow 0 frames the target at the distance d: near d - 1, far at least d + 1.
    const float d = std::sqrt(0.0625f + 16.0f);
    EXPECT_NEAR(down.nearPlane, d - 1.0f, 1e-5f);
    EXPECT_NEAR(down.farPlane, std::max(6.0f, d + 1.0f), 1e-5f);
    // The warp: near (n + sqrt(n f)) / sin(gamma) x fit 1 + 0.1, width 2 / fit 2.
    ASSERT_TRUE(down.warped);
    const float n = down.nearPlane, f = down.farPlane;
    const float cosGamma = 0.25f / d;  // view (0, 0.25, 4)/d against the light (0, -1, 0)
    const float sinGamma = std::sqrt(1.0f - cosGamma * cosGamma);
    EXPECT_NEAR(down.warpNear, (n + std::sqrt(n * f)) / sinGamma + 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(down.widthScale, 1.0f);
    // Depth runs from -0.5 at the warp's near distance to 1.5 at its far one.
    for (const auto& [y, depth] : {std::pair{down.warpNear, -0.5f}, {down.warpFar, 1.5f}}) {
        const float a =
            (1.5f * down.warpFar + 0.5f * down.warpNear) / (down.warpFar - down.warpNear);
        const float b = -0.5f * down.warpNear - a * down.warpNear;
        EXPECT_NEAR((a * y + b) / y, depth, 1e-5f);
    }

    input.lightDirection = EmVector4{1.0f, -1.0f, 0.0f, 0.0f};
    EXPECT_EQ(FitShadowMap(input).up.y, 1.0f);
}

// The renderer places a shadow caster through matrix 1 and then the warp: together they take
// what the light camera sees onto the map. The fighters it was fitted to land within x and y
// -1..1 and depth 0..1, and of two points on one ray of the light the one nearer the light is
// nearer in the map.
TEST_F(ShadowFitTest, MatrixOneThenTheWarpPutWhatTheLightSeesOnTheMap) {
    ShadowFitInput input;
    input.flowState = 0;  // fitted to the fighters
    input.hasCamera = true;
    input.cameraEye = EmVector4{0.0f, 1.5f, -6.0f, 1.0f};
    input.cameraTarget = EmVector4{0.0f, 1.0f, 0.0f, 1.0f};
    input.cameraFov = 0.7f;
    input.cameraAspect = 16.0f / 9.0f;
    input.lightDirection = EmVector4{0.3f, -1.0f, 0.4f, 0.0f};
    input.pointCount = 2;
    input.points[0] = EmVector4{-1.5f, 1.1f, 0.0f, 1.0f};
    input.points[1] = EmVector4{1.5f, 1.1f, 0.3f, 1.0f};
    const ShadowFitResult r = FitShadowMap(input);
    ASSERT_TRUE(r.warped);
    Eva::EmMatrix both;
    EmMatrixMultiply(both, r.matrix1, r.warp);
    const auto onMap = [&](const EmVector4& p) {
        const EmVector4 q = EmVector4Transform(p, both);
        EXPECT_GT(q.w, 0.0f);
        return EmVector4{q.x / q.w, q.y / q.w, q.z / q.w, 1.0f};
    };
    const float length = std::sqrt(0.09f + 1.0f + 0.16f);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const EmVector4 m = onMap(input.points[i]);
        EXPECT_GE(m.x, -1.0f);
        EXPECT_LE(m.x, 1.0f);
        EXPECT_GE(m.y, -1.0f);
        EXPECT_LE(m.y, 1.0f);
        EXPECT_GE(m.z, 0.0f);
        EXPECT_LE(m.z, 1.0f);
        // Half a unit back toward the light along its ray.
        const float back = 0.5f / length;
        const EmVector4 nearer =
            onMap(EmVector4{input.points[i].x - 0.3f * back, input.points[i].y + back,
                            input.points[i].z - 0.4f * back, 1.0f});
        EXPECT_LT(nearer.z, m.z);
    }
}

// The fighters' map is focused on the fighters: the boxes around them, which hold their bodies
// and the ground their shadows fall on, land on the map and spread over most of it, whether
// the light is high or low (or along the light camera's view, unwarped), the fighters close or
// apart, in the fight or before it. Spread
// over the whole light frustum they would take a few dozen of the map's 1024 texels across.
TEST_F(ShadowFitTest, TheFightersMapIsFocusedOnTheFighters) {
    const struct {
        const char* name;
        int32_t flowState;
        float eyeOffset[3];
        float apart;
    } cases[] = {
        {"high light along the view, before the fight", 0, {10.0f, 30.0f, -10.0f}, 3.0f},
        {"high light, in the fight", kFlowFight, {10.0f, 30.0f, -10.0f}, 1.0f},
        {"low light, far apart", kFlowFight, {20.0f, 8.0f, 6.0f}, 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderParam::ShadowMapParam param{};
        RenderParam::GetShadowMapParam(0, &param);
        param.Mode = 0;  // around the stage focus, as the sample stage sets it
        for (int i = 0; i < 3; ++i) param.EyeOffset[i] = c.eyeOffset[i];
        param.Fov = 0.7853982f;
        param.Near = 1.0f;
        param.Far = 80.0f;
        param.Fit1 = 0.5f;
        param.Fit2 = 1.0f;
        RenderParam::SetShadowMapParam(0, param);
        ShadowFitInput input;
        input.flowState = c.flowState;
        input.hasCamera = true;
        input.cameraEye = EmVector4{0.0f, 1.5f, -6.0f, 1.0f};
        input.cameraTarget = EmVector4{0.0f, 1.0f, 0.0f, 1.0f};
        input.cameraAspect = 16.0f / 9.0f;
        input.lightDirection =
            c.flowState == 0 ? EmVector4{-c.eyeOffset[0], -c.eyeOffset[1], -c.eyeOffset[2], 0.0f}
                             : EmVector4{-0.3f, -1.0f, 0.5f, 0.0f};
        input.stageFocus = EmVector4{0.0f, 1.0f, 0.0f, 1.0f};
        input.pointCount = 2;
        input.points[0] = EmVector4{-c.apart / 2.0f, 1.0f, 0.0f, 1.0f};
        input.points[1] = EmVector4{c.apart / 2.0f, 1.0f, 0.2f, 1.0f};
        const ShadowFitResult r = FitShadowMap(input);
        Eva::EmMatrix both;
        EmMatrixMultiply(both, r.matrix1, r.warp);
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 2; ++k)
            for (const EmVector4& corner : FighterFocusCorners(input.points[k])) {
                const EmVector4 q = EmVector4Transform(corner, both);
                ASSERT_GT(q.w, 0.0f);
                const float m[2] = {q.x / q.w, q.y / q.w};
                for (int i = 0; i < 2; ++i) {
                    EXPECT_GE(m[i], -1.0f - 1e-4f);
                    EXPECT_LE(m[i], 1.0f + 1e-4f);
                    lo[i] = std::min(lo[i], m[i]);
                    hi[i] = std::max(hi[i], m[i]);
                }
            }
        // A fighter's head and the ground its shadow falls on, along the light, lie far apart
        // in the map's depth: past the depth bias (0.01) the casters are drawn with.
        for (int k = 0; k < 2; ++k) {
            const EmVector4 head{input.points[k].x, input.points[k].y + 0.8f, input.points[k].z,
                                 1.0f};
            const EmVector4& l = input.lightDirection;
            const float t = -head.y / l.y;
            const EmVector4 ground{head.x + l.x * t, 0.0f, head.z + l.z * t, 1.0f};
            const EmVector4 a = EmVector4Transform(head, both);
            const EmVector4 g = EmVector4Transform(ground, both);
            EXPECT_GT(g.z / g.w - a.z / a.w, 0.05f) << "fighter " << k;
        }
        // Across the map (from -1 to 1) the boxes span nearly all of one direction and a good
        // part of the other.
        const float wide = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        const float narrow = std::min(hi[0] - lo[0], hi[1] - lo[1]);
        std::printf("%s: the fighters span %.2f by %.2f of the map's 2 by 2\n", c.name, wide,
                    narrow);
        EXPECT_GT(wide, 1.9f);
        EXPECT_GT(narrow, 0.5f);
    }
}

TEST_F(ShadowFitTest, AViewAlongTheLightSkipsTheWarp) {
    ShadowFitInput input;
    input.flowState = kFlowFight;
    input.hasCamera = true;
    input.cameraEye = EmVector4{0.0f, 5.0f, 0.0f, 1.0f};
    input.cameraTarget = EmVector4{0.0f, 0.0f, 0.0f, 1.0f};
    input.cameraAspect = 1.0f;
    const ShadowFitResult r = FitShadowMap(input);
    EXPECT_FALSE(r.warped);
    EXPECT_TRUE(std::isfinite(r.matrix1.m[0][0]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.warp.m[i][i], 1.0f);
}

TEST_F(ShadowFitTest, FlowZeroFitsTheFighters) {
    const EmVector4 eye{0.0f, 0.0f, -5.0f, 1.0f};
    const EmVector4 target{0.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        const char* name;
        std::vector<EmVector4> points;
        float nearPlane, farPlane;
    } cases[] = {
        {"both in front", {{-1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}}, 3.0f, 7.0f},
        {"one in front", {{0.0f, 0.0f, -2.0f, 1.0f}, {0.0f, 0.0f, -9.0f, 1.0f}}, 2.0f, 4.0f},
        // Both behind the eye: the origin with radius 1.
        {"both behind", {{0.0f, 0.0f, -8.0f, 1.0f}, {1.0f, 0.0f, -9.0f, 1.0f}}, 4.0f, 6.0f},
        {"one point", {{0.0f, 0.0f, 1.0f, 1.0f}}, 5.0f, 7.0f},
        {"none", {}, 4.0f, 6.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float nearPlane = 0.1f, farPlane = 1.0f;  // far only ever grows
        FitToFighters(eye, target, c.points.data(), static_cast<int32_t>(c.points.size()),
                      &nearPlane, &farPlane);
        EXPECT_NEAR(nearPlane, c.nearPlane, 1e-5f);
        EXPECT_NEAR(farPlane, c.farPlane, 1e-5f);
    }
    // Through the block: mode 1 without a camera keeps the default eye (0, 0, -5).
    ShadowFitInput input;
    input.flowState = 0;
    input.pointCount = 2;
    input.points[0] = EmVector4{0.0f, 0.0f, -8.0f, 1.0f};
    input.points[1] = EmVector4{0.0f, 0.0f, -9.0f, 1.0f};
    const ShadowFitResult r = FitShadowMap(input);
    EXPECT_GE(r.nearPlane, 0.1f);
    EXPECT_GE(r.farPlane, 5.0f + 1.0f);
}

// ---- The step inside a running battle ----

struct Recorded {
    std::vector<float> fades;
    int32_t stageDraw = -1;
    int32_t vfxDraw = -1;
    int32_t hudDraw = -1;
    int32_t tension = -1;
    std::vector<int32_t> cockpitTimers;
    uint32_t effectAttributes = 0;  // what the effect actors carry, as the vfx link answers
};
Recorded recorded;

class StageLink final : public IUnit, public IStageWorldLink {
public:
    void SetSlowMotionFade(float level) override { recorded.fades.push_back(level); }
    void SetDrawSwitch(int32_t flags) override { recorded.stageDraw = flags; }
};
class VfxLink final : public IUnit, public IVfxWorldLink {
public:
    bool HasEffectWithBoxAttribute(uint32_t bits) const override {
        return (recorded.effectAttributes & bits) != 0;
    }
    void SetDrawSwitch(int32_t which, bool on) override { recorded.vfxDraw = on ? which : 0; }
};
class HudLink final : public IUnit, public IHudWorldLink {
public:
    void SetDrawSwitch(bool on) override { recorded.hudDraw = on ? 1 : 0; }
    void Receive(const Message& message) override {
        if (const auto* cockpit = dynamic_cast<const Hud::CockpitMessage*>(&message))
            if (cockpit->GetRequestKind() == 0) {
                recorded.cockpitTimers.push_back(cockpit->GetWord(0));
                // A fresh record: the first ratio 1.0, the regulation word 5.
                EXPECT_EQ(cockpit->GetWord(2), std::bit_cast<int32_t>(1.0f));
                EXPECT_EQ(cockpit->GetWord(9), 5);
            }
    }
};
class SoundLink final : public IUnit, public ISoundWorldLink {
public:
    void SetMusicTension(int32_t level) override { recorded.tension = level; }
};
IUnit* CreateStage() {
    return new StageLink();
}
IUnit* CreateVfx() {
    return new VfxLink();
}
IUnit* CreateHud() {
    return new HudLink();
}
IUnit* CreateSound() {
    return new SoundLink();
}

// A fighter unit of two bare fighter actors.
Chara::Actor* charaActors[2] = {nullptr, nullptr};
class CharaUnit final : public Chara::IUnit {
public:
    Chara::IActor* GetActor(int32_t side) const override {
        return side == 0 || side == 1 ? charaActors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};
IUnit* CreateChara() {
    return new CharaUnit();
}

class WorldStepBattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        RenderPass::ResetForTesting();
        Training::Manager::GetInstance()->Reset();
        recorded = Recorded{};
        present[0] = present[1] = true;
        fighters[0] = fighters[1] = FakeFighter{};
        if (UseCharaActors()) {
            for (int side = 0; side < 2; ++side) charaActors[side] = new Chara::Actor(side);
            System::SetUnitCreator(kUnitChara, &CreateChara);
        } else {
            SetWorldFighterSource(&Source);
        }
        System::SetUnitCreator(kUnitStage, &CreateStage);
        if (!UseBattleUnits()) {
            System::SetUnitCreator(kUnitVfx, &CreateVfx);
            System::SetUnitCreator(kUnitHud, &CreateHud);
            System::SetUnitCreator(kUnitSound, &CreateSound);
        }
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        request_->SetBattleKind(kBattleKindVersus);
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        system_->SetFrameStep(kFixedOne);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        system_->Start();
        system_->Update();  // the first round begins
    }
    void TearDown() override {
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        SetWorldFighterSource(nullptr);
        for (Chara::Actor*& actor : charaActors) {
            delete actor;
            actor = nullptr;
        }
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }

    virtual bool UseCharaActors() const { return false; }
    // The battle's own effect, HUD and sound units instead of the recording links.
    virtual bool UseBattleUnits() const { return false; }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
};

class WorldStepCharaTest : public WorldStepBattleTest {
protected:
    bool UseCharaActors() const override { return true; }
};

TEST_F(WorldStepCharaTest, TheBattlesFighterActorsAreSeenByTheWorld) {
    IWorldFighter* world = GetWorldFighter(1);
    ASSERT_NE(world, nullptr);
    Chara::ActorFields& fields = charaActors[1]->Fields();
    fields.cameraFocusPoint[0] = 1.5f;
    fields.heldInThrow = 1;
    fields.timedGaugeB = 3;
    fields.levelGauge = 50;
    fields.levelGaugeMax = 200;
    fields.vitalityMax = 0;  // a zero maximum gives a 0 ratio, not 0/0
    EXPECT_EQ(world->GetCameraFocusPoint().x, 1.5f);
    EXPECT_TRUE(world->IsHeldInThrow());
    EXPECT_EQ(world->GetTimedGaugeB(), 3);
    EXPECT_FLOAT_EQ(world->GetLevelGaugeFraction(), 0.25f);
    EXPECT_EQ(world->GetRecoverableVitalityFraction(), 0.0f);
    world->SetDrawEnabled(0);
    EXPECT_EQ(fields.drawEnable, 0);
    EXPECT_EQ(ComputeHighlight(*system_), 1);  // the running timed gauge B
}

TEST_F(WorldStepBattleTest, AnEffectActorWithTheHighlightBitHighlights) {
    EXPECT_EQ(ComputeHighlight(*system_), 0);
    recorded.effectAttributes = 0x10;
    EXPECT_EQ(ComputeHighlight(*system_), 0);
    recorded.effectAttributes = 0x50;
    EXPECT_EQ(ComputeHighlight(*system_), 1);
}

TEST_F(WorldStepBattleTest, TheSlowMotionFadeRisesToExactlyOneAndFallsBack) {
    ASSERT_TRUE(system_->BeginSlowMotion(0, 2, 1));
    recorded.fades.clear();
    for (int frame = 0; frame < 21; ++frame) system_->Update();
    ASSERT_EQ(recorded.fades.size(), 21u);
    EXPECT_EQ(recorded.fades[9], FixedToFloat(32760));  // just under a half after 10 frames
    EXPECT_LT(recorded.fades[19], 1.0f);
    EXPECT_EQ(recorded.fades[20], 1.0f);
    system_->EndSlowMotion(0);
    for (int frame = 0; frame < 25; ++frame) system_->Update();
    EXPECT_EQ(recorded.fades.back(), 0.0f);
    // The HUD hears the timer every frame.
    EXPECT_GE(recorded.cockpitTimers.size(), 46u);
}

TEST_F(WorldStepBattleTest, TheTurnOffsetSkipsAFighterHeldInAThrowOutsideTheFight) {
    ASSERT_NE(system_->GetFlowState(), kFlowFight);
    const int32_t before = system_->GetTurnOffset();
    system_->Update();
    EXPECT_EQ(system_->GetTurnOffset(), before);
    fighters[system_->GetSideInOrder(0)].held = true;
    system_->Update();
    EXPECT_EQ(system_->GetTurnOffset(), (before + 1) % 2);
}

TEST_F(WorldStepBattleTest, TheDisplayMaskReachesFightersStageEffectsAndHud) {
    system_->Render();
    EXPECT_EQ(recorded.stageDraw, 15);
    EXPECT_EQ(recorded.vfxDraw, 7);
    EXPECT_EQ(recorded.hudDraw, 1);
    EXPECT_EQ(fighters[0].drawn, system_->GetPlayerSetting(0, 41));
    // A fighter's event flags take the stage and the second fighter off the picture.
    fighters[0].events = ~(0x100u | 0x2u);
    system_->Render();
    EXPECT_EQ(recorded.stageDraw, 0);
    EXPECT_EQ(fighters[1].drawn, 0);
    EXPECT_EQ(recorded.hudDraw, 1);
    // The world step sets the bits again for the next frame.
    fighters[0].events = 0xFFFFFFFFu;
    system_->Update();
    system_->Render();
    EXPECT_EQ(recorded.stageDraw, 15);
}

class WorldStepBattleUnitsTest : public WorldStepBattleTest {
protected:
    bool UseBattleUnits() const override { return true; }
};

TEST_F(WorldStepBattleUnitsTest, TheBattlesOwnUnitsTakeTheirSwitchesAndTheTension) {
    auto* vfx = dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx));
    auto* hud = dynamic_cast<Hud::Unit*>(system_->GetUnit(kUnitHud));
    auto* sound = dynamic_cast<Sound::Unit*>(system_->GetUnit(kUnitSound));
    ASSERT_NE(vfx, nullptr);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(sound, nullptr);
    system_->Render();
    EXPECT_EQ(vfx->GetDrawSwitch() & 7u, 7u);
    EXPECT_TRUE(hud->IsDrawn());
    fighters[0].events = ~(0x1000u | 0x10000u);
    system_->Render();
    EXPECT_EQ(vfx->GetDrawSwitch() & 7u, 0u);
    EXPECT_FALSE(hud->IsDrawn());
    // The world step hands the sound unit this frame's tension.
    sound->SetMusicTension(-1);
    fighters[1].recoverable = 0.15f;
    system_->Update();
    const IWorldFighter* pair[2] = {&fighters[0], &fighters[1]};
    EXPECT_EQ(
        sound->GetMusicTension(),
        ComputeMusicTension(system_->GetFlowState(), system_->GetGameManager()->GetRemainingTime(),
                            pair, system_->IsHighlighted()));
}

TEST_F(WorldStepBattleTest, TheBattleRenderFitsTheShadowMapsToTheMainLight) {
    // The least stage has its main light pointing straight down.
    system_->Update();
    system_->Render();
    float nearPlane = 0.0f, farPlane = 0.0f;
    RenderParam::GetShadowMapRange(0, &nearPlane, &farPlane);
    EXPECT_GE(nearPlane, 0.1f);
    EXPECT_GT(farPlane, nearPlane);
    EXPECT_EQ(RenderPass::GetShadowBlock(0).farPlane, farPlane);
}

}  // namespace
}  // namespace Prelk::Game::Battle
