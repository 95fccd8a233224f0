// The battle canvases: how many, their sizes, the scene scale, the change cache, the public ids
// and a creation that fails half way.
#include "render/passes/render_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/device_caps_source.h"
#include "render/passes/render_pass_list.h"
#include "render/passes/render_pass_test_support.h"

namespace Prelk::RenderPass {
namespace {

// Checks the battle canvases against a real texture manager, counting its used targets and reading
// sizes, kinds and formats back through the stored handles. This capability source reports no
// depth textures, which drives the other branch of the character shadows. The fixture puts the
// default source back after each test, and tests that change something outside the change cache
// reset the canvases first, so that a new set is really built. The cases run from a full creation
// through rebuilding to a creation that runs out of slots.
class NoDepthTextureCaps final : public Afx::IDeviceCapsSource {
public:
    size_t GetDisplayModeCount() const override { return 0; }
    Afx::DisplayModeEntry GetDisplayModeEntry(size_t) const override { return {}; }
    bool IsMultisampleModeAvailable(int32_t) const override { return true; }
    bool HasDepthTextures() const override { return false; }
};

class CanvasTest : public Testing::PassTest {
protected:
    // The source is global and would otherwise carry over into later tests. It is put back before
    // the base fixture takes down the rest.
    void TearDown() override {
        Afx::SetDeviceCapsSource(nullptr);
        PassTest::TearDown();
    }
    static Eva::EmTextureManager* Textures() { return Eva::EmTextureManager::GetInstance(); }
    // Goes through the current helper, so it finds a target only while the battle canvases exist.
    static const Eva::EmRenderTarget* Color(int32_t id) {
        return Textures()->GetTarget(GetColorCanvasHandle(id));
    }
    static const Eva::EmRenderTarget* Depth(int32_t id) {
        return Textures()->GetTarget(GetDepthCanvasHandle(id));
    }
};

TEST_F(CanvasTest, ThirtyFourCanvasesOrThirtySixWithAntiAliasing) {
    for (bool msaa : {false, true}) {
        SCOPED_TRACE(msaa);
        // Drops the canvases of the previous round before the count is taken. Otherwise the
        // starting count of the second round would already include 34 of them.
        ResetCanvasesForTesting();
        GraphicsProfile::GetInstance().SetAntiAlias(msaa ? 2 : 0);
        const uint32_t before = Textures()->GetUsedCount();
        ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
        // The table has 36 rows, and the multisampled scene and its depth are left out without
        // anti-aliasing.
        EXPECT_EQ(Textures()->GetUsedCount() - before, msaa ? 36u : 34u);
        const CanvasHelper* helper = GetBattleCanvasHelper();
        EXPECT_EQ(GetCurrentCanvasHelper(), helper);
        // The arrays have the same length in both rounds, because skipped canvases keep an empty
        // entry.
        ASSERT_EQ(helper->GetColorCount(), 29);
        ASSERT_EQ(helper->GetDepthCount(), 7);
        EXPECT_STREQ(helper->GetColorCanvas(kColorMsaaScene)->name, msaa ? "MSAA Scene" : "");
        EXPECT_EQ(GetColorCanvasHandle(kColorMsaaScene) != Eva::kEmInvalidHandle, msaa);
        EXPECT_EQ(GetDepthCanvasHandle(kDepthMsaa) != Eva::kEmInvalidHandle, msaa);
        EXPECT_STREQ(helper->GetDepthCanvas(kDepthLowRez)->name, "LowRez Depth");
        EXPECT_STREQ(helper->GetColorCanvas(kColorLowRezSmokeTemp)->name, "LowRezSmoke Temp");
        // The first id past the end, as valid colour ids are 0..28.
        EXPECT_EQ(helper->GetColorCanvas(29), nullptr);
        if (msaa) {
            EXPECT_EQ(Color(kColorMsaaScene)->multiSampleIndex, 2);
            // Anti-aliasing reaches only the marked rows, so the main scene stays single-sampled.
            EXPECT_EQ(Color(kColorMainScene)->multiSampleIndex, 0);
        }
    }
}

TEST_F(CanvasTest, SizesFollowTheScreenTheProfileAndTheSceneScale) {
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    struct Case {
        bool color;
        int32_t id;
        uint32_t width, height;
    };
    // Expected sizes for a 1280 x 720 screen and the fixture's profile. Glare 3 uses mode 6, a
    // division by 32: 1280 / 32 is 40, and 720 / 32 is 22.5, cut to 22. The shadow and projection
    // maps and the fixed canvases do not depend on the screen.
    const Case cases[] = {
        {true, kColorMainScene, 1280, 720},     {false, kDepthMain, 1280, 720},
        {true, kColorTempHalf, 640, 360},       {true, kColorTempSmall1, 320, 180},
        {true, kColorGlare1, 160, 90},          {true, kColorGlare3, 40, 22},
        {true, kColorVersatile, 512, 512},      {true, kColorFlatShadowTemp, 128, 128},
        {true, kColorCharaShadow1, 1024, 1024}, {true, kColorBgProj, 512, 512},
        {true, kColorLowRez, 640, 360},         {false, kDepthLowRez, 640, 360},
        {true, kColorLowRezSmoke, 320, 180},
    };
    for (const Case& c : cases) {
        const Eva::EmRenderTarget* t = c.color ? Color(c.id) : Depth(c.id);
        // Asserted, because the lines below read through the pointer.
        ASSERT_NE(t, nullptr) << c.id;
        EXPECT_EQ(t->width, c.width) << c.id;
        EXPECT_EQ(t->height, c.height) << c.id;
    }
    // Depth textures: the shadow colour canvases are plain surfaces, their depths textures.
    EXPECT_EQ(Color(kColorCharaShadow0)->kind, Eva::kEmTargetColorSurface);
    EXPECT_EQ(Depth(kDepthCharaShadow0)->kind, Eva::kEmTargetDepthTexture);

    // A scene-scale word on a 1920 x 1080 screen: the scene canvases only.
    ResetCanvasesForTesting();
    SetScreen(1920, 1080);
    ASSERT_EQ(CreateCanvases(kBattlePassFlags | 0x10000000u), 0);
    // 1920 * 896 / 1024 is 1680, and 1080 * 896 / 1024 is 945.
    EXPECT_EQ(Color(kColorTmpScene)->width, 1680u);
    EXPECT_EQ(Color(kColorTmpScene)->height, 945u);
    // Half of the unscaled 1920. Half of the scaled width would be 840.
    EXPECT_EQ(Color(kColorTempHalf)->width, 960u);
    EXPECT_EQ(GetSceneWidthFactor(), 896);
    // The render-scale word follows the profile's step (2: 1.5 times).
    EXPECT_EQ(SelectSceneScale(0x40000000u), -1);
    EXPECT_EQ(GetSceneHeightFactor(), 1536);
    // This bit is none of the scale bits, so mode 1 comes back and the 1536 set just before is
    // replaced by 1024.
    EXPECT_EQ(SelectSceneScale(0x80000000u), 1);
    EXPECT_EQ(GetSceneHeightFactor(), 1024);
}

TEST_F(CanvasTest, TheCanvasesAreMadeOnceUntilAnOptionOrTheScreenChanges) {
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    const uint32_t used = Textures()->GetUsedCount();
    // The handle is kept to tell reuse from rebuilding, since a rebuilt set would have the same
    // number of targets.
    const uint32_t lowRez = GetColorCanvasHandle(kColorLowRez);
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);  // no teardown between: kept
    EXPECT_EQ(GetColorCanvasHandle(kColorLowRez), lowRez);
    EXPECT_EQ(Textures()->GetUsedCount(), used);
    GraphicsProfile::GetInstance().SetParticleQuality(2);  // an option changed: made again
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    // An equal count after a rebuild shows that the old set was released and not left beside the
    // new one.
    EXPECT_EQ(Textures()->GetUsedCount(), used);
    // Particle quality 2 gives the full screen width, where the earlier setting gave half of it.
    EXPECT_EQ(Color(kColorLowRez)->width, 1280u);
    SetScreen(1600, 900);  // so does a new screen size
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    EXPECT_EQ(Color(kColorMainScene)->width, 1600u);
    DestroyCanvasHelper();
    EXPECT_EQ(GetCurrentCanvasHelper(), nullptr);
    // All 34 canvases of a set without anti-aliasing are given back.
    EXPECT_EQ(Textures()->GetUsedCount(), used - 34);
}

TEST_F(CanvasTest, PublicIdsThreeAndFourFollowTheDepthTextures) {
    for (bool depthTextures : {true, false}) {
        SCOPED_TRACE(depthTextures);
        // Static, because the global source keeps a pointer to it after the loop body ends, until
        // TearDown replaces it.
        static NoDepthTextureCaps without;
        Afx::SetDeviceCapsSource(depthTextures ? nullptr : &without);
        // Depth texture support is not part of the change cache, so without the reset the second
        // round would keep the canvases of the first.
        ResetCanvasesForTesting();
        ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
        // Comparing handles shows which of the two canvases the public id leads to.
        EXPECT_EQ(GetCanvasTexture(3), depthTextures ? GetDepthCanvasHandle(kDepthCharaShadow0)
                                                     : GetColorCanvasHandle(kColorCharaShadow0));
        EXPECT_EQ(GetCanvasTexture(4), depthTextures ? GetDepthCanvasHandle(kDepthCharaShadow1)
                                                     : GetColorCanvasHandle(kColorCharaShadow1));
        if (!depthTextures) {
            // The shadow depth is written as R32F colour into textures instead.
            EXPECT_EQ(Color(kColorCharaShadow0)->kind, Eva::kEmTargetColorTexture);
            EXPECT_EQ(Color(kColorCharaShadow0)->formatIndex, 1);
            EXPECT_EQ(Depth(kDepthCharaShadow0)->kind, Eva::kEmTargetDepthSurface);
        }
    }
    // The -1 entries mark ids 3 and 4, which the loop above covers and the loop below leaves out.
    const int32_t publicColors[8] = {kColorVersatile, kColorFlatShadow0, kColorFlatShadow1, -1, -1,
                                     kColorBgProj,    kColorReflect,     kColorReflectGlare};
    for (int32_t id : {0, 1, 2, 5, 6, 7})
        EXPECT_EQ(GetCanvasTexture(id), GetColorCanvasHandle(publicColors[id])) << id;
}

TEST_F(CanvasTest, AFailedCreationReleasesWhatWasMadeAndLeavesNoCanvas) {
    // Fill the render-target pool so the battle's canvases run out of slots part way.
    std::vector<uint32_t> taken;
    Eva::EmRenderTargetDesc small;
    small.width = small.height = 4;
    // Leaves about ten free slots, fewer than the 34 canvases need, so creation starts well and
    // fails part way through the table.
    while (Textures()->GetUsedCount() < Eva::kEmTargetSlots - 10) {
        int32_t error = 0;
        taken.push_back(Textures()->CreateTarget(small, &error));
        ASSERT_EQ(error, 0);
    }
    const uint32_t used = Textures()->GetUsedCount();
    EXPECT_NE(CreateCanvases(kBattlePassFlags), 0);
    // The canvases made before the failure were destroyed again, so only the filler targets and
    // earlier ones remain.
    EXPECT_EQ(Textures()->GetUsedCount(), used);
    EXPECT_EQ(GetCurrentCanvasHelper(), GetBattleCanvasHelper());
    // The release also freed the entry arrays, which is why every public id below answers with the
    // invalid handle.
    EXPECT_EQ(GetBattleCanvasHelper()->GetColorCount(), 0);
    for (int32_t id = 0; id < 8; ++id) EXPECT_EQ(GetCanvasTexture(id), Eva::kEmInvalidHandle);
    // Frees the filler slots, so the last creation has room for a full set.
    for (uint32_t handle : taken) Textures()->DestroyTarget(handle, 1);
    // Once slots are free again the next set-up makes them (the cache saw nothing change,
    // but the helper holds no canvases).
    ResetCanvasesForTesting();
    EXPECT_EQ(CreateCanvases(kBattlePassFlags), 0);
}

}  // namespace
}  // namespace Prelk::RenderPass
