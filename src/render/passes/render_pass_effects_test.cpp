// The pass callbacks: the gradation's quad, the Gaussian taps, the screen quads, the edge pass
// at the model qualities, the two gradation passes, a missing program, and the hooks called
// inside their passes.
#include "render/passes/render_pass_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "platform/afx_system.h"
#include "render/core/em_draw_test_support.h"
#include "render/passes/render_pass_list.h"
#include "render/passes/render_pass_test_support.h"

namespace Prelk::RenderPass {
namespace {

using Testing::Lines;

// Runs ComputeGradation on a bare block, without the pass fixture. The quad starts on a line
// through (x, y) and reaches the farthest corner of the clip square. At 45 degrees from (0.9, 0.9)
// the line is x + y = 1.8, which crosses the square at (0.8, 1) and (1, 0.8); the far side is x +
// y = 2, through the corner (1, 1). From (2, 2) the line is x + y = 4, which misses the square, so
// the result is 0.
TEST(GradationTest, TheQuadCoversTheScreenBeyondTheStartLine) {
    struct Case {
        float x, y, angle;
        int32_t result;
        float vertices[4][2];
    };
    const Case cases[] = {
        {0.0f, 0.0f, 90.0f, 1, {{-1, 0}, {-1, 1}, {1, 1}, {1, 0}}},
        {0.0f, 0.0f, 45.0f, 1, {{-1, 1}, {0, 2}, {2, 0}, {1, -1}}},
        {0.9f, 0.9f, 45.0f, 1, {{0.8f, 1}, {0.9f, 1.1f}, {1.1f, 0.9f}, {1, 0.8f}}},
        {2.0f, 2.0f, 45.0f, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {0.0f, 0.5f, 0.0f, 1, {{0, 1}, {1, 1}, {1, -1}, {0, -1}}},  // axis-parallel
        {0.0f, 1.5f, 90.0f, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},   // line off the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.angle);
        GradationParams block;
        block.x = c.x;
        block.y = c.y;
        block.angle = c.angle;
        block.color0[3] = 1.0f;
        EXPECT_EQ(ComputeGradation(&block), c.result);
        // The order matters for the colours: corners 0 and 3 lie on the start line, 1 and 2 on the
        // far side.
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(block.vertices[v].x, c.vertices[v][0], 1e-5f) << v;
            EXPECT_NEAR(block.vertices[v].y, c.vertices[v][1], 1e-5f) << v;
        }
        if (c.result == 1) {
            EXPECT_EQ(block.vertices[0].color, 0xFFFFFFFFu);  // colour 0 on the start line
            EXPECT_EQ(block.vertices[1].color, 0x19FFFFFFu);  // colour 1 at the far side
        }
    }
    // A line that cannot be placed draws nothing: a non-finite angle or point.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Each bad value gets a fresh block, so the zero corner checked below shows that nothing
        // non-finite was written into the vertices.
        GradationParams block;
        block.angle = bad;
        EXPECT_EQ(ComputeGradation(&block), 0);
        EXPECT_EQ(block.vertices[2].x, 0.0f);
        // The angle is made finite again, so the second refusal can only come from the point.
        block.angle = 30.0f;
        block.x = bad;
        EXPECT_EQ(ComputeGradation(&block), 0);
    }
}

// The horizontal step is 1.5 texels and the vertical one 2, which is why the offsets divide by 320
// and 180 separately. The tap order fits the diamond |i| + |j| <= 2, which holds 1 + 3 + 5 + 3 + 1
// = 13 points.
TEST(GaussTapsTest, ThirteenWeightsSumToOneWithTheCentreLargest) {
    GaussTaps taps;
    ComputeGaussWeights(320.0f, 180.0f, 1.5f, 2.0f, 1.5f, &taps);
    float sum = 0.0f;
    float centre = 0.0f;
    for (int n = 0; n < kGaussTaps; ++n) {
        sum += taps.weights[n][0];
        EXPECT_EQ(taps.weights[n][0], taps.weights[n][3]);
        // The centre is found by its exact zero offset. Were there no such tap, centre would stay
        // 0 and the comparison below would fail for a positive weight.
        if (taps.offsets[n][0] == 0.0f && taps.offsets[n][1] == 0.0f) centre = taps.weights[n][0];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    for (int n = 0; n < kGaussTaps; ++n) EXPECT_LE(taps.weights[n][0], centre);
    // (i, j) with i outer: the first tap is (-2, 0), the second (-1, -1).
    EXPECT_FLOAT_EQ(taps.offsets[0][0], -2.0f * 1.5f / 320.0f);
    EXPECT_EQ(taps.offsets[0][1], 0.0f);
    EXPECT_FLOAT_EQ(taps.offsets[1][1], -2.0f / 180.0f);
}

// Gives each test loaded programs, canvases, the battle pass list and a task list, so that RunPass
// can call one pass's callback on a real task and the test can read the recorded commands back.
class EffectTest : public Testing::PassTest {
protected:
    void SetUp() override {
        PassTest::SetUp();
        LoadEffectPrograms(missing_);
        ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
        // Comes after CreateCanvases because the builders store canvas handles in the passes as
        // they are added.
        BuildPassList(kBattlePassFlags);
        const Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
        list_ = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
        ASSERT_NE(list_, nullptr);
        for (PassHook& h : calls_) h = nullptr;
        // The log is static and outlives a test, so entries of an earlier one must go.
        hookLog().clear();
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, and then the task list may not
        // exist.
        if (list_ != nullptr) list_->Release();
        // The aspect mode lives in a singleton and would otherwise carry over into the next test.
        Afx::System::GetInstance()->SetAspectMode(Afx::kAspectAuto);
        PassTest::TearDown();
    }

    // The nth pass of that name run as its task would run it.
    void RunPass(const std::string& name, int nth = 0) {
        for (int32_t id = 0; id < GetPassCount(); ++id) {
            // nth is counted down only on a matching name, since || stops at a mismatch.
            // RunPass("SmallScene", 2) passes over two matches, with nth going 2, 1, 0, and runs
            // the third.
            if (name != GetPass(id)->name || nth-- > 0) continue;
            Eva::EmTaskHandle task;
            list_->AddTask(&task, 0, 1, 1);
            auto* work = static_cast<PassWork*>(task.GetWork());
            // The callback gets nothing but the task, so the pass id has to be in its work before
            // the call.
            work->passId = id;
            work->viewIndex = 0;
            // Called directly, so priorities play no part: passes run in the order the test names
            // them.
            GetPass(id)->callback(&task);
            list_->KillTask(&task);
            return;
        }
        // Reached when the name is unknown or has no more than nth matches. The failure isn't
        // fatal, so the test goes on.
        ADD_FAILURE() << "no pass " << name;
    }
    // The hooks are captureless lambdas and can't reach the fixture, so the log is a function's
    // static.
    static std::vector<std::string>& hookLog() {
        static std::vector<std::string> log;
        return log;
    }
    // Every slot's hook notes its slot and records an alpha reference of its number, so its
    // commands can be found in the lists.
    static void InstallMarkerHooks() {
        // A lambda without captures can't hold its slot number, so the macro writes the number
        // into each body as a literal. Slot 5 logs "5" and records "AlphaFunc 8 105". Fewer
        // entries than kPassHookSlots would leave the last slots null.
        static constexpr PassHook kHooks[kPassHookSlots] = {
#define PRELK_MARKER_HOOK(n)                                                    \
    [](Eva::EmRenderView* view, PassWork*) {                                    \
        hookLog().push_back(std::to_string(n));                                 \
        view->GetRenderState()->SetAlphaFunc(Eva::kEmCompareAlways, 100 + (n)); \
    }
            PRELK_MARKER_HOOK(0),  PRELK_MARKER_HOOK(1),  PRELK_MARKER_HOOK(2),
            PRELK_MARKER_HOOK(3),  PRELK_MARKER_HOOK(4),  PRELK_MARKER_HOOK(5),
            PRELK_MARKER_HOOK(6),  PRELK_MARKER_HOOK(7),  PRELK_MARKER_HOOK(8),
            PRELK_MARKER_HOOK(9),  PRELK_MARKER_HOOK(10), PRELK_MARKER_HOOK(11),
            PRELK_MARKER_HOOK(12), PRELK_MARKER_HOOK(13),
#undef PRELK_MARKER_HOOK
        };
        for (int32_t slot = 0; slot < kPassHookSlots; ++slot) SetPassHook(slot, kHooks[slot]);
    }
    // Collects the commands recorded under one sort key. A key may be opened several times, and
    // all its stretches are joined; lines before the first key are dropped. The whole key line is
    // compared, so subgroup 1 doesn't match 12.
    static Lines Under(const Lines& lines, uint32_t group, uint32_t subGroup) {
        const std::string key =
            "key 0 " + std::to_string(group) + " " + std::to_string(subGroup) + " 0";
        Lines out;
        bool inside = false;
        for (const std::string& l : lines) {
            if (l.rfind("key ", 0) == 0) {
                inside = l == key;
                continue;
            }
            if (inside) out.push_back(l);
        }
        return out;
    }
    // Tests presence only: order and repeats don't count, and one line satisfies two equal entries
    // in part.
    static bool Contains(const Lines& lines, const Lines& part) {
        for (const std::string& p : part)
            if (std::find(lines.begin(), lines.end(), p) == lines.end()) return false;
        return true;
    }
    // Counts only fans of two triangles, the shape of a screen quad; other draws are ignored.
    static int Draws(const Lines& lines) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("DrawPrimitiveUP 6 2 ", 0) == 0;
        }));
    }

    int32_t missing_ = -1;
    Eva::EmTaskList* list_ = nullptr;
    PassHook calls_[kPassHookSlots] = {};
};

TEST_F(EffectTest, AScreenQuadIsAFanOfFourCornersOffsetHalfAPixel) {
    RunPass("SmallScene", 2);  // the glare chain's copy into a quarter canvas
    const auto draws = Eva::Testing::FindRecordedDraws(*System()->GetCommandArena());
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 6u);
    EXPECT_EQ(draws[0].primitives, 2u);
    // 20 bytes are five floats, three of position and two of texture coordinate. The copy below
    // takes 4 * 20 = 80 bytes, so a wrong stride has to stop the test first.
    ASSERT_EQ(draws[0].stride, 20u);
    float v[4][5];
    std::memcpy(v, draws[0].vertices, sizeof v);
    const float expected[4][5] = {{-0.5f, -0.5f, 0, 0, 0},
                                  {-0.5f, 179.5f, 0, 0, 1},
                                  {319.5f, 179.5f, 0, 1, 1},
                                  {319.5f, -0.5f, 0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(v[i][k], expected[i][k]) << i << " " << k;
    // The matrix is for a 320 by 180 canvas: 2 / 320 = 0.00625 and -2 / 180 = -0.0111111, negative
    // because pixel rows count downwards. Pixel x = 0 lands on -1 and x = 320 on 1.
    const Lines lines = Under(Recorded(), 30, 0);
    // Pixels to clip space, transposed into VS 0-3; sampler 0 clamped for the draw only.
    EXPECT_TRUE(Contains(lines, {"VsFloat 0 4: 0.00625 0 0 -1 0 -0.0111111 0 1 0 0 1 -0 0 0 0 1",
                                 "SamplerAddress 0 0x00010303", "SamplerAddress 0 0x00010101",
                                 "ZEnable 0", "Cull 1"}));
}

TEST_F(EffectTest, TheEdgeWidthFollowsTheDisplaysShape) {
    struct Case {
        int32_t aspect;
        float k;
    };
    for (const Case& c :
         {Case{Afx::kAspect16x9, 1.0f / 720.0f}, Case{Afx::kAspect16x10, 1.0f / 720.0f},
          Case{Afx::kAspect4x3, 1.0f / 960.0f}}) {
        SCOPED_TRACE(c.aspect);
        Afx::System::GetInstance()->SetAspectMode(c.aspect);
        // Without the reset the draws of the previous case would be found too, and the count of
        // one would fail.
        System()->GetCommandArena()->Reset();
        State()->SetSortKeyParts(0, 0, 0, 0);
        DrawQuadEdge(View(), 1280, 720, 1280, 720, 2.0f, 3.0f, -0.5f, -0.5f);
        const auto draws = Eva::Testing::FindRecordedDraws(*System()->GetCommandArena());
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].stride, 28u);
        float v[7];
        // Skips the first 28-byte vertex. Of the second one's seven floats, the last two are the
        // edge widths.
        std::memcpy(v, draws[0].vertices + 28, sizeof v);  // the bottom-left corner
        EXPECT_FLOAT_EQ(v[5], 2.0f / 1280.0f);
        EXPECT_NEAR(v[6], 3.0f * c.k, 1e-7f);
    }
}

TEST_F(EffectTest, BelowTheHighestModelQualityTheEdgePassCopiesTheScene) {
    const void* edgeProgram = ProgramPixelShader(GetEffectShader(3));  // mode 3
    const void* copyProgram = ProgramPixelShader(50);
    ASSERT_NE(edgeProgram, nullptr);
    // If both were the same shader, the comparison in the loop would prove nothing.
    ASSERT_NE(edgeProgram, copyProgram);
    for (int32_t quality : {2, 1, 0}) {
        SCOPED_TRACE(quality);
        GraphicsProfile::GetInstance().SetModelQuality(quality);
        System()->GetCommandArena()->Reset();
        RunPass("EdgeDetect");
        const Lines lines = Under(Recorded(), 18, 0);
        EXPECT_EQ(RecordedPixelShader(lines), quality == 2 ? edgeProgram : copyProgram);
        // The copy must draw as well: at one sample this pass is what carries the scene from
        // kColorMainScene into kColorTmpScene, which later passes read.
        EXPECT_EQ(Draws(lines), 1);
    }
    // The paint style's edge settings replace the block's at the highest quality.
    GraphicsProfile::GetInstance().SetModelQuality(2);
    GraphicsProfile::GetInstance().SetExtraTouch(kExtraTouchWatercolor);
    System()->GetCommandArena()->Reset();
    RunPass("EdgeDetect");
    EXPECT_TRUE(Contains(Under(Recorded(), 18, 0),
                         {"PsFloat 1 1: 0.8 0.8 1 0.3"}));  // the style's edge colour vector
}

// The edge pass and the colour filter read the scene one texel to one pixel from the half-texel
// offset: there the point filter gives what the linear one would, and they ask for it on the
// scene's sampler. An edge offset that puts the reads between texels keeps the linear filter;
// the edge pass's samplers 10 and 11 stay linear.
TEST_F(EffectTest, TheFullSizePassesReadTheSceneByPointWhereItsTexelsFallOnThePixels) {
    const EdgeParams saved = GetEdgeParams();
    // The third row repeats the first, so a linear filter left over from the -0.25 row would show.
    const struct {
        const char* pass;
        int32_t group;
        float edgeOffset;
        const char* sceneFilter;
    } cases[] = {{"EdgeDetect", kGroupEdge, -0.5f, "SamplerFilter 0 0x00010101"},
                 {"EdgeDetect", kGroupEdge, -0.25f, "SamplerFilter 0 0x00020202"},
                 {"EdgeDetect", kGroupEdge, -0.5f, "SamplerFilter 0 0x00010101"},
                 {"ColorFilter", kGroupFinal, -0.5f, "SamplerFilter 0 0x00010101"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pass << " " << c.edgeOffset);
        EdgeParams edge = saved;
        edge.offset = c.edgeOffset;
        SetEdgeParams(edge);
        System()->GetCommandArena()->Reset();
        // Starts from a filter that no row expects, so the line looked for can only come from the
        // pass.
        State()->SetSamplerFilter(0, Eva::kEmFilterNone, Eva::kEmFilterNone, Eva::kEmFilterNone, 1);
        RunPass(c.pass);
        const Lines lines = Under(Recorded(), c.group, 0);
        EXPECT_TRUE(Contains(lines, {c.sceneFilter})) << ::testing::PrintToString(lines);
        if (c.group == kGroupEdge) {
            EXPECT_TRUE(
                Contains(lines, {"SamplerFilter 10 0x00020202", "SamplerFilter 11 0x00020202"}));
        }
        EXPECT_EQ(Draws(lines), 1);
    }
    // The edge settings are shared state. The loop uses only EXPECT, so a failed check still gets
    // here.
    SetEdgeParams(saved);
}

// Both passes run DrawGradation under the same key, 22 and 12. They differ in sizeMode, 1 for
// "Gradation BgOnly" and 0 for "Gradation", and one of them draws for either value of
// backgroundOnly.
TEST_F(EffectTest, TheTwoGradationPassesNeverBothDraw) {
    GradationParams* block = GetGradationParams();
    block->enable = 1;
    // Set once, before the loop, so the second round draws from the vertices the first one stored.
    block->dirty = 1;
    block->angle = 90.0f;
    for (int32_t backgroundOnly : {0, 1}) {
        SCOPED_TRACE(backgroundOnly);
        block->backgroundOnly = backgroundOnly;
        System()->GetCommandArena()->Reset();
        RunPass("Gradation BgOnly");
        RunPass("Gradation");
        const Lines lines = Recorded();
        EXPECT_EQ(Draws(Under(lines, 22, 12)), 1);
        // Counted over all keys, so a draw by the other pass would show wherever it went.
        EXPECT_EQ(Draws(lines), 1);
        EXPECT_EQ(block->dirty, 0);  // rebuilt once and stored back
        EXPECT_NEAR(block->vertices[0].y, 0.0f, 1e-6f);
    }
    block->enable = 0;
    System()->GetCommandArena()->Reset();
    RunPass("Gradation");
    EXPECT_EQ(Draws(Recorded()), 0);
}

TEST_F(EffectTest, HooksAreCalledInsideTheirPasses) {
    InstallMarkerHooks();
    MotionBlurParams blur;
    blur.mode = 1;  // the fighters' velocity hook runs
    SetMotionBlurParams(blur);
    SetVersatilePassEnable(1);
    for (const char* pass :
         {"Versatile", "BgReflect", "BgShadow", "CharaShadow0", "BlurCharaObject", "LensFlare"})
        RunPass(pass);
    // The log has nine entries for six passes: a pass may call several hooks, and their order
    // within it is checked too.
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"0", "1", "5", "4", "3", "6", "9", "10", "11"}));
    const Lines lines = Recorded();
    struct Case {
        uint32_t group, subGroup;
        int32_t slot;
    };
    // Finding a hook's alpha reference under the pass's own key shows that its commands sort with
    // that pass. Slot 5 must leave "AlphaFunc 8 105" under group 4, subgroup 1.
    for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 1}, Case{4, 1, 5}, Case{4, 1, 4}, Case{4, 1, 3},
                          Case{4, 1, 6}, Case{28, 1, 9}, Case{28, 1, 10}, Case{31, 0, 11}})
        EXPECT_TRUE(Contains(Under(lines, c.group, c.subGroup),
                             {"AlphaFunc 8 " + std::to_string(100 + c.slot)}))
            << c.slot;
    // The stage's second-target pass is kept out by effect flag 1; the versatile pass by its
    // switch; the flat shadows by theirs.
    hookLog().clear();
    GraphicsProfile::GetInstance().SetAntiAlias(2);
    // The two Mrt2nd passes are added only with multisampling, so the list is built again after
    // the setting changes.
    BuildPassList(kBattlePassFlags);
    SetEffectFlags(1);
    RunPass("Stage Mrt2nd");
    RunPass("Chara Mrt2nd");
    ClearEffectFlags(1);
    RunPass("Stage Mrt2nd");
    SetVersatilePassEnable(0);
    RunPass("Versatile");
    BuildPassList(kBuildFlatShadow);
    RunPass("FlatShadow0");
    RunPass("FlatShadowBlur0_0");
    // "12" coming first shows that the first stage call was silent: had it run, the log would
    // start with "13".
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"12", "13"}));
}

TEST_F(EffectTest, TheReflectionDrawsMirroredInTheWaterPlaneAndRestoresTheView) {
    // Static because the hook below captures nothing and still has to hand the matrix out.
    static Eva::EmMatrix seen;
    SetPassHook(1,
                [](Eva::EmRenderView* view, PassWork*) { seen = view->GetShaderGlobals()->view; });
    Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
    globals->view.SetIdentity();
    EmMatrixPerspectiveFovLH(globals->projection, 1.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    RunPass("BgReflect");
    // Mirroring in the plane y = -1.1 maps y to 2 * -1.1 - y = -2.2 - y, hence a scale of -1 and a
    // shift of -2.2.
    EXPECT_FLOAT_EQ(seen.m[1][1], -1.0f);
    EXPECT_FLOAT_EQ(seen.m[3][1], -2.2f);  // y = -1.1 mirrored
    EXPECT_EQ(globals->view.m[1][1], 1.0f);
    EXPECT_EQ(globals->view.m[3][1], 0.0f);
    const Lines lines = Recorded();
    const Lines open = Under(lines, 2, 0);
    // A mirrored view reverses the winding of triangles, so the cull side is swapped while the
    // reflection draws and put back under subgroup 10.
    EXPECT_TRUE(Contains(open, {"ClipPlaneEnable 1", "Cull 2", "ZEnable 1"}));
    EXPECT_TRUE(Contains(Under(lines, 2, 10), {"ClipPlaneEnable 0", "Cull 3"}));
    // The near and far planes come from the projection the globals hold, read again whenever
    // a new one is set.
    float n = 0.0f, f = 0.0f;
    Eva::EmMatrix projection;
    EmMatrixPerspectiveFovLH(projection, 1.0f, 16.0f / 9.0f, 0.1f, 100.0f);
    globals->SetProjection(projection);
    GetNearFar(globals, &n, &f);
    EXPECT_NEAR(n, 0.1f, 1e-5f);
    // The far plane hangs on how far 100 / 99.9 = 1.001001 lies from 1, where a float has few
    // digits left, so its tolerance is wide.
    EXPECT_NEAR(f, 100.0f, 0.05f);
    EmMatrixPerspectiveFovLH(projection, 1.0f, 16.0f / 9.0f, 0.5f, 40.0f);
    globals->SetProjection(projection);
    GetNearFar(globals, &n, &f);
    EXPECT_NEAR(n, 0.5f, 1e-5f);
    EXPECT_NEAR(f, 40.0f, 0.05f);
}

class MissingProgramTest : public EffectTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, which passes it to LoadEffectPrograms.
        missing_ = 17;  // "GaussFilter"
        EffectTest::SetUp();
    }
};

TEST_F(MissingProgramTest, APassWithoutItsProgramOpensAndClosesButDrawsNothing) {
    EXPECT_EQ(GetEffectShader(17), -2);
    RunPass("BgShadowBlur0");
    const Lines lines = Recorded();
    const Lines pass = Under(lines, 4, 1);
    EXPECT_FALSE(pass.empty());  // its targets were bound
    EXPECT_EQ(Draws(lines), 0);
    // A pass without its program uploads no pixel constants either.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("PsFloat", 0) == 0; }),
              0);
    RunPass("GlareBlur0");  // another program is there: it draws
    // The commands weren't reset, so this counts both passes; the first added none.
    EXPECT_EQ(Draws(Recorded()), 1);
}

}  // namespace
}  // namespace Prelk::RenderPass
