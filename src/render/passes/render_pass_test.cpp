// The render pass system: how a pass opens and closes (sort keys, target sets, states), pass
// sizes, the table's and the hooks' bounds, the pass tasks and the frame's view preparation, read
// from the decoded command lists.
#include "render/passes/render_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "render/passes/render_pass_list.h"
#include "render/passes/render_pass_test_support.h"

namespace Prelk::RenderPass {
namespace {

using Testing::Lines;

bool Has(const Lines& lines, const std::string& prefix) {
    // rfind with position 0 matches at the start of the line alone. The prefixes often end in a
    // space so that, for example, "Texture 2 " does not also match sampler 20.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}
size_t IndexOf(const Lines& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    // A prefix that is not found gives the line count, an index one past the end, so callers check
    // it before reading a line there.
    return lines.size();
}
int Count(const Lines& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
// The lines recorded from the first list under the key on.
Lines From(const Lines& lines, const std::string& key) {
    // A missing key gives an empty result, because the index is then the end of the list. Tests
    // assert that the result is not empty before they call back() on it.
    const size_t at = IndexOf(lines, key);
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(std::min(at, lines.size())),
                 lines.end());
}

class PassSystemTest : public Testing::PassTest {
protected:
    void SetUp() override {
        PassTest::SetUp();
        // The tests below bind real canvases and read sizes from them, so the battle's canvases
        // have to exist first.
        ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    }
    // A pass under (0, 5, 3) with the given state flags.
    static Pass* MakePass(uint32_t stateFlags) {
        Pass* p = AddPass();
        p->name = "Test";
        p->sortGroup = 5;
        p->sortSubGroup = 3;
        p->stateFlags = stateFlags;
        return p;
    }
    static void Run(const Pass* p) {
        // The work item names the pass by id, as a pass task's does. Nothing is drawn between the
        // two calls, so what is recorded comes from opening and closing the pass.
        const PassWork work{p->id, 0};
        BeginPass(View(), &work);
        EndPass(View(), &work);
    }
    static const Eva::EmRenderTarget* Canvas(int32_t id) {
        return Eva::EmTextureManager::GetInstance()->GetTarget(GetColorCanvasHandle(id));
    }
};

TEST_F(PassSystemTest, APassWithoutStatesRecordsItsKeyTargetsAndTheMainKeyOnly) {
    // State flags of 0 mean the pass neither sets nor restores any state, so the loop below
    // expects no state line even from the closing.
    Pass* p = MakePass(0);
    p->targetsBegin.flags = kSetTargets;
    p->targetsBegin.color0 = GetColorCanvasHandle(kColorTempHalf);
    // The end set is independent of the begin set: this one binds a texture and leaves the targets
    // alone.
    p->targetsEnd.flags = kSetTextures;
    p->targetsEnd.textureCount = 1;
    p->targetsEnd.textures[0] = {GetColorCanvasHandle(kColorTmpScene), 2};
    Run(p);
    const Lines lines = From(Recorded(), "key 0 5 3 0");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(Has(lines, "RenderTargetSurface 0 "));
    EXPECT_TRUE(Has(lines, "RenderTargetSurface 1 0"));  // colour1 left alone: unbound
    EXPECT_TRUE(Has(lines, "Viewport 0 0 640 360 0 1"));
    EXPECT_TRUE(Has(lines, "Texture 2 "));
    for (const char* state : {"ZEnable", "ZWrite", "StencilEnable", "Blend", "Cull", "ColorWrite"})
        EXPECT_FALSE(Has(lines, state)) << state;
    // The end target set, then the main scene's key.
    EXPECT_LT(IndexOf(lines, "Texture 2 "), IndexOf(lines, "key 0 12 0 0"));
    EXPECT_EQ(lines.back(), "key 0 12 0 0");
}

TEST_F(PassSystemTest, StatesAreSetForThePassAndComeBackFixedAFrustumPassClosesInSubGroup15) {
    // Six state groups are switched on, while stencilEnable and zWriteEnable are not assigned
    // here. The expected "StencilEnable 0" and "ZWrite 0" show that a flagged group is written
    // even when its value is off.
    Pass* p = MakePass(kStateDepth | kStateStencil | kStateBlend | kStateCull | kStateColorMasks |
                       kStateFrustum);
    p->zEnable = 1;
    p->blendWord = 0x06250625;
    p->cullMode = 1;
    p->colorWriteMask0 = 7;
    p->colorWriteMask1 = 0;
    Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
    // The view's near and far planes, field of view and aspect are expected to come back out of
    // this matrix: 1.0 for the field of view, 2.0 for the aspect, 0.5 and 50 for the planes.
    EmMatrixPerspectiveFovLH(globals->projection, 1.0f, 2.0f, 0.5f, 50.0f);
    const PassWork work{p->id, 0};
    BeginPass(View(), &work);
    // Bit 0x8 of the view flags is up between BeginPass and EndPass of a frustum pass and down
    // again afterwards.
    EXPECT_NE(View()->viewFlags & 0x8u, 0u);
    EXPECT_NEAR(View()->frustum.nearPlane, 0.5f, 1e-4f);
    EXPECT_NEAR(View()->frustum.farPlane, 50.0f, 1e-2f);
    EXPECT_NEAR(View()->frustum.fieldOfView, 1.0f, 1e-5f);
    EXPECT_NEAR(View()->frustum.aspect, 2.0f, 1e-5f);
    EndPass(View(), &work);
    EXPECT_EQ(View()->viewFlags & 0x8u, 0u);
    const Lines lines = Recorded();
    // The recording is cut at the two keys, so a value set on opening cannot pass for one restored
    // on closing.
    const Lines open(lines.begin() + static_cast<std::ptrdiff_t>(IndexOf(lines, "key 0 5 3 0")),
                     lines.begin() + static_cast<std::ptrdiff_t>(IndexOf(lines, "key 0 5 15 0")));
    for (const char* line : {"ZEnable 1", "ZWrite 0", "Blend 0 0x06250625", "Cull 1",
                             "ColorWrite 0 7", "ColorWrite 1 0", "StencilEnable 0"})
        EXPECT_TRUE(Has(open, line)) << line;
    const Lines close = From(lines, "key 0 5 15 0");
    ASSERT_FALSE(close.empty());
    // Closing writes fixed defaults and not the values from before the pass. Code that sets its
    // own state ahead of a pass with these flags has to set it again afterwards.
    for (const char* line : {"ZEnable 1", "ZWrite 1", "Blend 0 0x01220122", "Cull 3",
                             "ColorWrite 0 15", "ColorWrite 1 15", "StencilEnable 0"})
        EXPECT_TRUE(Has(close, line)) << line;
    EXPECT_EQ(close.back(), "key 0 12 0 0");
}

TEST_F(PassSystemTest, TargetSetsCopyFirstBindDepthAloneAndClearInsideTheRectangle) {
    Pass* copy = MakePass(0);
    copy->targetsBegin.flags = kSetCopy | kSetTargets;
    copy->targetsBegin.copySource = GetColorCanvasHandle(kColorMainScene);
    copy->targetsBegin.copyDestination = GetColorCanvasHandle(kColorMainSceneCopy);
    copy->targetsBegin.color0 = GetColorCanvasHandle(kColorTmpScene);
    Run(copy);
    Lines lines = Recorded();
    ASSERT_TRUE(Has(lines, "StretchRect"));
    // The copy must come first: the pass may draw into the surface being copied, and the copy is
    // meant to hold the picture from before it.
    EXPECT_LT(IndexOf(lines, "StretchRect"), IndexOf(lines, "RenderTargetSurface 0"));

    // colour0 kept, a depth canvas: the depth surface alone, the viewport unchanged.
    State()->SetViewport(1, 2, 3, 4, 0.0f, 1.0f);
    Pass* depthOnly = MakePass(0);
    // A sort group of its own lets From find where this pass's lines begin.
    depthOnly->sortGroup = 6;
    depthOnly->targetsBegin.flags = kSetTargets;
    depthOnly->targetsBegin.depth = GetDepthCanvasHandle(kDepthMain);
    Run(depthOnly);
    lines = Testing::Lines(From(Recorded(), "key 0 6 3 0"));
    EXPECT_FALSE(Has(lines, "RenderTargetSurface"));
    EXPECT_FALSE(Has(lines, "Viewport"));
    EXPECT_EQ(Count(lines, "DepthStencilSurface"), 1);

    // colour0 unbound with a depth canvas: the viewport comes from the depth canvas.
    Pass* noColor = MakePass(0);
    noColor->sortGroup = 7;
    noColor->targetsBegin.flags = kSetTargets;
    noColor->targetsBegin.color0 = kNoBinding;
    // With no colour canvas to take a size from, the viewport falls back to the depth canvas, here
    // 320 by 180.
    noColor->targetsBegin.depth = GetDepthCanvasHandle(kDepthSmall);
    Run(noColor);
    lines = From(Recorded(), "key 0 7 3 0");
    EXPECT_TRUE(Has(lines, "RenderTargetSurface 0 0"));
    EXPECT_TRUE(Has(lines, "Viewport 0 0 320 180 0 1"));

    // A clear inside the rectangle: the viewport afterwards is the one before.
    State()->SetViewport(0, 0, 1280, 720, 0.0f, 1.0f);
    Pass* rect = MakePass(0);
    rect->sortGroup = 8;
    rect->targetsBegin.flags = kSetClear | kSetClearRect;
    rect->targetsBegin.rect = {10, 20, 30, 40, 0.0f, 1.0f};
    rect->targetsBegin.clearColor = 0xFF00FF00;
    Run(rect);
    lines = From(Recorded(), "key 0 8 3 0");
    const size_t clear = IndexOf(lines, "Clear");
    ASSERT_LT(clear, lines.size());
    ASSERT_GE(clear, 1u);
    // Clear acts within the current viewport, so the rectangle is set as the viewport just before
    // it and the old one is put back right after. The test on the index being at least 1 keeps the
    // subtraction from wrapping around.
    EXPECT_EQ(lines[clear - 1], "Viewport 10 20 30 40 0 1");
    EXPECT_EQ(lines[clear + 1], "Viewport 0 0 1280 720 0 1");
    EXPECT_EQ(State()->GetViewport().width, 1280u);
}

TEST_F(PassSystemTest, EveryViewportFromACanvasIsTheCanvasSize) {
    for (int32_t id : {kColorMainScene, kColorTempHalf, kColorGlare3, kColorVersatile}) {
        TargetSet set;
        set.flags = kSetTargets;
        set.color0 = GetColorCanvasHandle(id);
        ApplyTargetSet(set, View());
        const Eva::EmRenderTarget* canvas = Canvas(id);
        // The handle must resolve to a target before its width and height are read.
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(State()->GetViewport().width, canvas->width) << id;
        EXPECT_EQ(State()->GetViewport().height, canvas->height) << id;
    }
}

TEST_F(PassSystemTest, PassSizesFollowTheScreen) {
    struct Case {
        int32_t screenWidth, screenHeight;
        int32_t sizeMode;
        float width, height;
    };
    // From mode 1 up, each step halves the size: mode 3 gives 1280 / 4 = 320 by 720 / 4 = 180, and
    // mode 6 gives 1280 / 32 = 40 by 22, with 22.5 rounded down. Mode 40 shows that the result
    // stays at 1 by 1 and does not reach 0. At 2560 by 1600 the height comes out as 1080.
    const Case cases[] = {
        {1280, 720, 3, 320, 180}, {2560, 1600, 1, 2560, 1080}, {1280, 720, 6, 40, 22},
        {1280, 720, 40, 1, 1},    {1280, 720, 2, 640, 360},
    };
    for (const Case& c : cases) {
        SetScreen(c.screenWidth, c.screenHeight);
        PassParams params;
        params.sizeMode = c.sizeMode;
        const PassSize size = GetPassSize(params);
        EXPECT_EQ(size.width, c.width) << c.sizeMode;
        EXPECT_EQ(size.height, c.height) << c.sizeMode;
        EXPECT_EQ(size.quadWidth, c.width);
        EXPECT_EQ(size.quadHeight, c.height);
    }
    // The scene size follows the scale factors; explicit sizes are returned as stored.
    SetScreen(1920, 1080);
    // The scale word gives a factor of 0.875 on both axes: 1920 becomes 1680 and 1080 becomes 945.
    SelectSceneScale(0x10000000);
    PassParams scene;
    scene.sizeMode = -1;
    EXPECT_EQ(GetPassSize(scene).width, 1680.0f);
    EXPECT_EQ(GetPassSize(scene).height, 945.0f);
    PassParams fixed{0, 1.0f, 2.0f, 3.0f, 4.0f};
    const PassSize f = GetPassSize(fixed);
    EXPECT_EQ(f.width + f.height + f.quadWidth + f.quadHeight, 10.0f);
}

TEST_F(PassSystemTest, TheTablesBoundsAreKeptNeverIndexedPast) {
    ClearPassList();
    // The list is filled to its limit first. AddPass then returns null, so code that adds passes
    // has to keep within kMaxPasses before it writes to the record.
    for (int32_t i = 0; i < kMaxPasses; ++i) ASSERT_NE(AddPass(), nullptr);
    EXPECT_EQ(AddPass(), nullptr);
    EXPECT_EQ(GetPassCount(), kMaxPasses);
    EXPECT_EQ(GetPass(kMaxPasses), nullptr);
    EXPECT_EQ(GetPass(-1), nullptr);
    PassHook hook = [](Eva::EmRenderView*, PassWork*) {};
    // Hook slots run from 0 to 13. SetPassHook reports a bad slot by returning false, and
    // CallPassHook ignores one, which is why a null work item does no harm here.
    EXPECT_FALSE(SetPassHook(14, hook));
    EXPECT_FALSE(SetPassHook(-1, hook));
    EXPECT_EQ(GetPassHook(14), nullptr);
    EXPECT_TRUE(SetPassHook(13, hook));
    CallPassHook(99, View(), nullptr);  // nothing to call
    EXPECT_EQ(GetCanvasTexture(8), Eva::kEmInvalidHandle);
    EXPECT_EQ(GetCanvasTexture(-1), Eva::kEmInvalidHandle);
    EXPECT_EQ(GetEffectShader(56), -1);
    EXPECT_EQ(GetEffectShader(-1), -1);
    // More than eight textures in a set: the first eight are bound.
    TargetSet set;
    set.flags = kSetTextures;
    // The count claims far more entries than the array has. Applying the set has to stop at
    // kTargetSetTextures, or it would read past the end of the record.
    set.textureCount = 1000;
    for (uint32_t i = 0; i < kTargetSetTextures; ++i)
        set.textures[i] = {GetColorCanvasHandle(kColorTempSmall0), i};
    State()->SetSortKeyParts(0, 9, 9, 0);
    ApplyTargetSet(set, View());
    EXPECT_EQ(Count(From(Recorded(), "key 0 9 9 0"), "Texture "), 8);
    // A pass task whose pass is gone does nothing.
    const PassWork stale{500, 0};
    BeginPass(View(), &stale);
    EndPass(View(), &stale);
}

TEST_F(PassSystemTest, PrepareViewSetsThePassGroupsBlendSubGroupsAndTheProfileSwitches) {
    GraphicsProfile::GetInstance().SetSoftShadowQuality(3);
    GraphicsProfile::GetInstance().SetTextureFilterSet(1);
    GraphicsProfile::GetInstance().SetTextureFilterLevel(3);
    PrepareView(View());
    // The position in this array is the kind and the value is the sort group. Kind 3 maps to 28,
    // the group of "BlurCharaObject" in the battle list.
    const uint32_t expected[7] = {12, 17, 19, 28, 26, 27, 33};
    for (uint32_t kind = 0; kind < 7; ++kind)
        EXPECT_EQ(State()->GetPassGroup(kind), expected[kind]);
    EXPECT_EQ(State()->GetTextureFilterOverride(), 1);
    EXPECT_EQ(State()->GetAnisotropyLevel(), 8);
    const Lines lines = Recorded();
    // The low-resolution groups keep the destination alpha; the others get the render
    // state's blend sub-groups.
    const Lines lowRez = From(lines, "key 0 26 6 0");
    ASSERT_GE(lowRez.size(), 2u);
    // The line straight after the key is read because the blend word belongs to the sub-group
    // opened by that key. The same "Blend" prefix turns up again under other keys.
    EXPECT_EQ(lowRez[1], "Blend 0 0x02210225");
    const Lines hud = From(lines, "key 0 23 6 0");
    ASSERT_GE(hud.size(), 2u);
    EXPECT_EQ(hud[1], "Blend 0 0x02250225");
    EXPECT_FALSE(Has(lines, "key 0 22 6 0"));  // "Filter Scene" has none
    EXPECT_TRUE(Has(lines, "VsBool 4 1: 0"));
    EXPECT_TRUE(Has(lines, "VsFloat 99 1: 1 1 1 1"));
    EXPECT_TRUE(Has(lines, "PsBool 7 6: 0 0 1 1 1 0"));  // HIGH soft shadows
    EXPECT_TRUE(Has(lines, "ZFunc 4"));
    // A later "ChangeBlurGlarePrio" moves blur objects to group 29 until the next frame.
    State()->SetPassGroup(3, 29);
    PrepareView(View());
    EXPECT_EQ(State()->GetPassGroup(3), 28u);
}

TEST_F(PassSystemTest, PassTasksRunInPriorityOrderAndLeaveByTheirMasks) {
    // The vector is static because the pass callback is a lambda without captures, which can still
    // reach a static. It then outlives the test, so it is cleared first in case the test is
    // repeated in one process.
    static std::vector<std::string> ran;
    ran.clear();
    ClearPassList();
    struct Row {
        const char* name;
        uint32_t priority;
    };
    // The passes are added out of order on purpose, so the expected order can come from the
    // priorities alone.
    for (const Row& row : {Row{"Late", 0x300}, Row{"Early", 0x100}, Row{"Middle", 0x200}}) {
        Pass* p = AddPass();
        p->name = row.name;
        p->priority = row.priority;
        p->callback = [](Eva::EmTaskHandle* task) {
            PassWork* work = nullptr;
            GetTaskView(task, &work);
            ran.push_back(GetPass(work->passId)->name);
        };
    }
    Pass* silent = AddPass();  // no callback: a task that does nothing
    silent->name = "Silent";
    silent->priority = 0x50;
    const Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
    Eva::EmTaskList* list = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
    ASSERT_NE(list, nullptr);
    Eva::EmTaskHandle other;
    list->AddTask(&other, 0x150, 0x1, 0x100);  // another unit's task stays
    CreatePassTasks(list, 0x2000, 0x100, 0x0D000000);
    // Four pass tasks, the silent one included, plus the other unit's task make five.
    EXPECT_EQ(list->GetTaskCount(), 5);
    list->Update();
    EXPECT_EQ(ran, (std::vector<std::string>{"Early", "Middle", "Late"}));
    RemovePassTasks(list);
    list->Update();
    // The count is read after an Update that follows the removal, and the task with the other mask
    // is the one left.
    EXPECT_EQ(list->GetTaskCount(), 1);
    list->Release();
}

TEST_F(PassSystemTest, SetupBuildsEverythingAndTeardownGivesTheRenderTargetsBack) {
    // The canvases made by SetUp are dropped first, so the count taken next is a baseline without
    // them. Otherwise Teardown could not be checked against it.
    ResetCanvasesForTesting();
    const uint32_t before = Eva::EmTextureManager::GetInstance()->GetUsedCount();
    const Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
    Eva::EmTaskList* list = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
    ASSERT_EQ(RenderPass::Setup(kBattlePassFlags, list, 0x2000, 0x100, 0x0D000000), 0);
    EXPECT_EQ(GetPassCount(), 47);
    EXPECT_EQ(list->GetTaskCount(), 47);
    // Setup creates the canvases, builds the list and adds one task per pass. The 34 are the
    // render targets the battle flags need, and Teardown has to give back exactly that many.
    EXPECT_EQ(Eva::EmTextureManager::GetInstance()->GetUsedCount(), before + 34);
    RenderPass::Teardown(list);
    // The list is updated once more before its count is checked, as in the test of the pass tasks.
    list->Update();
    EXPECT_EQ(list->GetTaskCount(), 0);
    EXPECT_EQ(GetCurrentCanvasHelper(), nullptr);
    EXPECT_EQ(Eva::EmTextureManager::GetInstance()->GetUsedCount(), before);
    list->Release();
}

}  // namespace
}  // namespace Prelk::RenderPass
