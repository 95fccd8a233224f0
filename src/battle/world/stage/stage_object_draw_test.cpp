// Stage object drawing over the decoded command log: which pass kinds draw which objects (the
// main scene's opaque and translucent draws, shadow casters, reflections, velocity), layers and
// the stage's draw mask, "Shimmer" only outside stereo, the depth switches, the rigid objects'
// view flag under anti-aliasing, the unlit objects' dark light 0, the scripts' texture and colour
// offsets in the animated material constants, and no foreign material set on the view.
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

// The scripts' offsets reach the constants of the materials whose channels animate them: the
// texture scrolls, the colours and the motion's progress; an object without the flags, or the
// next model drawn, reads the material's own values.
TEST_F(StageObjectDrawTest, OffsetsReachTheAnimatedMaterialConstants) {
    ASSERT_EQ(Eva::EmShaderTable::GetInstance()->AddProgram(
                  "Offsets V_VS P_PS /GblP Elapsed_PS /PsP TexScrl1_PS MatCol3_PS"),
              0);
    StagePropFiles files;
    std::string error;
    ASSERT_TRUE(CompileStagePropSource("node TRS - 0 0 0\nmaterial Body Offsets\n"
                                       "material_flag AnimationChannel 0x20008\n"
                                       "box TRS 0.2 0.2 0.2 Body\nanimation IDLE 11\n"
                                       "key TRS 0 0 0 0 0.1 0\n",
                                       &files, &error))
        << error;
    Object object(4);
    object.SetModelData(Testing::Bytes(files.model), files.model.size());
    object.SetMaterialData(Testing::Bytes(files.materials), files.materials.size());
    object.SetMotionData(Testing::Bytes(files.motions), files.motions.size());
    object.Create();
    object.SetFrame(&frame_);
    object.SetMotion(0, false);
    object.SetTexOffset(1, 0.25f, 0.5f);
    const float color[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    object.SetColorOffset(3, color);
    for (int i = 0; i < 6; ++i) object.Update(frame_);
    const auto constants = [&](uint32_t flags) {
        object.SetFlags(kObjectDefaultFlags | flags);
        System()->GetCommandArena()->Reset();
        object.Draw(kObjectPassMain, 0x80000007u, 15);
        std::string out;
        for (const std::string& l : Recorded())
            for (const char* reg : {"PsFloat 81 ", "PsFloat 87 ", "PsFloat 95 "})
                if (l.rfind(reg, 0) == 0) out += l.substr(8) + "\n";
        return out;
    };
    const float progress = object.GetMotionFrame() / 10.0f;
    ASSERT_GT(progress, 0.0f);
    const std::string both = constants(kObjectTexOffset | kObjectColorOffset);
    EXPECT_NE(both.find("81 1: 0.25 0.5 0 0"), std::string::npos) << both;
    EXPECT_NE(both.find("87 1: 0.125 0.375 0.625 0.875"), std::string::npos) << both;
    EXPECT_NE(both.find("95 1: " + std::to_string(progress).substr(0, 3)), std::string::npos)
        << both;
    // Without the flags the channels read the globals as the last material left them.
    const std::string none = constants(0);
    EXPECT_EQ(none.find("0.25 0.5"), std::string::npos) << none;
    EXPECT_EQ(none.find("0.125 0.375"), std::string::npos) << none;
    EXPECT_EQ(View()->GetShaderGlobals()->materialColors[5].x, 0.0f);
}

// A prop without materials of its own draws with the default ones, not with a set another
// drawer left on the view; the view keeps that set afterwards.
TEST_F(StageObjectDrawTest, APropWithoutMaterialsIgnoresAForeignSetOnTheView) {
    const StagePropFiles& f = Testing::PropFiles();
    Object bare(5);
    bare.SetModelData(Testing::Bytes(f.model), f.model.size());
    bare.Create();
    bare.SetFrame(&frame_);
    bare.Update(frame_);
    bare.Update(frame_);
    ASSERT_NE(bare.GetModel(), nullptr);
    ASSERT_EQ(bare.GetMaterialSet(), nullptr);
    Eva::EmMaterialSet* foreign = object_->GetMaterialSet();
    View()->overrideMaterialSet = foreign;
    for (int32_t kind : {kObjectPassMain, kObjectPassShadow}) {
        bare.SetFlags(kObjectDefaultFlags | kObjectCastShadow);
        System()->GetCommandArena()->Reset();
        bare.Draw(kind, 0x80000007u, 15);
        EXPECT_TRUE(bare.GetModel()->IsBoundTo(nullptr, 0)) << kind;
        EXPECT_FALSE(bare.GetModel()->IsBoundTo(foreign, foreign->GetMaterialCount())) << kind;
        EXPECT_EQ(View()->overrideMaterialSet, foreign) << kind;
    }
    View()->overrideMaterialSet = nullptr;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
