// Stage object drawing over the decoded command log: which pass kinds draw which objects (the
// main scene's opaque and translucent draws, shadow casters, reflections, velocity), layers and
// the stage's draw mask, "Shimmer" only outside stereo, the depth switches, the rigid objects'
// view flag under anti-aliasing and the unlit objects' dark light 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "platform/afx_device.h"
#include "platform/graphics_profile.h"
#include "render/assets/em_material_test_support.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "render/passes/render_pass_shaders.h"

namespace Prelk::Game::Battle::Stage {
namespace {

int Draws(const std::vector<std::string>& lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("DrawIndexedPrimitive", 0) == 0;
    }));
}

class StageObjectDrawTest : public Eva::Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
        // The shadow and velocity passes draw with a program of the default set.
        ASSERT_EQ(Eva::EmMaterialSet::BuildDefaultSet(Eva::EmShaderTable::GetInstance()), 0);
        object_ = std::make_unique<Object>(3);
        Testing::BuildProp(*object_);
        ASSERT_NE(object_->GetMaterialSet(), nullptr);
        frame_.hasCamera = false;
        object_->SetFrame(&frame_);
        // Two committed frames: the newest draws, the one before feeds motion blur.
        object_->Update(frame_);
        object_->Update(frame_);
        State()->SetSortKeyParts(0, 0, 0, 0);
    }
    void TearDown() override {
        object_.reset();
        Afx::Device::GetInstance().SetStereoActiveForTesting(false);
        GraphicsProfile::GetInstance().SetAntiAlias(0);
        Eva::EmVertexFormatTable::GetInstance()->Release();
        MaterialTest::TearDown();
    }
    // The draws one Draw call records.
    int DrawnBy(int32_t kind, uint32_t drawFlags, uint32_t mask = 15) {
        System()->GetCommandArena()->Reset();
        // The pass's own list, as a pass opens it before its hooks draw.
        State()->SetSortKeyParts(0, 0, 0, 0);
        State()->ApplySortKey();
        const int32_t saved = View()->materialIndex;
        // As those passes do: their effect shader for every list.
        if (kind == kObjectPassShadow || kind == kObjectPassVelocity)
            View()->materialIndex = Eva::Testing::kProgramShadow;
        object_->Draw(kind, drawFlags, mask);
        View()->materialIndex = saved;
        return Draws(Recorded());
    }

    ObjectFrame frame_;
    std::unique_ptr<Object> object_;
};

TEST_F(StageObjectDrawTest, EachPassKindDrawsTheObjectsItsFlagsLetIn) {
    constexpr uint32_t kOpaque = 0x80000017u;
    constexpr uint32_t kTranslucent = 0x80000027u;
    constexpr uint32_t kAll = 0x80000007u;
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t kind;
        uint32_t drawFlags;
        bool drawn;
    };
    const Case cases[] = {
        {"main opaque", 0, 0, kOpaque, true},
        {"main translucent skips a depth writer", 0, 0, kTranslucent, false},
        {"main everything", 0, 0, kAll, true},
        {"no depth write is translucent", kObjectNoZWrite, 0, kTranslucent, true},
        {"no depth write is not opaque", kObjectNoZWrite, 0, kOpaque, false},
        {"through-render skips the main pass", kObjectThroughRender, 0, kAll, false},
        {"shadow without CastShadow", 0, 1, kAll, false},
        {"shadow caster", kObjectCastShadow, 1, kAll, true},
        {"reflection without Reflect", 0, 2, kAll, false},
        {"reflection", kObjectReflect, 2, kAll, true},
        {"second reflection", kObjectReflect, 3, kAll, true},
        {"velocity without RenderVel", 0, 4, kAll, false},
        {"velocity", kObjectRenderVel, 4, kAll, true},
        {"invisible", kObjectInvisible | kObjectCastShadow, 1, kAll, false},
    };
    for (const Case& c : cases) {
        object_->SetFlags(kObjectDefaultFlags | c.flags);
        EXPECT_EQ(DrawnBy(c.kind, c.drawFlags) > 0, c.drawn) << c.what;
    }
}

TEST_F(StageObjectDrawTest, LayersMeetThePassAndTheStage) {
    object_->SetLayerMask(kLayerGallery);
    EXPECT_GT(DrawnBy(0, 0x80000007u, kLayerGallery | kLayerObject), 0);
    EXPECT_EQ(DrawnBy(0, 0x80000007u, kLayerBase), 0);
    frame_.drawMask = kLayerBase | kLayerEffect;
    EXPECT_EQ(DrawnBy(0, 0x80000007u, 15), 0);
}

TEST_F(StageObjectDrawTest, ShimmerHidesOnlyInStereo) {
    object_->SetName("shimmer");
    EXPECT_GT(DrawnBy(0, 0x80000007u), 0);
    Afx::Device::GetInstance().SetStereoActiveForTesting(true);
    EXPECT_EQ(DrawnBy(0, 0x80000007u), 0);
    object_->SetName("Crowd");
    EXPECT_GT(DrawnBy(0, 0x80000007u), 0);
}

TEST_F(StageObjectDrawTest, DepthSwitchesBracketTheDraw) {
    object_->SetFlags(kObjectDefaultFlags | kObjectNoZTest | kObjectNoZWrite);
    EXPECT_GT(DrawnBy(0, 0x80000027u), 0);
    uint32_t test = 0;
    uint32_t write = 0;
    State()->GetDepthState(&test, &write);
    EXPECT_EQ(test, 1u);
    EXPECT_EQ(write, 1u);
    // Off before the draw, on again after it.
    const std::vector<std::string> lines = Recorded();
    const auto at = [&](const std::string& prefix, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return i;
        return lines.size();
    };
    const size_t off = at("ZEnable 0", 0);
    const size_t draw = at("DrawIndexedPrimitive", off);
    ASSERT_LT(draw, lines.size());
    EXPECT_LT(at("ZWrite 0", 0), draw);
    EXPECT_LT(at("ZEnable 1", draw), lines.size());
}

TEST_F(StageObjectDrawTest, RigidObjectsMarkTheViewUnderAntiAliasing) {
    GraphicsProfile::GetInstance().SetAntiAlias(1);
    const uint32_t before = View()->viewFlags;
    EXPECT_GT(DrawnBy(0, 0x80000007u), 0);
    EXPECT_EQ(View()->viewFlags, before);  // set around the draw only
    // Without lighting, light 0 goes dark for the draw.
    object_->RemoveFlags(kObjectLighting);
    View()->GetShaderGlobals()->lightColorA[0] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawnBy(0, 0x80000007u);
    EXPECT_EQ(View()->GetShaderGlobals()->lightColorA[0].x, 0.0f);
}

// A rigid object's shadow model swaps the alpha-only projection for its variant without skinning;
// its main model, or a skinned object, keeps the pass's program.
TEST_F(StageObjectDrawTest, ARigidShadowModelTakesTheProjectionWithoutSkinning) {
    Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    ASSERT_EQ(programs->AddProgram("ProjModelAlphaOnly_W V_VS P_PS"), 0);
    // Told apart by the material constant only the variant without skinning uploads.
    ASSERT_EQ(programs->AddProgram("ProjModelAlphaOnly_NOSKIN_W V_VS P_PS /VsP MatDif0_VS"), 0);
    Eva::EmMaterialSet::ClearDefaultSet();
    ASSERT_EQ(Eva::EmMaterialSet::BuildDefaultSet(programs), 0);
    RenderPass::Initialize();
    int32_t alphaOnly = -1;
    for (int32_t i = 0; i < RenderPass::kEffectShaderCount; ++i)
        if (std::string(RenderPass::GetEffectShaderName(i)) == "ProjModelAlphaOnly_W")
            alphaOnly = RenderPass::GetEffectShader(i);
    ASSERT_GE(alphaOnly, 0);
    const auto shaders = [&] {
        System()->GetCommandArena()->Reset();
        State()->SetSortKeyParts(0, 0, 0, 0);
        State()->ApplySortKey();
        View()->materialIndex = alphaOnly;
        object_->Draw(kObjectPassShadow, 0x80000007u, 15);
        EXPECT_EQ(View()->materialIndex, alphaOnly);
        std::string used;
        for (const std::string& l : Recorded())
            if (l.rfind("VsFloat 65 ", 0) == 0) used += l + ";";
        return used;
    };
    object_->AddFlags(kObjectCastShadow);
    const std::string plain = shaders();
    const StagePropFiles& f = Testing::PropFiles();
    object_->SetShadowModelData(Testing::Bytes(f.model), f.model.size());
    object_->BuildShadowModel();
    object_->Update(frame_);
    object_->Update(frame_);
    const std::string rigid = shaders();
    EXPECT_NE(rigid, plain);
    object_->AddFlags(kObjectSkinning);
    EXPECT_EQ(shaders(), plain);
    RenderPass::ResetEffectShadersForTesting();
}

// The stage unit's draws: the main scene's opaque props, then under sub-group 2 the base object
// and the translucent props; each pass kind of DrawObjects with the props its flags let in.
TEST_F(StageObjectDrawTest, TheStageDrawsItsPropsAndBaseInEveryPass) {
    Testing::StandaloneStage stage;
    ObjectManager* objects = stage->GetObjectManager();
    Object* opaque = objects->CreateObject();
    Object* glass = objects->CreateObject();
    Object* base = stage->GetOrCreateStageBase();
    for (Object* o : {opaque, glass, base}) {
        Testing::BuildProp(*o);
        o->AddFlags(kObjectCastShadow | kObjectReflect | kObjectRenderVel);
    }
    glass->AddFlags(kObjectNoZWrite);
    base->SetLayerMask(kLayerBase);
    stage->UpdateForTesting();
    stage->UpdateForTesting();
    const auto drawsOf = [&](auto&& draw) {
        System()->GetCommandArena()->Reset();
        State()->SetSortKeyParts(0, 0, 0, 0);
        State()->ApplySortKey();
        View()->materialIndex = Eva::Testing::kProgramShadow;
        draw();
        View()->materialIndex = 4;
        std::vector<int> subGroups;
        int32_t sub = 0;
        for (const std::string& l : Recorded()) {
            if (l.rfind("key ", 0) == 0) sub = std::stoi(l.substr(l.find(' ', l.find(' ', 4) + 1) + 1));
            if (l.rfind("DrawIndexedPrimitive", 0) == 0) subGroups.push_back(sub);
        }
        return subGroups;
    };
    // Two boxes per prop: the opaque one, then the base and the translucent one under 2.
    EXPECT_EQ(drawsOf([&] { stage->DrawMainObjects(); }), (std::vector<int>{0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(drawsOf([&] { stage->DrawObjects(kObjectPassReflect, 0x80000007u, 15); }).size(), 6u);
    EXPECT_EQ(drawsOf([&] { stage->DrawObjects(kObjectPassShadow, 0x80000007u, kLayerBase); }).size(),
              2u);
    EXPECT_EQ(drawsOf([&] { stage->DrawObjects(kObjectPassVelocity, 0x80000007u, 15); }).size(), 6u);
    // The stage's draw switch hides the layers it leaves out.
    stage->SetDrawSwitch(kLayerBase);
    EXPECT_EQ(drawsOf([&] { stage->DrawObjects(kObjectPassReflect, 0x80000007u, 15); }).size(), 2u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
