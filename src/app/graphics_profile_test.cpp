/*
 * Checks how the graphics profile is read from configuration texts, changed through its setters
 * and written back, and what size each canvas class has. Load turns key texts into numbers, the
 * anti-aliasing mode is also checked against the device's capabilities, and Save turns the numbers
 * into texts again. The profile is a single shared instance, so its state carries over between
 * tests unless it is reset, while the store and the simulated capabilities belong to the fixture.
 */
#include "platform/graphics_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "app/caps_test_support.h"
#include "app/game_config.h"
#include "platform/platform_config.h"

namespace Prelk {
namespace {

class GraphicsProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because the profile outlives the fixture and still holds what the
        // previous test set. The store has to be created before the two groups of keys are
        // registered in it.
        profile_.Reset();
        ASSERT_EQ(store_.Create(), 0);
        Afx::RegisterConfigKeys(store_);
        RegisterGameConfigKeys(store_);
    }
    std::string Value(const char* key) {
        // The buffer starts zeroed, so it is a valid empty text if the read writes nothing.
        char buf[64] = {};
        store_.GetValue(key, buf, sizeof buf);
        return buf;
    }

    // Declared before profile_, so the simulated capabilities are in place before the fixture asks
    // for the instance. Entries of msaa are indexed by anti-aliasing mode.
    Testing::ScopedCaps caps_;
    Afx::ConfigStore store_;
    GraphicsProfile& profile_ = GraphicsProfile::GetInstance();
};

TEST_F(GraphicsProfileTest, DefaultsWithoutAConfiguration) {
    // This store is never created. Load reports 0 for it, and the getters below still return
    // usable defaults.
    Afx::ConfigStore closed;
    EXPECT_EQ(profile_.Load(closed), 0);  // nothing can be read
    EXPECT_EQ(GetDepthOfFieldSwitch(), 1);
    EXPECT_EQ(profile_.GetRenderScaleSwitch(), 0);
    EXPECT_EQ(profile_.GetRenderScaleStep(), 2);
    EXPECT_EQ(profile_.GetPostEffectFactor(0), 0.125f);
    EXPECT_EQ(profile_.GetPostEffectFactor(1), 0.375f);
    EXPECT_EQ(profile_.GetStageQuality(), 1);
    EXPECT_EQ(profile_.GetModelQuality(), 2);
    EXPECT_EQ(profile_.GetTextureFilterLevel(), 1);
    EXPECT_EQ(profile_.GetSoftShadowMapSize().width, 1024);
    EXPECT_EQ(profile_.GetSelfShadowMapSize().heightF, 512.0f);
    EXPECT_EQ(profile_.GetSelfShadowSupported(), 1);  // from the device's depth textures
    EXPECT_EQ(profile_.GetMotionBlurFlag(0), 1);
    EXPECT_EQ(profile_.GetParticleQuality(), 1);
    EXPECT_EQ(profile_.GetEffectQuality(), 0);
    EXPECT_EQ(profile_.GetExtraTouch().c, (Vector4f{1.0f, 1.0f, 1.0f, 0.3f}));
}

TEST_F(GraphicsProfileTest, LoadParsesEachKeyExactly) {
    struct Case {
        const char* key;
        const char* text;
        // The lambdas below capture nothing, so they convert to this plain function pointer and
        // one table can cover different getters.
        int32_t (*get)(const GraphicsProfile&);
        int32_t expected;
    };
    auto aa = [](const GraphicsProfile& p) { return p.GetAntiAlias(); };
    auto filterSet = [](const GraphicsProfile& p) { return p.GetTextureFilterSet(); };
    auto filterLevel = [](const GraphicsProfile& p) { return p.GetTextureFilterLevel(); };
    auto model = [](const GraphicsProfile& p) { return p.GetModelQuality(); };
    auto stage = [](const GraphicsProfile& p) { return p.GetStageQuality(); };
    auto soft = [](const GraphicsProfile& p) { return p.GetSoftShadowQuality(); };
    auto self = [](const GraphicsProfile& p) { return p.GetSelfShadowQuality(); };
    auto blur = [](const GraphicsProfile& p) { return p.GetMotionBlurQuality(); };
    auto particle = [](const GraphicsProfile& p) { return p.GetParticleQuality(); };
    auto effect = [](const GraphicsProfile& p) { return p.GetEffectQuality(); };
    auto touch = [](const GraphicsProfile& p) { return p.GetExtraTouch().kind; };
    // Texts must match exactly, including case: "4X" gives mode 0 and "low" gives model quality 2,
    // the values those settings have by default. One key can feed two values: TextureFilter sets
    // both a set flag and a level, so "16x" gives 1 and 4 while "DEFAULT" gives 0 and 1, and
    // ParticleQuality also drives the effect quality.
    const Case cases[] = {
        {"GRAPHICS/MSAA", "4x", aa, 2},
        {"GRAPHICS/MSAA", "C8x", aa, 5},
        {"GRAPHICS/MSAA", "C8xQ", aa, 3},
        {"GRAPHICS/MSAA", "C16xQ", aa, 0},  // the device lacks it
        {"GRAPHICS/MSAA", "16x", aa, 0},
        {"GRAPHICS/MSAA", "4X", aa, 0},
        {"GRAPHICS/TextureFilter", "16x", filterSet, 1},
        {"GRAPHICS/TextureFilter", "16x", filterLevel, 4},
        {"GRAPHICS/TextureFilter", "OFF", filterLevel, 0},
        {"GRAPHICS/TextureFilter", "DEFAULT", filterSet, 0},
        {"GRAPHICS/TextureFilter", "DEFAULT", filterLevel, 1},
        {"GRAPHICS/TextureFilter", "32x", filterLevel, 1},
        {"GRAPHICS/ModelQuality", "LOW", model, 0},
        {"GRAPHICS/ModelQuality", "low", model, 2},
        {"GRAPHICS/StageQuality", "LOW", stage, 0},
        {"GRAPHICS/StageQuality", "MIDDLE", stage, 1},
        {"GRAPHICS/SoftShadowQuality", "EXTREME", soft, 4},
        {"GRAPHICS/SelfShadowQuality", "HIGH", self, 2},
        {"GRAPHICS/SelfShadowQuality", "MIDDLE", self, 1},
        {"GRAPHICS/MotionBlurQuality", "OFF", blur, 0},
        {"GRAPHICS/ParticleQuality", "EXTREME", particle, 3},
        {"GRAPHICS/ParticleQuality", "EXTREME", effect, 3},
        {"GRAPHICS/ParticleQuality", "HUGE", effect, 0},
        {"GRAPHICS/ExtraTouch", "POSTERIZATION", touch, 3},
        {"GRAPHICS/ExtraTouch", "PaintBrush", touch, 0},
    };
    for (const Case& c : cases) {
        profile_.Reset();
        ASSERT_TRUE(store_.SetValue(c.key, c.text));
        // The result is 1 for the unknown texts too: a text that matches no row falls back to a
        // default and does not make Load fail.
        EXPECT_EQ(profile_.Load(store_), 1);
        EXPECT_EQ(c.get(profile_), c.expected) << c.key << "=" << c.text;
        // The store is rebuilt by hand so that the next row starts from freshly registered keys.
        // Without this, a row's text would still be set while later rows are loaded.
        store_.Destroy();
        SetUp();
    }
}

TEST_F(GraphicsProfileTest, AntiAliasFallsBackWhenTheDeviceLacksTheMode) {
    store_.SetValue("GRAPHICS/MSAA", "C16xQ");
    profile_.Load(store_);
    EXPECT_EQ(profile_.GetAntiAlias(), 0);
    EXPECT_EQ(profile_.GetMultisampleLevel(), 0);
    EXPECT_EQ(profile_.GetMultisampleQuality(), 0);

    // Mode 8 becomes available only now. The earlier Load has already fallen back to 0, so the
    // mode must be set again; it then maps to level 3 with quality 2.
    caps_.msaa[8] = true;
    int32_t before = profile_.GetChangeCounter();
    profile_.SetAntiAlias(8);
    EXPECT_EQ(profile_.GetAntiAlias(), 8);
    EXPECT_EQ(profile_.GetMultisampleLevel(), 3);
    EXPECT_EQ(profile_.GetMultisampleQuality(), 2);
    EXPECT_GT(profile_.GetChangeCounter(), before);
    // A refused mode drops to 0 and does not keep the 8 set before it.
    profile_.SetAntiAlias(6);  // never offered by a device
    EXPECT_EQ(profile_.GetAntiAlias(), 0);
    profile_.SetAntiAlias(9);
    EXPECT_EQ(profile_.GetAntiAlias(), 0);
}

TEST_F(GraphicsProfileTest, SaveWritesRowTextsAndC8xQAsEightX) {
    store_.SetValue("GRAPHICS/MSAA", "C8xQ");
    store_.SetValue("GRAPHICS/TextureFilter", "2x");
    store_.SetValue("GRAPHICS/ExtraTouch", "WATERCOLOR");
    profile_.Load(store_);
    // Load has already taken its value, so changing the text here leaves the profile alone. The
    // "8x" expected below can come only from Save.
    store_.SetValue("GRAPHICS/MSAA", "");
    ASSERT_EQ(profile_.Save(store_), 1);
    EXPECT_EQ(Value("GRAPHICS/MSAA"), "8x");
    EXPECT_EQ(Value("GRAPHICS/TextureFilter"), "2x");
    EXPECT_EQ(Value("GRAPHICS/ModelQuality"), "HIGH");
    EXPECT_EQ(Value("GRAPHICS/StageQuality"), "HIGH");
    EXPECT_EQ(Value("GRAPHICS/SoftShadowQuality"), "LOW");
    EXPECT_EQ(Value("GRAPHICS/SelfShadowQuality"), "LOW");
    EXPECT_EQ(Value("GRAPHICS/MotionBlurQuality"), "LOW");
    EXPECT_EQ(Value("GRAPHICS/ParticleQuality"), "MIDDLE");
    EXPECT_EQ(Value("GRAPHICS/ExtraTouch"), "WATERCOLOR");

    caps_.msaa[6] = true;  // row 6 itself is written as "8x" too
    profile_.SetAntiAlias(6);
    profile_.SetExtraTouch(kExtraTouchFourth);  // never written
    profile_.SetModelQuality(7);                // no text: skipped
    // Save still returns 1 when it skips a value without a text. The keys then keep what the first
    // Save wrote, which is why WATERCOLOR and HIGH are expected again.
    ASSERT_EQ(profile_.Save(store_), 1);
    EXPECT_EQ(Value("GRAPHICS/MSAA"), "8x");
    EXPECT_EQ(Value("GRAPHICS/ExtraTouch"), "WATERCOLOR");
    EXPECT_EQ(Value("GRAPHICS/ModelQuality"), "HIGH");
}

TEST_F(GraphicsProfileTest, SaveStopsAtTheFirstFailingWrite) {
    Afx::ConfigStore partial;
    ASSERT_EQ(partial.Create(), 0);
    // Save writes anti-aliasing, then the texture filter, then the model quality. With only the
    // first two keys registered the third write fails, and the message names it. The comparison is
    // exact, so the message has no line break at its end.
    partial.AddKey("GRAPHICS/MSAA", "");
    partial.AddKey("GRAPHICS/TextureFilter", "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(profile_.Save(partial), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FAILED:Profile -> ModelQuality");

    Afx::ConfigStore closed;
    testing::internal::CaptureStderr();
    EXPECT_EQ(profile_.Save(closed), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FAILED:Profile -> AntiAlias");
}

TEST_F(GraphicsProfileTest, DepthOfField) {
    struct Case {
        const char* text;  // null: key not registered
        int32_t expectedSwitch;
        int32_t expectedResult;
    } cases[] = {{"OFF", 0, 1}, {"ON", 1, 1}, {"off", 1, 1}, {"", 1, 1}, {nullptr, 1, 0}};
    for (const Case& c : cases) {
        // Each case gets a store with at most this one key. Load returns 1 even though the other
        // graphics keys are absent, so their absence does not count as a failure.
        Afx::ConfigStore store;
        ASSERT_EQ(store.Create(), 0);
        if (c.text != nullptr) {
            store.AddKey("GRAPHICS/DOF", c.text);
        }
        // The value 5 is one that no case expects, so a 0 or 1 afterwards must come from Load.
        SetDepthOfFieldSwitch(5);
        EXPECT_EQ(profile_.Load(store), c.expectedResult) << (c.text ? c.text : "(none)");
        EXPECT_EQ(GetDepthOfFieldSwitch(), c.expectedSwitch) << (c.text ? c.text : "(none)");
    }
}

TEST_F(GraphicsProfileTest, ExtraTouchPresets) {
    // The rows depend on their order, because the profile is not reset between them. The last row
    // expects the vectors, count and scale left by the row before it.
    struct Case {
        int32_t kind;
        Vector4f a, b;
        int32_t count;
        Vector4f c;
        float scale;
        int32_t active, second, third;
    } cases[] = {
        {kExtraTouchInk, {6, 3, 6, 3}, {0, 0, 0, 1}, 6, {1, 1, 1, 0.3f}, 2.0f, 1, 1, 0},
        {kExtraTouchWatercolor,
         {6, 3, 6, 3},
         {0.3f, 0.1f, 0.1f, 1},
         6,
         {0.8f, 0.8f, 1, 0.3f},
         2.0f,
         1,
         1,
         1},
        {kExtraTouchPosterization,
         {24, 12, 2, 1},
         {0, 0.25f, 0.5f, 1},
         9,
         {0.5f, 0.5f, 0, 1},
         1.0f,
         1,
         1,
         1},
        {kExtraTouchFourth,
         {32, 16, 6, 3},
         {0, 0, 0.2f, 1},
         1,
         {0.5f, 0.5f, 0.5f, 1},
         1.0f,
         1,
         1,
         1},
        // OFF after the fourth kind: only the flags change.
        {kExtraTouchOff, {32, 16, 6, 3}, {0, 0, 0.2f, 1}, 1, {0.5f, 0.5f, 0.5f, 1}, 1.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        profile_.SetExtraTouch(c.kind);
        const ExtraTouch& t = profile_.GetExtraTouch();
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.a, c.a) << c.kind;
        EXPECT_EQ(t.b, c.b) << c.kind;
        EXPECT_EQ(t.count, c.count) << c.kind;
        EXPECT_EQ(t.c, c.c) << c.kind;
        EXPECT_EQ(t.scale, c.scale) << c.kind;
        EXPECT_EQ(t.active, c.active) << c.kind;
        EXPECT_EQ(t.second, c.second) << c.kind;
        EXPECT_EQ(t.third, c.third) << c.kind;
    }
    // A kind outside the known range is stored as off.
    profile_.SetExtraTouch(5);
    EXPECT_EQ(profile_.GetExtraTouch().kind, kExtraTouchOff);
}

TEST(CanvasSizeTest, SizeClasses) {
    const int32_t widths[] = {320, 640, 1280, 1920};
    const int32_t heights[] = {180, 360, 720, 1080};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(GetCanvasWidth(i), widths[i]);
        EXPECT_EQ(GetCanvasHeight(i), heights[i]);
        EXPECT_EQ(GetCanvasWidthF(i), static_cast<float>(widths[i]));
        EXPECT_EQ(GetCanvasHeightF(i), static_cast<float>(heights[i]));
    }
    // Valid classes are 0 to 3, from 320 x 180 to 1920 x 1080. An index past either end gives 0,
    // checked here with 4 for the width and -1 for the height.
    EXPECT_EQ(GetCanvasWidth(4), 0);
    EXPECT_EQ(GetCanvasHeight(-1), 0);
}

}  // namespace
}  // namespace Prelk
