// The stage's render-pass hooks and its full-quality drawing: the hooks come and go with the
// stage's tasks, the reflection hook brackets its draw with the stage's fog, every hook draws
// nothing at the reduced quality or without a stage, the samplers of the stage's canvases and
// the object draws' sort-key bracket and the second-MRT hook following the stage's draw switch.
#include "battle/world/stage/stage_pass_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_view_culling.h"
#include "render/passes/render_pass.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::StandaloneStage;

int32_t LowQuality() {
    return kStageQualityLow;
}

class StagePassTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        Eva::Testing::PlayedFrameTest::SetUp();
        RenderPass::ClearPassHooks();
    }
    void TearDown() override {
        RenderPass::ClearPassHooks();
        SetStageQualitySource(nullptr);
        RenderParam::Reset();
        Eva::Testing::PlayedFrameTest::TearDown();
    }
    // One frame in which the given slot's hook runs (or the stage's render task).
    std::vector<std::string> HookFrame(int32_t slot) {
        StartFrame();
        RenderPass::PassWork work;
        RenderPass::CallPassHook(slot, View(), &work);
        State()->EndCommandList();
        return PlayFrame();
    }
    std::vector<std::string> RenderFrame(Unit& stage) {
        StartFrame();
        stage.RenderForTesting();
        State()->EndCommandList();
        return PlayFrame();
    }
    std::vector<std::string> EmptyFrame() {
        StartFrame();
        State()->EndCommandList();
        return PlayFrame();
    }
    // The frame without the lines an empty frame plays.
    std::vector<std::string> Added(std::vector<std::string> lines) {
        for (const std::string& l : EmptyFrame()) {
            const auto it = std::find(lines.begin(), lines.end(), l);
            if (it != lines.end()) lines.erase(it);
        }
        return lines;
    }
    static std::vector<std::string> Starting(const std::vector<std::string>& lines,
                                             const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

TEST_F(StagePassTest, TheHooksComeWithTheTasksAndGoWithThem) {
    StandaloneStage stage;
    for (int32_t slot = 0; slot < RenderPass::kPassHookSlots; ++slot)
        EXPECT_FALSE(IsStagePassHookInstalled(slot)) << slot;
    stage->RegisterTasks();
    for (int32_t slot = 0; slot < RenderPass::kPassHookSlots; ++slot) {
        const bool stageSlot =
            std::find(std::begin(kStagePassHookSlots), std::end(kStagePassHookSlots), slot) !=
            std::end(kStagePassHookSlots);
        EXPECT_EQ(IsStagePassHookInstalled(slot), stageSlot) << slot;
        EXPECT_EQ(RenderPass::GetPassHook(slot) != nullptr, stageSlot) << slot;
    }
    stage->UnregisterTasks();
    for (int32_t slot : kStagePassHookSlots)
        EXPECT_EQ(RenderPass::GetPassHook(slot), nullptr) << slot;
}

TEST_F(StagePassTest, TheReflectionHookTurnsTheStageFogOnAndOffAroundItsDraw) {
    StandaloneStage stage;
    RenderParam::Fog fog = {{0.2f, 0.3f, 0.4f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}, 1, 0, 20, 300};
    RenderParam::SetFog(fog);
    InstallStagePassHooks();
    const std::vector<std::string> lines = HookFrame(1);
    // The fog as the script set it, near 20 and far 300, switched on before the draw. (The
    // frame's start uploads the fog switched off with whatever range the shader globals last
    // held, which may be any earlier stage's: the range that counts follows the switch.)
    const auto on = std::find(lines.begin(), lines.end(), "SetPixelShaderConstantB 2 1 1");
    ASSERT_NE(on, lines.end());
    ASSERT_LT(on + 2, lines.end());
    EXPECT_EQ((on + 1)->rfind("SetVertexShaderConstantF 57 1 (20,300,", 0), 0u) << *(on + 1);
    EXPECT_EQ(*(on + 2), "SetPixelShaderConstantF 49 2 (0.2,0.3,0.4,1) (0.5,0.6,0.7,1)");
    // ...and off once it is done: the frame ends with the fog switched off.
    const std::vector<std::string> switches = Starting(lines, "SetPixelShaderConstantB 2 ");
    ASSERT_FALSE(switches.empty());
    EXPECT_EQ(switches.back(), "SetPixelShaderConstantB 2 1 0");
    // The second reflection slot has no fog of its own.
    EXPECT_EQ(Starting(HookFrame(2), "SetPixelShaderConstantB 2 1 1"), std::vector<std::string>{});
}

TEST_F(StagePassTest, RenderBindsTheReflectionAndShadowCanvasSamplers) {
    struct Case {
        int32_t stage;
        const char* bgProjAddress;
        bool border;
    };
    const Case cases[] = {{3, "3", false}, {14, "4", true}, {20, "4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        StandaloneStage stage(c.stage);
        const std::vector<std::string> lines = RenderFrame(*stage);
        for (const char* sampler : {"8", "9"}) {
            const std::string p = std::string("SetSamplerState ") + sampler + " ";
            for (const char* line :
                 {"MINFILTER 2", "MAGFILTER 2", "MIPFILTER 2", "ADDRESSU 2", "ADDRESSV 2"})
                EXPECT_NE(std::find(lines.begin(), lines.end(), p + line), lines.end()) << p + line;
        }
        for (const char* line : {"MINFILTER 2", "MAGFILTER 2"})
            EXPECT_NE(
                std::find(lines.begin(), lines.end(), std::string("SetSamplerState 6 ") + line),
                lines.end())
                << line;
        for (const char* axis : {"ADDRESSU ", "ADDRESSV "})
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                std::string("SetSamplerState 6 ") + axis + c.bgProjAddress),
                      lines.end())
                << axis;
        EXPECT_EQ(
            std::find(lines.begin(), lines.end(), "SetSamplerState 6 BORDERCOLOR 0") != lines.end(),
            c.border);
        // The drawing ends with the fog off and all four colour channels written.
        const std::vector<std::string> switches = Starting(lines, "SetPixelShaderConstantB 2 ");
        ASSERT_FALSE(switches.empty());
        EXPECT_EQ(switches.back(), "SetPixelShaderConstantB 2 1 0");
        const std::vector<std::string> masks = Starting(lines, "SetRenderState COLORWRITEENABLE ");
        ASSERT_FALSE(masks.empty());
        EXPECT_EQ(masks.back(), "SetRenderState COLORWRITEENABLE 15");
    }
}

TEST_F(StagePassTest, TheSortedKindsDrawUnderSubGroupTwoAndGiveTheKeyBack) {
    StandaloneStage stage;
    const struct {
        int32_t kind;
        bool sorted;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        StartFrame();
        State()->SetSortKeyParts(0, 5, 1, 0);
        stage->DrawObjects(c.kind, 0x80000007u, 15);
        const Eva::EmSortKeyParts after = State()->GetSortKeyParts();
        EXPECT_EQ(after.group, 5u);
        EXPECT_EQ(after.subGroup, 1u);
        State()->EndCommandList();
        const std::vector<std::string> lists =
            Starting(Eva::Testing::DecodeArena(*System()->GetCommandArena()), "key ");
        EXPECT_EQ(std::find(lists.begin(), lists.end(), "key 0 5 2 0") != lists.end(), c.sorted);
        PlayFrame();
    }
    // The reduced stage draws no objects at all.
    SetStageQualitySource(&LowQuality);
    StartFrame();
    State()->SetSortKeyParts(0, 5, 1, 0);
    stage->DrawObjects(0, 0x80000007u, 15);
    State()->EndCommandList();
    const std::vector<std::string> lists =
        Starting(Eva::Testing::DecodeArena(*System()->GetCommandArena()), "key ");
    EXPECT_EQ(std::find(lists.begin(), lists.end(), "key 0 5 2 0"), lists.end());
    PlayFrame();
}

TEST_F(StagePassTest, TheSecondMrtHookDrawsTheMainObjectsOnlyWhileTheStageIsShown) {
    StandaloneStage stage;
    InstallStagePassHooks();
    for (const int32_t drawSwitch : {15, 0}) {
        SCOPED_TRACE(drawSwitch);
        stage->SetDrawSwitch(drawSwitch);
        StartFrame();
        State()->SetSortKeyParts(0, 21, 0, 0);
        View()->viewFlags |= 0x80u;
        RenderPass::PassWork work;
        RenderPass::CallPassHook(13, View(), &work);
        EXPECT_NE(View()->viewFlags & 0x80u, 0u) << "the flag comes back set";
        EXPECT_EQ(State()->GetSortKeyParts().subGroup, 0u);
        State()->EndCommandList();
        const std::vector<std::string> lists =
            Starting(Eva::Testing::DecodeArena(*System()->GetCommandArena()), "key ");
        EXPECT_EQ(std::find(lists.begin(), lists.end(), "key 0 21 2 0") != lists.end(),
                  drawSwitch != 0);
        PlayFrame();
    }
}

TEST_F(StagePassTest, ShadowHooksLoadTheShadowCameraAndVelocityHooksTheCullingRecord) {
    StandaloneStage stage;
    InstallStagePassHooks();
    Eva::EmMatrix fit, warp;
    fit.SetIdentity();
    warp.SetIdentity();
    fit.m[3][0] = 7.0f;
    warp.m[0][0] = 0.5f;
    RenderParam::StoreShadowMapFit(1, fit, warp, 1.0f, 50.0f);
    Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
    for (const int32_t slot : {3, 4}) {
        SCOPED_TRACE(slot);
        globals->lightCamera[1] = Eva::EmLightCamera{};
        globals->matrixDirty &= ~Eva::kEmDirtyShadowMap;
        HookFrame(slot);
        EXPECT_EQ(globals->lightCamera[1].view.m[3][0], 7.0f);
        EXPECT_EQ(globals->lightCamera[1].projection.m[0][0], 0.5f);
        EXPECT_NE(globals->matrixDirty & Eva::kEmDirtyShadowMap, 0u);
    }
    // The velocity pass culls with the view the globals hold; the second MRT pass leaves no
    // record behind.
    Eva::EmMatrix view;
    view.SetIdentity();
    view.m[3][2] = 4.0f;
    globals->SetView(view);
    View()->viewFlags &= ~Eva::kEmViewFrustumValid;
    HookFrame(10);
    EXPECT_NE(View()->viewFlags & Eva::kEmViewFrustumValid, 0u);
    EXPECT_EQ(View()->frustumView.m[3][2], 4.0f);
    HookFrame(13);
    EXPECT_EQ(View()->viewFlags & Eva::kEmViewFrustumValid, 0u);
}

TEST_F(StagePassTest, ReducedQualityOrNoStageDrawsNothingInAnyHook) {
    InstallStagePassHooks();
    const std::vector<std::string> empty = EmptyFrame();
    for (int32_t slot : kStagePassHookSlots)
        EXPECT_EQ(HookFrame(slot), empty) << "no stage, slot " << slot;
    SetStageQualitySource(&LowQuality);
    StandaloneStage stage;
    for (int32_t slot : kStagePassHookSlots) {
        SCOPED_TRACE(slot);
        const std::vector<std::string> lines = HookFrame(slot);
        EXPECT_EQ(Starting(lines, "Draw"), std::vector<std::string>{});
        // The reflection hook still loads the stage's fog around its (empty) draw: off here.
        if (slot == 1)
            EXPECT_EQ(Starting(lines, "SetPixelShaderConstantB 2 1 1"), std::vector<std::string>{});
        else
            EXPECT_EQ(lines, empty);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
