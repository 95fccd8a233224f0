// The render parameter blocks: their defaults, the reset, the graphics profile's overrides and
// the motion-blur snapshot.
#include "render/passes/render_services.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics_profile.h"

namespace Prelk::RenderPass {
namespace {

// Drives the parameter blocks through their public functions together with the real graphics
// profile. Both are process-wide, so the fixture resets them before and after each test, and no
// test depends on what ran earlier. The tests store values that differ from the defaults, then
// reset, change the profile or restore a snapshot, and read back through the getters. A value left
// over, lost or overridden at the wrong time therefore shows up as a mismatch.
class RenderServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsProfile::GetInstance().Reset();
        ResetForTesting();
    }
    void TearDown() override {
        GraphicsProfile::GetInstance().Reset();
        ResetForTesting();
    }
};

TEST_F(RenderServicesTest, TheResetRestoresEveryDefaultAfterScriptChanges) {
    // Change a bit of everything the stage scripts and the battle reach.
    LayerShadowParams layer;
    layer.values[0] = 99.0f;
    SetLayerShadowParams(layer);
    EdgeParams edge;
    edge.mode = 7;
    SetEdgeParams(edge);
    ColorFilterParams filter;
    filter.enable = 0;
    SetColorFilterParams(filter);
    // This block has no setter; the edit goes straight into the live storage, so the reset has to
    // reach that storage too.
    GetGradationParams()->enable = 1;
    GetGradationParams()->angle = 12.0f;
    // The same 9 fills both glare blocks, though their defaults differ, so the checks below also
    // show that each gets its own set back: 3.0 at index 2 for the stage, 0.85 at index 4 for the
    // effects.
    SetStageGlareParams(GlareParams{{9, 9, 9, 9, 9, 9, 9, 9}});
    SetEffectGlareParams(GlareParams{{9, 9, 9, 9, 9, 9, 9, 9}});
    SetSelfShadowColor(Color{{1, 1, 1, 1}});
    SetFlatShadowColor(Color{{0, 0, 0, 0}});
    SetDofEnableWord(1);
    SetDepthContrastEnableWord(1);
    SetNearBlur(1);
    SetDepthOfFieldEnabled(true);
    SetDepthOfFieldRange(3.0f, 4.0f);
    SetWaterPlaneHeight(5.0f);
    SetPostEffectTriple(7, 7, 7);
    SetCameraAnimationFlag(1);
    MotionBlurParams blur;
    blur.radialSwitch = 1;
    SetMotionBlurParams(blur);

    // The locals above keep their changed values, since the setters took copies, so everything
    // below is read afresh through the getters.
    ResetRenderParams();
    const LayerShadowParams l = GetLayerShadowParams();
    // Written out by hand instead of taken from a new LayerShadowParams, so an accidental change
    // to the header's defaults fails here.
    const float layerDefaults[12] = {7, 10, 20, 1000, 7, 10, 20, 1000, 0.5f, 0.5f, 0.5f, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(l.values[i], layerDefaults[i]) << i;
    const EdgeParams e = GetEdgeParams();
    EXPECT_EQ(e.mode, 3);
    EXPECT_EQ(e.lineWidth, 1.0f);
    EXPECT_EQ(e.threshold, 9.0f);
    EXPECT_EQ(e.color[1], 0.9f);
    EXPECT_EQ(e.carried[1], 150.0f);
    EXPECT_EQ(e.offset, -0.5f);
    ColorFilterParams c;
    CopyColorFilterParams(&c);
    EXPECT_EQ(c.enable, 1);
    EXPECT_EQ(c.triples[0][2], 0.18f);
    EXPECT_EQ(c.triples[2][1], 1.6f);
    EXPECT_EQ(c.mask, 0);
    const GradationParams* g = GetGradationParams();
    EXPECT_EQ(g->enable, 0);
    EXPECT_EQ(g->angle, 90.0f);
    EXPECT_EQ(g->color1[3], 0.1f);
    EXPECT_EQ(g->vertices[0].x, 1.0f);
    EXPECT_EQ(g->vertices[2].y, 1.0f);
    EXPECT_EQ(g->vertices[3].color, 0xFFFFFFFFu);
    EXPECT_EQ(GetStageGlareParams().values[2], 3.0f);
    EXPECT_EQ(GetEffectGlareParams().values[4], 0.85f);
    // Both shadow colours default to 0.5 in red, green and blue, so alpha is the component that
    // tells them apart.
    EXPECT_EQ(GetSelfShadowColor().rgba[3], 0.0f);
    EXPECT_EQ(GetFlatShadowColor().rgba[3], 1.0f);
    EXPECT_EQ(GetDofEnableWord(), 0);
    EXPECT_EQ(GetDepthContrastEnableWord(), 0);
    EXPECT_EQ(GetNearBlur(), 0);
    EXPECT_FALSE(IsDepthOfFieldEnabled());
    EXPECT_EQ(GetCameraAnimationFlag(), 0);
    float nearPlane = 0, farPlane = 0;
    GetDepthOfFieldRange(&nearPlane, &farPlane);
    EXPECT_EQ(nearPlane, 0.1f);
    EXPECT_EQ(farPlane, 20.0f);
    EXPECT_EQ(GetWaterPlaneHeight(), -1.1f);
    float glare[3];
    GetPostEffectTriple(glare);
    EXPECT_EQ(glare[0], 2.0f);
    EXPECT_EQ(glare[2], 0.9f);
    // The profile can alter only `enable` on reading, so this check holds at any motion-blur
    // quality.
    EXPECT_EQ(GetMotionBlurParams().radialSwitch, 0);
    float factors[16];
    GetLightFactors(factors);
    // Indices 11 and 12 straddle the step from the ones to the first zero, and 15 is the other
    // zero.
    EXPECT_EQ(factors[11], 1.0f);
    EXPECT_EQ(factors[12], 0.0f);
    EXPECT_EQ(factors[15], 0.0f);
}

TEST_F(RenderServicesTest, MotionBlurOffInTheProfileReadsStretchZeroAndTheSnapshotKeepsTheBlock) {
    MotionBlurParams blur;
    blur.enable = 1;
    blur.scales[0] = 0.25f;
    SetMotionBlurParams(blur);
    MotionBlurParams out;
    // Relies on a freshly reset profile having motion blur on.
    EXPECT_TRUE(GetMotionBlurParams(&out));
    EXPECT_EQ(out.enable, 1);
    // Nothing is stored again after this change, so the 0 read next comes from the override at
    // reading time.
    GraphicsProfile::GetInstance().SetMotionBlurQuality(0);
    EXPECT_FALSE(GetMotionBlurParams(&out));
    EXPECT_EQ(out.enable, 0);  // whatever was stored
    EXPECT_EQ(out.scales[0], 0.25f);

    ASSERT_EQ(GetMotionBlurSnapshotSize(), 80u);
    unsigned char snapshot[80];
    // The nonzero fill makes the check on byte 79 meaningful: the block ends at byte 75, so a 0
    // there must have been written by the save.
    std::memset(snapshot, 0xCD, sizeof snapshot);
    SaveMotionBlurParams(snapshot);
    EXPECT_EQ(snapshot[79], 0);  // the spare word
    // Puts the scale back to 0.001, so the 0.25 read at the end can only have come from the
    // snapshot.
    ResetRenderParams();
    RestoreMotionBlurParams(snapshot);
    GraphicsProfile::GetInstance().SetMotionBlurQuality(1);
    EXPECT_EQ(GetMotionBlurParams().scales[0], 0.25f);
}

TEST_F(RenderServicesTest, ThePaintStyleOverridesOnlyAtTheHighestModelQuality) {
    ExtraTouchParams touch;
    // Chosen to differ from both the default and the override, which are 1.0, so 0.5 can only be
    // the stored value.
    touch.strength = 0.5f;
    SetExtraTouchParams(touch);
    ExtraTouchColorParams color;
    color.color[0] = 0.25f;
    SetExtraTouchColorParams(color);
    GraphicsProfile& profile = GraphicsProfile::GetInstance();
    // The style stays set through both quality steps, so the quality alone decides between stored
    // and overridden values.
    profile.SetExtraTouch(kExtraTouchWatercolor);
    profile.SetModelQuality(1);  // MIDDLE: the stored blocks unchanged
    EXPECT_EQ(GetExtraTouchParams().enable, 0);
    EXPECT_EQ(GetExtraTouchParams().strength, 0.5f);
    EXPECT_EQ(GetExtraTouchColorParams().color[0], 0.25f);
    EXPECT_EQ(GetExtraTouchColorParams().word, 0.0f);
    profile.SetModelQuality(2);  // HIGH: the style's record wins
    const ExtraTouchParams t = GetExtraTouchParams();
    EXPECT_EQ(t.enable, 1);
    EXPECT_EQ(t.strength, 1.0f);
    // Compared with the profile's record and not with literals, so retuning the style does not
    // break the test. The first and last components cover both ends of the copy.
    EXPECT_EQ(t.params[0], profile.GetExtraTouch().a.x);
    EXPECT_EQ(t.params[3], profile.GetExtraTouch().a.w);
    const ExtraTouchColorParams c = GetExtraTouchColorParams();
    EXPECT_EQ(c.color[0], profile.GetExtraTouch().b.x);
    EXPECT_EQ(c.factors[2], 1.0f);
    // The stored word was 0, so a 1 shows that the colour override ran, whatever colour the style
    // holds.
    EXPECT_EQ(c.word, 1.0f);
    // With the style off nothing is overridden, whatever the quality.
    profile.SetExtraTouch(kExtraTouchOff);
    // Quality is still 2 here, so the style is the only thing that changed, and the stored enable
    // of 0 shows again.
    EXPECT_EQ(GetExtraTouchParams().enable, 0);
}

}  // namespace
}  // namespace Prelk::RenderPass
