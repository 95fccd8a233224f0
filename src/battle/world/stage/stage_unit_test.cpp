// The stage unit on its own: areas and the floor, the fade into the fog and its two colour
// constants, the low stage quality's grey boxes while the logic runs on, a bonus stage drawn in
// full, running scripts that never yield or eat memory, a job without a record, every part of
// the stage on the world's step, the lens flare following the base transform, the background
// shadow's light camera and the culling record of the render, and the Euler angles.
#include "battle/world/stage/stage_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "battle/base/job_manager.h"
#include "battle/base/message.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_collisions.h"
#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_euler.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_signals.h"
#include "battle/world/stage/stage_sound.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/eme_compiler.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_view_culling.h"
#include "testsupport/hostile_lua_scripts.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::StandaloneStage;

TEST(StageUnitTest, AreasAnswerTheFirstThatHoldsXWithBothEndsInside) {
    StandaloneStage stage;
    stage->AddArea(1, -2.0f, 0.0f);
    stage->AddArea(2, -1.0f, 1.0f);
    struct Case {
        float x;
        int32_t id;
    };
    const Case cases[] = {{-2.0f, 1}, {-0.5f, 1}, {0.0f, 1},  {0.5f, 2},
                          {1.0f, 2},  {1.01f, 0}, {-2.01f, 0}};
    for (const Case& c : cases) EXPECT_EQ(stage->GetAreaId(c.x), c.id) << c.x;
}

TEST(StageUnitTest, TheFloorHitLastsOneFrame) {
    StandaloneStage stage;
    const float outside[4] = {2.0f, 0, 0, 1};
    const float inside[4] = {0.0f, 0, 0, 1};
    EXPECT_EQ(stage->GetFloorHeight(inside), 0.0f) << "no raised floor";
    stage->SetFloorArea(0.5f, -1.0f, 1.0f);
    EXPECT_EQ(stage->GetFloorHeight(outside), 0.0f);
    EXPECT_FALSE(stage->IsFloorHit());
    EXPECT_EQ(stage->GetFloorHeight(inside), 0.5f);
    EXPECT_TRUE(stage->IsFloorHit());
    stage->UpdateForTesting();
    EXPECT_FALSE(stage->IsFloorHit());
}

class StageFogTest : public ::testing::Test {
protected:
    void SetUp() override { RenderParam::Reset(); }
    void TearDown() override {
        RenderParam::Reset();
        SetStageQualitySource(nullptr);
    }
};

TEST_F(StageFogTest, TheFadeDrawsTheFogInTowardTheFadeColour) {
    StandaloneStage stage;
    stage->SetFadeMultColor(0.2f, 0.4f, 0.6f);
    struct Case {
        const char* name;
        float weight;
        int32_t vfxOverride;
        int32_t enabled;
        float nearPlane;
        float farPlane;
        float multiply[4];
    };
    const Case cases[] = {
        {"no fade", 0.0f, 0, 0, 10.0f, 200.0f, {1, 1, 1, 1}},
        {"half way", 0.5f, 0, 1, 5.0f, 100.005f, {0.6f, 0.7f, 0.8f, 0.5f}},
        {"all the way: the fog starts at 0", 1.0f, 0, 1, 0.0f, 0.01f, {0.2f, 0.4f, 0.6f, 0.0f}},
        // A visual effect's fog: white toward colour A by its alpha (0.5 here).
        {"taken over", 0.5f, 1, 0, 10.0f, 200.0f, {0.85f, 0.8f, 0.75f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderParam::Fog fog = {
            {0.7f, 0.6f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.7f, 1.0f}, 0, c.vfxOverride, 10.0f, 200.0f};
        RenderParam::SetFog(fog);
        stage->SetSlowMotionFade(c.weight);
        stage->RenderForTesting();
        EXPECT_EQ(stage->GetFogEnabled(), c.enabled);
        EXPECT_NEAR(stage->GetFogRange()[0], c.nearPlane, 1e-4f);
        EXPECT_NEAR(stage->GetFogRange()[1], c.farPlane, 1e-4f);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(stage->GetFogConstants()[i], c.multiply[i], 1e-5f);
    }
    // Taken over: the add colour is colour B by its alpha.
    EXPECT_NEAR(stage->GetFogConstants()[4], 0.5f, 1e-6f);
}

int32_t LowQuality() {
    return kStageQualityLow;
}

class StageDrawTest : public Eva::Testing::PlayedFrameTest {
protected:
    void TearDown() override {
        SetStageQualitySource(nullptr);
        RenderParam::Reset();
        Eva::Testing::PlayedFrameTest::TearDown();
    }
    std::vector<std::string> EmptyFrame() {
        StartFrame();
        State()->EndCommandList();
        return PlayFrame();
    }
    std::vector<std::string> DrawFrame(Unit& stage) {
        StartFrame();
        stage.RenderForTesting();
        State()->EndCommandList();
        return PlayFrame();
    }
    static int Count(const std::vector<std::string>& lines, const std::string& prefix) {
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// The full stage's render takes the background shadow's light camera with its texture bias and
// builds the culling record from the camera the globals hold, which is no longer valid when the
// stage is done.
TEST_F(StageDrawTest, TheRenderLoadsTheBackgroundShadowAndTheCullingRecord) {
    StandaloneStage stage;
    Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
    Eva::EmMatrix camera;
    camera.SetIdentity();
    camera.m[3][2] = 7.0f;
    globals->SetView(camera);
    Eva::EmMatrix lightView, lightProjection;
    RenderParam::GetShadowMapMatrices(1, &lightView, &lightProjection);
    DrawFrame(*stage);
    const Eva::EmLightCamera& shadow = globals->lightCamera[1];
    EXPECT_EQ(std::memcmp(&shadow.view, &lightView, sizeof lightView), 0);
    EXPECT_EQ(std::memcmp(&shadow.projection, &lightProjection, sizeof lightProjection), 0);
    const float bias[4][4] = {{0.5f, 0, 0, 0},
                              {0, -0.5f, 0, 0},
                              {0, 0, 1, 0},
                              {0.5009765625f, 0.5009765625f, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(shadow.textureBias.m[r][c], bias[r][c]);
    EXPECT_FLOAT_EQ(View()->frustumView.m[3][2], 7.0f) << "the record took the camera's view";
    EXPECT_EQ(View()->viewFlags & Eva::kEmViewFrustumValid, 0u);
}

TEST_F(StageDrawTest, TheLowQualityDrawsThreeGreyBoxesWhileTheScriptsRunOn) {
    SetStageQualitySource(&LowQuality);
    StandaloneStage stage;
    const char kScript[] = "while true do Util.SetUserEvent(0, true) coroutine.yield() end";
    ASSERT_TRUE(stage->GetScriptHost()->CreateScript(
        "run", reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1));
    stage->UpdateForTesting();
    EXPECT_TRUE(stage->CheckUserEvent(0)) << "the logic runs at every quality";
    const int baseline = Count(EmptyFrame(), "SetPixelShaderConstantF 54");
    const std::vector<std::string> lines = DrawFrame(*stage);
    EXPECT_EQ(Count(lines, "SetPixelShaderConstantF 54"), baseline) << "no fog of its own";
    // Three boxes around (0, 5, 0): 20 x 20, 20 x 2 and 2 x 20 wide, 10 high, their first
    // corners at the bottom.
    std::vector<std::string> boxes;
    for (const std::string& l : lines)
        if (l.rfind("DrawPrimitiveUP LINELIST 12", 0) == 0) boxes.push_back(l);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("[-10 0 -10 "), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("[-10 0 -1 "), std::string::npos) << boxes[1];
    EXPECT_NE(boxes[2].find("[-1 0 -10 "), std::string::npos) << boxes[2];
    // RGB only and no depth writes while they draw; everything back after them.
    const auto first = std::find(lines.begin(), lines.end(), boxes[0]);
    const auto last = std::find(lines.begin(), lines.end(), boxes[2]);
    EXPECT_NE(std::find(lines.begin(), first, "SetRenderState ZWRITEENABLE 0"), first);
    EXPECT_NE(std::find(lines.begin(), first, "SetRenderState COLORWRITEENABLE 7"), first);
    EXPECT_NE(std::find(last, lines.end(), "SetRenderState ZWRITEENABLE 1"), lines.end());
    EXPECT_NE(std::find(last, lines.end(), "SetRenderState COLORWRITEENABLE 15"), lines.end());
    // A stage the world step hides draws nothing at all.
    stage->SetDrawSwitch(0);
    EXPECT_EQ(Count(DrawFrame(*stage), "DrawPrimitiveUP"), 0);
}

TEST_F(StageDrawTest, ABonusStageDrawsInFullAndTheFogConstantsFollowTheScript) {
    SetStageQualitySource(&LowQuality);
    StandaloneStage stage(3, /*variant=*/3);
    RenderParam::Fog fog = {{0.7f, 0.6f, 0.5f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}, 1, 0, 20, 300};
    RenderParam::SetFog(fog);
    stage->SetFadeMultColor(0.0f, 0.0f, 0.0f);
    stage->SetSlowMotionFade(0.5f);
    const int baseline = Count(EmptyFrame(), "SetPixelShaderConstantF 54");
    std::vector<std::string> lines = DrawFrame(*stage);
    EXPECT_EQ(Count(lines, "DrawPrimitiveUP"), 0);
    ASSERT_EQ(Count(lines, "SetPixelShaderConstantF 54 2"), baseline + 1);
    const auto lastFog = [](const std::vector<std::string>& frame) {
        return *std::find_if(frame.rbegin(), frame.rend(), [](const std::string& l) {
            return l.rfind("SetPixelShaderConstantF 54", 0) == 0;
        });
    };
    const std::string first = lastFog(lines);
    // Half way to black: the multiply colour is white half way to (0, 0, 0, 0).
    EXPECT_NE(first.find("(0.5,0.5,0.5,0.5)"), std::string::npos) << first;
    // The script darkens the fade: the constants change with it, frame by frame.
    const char kScript[] = "Setup.SetFadeMultColor(1, 1, 1)";
    ASSERT_TRUE(stage->GetScriptHost()->CreateScript(
        "fade", reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1));
    stage->UpdateForTesting();
    lines = DrawFrame(*stage);
    const std::string second = lastFog(lines);
    EXPECT_NE(first, second);
    // The fade colour's alpha is 0: the multiply alpha goes half way too.
    EXPECT_NE(second.find("(1,1,1,0.5)"), std::string::npos) << second;
}

TEST(StageScriptHostTest, AScriptThatNeverYieldsOrEatsMemoryIsStoppedAndTheRestRunOn) {
    ScriptHost::SetInstructionBudgetForTesting(20000);
    // Filling the memory cap takes longer than a resume's deadline: this test is about the
    // budget and the cap.
    ScriptHost::SetTimeLimitForTesting(std::chrono::seconds(20));
    StandaloneStage stage;
    ScriptHost& host = *stage->GetScriptHost();
    struct Script {
        const char* name;
        const char* text;
    };
    const Script scripts[] = {
        {"spin", "while true do end"},
        {"spin in pcall", "while true do pcall(function() while true do end end) end"},
        {"hoard", "local s, t = string.rep('x', 1048576), {} for i = 1, 1e9 do t[i] = s .. i end"},
        {"broken", "Util.SetUserEvent(2, true) error('broken')"},
        {"syntax", "this is not lua"},
        {"steady", "while true do Util.SetUserEvent(1, true) coroutine.yield() end"},
    };
    for (const Script& s : scripts)
        host.CreateScript(s.name, reinterpret_cast<const uint8_t*>(s.text), std::strlen(s.text));
    for (int frame = 0; frame < 3; ++frame) stage->UpdateForTesting();
    EXPECT_EQ(host.GetLiveCount(), 1);
    EXPECT_TRUE(stage->CheckUserEvent(1));
    EXPECT_TRUE(stage->CheckUserEvent(2));
    const std::vector<std::string>& stopped = host.GetStopped();
    ASSERT_EQ(stopped.size(), 5u);
    for (const Script& s : scripts) {
        if (std::string(s.name) == "steady") continue;
        EXPECT_EQ(std::count_if(stopped.begin(), stopped.end(),
                                [&](const std::string& line) {
                                    return line.rfind(std::string(s.name) + ": ", 0) == 0;
                                }),
                  1)
            << s.name;
    }
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), "hoard: over its memory cap"),
              stopped.end());
    ScriptHost::SetInstructionBudgetForTesting(0);
    ScriptHost::SetTimeLimitForTesting(std::chrono::milliseconds(0));
}

// Hostile running scripts, each beside a steady one: every hostile one is stopped within one
// frame's budget or deadline (or on its memory cap, or a refused call) with a reason naming it,
// and the steady script and the battle go on.
TEST(StageScriptHostTest, HostileRunningScriptsAreStoppedWithinOneFrameAndSayWhy) {
    ScriptHost::SetReportingForTesting(false);
    for (const Prelk::Testing::HostileScript& c : Prelk::Testing::HostileScripts()) {
        SCOPED_TRACE(c.what);
        StandaloneStage stage;
        ScriptHost& host = *stage->GetScriptHost();
        const char* steady = "while true do Util.SetUserEvent(1, true) coroutine.yield() end";
        host.CreateScript("steady", reinterpret_cast<const uint8_t*>(steady), std::strlen(steady));
        host.CreateScript("hostile", reinterpret_cast<const uint8_t*>(c.code.data()),
                          c.code.size());
        const auto start = std::chrono::steady_clock::now();
        stage->UpdateForTesting();
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(2) * Prelk::Testing::kHostileAllowanceScale);
        ASSERT_EQ(host.GetStopped().size(), 1u);
        const std::string& line = host.GetStopped()[0];
        EXPECT_EQ(line.rfind("hostile: ", 0), 0u) << line;
        EXPECT_TRUE(Prelk::Testing::SaysHostileEnd(c.ends, line, "over its memory cap")) << line;
        stage->UpdateForTesting();
        EXPECT_EQ(host.GetLiveCount(), 1);
        EXPECT_TRUE(stage->CheckUserEvent(1));
    }
    ScriptHost::SetReportingForTesting(true);
}

TEST(StageJobsTest, AJobWithoutARecordRunsInItsGroupsTurn) {
    for (int32_t workers : {0, 2}) {
        SCOPED_TRACE(workers);
        StandaloneStage stage;
        JobManager* manager = JobManager::GetInstance();
        ASSERT_EQ(manager->Start(workers, 2, 16), 1);
        // Two records: the collision group's job finds none and runs on this thread.
        stage->GetSignalPool()->Emit(kSignalDamage, 0, nullptr);
        stage->UpdateForTesting();
        EXPECT_EQ(stage->GetSignalPool()->GetCount(), 0);
        EXPECT_EQ(manager->GetFreeCount(), 2) << "the records went back";
        // None at all: everything runs here.
        Job* taken[2] = {manager->PopJob(), manager->PopJob()};
        stage->GetSignalPool()->Emit(kSignalDamage, 0, nullptr);
        stage->UpdateForTesting();
        EXPECT_EQ(stage->GetSignalPool()->GetCount(), 0);
        for (Job* job : taken) manager->AddJob(job, 0);
        manager->Execute();
        manager->Stop();
    }
}

// The world's step of the battle drives the whole stage: the round and battle clocks, the
// effects' time, a woken child's re-arm timer and the sound's view of the frame. Slow motion of
// the world slows all of them, a time stop holds them, and only the frame count runs on.
TEST(StageUnitTest, EveryPartOfTheStageRunsOnTheWorldsStep) {
    struct Case {
        const char* name;
        int32_t slowNumerator;  // 0: no slow motion
        bool timeStop;
        float step;
    };
    const Case cases[] = {
        {"normal speed", 0, false, 1.0f},
        {"the world at a quarter", 4, false, 0.25f},
        {"a time stop", 0, true, 0.0f},
    };
    std::string effect, error;
    ASSERT_TRUE(Eva::EmeCompile(
        "effect\nnode sphere\n  lifetime -1\n  rate 1\n  node billboard\n  end\nend\n", &effect,
        &error))
        << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle::Testing::WorldBattle battle(Chara::Testing::FighterScriptWith(""),
                                            Chara::Testing::FighterScriptWith(""));
        ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({16, 64, 64}, nullptr), 1);
        Unit& stage = *battle.Stage();
        System* system = battle.GetSystem();
        stage.Receive(FlowMessage(14));
        EffectSlot* slot = stage.GetEffectManager()->CreateEffect(effect.data(), nullptr, 0, nullptr);
        ASSERT_NE(slot, nullptr);
        // A parent hit wakes its child, whose re-arm timer then counts the stage's frames.
        CollisionManager& collisions = stage.GetCollisions();
        const int32_t parent = collisions.AddObject(Chara::Testing::MakeQuad(2, 1, 0.3f, 0.3f), 300,
                                                    false);
        const int32_t child =
            collisions.AddObject(Chara::Testing::MakeQuad(4, 1, 0.3f, 0.3f), 100, false);
        collisions.SetChild(parent, kCollisionObject, child);
        collisions.DamageObjectCollision(parent, 1.0f, 10, nullptr);
        if (c.slowNumerator != 0) {
            ASSERT_TRUE(system->BeginSlowMotion(0, c.slowNumerator, 1));
            ASSERT_TRUE(system->BeginSlowMotion(1, c.slowNumerator, 1));
        }
        if (c.timeStop) system->BeginTimeStop(false);
        for (int i = 0; i < 4; ++i) stage.UpdateForTesting();
        EXPECT_FLOAT_EQ(stage.GetRoundFrame(), 4 * c.step);
        EXPECT_FLOAT_EQ(stage.GetBattleFrame(), 4 * c.step);
        EXPECT_EQ(stage.GetFrameCount(), 4) << "whole update frames count on";
        ASSERT_NE(slot->instance, nullptr);
        EXPECT_FLOAT_EQ(slot->instance->GetFrameStep(), c.step) << "the effects' time";
        EXPECT_FLOAT_EQ(collisions.GetAt(kCollisionObject, child)->rearmTimer, 4 * c.step);
        EXPECT_FLOAT_EQ(stage.GetSoundFrameForTesting().step, c.step) << "the stage sound's step";
        stage.GetEffectManager()->ReleaseAll();
        Eva::EmEffectManager::GetInstance()->Shutdown();
    }
}

TEST(StageUnitTest, TheLensFlareFollowsTheMovedSource) {
    StandaloneStage stage;
    const float source[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    stage->SetLensFlarePosition(source);
    stage->SetBaseTranslation(10.0f, 0.0f, 0.0f);
    stage->RecomputeBaseTransform();
    const float* world = stage->GetLensFlare()->GetWorldPosition();
    EXPECT_FLOAT_EQ(world[0], 11.0f);
    EXPECT_FLOAT_EQ(world[1], 2.0f);
    EXPECT_FLOAT_EQ(world[2], 3.0f);
    EXPECT_FLOAT_EQ(world[3], 1.0f);
}

TEST(StageEulerTest, AnglesComeBackFromTheirMatrix) {
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
    struct Case {
        float x, y, z;
    };
    const Case cases[] = {{0, 0, 0}, {0, 0, kHalfPi}, {0.3f, -0.7f, 1.1f}, {-1.2f, 0.4f, -2.5f}};
    for (const Case& c : cases) {
        Eva::EmMatrix m;
        EmMatrixRotationXYZ(m, c.x, c.y, c.z);
        float angles[3];
        MatrixToEuler(m, angles);
        EXPECT_NEAR(angles[0], c.x, 1e-4f);
        EXPECT_NEAR(angles[1], c.y, 1e-4f);
        EXPECT_NEAR(angles[2], c.z, 1e-4f);
    }
    // A matrix a rounding step past a quarter turn about Y reads no NaN.
    Eva::EmMatrix past;
    EmMatrixIdentity(past);
    past.m[0][0] = 0.0f;
    past.m[0][2] = -1.0000001f;
    past.m[2][0] = 1.0000001f;
    past.m[2][2] = 0.0f;
    float angles[3];
    MatrixToEuler(past, angles);
    for (float a : angles) EXPECT_FALSE(std::isnan(a));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
