// The battle scene's pass list: which passes each set of build flags gives, in order, with
// their priorities and keys, and how anti-aliasing, depth textures and the scene scale change
// them.
#include "render/passes/render_pass_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/device_caps_source.h"
#include "render/passes/render_pass_test_support.h"

namespace Prelk::RenderPass {
namespace {

using Testing::Lines;

// Names come back in table index order and repeats are kept, so a comparison checks order and
// count as well as which passes are there. GetPassCount bounds the loop because GetPass returns
// null for an index past the last pass.
Lines Names() {
    Lines names;
    for (int32_t i = 0; i < GetPassCount(); ++i) names.push_back(GetPass(i)->name);
    return names;
}

// Every field of a record that building writes, as text.
std::string Describe(const Pass& p) {
    // The id is part of the text, so the same pass built at another index compares as different.
    // That matters to the tests that compare whole lists as text.
    std::string text = std::string(p.name) + " " + std::to_string(p.id);
    char buffer[256];
    // The callback goes in as set or not set. A pointer would print as a meaningless address in a
    // failure message, and the tests need to know just whether the pass has something to run.
    std::snprintf(buffer, sizeof buffer, " %x %d/%u %x cb%d", p.priority, p.sortGroup,
                  p.sortSubGroup, p.stateFlags, p.callback != nullptr);
    text += buffer;
    // The begin and end sets go through one format in a fixed order, so a value that moves from
    // one set to the other still changes the text.
    for (const TargetSet* set : {&p.targetsBegin, &p.targetsEnd}) {
        std::snprintf(buffer, sizeof buffer, " [%x %u %x %x %x %u %x %u]", set->flags,
                      set->useBackBuffer, set->color0, set->color1, set->depth, set->textureCount,
                      set->clearColor, set->useGlobalClearColor);
        text += buffer;
        // Just the first textureCount entries are printed. Entries beyond the count are not part
        // of the set, and a leftover there does not make two records differ.
        for (uint32_t t = 0; t < set->textureCount; ++t)
            text += " " + std::to_string(set->textures[t].handle) + ">" +
                    std::to_string(set->textures[t].sampler);
    }
    // The floats use %g, which prints six significant digits: 512 prints as "512" and 1.5 as
    // "1.5". Two sizes that differ beyond the sixth digit would compare equal.
    std::snprintf(buffer, sizeof buffer, " z%u%u b%x c%u m%u%u s%u | %d %g %g %g %g %g %g %g",
                  p.zEnable, p.zWriteEnable, p.blendWord, p.cullMode, p.colorWriteMask0,
                  p.colorWriteMask1, p.stencilEnable, p.params.sizeMode, p.params.width,
                  p.params.height, p.params.quadWidth, p.params.quadHeight, p.params.f[0],
                  p.params.f[1], p.params.f[2]);
    return text + buffer;
}

// The records become strings straight away because BuildPassList refills the same table. Pointers
// kept from an earlier build would show the later one, while these lines can still be compared
// after it.
Lines DescribeAll() {
    Lines out;
    for (int32_t i = 0; i < GetPassCount(); ++i) out.push_back(Describe(*GetPass(i)));
    return out;
}

// A device without depth textures.
class NoDepthTextures final : public Afx::IDeviceCapsSource {
public:
    size_t GetDisplayModeCount() const override { return base_.GetDisplayModeCount(); }
    Afx::DisplayModeEntry GetDisplayModeEntry(size_t i) const override {
        return base_.GetDisplayModeEntry(i);
    }
    bool IsMultisampleModeAvailable(int32_t mode) const override {
        return base_.IsMultisampleModeAvailable(mode);
    }
    // This is the one answer that differs from the default source. Display modes and multisampling
    // are forwarded to base_, so a changed pass list can be put down to depth textures alone.
    bool HasDepthTextures() const override { return false; }

private:
    Afx::DefaultDeviceCapsSource base_;
};

class PassListTest : public Testing::PassTest {
protected:
    // The installed capability source is process-wide, so it is taken out before the base fixture
    // is torn down. Without this, a test that installed NoDepthTextures would pass it on to the
    // next one.
    void TearDown() override {
        Afx::SetDeviceCapsSource(nullptr);
        PassTest::TearDown();
    }
};

TEST_F(PassListTest, TheBattleFlagsBuildTheFortySevenPassesInTableOrder) {
    // Canvases come first because building stores their handles in the records. The later
    // comparisons with GetColorCanvasHandle and GetDepthCanvasHandle need those handles to exist.
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    BuildPassList(kBattlePassFlags);
    struct Row {
        const char* name;
        uint32_t priority;
        int32_t group;
        uint32_t subGroup;
    };
    // Table order is not execution order. The second "Low Rez", at index 24, has priority
    // 0x2000010, which is below the 0x2000050 of "Versatile" at index 0. "HUD ColorBufferMask"
    // likewise follows an entry of higher priority. Names repeat as well, so rows are matched by
    // index and not by name.
    const Row rows[] = {
        {"Versatile", 0x2000050, 1, 0},
        {"BgReflect", 0x2000100, 2, 0},
        {"BgShadow", 0x2000300, 4, 1},
        {"BgShadowBlur0", 0x2000300, 4, 1},
        {"CharaShadow0", 0x2000400, 4, 1},
        {"ChangeMRT", 0x2400000, 4, 10},
        {"Preset", 0x2400000, 6, 0},
        {"Gradation BgOnly", 0x4100000, 22, 12},
        {"Alpha Stencil", 0x4100000, 17, 0},
        {"EdgeDetect", 0x6500000, 18, 0},
        {"ChangeMRT2", 0x6500000, 18, 10},
        {"ColorBufferMask", 0x6700000, 19, 0},
        {"SmallScene", 0x6700000, 22, 8},
        {"SmallScene", 0x6700000, 22, 8},
        {"SmallSceneFilter0", 0x6700000, 22, 8},
        {"DofComposite", 0x6700000, 22, 8},
        {"DepthContrastComposite", 0x6700000, 22, 8},
        {"Gradation", 0x6700000, 22, 12},
        {"ChangeBlurGlarePrio", 0x6800000, -1, 0},
        {"HUD ColorBufferMask", 0x6700000, 23, 0},
        {"End Main Render", 0x8100000, 25, 0},
        {"Color To Depth", 0x8200000, 26, 0},
        {"Low Rez", 0x8200000, 26, 0},
        {"Color To Depth", 0x8200000, 27, 0},
        {"Low Rez", 0x2000010, 27, 0},
        {"BlurCharaObject", 0x8500000, 28, 1},
        {"BlurVfxObject", 0x8500001, 29, 0},
        {"RadialBlur", 0x8500001, 29, 8},
        {"AddMrtGlareLumi", 0x9000000, 30, 0},
        {"SmallScene", 0x9000000, 30, 0},
        {"GlareBlur0", 0x9000000, 30, 1},
        {"GlareBlur1", 0x9000000, 30, 1},
        {"GlareBlur2", 0x9000000, 30, 1},
        {"GlareBlur3", 0x9000000, 30, 1},
        {"Add4Texture", 0x9000000, 30, 1},
        {"LowRezBlur", 0x9100000, 31, 0},
        {"LowRezComposite", 0x9100000, 31, 0},
        {"GlareComposite", 0x9200000, 31, 0},
        {"SmallScene", 0x9300000, 31, 0},
        {"MotionBlurSampling", 0x9300000, 31, 0},
        {"SmallSceneFilter0", 0x9300000, 31, 0},
        {"NearBlur0", 0x9500000, 31, 0},
        {"NearBlur1", 0x9500000, 31, 0},
        {"BlurComposite", 0x9500000, 31, 0},
        {"LensFlare", 0x9600000, 31, 0},
        {"AfterVfx", 0x9600000, 32, 0},
        {"ColorFilter", 0x9700000, 33, 0},
    };
    // This has to stop the test on a mismatch, since GetPass returns null beyond the count and the
    // loop below reads through the pointer.
    ASSERT_EQ(GetPassCount(), 47);
    for (int32_t i = 0; i < 47; ++i) {
        const Pass* p = GetPass(i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(p->name, rows[i].name);
        // The id must equal the index: a pass task carries just the id and finds its record again
        // with GetPass(id).
        EXPECT_EQ(p->id, i);
        EXPECT_EQ(p->priority, rows[i].priority);
        EXPECT_EQ(p->sortGroup, rows[i].group);
        EXPECT_EQ(p->sortSubGroup, rows[i].subGroup);
        EXPECT_NE(p->callback, nullptr);
    }
    // A few rows in full: the targets, clears, textures, states and parameters.
    const Pass* reflect = GetPass(1);
    EXPECT_EQ(reflect->targetsBegin.color0, GetColorCanvasHandle(kColorReflect));
    EXPECT_EQ(reflect->targetsBegin.color1, GetColorCanvasHandle(kColorReflectGlare));
    EXPECT_EQ(reflect->targetsBegin.depth, GetDepthCanvasHandle(kDepthSmall));
    EXPECT_EQ(reflect->targetsBegin.flags, kSetTargets | kSetClear);
    EXPECT_EQ(reflect->targetsBegin.clearColor, 0xFF000000u);
    EXPECT_EQ(reflect->stateFlags, kStateFrustum);
    const Pass* blur = GetPass(3);
    EXPECT_EQ(blur->params.sizeMode, 0);
    // Size mode 0 means the stored sizes are used as they are, so the 512 here does not follow the
    // screen.
    EXPECT_EQ(blur->params.quadWidth, 512.0f);
    EXPECT_EQ(blur->params.f[2], 1.5f);
    const Pass* dof = GetPass(15);
    EXPECT_EQ(dof->blendWord, 0x06250625u);
    // The composite writes three of the four channels of the first target (7 out of 15) and
    // nothing to the second, so whatever the second target holds survives the pass.
    EXPECT_EQ(dof->colorWriteMask0, 7u);
    EXPECT_EQ(dof->colorWriteMask1, 0u);
    EXPECT_EQ(dof->targetsEnd.flags, kSetTextures);
    // The end set empties sampler 1 once the pass is over. kNoBinding unbinds, whereas
    // kKeepBinding would leave the texture in place.
    EXPECT_EQ(dof->targetsEnd.textures[0].handle, kNoBinding);
    EXPECT_EQ(dof->targetsEnd.textures[0].sampler, 1u);
    EXPECT_EQ(dof->params.sizeMode, 1);          // the screen: no scene-scale word
    EXPECT_EQ(GetPass(17)->params.sizeMode, 0);  // "Gradation": background only 0
    EXPECT_EQ(GetPass(7)->params.sizeMode, 1);   // "Gradation BgOnly"
    const Pass* lowRez = GetPass(21);
    EXPECT_EQ(lowRez->params.width, 640.0f);        // ParticleQuality MIDDLE
    EXPECT_EQ(GetPass(23)->params.height, 180.0f);  // the smoke level LOW
    EXPECT_EQ(lowRez->targetsBegin.textures[0].handle, GetColorCanvasHandle(kColorMrtScene));
    const Pass* glare3 = GetPass(33);
    // Mode 6 is the screen divided by 32, for example 40 by 22 at 1280 by 720. The pass reads the
    // canvas of the glare step before it, so the order of the glare blurs in the list matters.
    EXPECT_EQ(glare3->params.sizeMode, 6);
    EXPECT_EQ(glare3->targetsBegin.textures[0].handle, GetColorCanvasHandle(kColorGlare2));
    const Pass* last = GetPass(46);
    // The last pass of the list reads the temporary scene canvas and draws to the back buffer, so
    // the finished picture has to be in that canvas by then.
    EXPECT_EQ(last->targetsBegin.useBackBuffer, 1u);
    EXPECT_EQ(last->targetsBegin.textures[0].handle, GetColorCanvasHandle(kColorTmpScene));
    EXPECT_EQ(GetPass(5)->targetsEnd.useGlobalClearColor, 1u);
    EXPECT_EQ(GetPass(5)->targetsBegin.textures[0].sampler, 12u);
}

TEST_F(PassListTest, FlagsAndAntiAliasingChooseThePasses) {
    struct Case {
        uint32_t flags;
        bool msaa;
        Lines names;
    };
    // Flags 0 show the four passes that no flag controls. 0x13A is the battle's 0x13B without
    // kBuildPost, and with anti-aliasing it gains "ClearMRT", "Chara Mrt2nd", "Stage Mrt2nd" and
    // "MSAAtoMRT". 0x200E0 is kBuildClearGfxBgAlpha plus both character shadows and the flat
    // shadows. It lacks kBuildLowRez, so the two "Color To Depth" passes stand without a "Low Rez"
    // after them.
    const Case cases[] = {
        {0, false, {"ChangeMRT", "Preset", "Color To Depth", "Color To Depth"}},
        {0x13A,
         true,
         {"Versatile", "BgReflect", "BgShadow", "BgShadowBlur0", "CharaShadow0", "ClearMRT",
          "ChangeMRT", "Preset", "Chara Mrt2nd", "Stage Mrt2nd", "MSAAtoMRT", "Color To Depth",
          "Low Rez", "Color To Depth", "Low Rez"}},
        {0x200E0,
         false,
         {"CharaShadow0", "CharaShadow1", "FlatShadow0", "FlatShadowBlur0_0", "FlatShadowBlur0_1",
          "FlatShadow1", "FlatShadowBlur1_0", "FlatShadowBlur1_1", "ChangeMRT", "ClearGfxBgAlpha",
          "Preset", "Color To Depth", "Color To Depth"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The value is the profile's setting and not a sample count: 2 selects 4 samples.
        GraphicsProfile::GetInstance().SetAntiAlias(c.msaa ? 2 : 0);
        BuildPassList(c.flags);
        EXPECT_EQ(Names(), c.names);
    }
    // The battle's flags with anti-aliasing: 51, the four extra passes where the list has them.
    GraphicsProfile::GetInstance().SetAntiAlias(2);
    BuildPassList(kBattlePassFlags);
    // The extra passes shift the indices after them. "ClearMRT" takes index 5 and pushes
    // "ChangeMRT" to 6, and by "Gradation" the shift is three, from 17 to 20. Indices from the
    // battle table above hold just without anti-aliasing.
    const Lines names = Names();
    ASSERT_EQ(names.size(), 51u);
    EXPECT_EQ(names[5], "ClearMRT");
    EXPECT_EQ(names[6], "ChangeMRT");
    EXPECT_EQ(names[13], "Chara Mrt2nd");
    EXPECT_EQ(names[14], "Stage Mrt2nd");
    EXPECT_EQ(names[20], "Gradation");
    EXPECT_EQ(names[21], "MSAAtoMRT");
    // Every flag together: 55 passes, 59 with anti-aliasing, all within the table.
    BuildPassList(0xFFFFFFFFu);
    EXPECT_EQ(GetPassCount(), 59);
    GraphicsProfile::GetInstance().SetAntiAlias(0);
    BuildPassList(0xFFFFFFFFu);
    EXPECT_EQ(GetPassCount(), 55);
}

// What the HUD and the effects after it draw into, whatever the anti-aliasing: the scene colour
// alone (the depth stays as each path left it). At 4 samples the scene's copy out of the
// multisampled surface binds the second target again; the HUD left it bound wrote the glare target,
// and the glare then spread the HUD's top bar over the screen.
TEST_F(PassListTest, TheHudDrawsIntoTheSceneAloneAtEverySampleCount) {
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    struct Bound {
        uint32_t color0 = kNoBinding, color1 = kNoBinding;
    };
    // The bindings as the pass system applies a target set (a second target left as it is goes
    // with the first one changing).
    auto apply = [](const TargetSet& set, Bound* bound) {
        // Sets that do not bind targets, or that bind the back buffer, leave the tracked canvases
        // as they were.
        if ((set.flags & kSetTargets) == 0 || set.useBackBuffer != 0) return;
        // A kept first target leaves both slots alone, even if the set names a second one. When
        // the first target changes to a canvas, a kept second target becomes unbound, so a pass
        // that wants two targets has to name both.
        if (set.color0 != kKeepBinding) {
            bound->color0 = set.color0;
            if (set.color0 != kNoBinding)
                bound->color1 = set.color1 == kKeepBinding ? kNoBinding : set.color1;
        }
    };
    for (int32_t samples : {0, 2}) {
        SCOPED_TRACE(samples);
        GraphicsProfile::GetInstance().SetAntiAlias(samples);
        BuildPassList(kBattlePassFlags);
        Bound bound;
        bool found = false;
        for (int32_t i = 0; i < GetPassCount() && !found; ++i) {
            const Pass* p = GetPass(i);
            // Bindings carry over from pass to pass, so the begin and end sets of the earlier
            // passes are replayed in list order. For the HUD pass itself just the begin set is
            // applied, because its end set takes effect after the drawing.
            apply(p->targetsBegin, &bound);
            found = std::string(p->name) == "HUD ColorBufferMask";
            if (!found) apply(p->targetsEnd, &bound);
        }
        // If the name were not found, the loop would run to the end of the list and the checks
        // below would judge some other pass's bindings.
        ASSERT_TRUE(found);
        EXPECT_EQ(bound.color0, GetColorCanvasHandle(kColorTmpScene));
        EXPECT_EQ(bound.color1, kNoBinding);
    }
    GraphicsProfile::GetInstance().SetAntiAlias(0);
}

TEST_F(PassListTest, BuildingTwiceGivesTheRecordsOfBuildingOnce) {
    ASSERT_EQ(CreateCanvases(kBattlePassFlags), 0);
    for (uint32_t flags : {kBattlePassFlags, 0x200E0u, 0u, 0x13Au}) {
        SCOPED_TRACE(flags);
        BuildPassList(flags);
        const Lines once = DescribeAll();
        // This build uses more records than any of the flag sets under test, so the rebuild has to
        // overwrite records that held other passes. A field that building forgets to reset shows
        // up as a difference from the first snapshot.
        BuildPassList(0xFFFFFFFFu);  // something else in between leaves nothing behind
        BuildPassList(flags);
        EXPECT_EQ(DescribeAll(), once);
        BuildPassList(flags);
        EXPECT_EQ(DescribeAll(), once);
    }
}

TEST_F(PassListTest, DepthTexturesMakeTheShadowPassesDepthOnly) {
    for (bool depthTextures : {true, false}) {
        SCOPED_TRACE(depthTextures);
        // The source is installed by address and stays installed until TearDown, after this
        // function has returned. A plain local would leave a dangling pointer behind.
        static NoDepthTextures without;
        Afx::SetDeviceCapsSource(depthTextures ? nullptr : &without);
        // 0x60 is kBuildCharaShadow plus kBuildCharaShadow1, which puts the two shadow passes at
        // indices 0 and 1.
        BuildPassList(0x60);
        ASSERT_EQ(Names(), (Lines{"CharaShadow0", "CharaShadow1", "ChangeMRT", "Preset",
                                  "Color To Depth", "Color To Depth"}));
        for (int32_t i = 0; i < 2; ++i) {
            const Pass* p = GetPass(i);
            // With depth textures the shadow is read from the depth canvas, so both colour masks
            // are 0 and kStateColorMasks makes the pass apply them. Without them the shadow has to
            // be written as colour, so the masks stay at 15 and no state is touched.
            EXPECT_EQ(p->stateFlags, depthTextures ? kStateColorMasks : 0u);
            EXPECT_EQ(p->colorWriteMask0, depthTextures ? 0u : 15u);
            EXPECT_EQ(p->colorWriteMask1, depthTextures ? 0u : 15u);
            EXPECT_EQ(p->params.sizeMode, i);  // the shadow's index
            EXPECT_EQ(p->targetsBegin.clearColor, 0xFFFFFFFFu);
        }
    }
}

TEST_F(PassListTest, ASceneScaleWordChangesOnlyTheSceneSizedPasses) {
    BuildPassList(kBattlePassFlags);
    const Lines screen = DescribeAll();
    // The scale word shares the argument with the build flags but sits above them, so the same 47
    // passes are built and can be compared index by index.
    BuildPassList(kBattlePassFlags | 0x10000000u);
    const Lines scaled = DescribeAll();
    ASSERT_EQ(screen.size(), scaled.size());
    Lines changed;
    for (size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == scaled[i]) continue;
        changed.push_back(GetPass(static_cast<int32_t>(i))->name);
        // Size mode -1 defers the size to the scene scale at the time of GetPassSize. With this
        // word on a 1920 by 1080 screen that gives 1680 by 945 where mode 1 gives the full screen.
        EXPECT_EQ(GetPass(static_cast<int32_t>(i))->params.sizeMode, -1) << screen[i];
    }
    EXPECT_EQ(changed,
              (Lines{"EdgeDetect", "DofComposite", "DepthContrastComposite", "LowRezComposite",
                     "GlareComposite", "BlurComposite", "ColorFilter"}));
    // The presentation modes' other words scale nothing.
    BuildPassList(kBattlePassFlags | 0x80000000u);
    EXPECT_EQ(DescribeAll(), screen);
}

}  // namespace
}  // namespace Prelk::RenderPass
