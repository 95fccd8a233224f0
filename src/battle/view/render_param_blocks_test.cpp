// The render-parameter store: staging until the commit, the reset's defaults, the hemisphere
// and rim writes into a view's constants and the shadow-map blocks.
#include <gtest/gtest.h>

#include "battle/view/render_param.h"
#include "platform/graphics_profile.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::RenderParam {
namespace {

namespace RP = RenderPass;

class RenderParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsProfile::GetInstance().Reset();
        RP::ResetForTesting();
        Reset();
    }
    void TearDown() override {
        GraphicsProfile::GetInstance().Reset();
        RP::ResetForTesting();
        Reset();
    }
};

TEST_F(RenderParamTest, ABlurBeforeTheStartWaitsForTheCommitAndAfterItAppliesAtOnce) {
    RP::MotionBlurParams blur = GetMotionBlur();
    blur.vectors[0] = 0.5f;
    SetMotionBlur(blur);
    EXPECT_EQ(GetMotionBlur().vectors[0], 0.5f);            // the store reads its staging
    EXPECT_NE(RP::GetMotionBlurParams().vectors[0], 0.5f);  // the renderer does not see it yet
    Commit();
    EXPECT_TRUE(IsCommitted());
    EXPECT_EQ(RP::GetMotionBlurParams().vectors[0], 0.5f);
    float triple[3];
    RP::GetPostEffectTriple(triple);
    EXPECT_EQ(triple[0], 2.0f);
    EXPECT_EQ(triple[2], 0.9f);
    blur.vectors[0] = 0.25f;
    SetMotionBlur(blur);
    EXPECT_EQ(RP::GetMotionBlurParams().vectors[0], 0.25f);
    // Every renderer-bound block follows the same rule.
    RP::GlareParams glare;
    glare.values[0] = 3.0f;
    SetStageGlare(glare);
    EXPECT_EQ(RP::GetStageGlareParams().values[0], 3.0f);
    GetGradationFilter()->angle = 7.0f;
    EXPECT_EQ(RP::GetGradationParams()->angle, 7.0f);
    // A reset takes the store back to staging; the renderer keeps its blocks until then.
    Reset();
    EXPECT_FALSE(IsCommitted());
    SetDofEnable(1);
    EXPECT_EQ(RP::GetDofEnableWord(), 0);
    EXPECT_EQ(GetDofEnable(), 1);
}

TEST_F(RenderParamTest, TheResetStagesTheRendererBlocksAndAppliesTheFlatShadowAtOnce) {
    RP::SetFlatShadowColor(RP::Color{{0.1f, 0.1f, 0.1f, 1.0f}});
    GraphicsProfile::GetInstance().SetMotionBlurQuality(0);
    Reset();
    // With motion blur off in the profile the staged block comes switched off.
    EXPECT_EQ(GetMotionBlur().enable, 0);
    EXPECT_EQ(RP::GetFlatShadowColor().rgba[0], 0.5f);
    EXPECT_EQ(GetFlatShadowColor().rgba[0], 0.5f);
    GraphicsProfile::GetInstance().SetMotionBlurQuality(1);
    Reset();
    EXPECT_EQ(GetMotionBlur().enable, 1);
    ShadowMapParam block0{}, block1{};
    ASSERT_TRUE(GetShadowMapParam(0, &block0));
    ASSERT_TRUE(GetShadowMapParam(1, &block1));
    EXPECT_EQ(block0.Far, 6.0f);
    EXPECT_EQ(block0.Mode, 1);
    EXPECT_EQ(block0.BlurY, 0.03f);
    EXPECT_EQ(block1.EyeOffset[2], 10.0f);
    EXPECT_EQ(block1.Fov, 0.5235988f);
    EXPECT_EQ(block1.Fit2, 1.5f);
    EXPECT_FALSE(GetShadowMapParam(2, &block0));
}

TEST_F(RenderParamTest, HemisphereColoursGoToTheViewBlendedWithTheOverride) {
    const float red[4] = {1.0f, -0.5f, 0.0f, 1.0f};
    SetHemiColor(3, 0, red);  // a slot of 3 or more writes slot 0
    HemiLight slot0{};
    ASSERT_TRUE(GetHemiLight(0, &slot0));
    EXPECT_EQ(slot0.Upper[0], 1.0f);
    EXPECT_EQ(slot0.Upper[1], 0.0f);  // negative components are stored as 0
    EXPECT_EQ(slot0.Middle[0], 0.5f);

    RP::ShaderConstants view;
    ApplyHemiLight(0, &view);
    EXPECT_EQ(view.hemi[0][0], 1.0f);
    EXPECT_EQ(view.changed, 1);
    RP::HemiOverride override;
    override.weight = 0.25f;
    override.colors[1][0] = 1.0f;
    RP::SetHemiOverride(override);
    ApplyHemiLight(0, nullptr);  // null: the first view
    EXPECT_FLOAT_EQ(RP::GetFirstViewConstants()->hemi[1][0], 0.75f * 0.5f + 0.25f);
    // Slot 3 does nothing.
    RP::ShaderConstants untouched;
    ApplyHemiLight(3, &untouched);
    EXPECT_EQ(untouched.changed, 0);
    EXPECT_EQ(untouched.hemi[0][0], 0.0f);
}

TEST_F(RenderParamTest, TheRimOverrideBlendsTheColourOnlyWithTheProfileOption) {
    const float colour[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    SetRimLight(colour, 0.0f, 1.0f);
    RP::RimOverride override;
    override.color[0] = -1.0f;
    override.alpha = 0.0f;
    override.valueA = 2.0f;
    override.weight = 0.5f;
    RP::SetRimOverride(override);
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        GraphicsProfile::GetInstance().SetModelQuality(option ? 2 : 1);
        RP::ShaderConstants view;
        ApplyRimLight(&view);
        EXPECT_FLOAT_EQ(view.rimColor[3], 0.5f);  // alpha always follows the override
        EXPECT_FLOAT_EQ(view.rimColor[0], option ? 0.0f : 0.4f);  // blended and clamped at 0
        EXPECT_FLOAT_EQ(view.rimA, 1.0f);
        EXPECT_FLOAT_EQ(view.rimB, 0.5f);
    }
    const float occlusion[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    SetAmbientOcclusion(occlusion);
    ApplyAmbientOcclusion();
    EXPECT_EQ(RP::GetFirstViewConstants()->ambientOcclusion[2], 0.3f);
}

TEST_F(RenderParamTest, ShadowMapOutputsIgnoreBlocksOutsideTheTwo) {
    Eva::EmMatrix matrix, warp;
    EmMatrixIdentity(matrix);
    EmMatrixIdentity(warp);
    matrix.m[0][1] = 2.0f;
    warp.m[1][0] = 3.0f;
    StoreShadowMapFit(1, matrix, warp, 0.5f, 40.0f);
    Eva::EmMatrix out1{}, out2{};
    GetShadowMapMatrices(2, &out1, &out2);
    EXPECT_EQ(out1.m[0][1], 0.0f);
    EXPECT_EQ(out2.m[1][0], 0.0f);
    GetShadowMapMatrices(1, &out1, &out2);
    EXPECT_EQ(out1.m[0][1], 2.0f);
    EXPECT_EQ(out2.m[1][0], 3.0f);
    float nearPlane = 0.0f;
    GetShadowMapRange(1, &nearPlane, nullptr);
    EXPECT_EQ(nearPlane, 0.5f);
    EXPECT_EQ(RP::GetShadowBlock(1).farPlane, 40.0f);  // the renderer's block too
    GetShadowMapRange(5, &nearPlane, nullptr);
    EXPECT_EQ(nearPlane, 0.5f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::RenderParam
