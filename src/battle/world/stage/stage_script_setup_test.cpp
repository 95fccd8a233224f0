// The `Setup` library: hemisphere colours, the base transform's two orders, the shadow maps'
// stage-dependent far plane, the renderer blocks' setters field by field (staged, and live once
// committed), the areas, floor and turn area, the lens flare and the start of a running script.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/core/em_bundle.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

class SetupLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { RenderParam::Reset(); }
    void TearDown() override { RenderParam::Reset(); }
};

TEST_F(SetupLibraryTest, HemisphereColoursClampTheSlotAndNegativeComponents) {
    LuaRunner lua;
    ASSERT_EQ(lua.Run("Setup.SetHemiUpper(5, 1, 0, 0)"), "");
    ASSERT_EQ(lua.Run("Setup.SetHemiLower(1, -1, 0.5, 2)"), "");
    ASSERT_EQ(lua.Run("Setup.SetHemiMiddle(2, 0.1, 0.2, 0.3, 0.4)"), "");
    RenderParam::HemiLight slot0{};
    RenderParam::HemiLight slot1{};
    RenderParam::HemiLight slot2{};
    ASSERT_TRUE(RenderParam::GetHemiLight(0, &slot0));
    ASSERT_TRUE(RenderParam::GetHemiLight(1, &slot1));
    ASSERT_TRUE(RenderParam::GetHemiLight(2, &slot2));
    EXPECT_EQ(std::vector<float>(slot0.Upper, slot0.Upper + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(slot1.Lower, slot1.Lower + 4),
              (std::vector<float>{0, 0.5f, 2, 1}));
    EXPECT_FLOAT_EQ(slot1.Upper[0], 0.8f) << "the other colours stay";
    EXPECT_FLOAT_EQ(slot1.Middle[0], 0.5f);
    EXPECT_FLOAT_EQ(slot2.Middle[3], 0.4f) << "a fifth argument is the alpha";
}

// Where the stage's origin and a point one unit along X end up.
void ExpectPlaces(const Unit& unit, float ox, float oz, float px, float pz) {
    const Eva::EmMatrix& m = unit.GetBaseMatrix();
    const Eva::EmVector4 origin = EmVector4Transform({0, 0, 0, 1}, m);
    const Eva::EmVector4 point = EmVector4Transform({1, 0, 0, 1}, m);
    EXPECT_NEAR(origin.x, ox, 1e-4f);
    EXPECT_NEAR(origin.z, oz, 1e-4f);
    EXPECT_NEAR(point.x, px, 1e-4f);
    EXPECT_NEAR(point.z, pz, 1e-4f);
    const Eva::EmVector4 back = EmVector4Transform(origin, unit.GetInverseBaseMatrix());
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    EXPECT_NEAR(back.z, 0.0f, 1e-4f);
}

TEST_F(SetupLibraryTest, TheBaseMatrixTurnsFirstWhileTransAndRotateMoveFirst) {
    {
        StandaloneStage stage;
        LuaRunner lua;
        ASSERT_EQ(lua.Run("Setup.SetBaseMatrix(10, 0, 0, 0, 90, 0)"), "");
        // Turned 90 degrees about Y (X goes to -Z), then moved to (10, 0, 0).
        ExpectPlaces(*stage, 10.0f, 0.0f, 10.0f, -1.0f);
    }
    {
        StandaloneStage stage;
        LuaRunner lua;
        ASSERT_EQ(lua.Run("Setup.SetBaseTrans(10, 0, 0) Setup.SetBaseRotate(0, 90, 0)"), "");
        ExpectPlaces(*stage, 0.0f, -10.0f, 0.0f, -11.0f);
        EXPECT_FLOAT_EQ(stage->GetBaseTranslation()[3], 1.0f);
        EXPECT_NEAR(stage->GetBaseRotation()[1], 1.5707963f, 1e-6f);
    }
}

TEST_F(SetupLibraryTest, TheFirstShadowMapsFarPlaneIsFixedOnTwoStages) {
    struct Case {
        int32_t stage;
        int32_t slot;
        float far;
    };
    const Case cases[] = {{18, 0, 10.0f}, {0, 0, 8.0f}, {1, 0, 33.0f}, {18, 1, 33.0f}};
    LuaRunner lua;
    ASSERT_EQ(Loader::GetInstance()->Initialize(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " slot " + std::to_string(c.slot));
        RenderParam::Reset();
        LoadRequest request;
        request.Kind = kLoadStage;
        request.Target = c.stage;
        Loader::GetInstance()->Acquire(request);
        ASSERT_EQ(lua.Run("Setup.SetSmLSPSM(" + std::to_string(c.slot) +
                          ", 2, 1, 2, 3, 4, 5, 6, 90, 0.5, 33, 7, 8)"),
                  "");
        Loader::GetInstance()->Release(request);
        RenderParam::ShadowMapParam p{};
        ASSERT_TRUE(RenderParam::GetShadowMapParam(c.slot, &p));
        EXPECT_FLOAT_EQ(p.Far, c.far);
        EXPECT_FLOAT_EQ(p.Near, 0.5f);
        EXPECT_NEAR(p.Fov, 1.5707963f, 1e-6f);
        EXPECT_EQ(p.Mode, 2);
        EXPECT_FLOAT_EQ(p.EyeOffset[2], 3.0f);
        EXPECT_FLOAT_EQ(p.TargetOffset[3], 1.0f);
    }
    Loader::GetInstance()->Finalize();
    // Slots outside the two shadow maps change nothing; the blur keeps the rest.
    RenderParam::Reset();
    RenderParam::ShadowMapParam before[2];
    for (int32_t i = 0; i < 2; ++i) RenderParam::GetShadowMapParam(i, &before[i]);
    ASSERT_EQ(lua.Run("Setup.SetSmLSPSM(2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)"
                      "Setup.SetSmBlur(-1, 3, 4) Setup.SetSmBlur(1, 3, 4)"),
              "");
    RenderParam::ShadowMapParam after[2];
    for (int32_t i = 0; i < 2; ++i) RenderParam::GetShadowMapParam(i, &after[i]);
    EXPECT_EQ(std::memcmp(&before[0], &after[0], sizeof before[0]), 0);
    EXPECT_FLOAT_EQ(after[1].BlurX, 3.0f);
    EXPECT_FLOAT_EQ(after[1].BlurY, 4.0f);
    EXPECT_FLOAT_EQ(after[1].Far, before[1].Far);
}

// A renderer block as its 32-bit words, floats and integers alike.
template <class Block>
std::vector<uint32_t> Words(const Block& block) {
    static_assert(sizeof(Block) % 4 == 0);
    std::vector<uint32_t> words(sizeof(Block) / 4);
    std::memcpy(words.data(), &block, sizeof(Block));
    return words;
}

uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// One renderer-block setter of the library: its call, how its block is read (through the store
// and straight from the renderer), a change made before the call so that a word the call must
// force shows, and the words the call changes (word index, value); every other word keeps its
// value. The arguments are distinct numbers, so an argument landing in another field fails.
struct BlockSetterCase {
    const char* name;
    std::string call;
    std::function<std::vector<uint32_t>()> readStore;
    std::function<std::vector<uint32_t>()> readRenderer;
    std::function<void()> prepare;
    std::vector<std::pair<size_t, uint32_t>> changed;
};

// The words `first`, `first` + 1, ... take the floats `values` in order.
std::vector<std::pair<size_t, uint32_t>> Run(size_t first, std::vector<float> values) {
    std::vector<std::pair<size_t, uint32_t>> out;
    for (size_t i = 0; i < values.size(); ++i) out.push_back({first + i, FloatWord(values[i])});
    return out;
}
std::vector<std::pair<size_t, uint32_t>> Join(
    std::initializer_list<std::vector<std::pair<size_t, uint32_t>>> parts) {
    std::vector<std::pair<size_t, uint32_t>> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<BlockSetterCase> BlockSetterCases() {
    namespace RP = RenderPass;
    const auto none = [] {};
    return {
        {"SetLayerShadow",
         "Setup.SetLayerShadow(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5)",
         [] { return Words(RenderParam::GetLayerShadow()); },
         [] { return Words(RP::GetLayerShadowParams()); }, none,
         Run(0, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f})},
        {"SetFlatShadowColor", "Setup.SetFlatShadowColor(0.1, 0.2, 0.3)",
         [] { return Words(RenderParam::GetFlatShadowColor()); },
         [] { return Words(RP::GetFlatShadowColor()); },
         [] { RenderParam::SetFlatShadowColor(RP::Color{{0.5f, 0.5f, 0.5f, 0.25f}}); },
         Run(0, {0.1f, 0.2f, 0.3f, 1.0f})},
        // Both vector groups take a1..a4; the mode, the stretch switch and the radial words stay.
        {"SetBlur", "Setup.SetBlur(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5)",
         [] { return Words(RenderParam::GetMotionBlur()); },
         [] { return Words(RP::GetMotionBlurParams()); }, none,
         Join({Run(2, {1.5f, 2.5f, 3.5f, 4.5f, 1.5f, 2.5f, 3.5f, 4.5f}),
               Run(10, {5.5f, 6.5f, 7.5f, 8.5f})})},
        {"SetStgGlare", "Setup.SetStgGlare(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5)",
         [] { return Words(RenderParam::GetStageGlare()); },
         [] { return Words(RP::GetStageGlareParams()); }, none,
         Run(0, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f})},
        {"SetVfxGlare", "Setup.SetVfxGlare(1.75, 2.75, 3.75, 4.75, 5.75, 6.75, 7.75, 8.75)",
         [] { return Words(RenderParam::GetEffectGlare()); },
         [] { return Words(RP::GetEffectGlareParams()); }, none,
         Run(0, {1.75f, 2.75f, 3.75f, 4.75f, 5.75f, 6.75f, 7.75f, 8.75f})},
        // Mode, line width, threshold, colour, the two carried words, cut-off and offset.
        {"SetEdge", "Setup.SetEdge(7, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5)",
         [] { return Words(RenderParam::GetEdge()); }, [] { return Words(RP::GetEdgeParams()); },
         none,
         Join({{{0, 7u}}, Run(1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f})})},
        // Enable off and the mask on (the defaults the other way round); the reverse mask, set
        // before, goes back to 0.
        {"SetColorFilter",
         "Setup.SetColorFilter(false, true, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5)",
         [] { return Words(RenderParam::GetColorFilter()); },
         [] { return Words(RP::GetColorFilterParams()); },
         [] {
             RP::ColorFilterParams p = RenderParam::GetColorFilter();
             p.enable = 1;
             p.mask = 0;
             p.reverseMask = 1;
             RenderParam::SetColorFilter(p);
         },
         Join({{{0, 0u}}, Run(1, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f}),
               {{10, 1u}, {11, 0u}}})},
        // Written in place: x, y, the angle in degrees, the two colours, the switches; enabling
        // marks the vertices for a rebuild.
        {"SetGradationFilter on",
         "Setup.SetGradationFilter(true, false, 30.5, 0.25, -0.75, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, "
         "0.7, 0.8)",
         [] { return Words(*RenderParam::GetGradationFilter()); },
         [] { return Words(*RP::GetGradationParams()); },
         [] { RenderParam::GetGradationFilter()->backgroundOnly = 1; },
         Join({Run(0, {0.25f, -0.75f}), Run(4, {30.5f}),
               Run(8, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}),
               {{16, 1u}, {17, 1u}, {18, 0u}}})},
        // Disabled: no rebuild is asked for.
        {"SetGradationFilter off",
         "Setup.SetGradationFilter(false, true, 30.5, 0.25, -0.75, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, "
         "0.7, 0.8)",
         [] { return Words(*RenderParam::GetGradationFilter()); },
         [] { return Words(*RP::GetGradationParams()); },
         [] { RenderParam::GetGradationFilter()->enable = 1; },
         Join({Run(0, {0.25f, -0.75f}), Run(4, {30.5f}),
               Run(8, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}),
               {{16, 0u}, {18, 1u}}})},
        {"SetDofEnable", "Setup.SetDofEnable(true)",
         [] { return std::vector<uint32_t>{static_cast<uint32_t>(RenderParam::GetDofEnable())}; },
         [] { return std::vector<uint32_t>{static_cast<uint32_t>(RP::GetDofEnableWord())}; },
         none, {{0, 1u}}},
        {"SetDepthContrastEnable", "Setup.SetDepthContrastEnable(true)",
         [] {
             return std::vector<uint32_t>{
                 static_cast<uint32_t>(RenderParam::GetDepthContrastEnable())};
         },
         [] {
             return std::vector<uint32_t>{static_cast<uint32_t>(RP::GetDepthContrastEnableWord())};
         },
         none, {{0, 1u}}},
        {"SetSelfShadowColor", "Setup.SetSelfShadowColor(0.1, 0.2, 0.3, 0.4)",
         [] { return Words(RenderParam::GetSelfShadowColor()); },
         [] { return Words(RP::GetSelfShadowColor()); }, none, Run(0, {0.1f, 0.2f, 0.3f, 0.4f})},
    };
}

// Each argument of a renderer-block setter lands in its own field: in the staged copy before
// the battle starts (the renderer keeps its own until the commit), and in the renderer's live
// block after it.
TEST_F(SetupLibraryTest, EveryRendererBlockSetterPutsEachArgumentInItsField) {
    for (const bool committed : {false, true}) {
        for (const BlockSetterCase& c : BlockSetterCases()) {
            SCOPED_TRACE(std::string(c.name) + (committed ? " after the commit" : " staged"));
            RenderParam::Reset();
            if (committed) RenderParam::Commit();
            c.prepare();
            const std::vector<uint32_t> rendererBefore = c.readRenderer();
            std::vector<uint32_t> expected = c.readStore();
            for (const auto& [word, value] : c.changed) {
                ASSERT_LT(word, expected.size());
                ASSERT_NE(expected[word], value) << "word " << word << " already holds it";
                expected[word] = value;
            }
            LuaRunner lua;
            ASSERT_EQ(lua.Run(c.call), "");
            EXPECT_EQ(c.readStore(), expected);
            EXPECT_EQ(c.readRenderer(), committed ? expected : rendererBefore);
        }
    }
}

TEST_F(SetupLibraryTest, AreasFloorTurnAreaSlopeAndFadesGoToTheStageUnit) {
    StandaloneStage stage;
    LuaRunner lua;
    ASSERT_EQ(lua.Run(R"(
        for i = 1, 9 do Setup.AddSeparator(i, i * 10, i * 10 + 5) end
        Setup.AddSeparator(1, -5, 5)
        Setup.SetFloorHeight(0.5, -1, 1)
        Setup.SetTurnEnableArea(2, 3)
        Util.SetGroundRotate(-30)
        Setup.SetFadeMultColor(0.1, 0.2, 0.3)
        Setup.SetFadeAddColor(0.4, 0.5, 0.6)
        Setup.SetWaterPlaneHeight(2.5)
    )"),
              "");
    EXPECT_EQ(stage->GetAreaCount(), 8) << "a ninth area is ignored";
    EXPECT_EQ(stage->GetAreaId(80.0f), 8);
    EXPECT_EQ(stage->GetAreaId(90.0f), 0);
    const float inside[4] = {0.5f, 0, 0, 1};
    EXPECT_FLOAT_EQ(stage->GetFloorHeight(inside), 0.5f);
    EXPECT_TRUE(stage->IsInTurnArea(2.0f));
    EXPECT_FALSE(stage->IsInTurnArea(3.5f));
    EXPECT_NEAR(stage->GetGroundSlope(), -0.5235988f, 1e-6f);
    EXPECT_FLOAT_EQ(stage->GetFadeMultColor()[2], 0.3f);
    EXPECT_FLOAT_EQ(stage->GetFadeMultColor()[3], 0.0f);
    EXPECT_FLOAT_EQ(stage->GetFadeAddColor()[0], 0.4f);
    EXPECT_FLOAT_EQ(RenderParam::GetWaterPlaneHeight(), 2.5f);
    RenderParam::Reset();
    EXPECT_FLOAT_EQ(RenderParam::GetWaterPlaneHeight(), -1.1f);
}

TEST_F(SetupLibraryTest, TheLensFlareTakesAtMostSixteenElements) {
    StandaloneStage stage;
    LuaRunner lua;
    ASSERT_EQ(lua.Run("Setup.SetLensFlare(true, 40, 1, 2, 3, true, 5, 2.0, 0.5, 0.8)"), "");
    LensFlare* flare = stage->GetLensFlare();
    EXPECT_EQ(flare->IsEnabled(), 1);
    EXPECT_EQ(flare->GetElementCount(), 16);
    EXPECT_EQ(flare->GetElements()[0].Hidden, 1);
    EXPECT_EQ(flare->GetElements()[0].TextureIndex, 0) << "no texture list: every index is 0";
    EXPECT_FLOAT_EQ(flare->GetElements()[0].Size, 2.0f);
    EXPECT_FLOAT_EQ(stage->GetLensFlarePosition()[2], 3.0f);
    ASSERT_EQ(lua.Run("Setup.SetLensFlare(false, -3, 0, 0, 0)"), "");
    EXPECT_EQ(flare->GetElementCount(), 0);
}

TEST_F(SetupLibraryTest, CreateScriptStartsAPackFileByIndexOrName) {
    StandaloneStage stage;
    const std::string pack = Eva::EmWriteBundle({
        {"a.lua", "Util.SetUserEvent(1, true) coroutine.yield() Util.SetUserEvent(2, true)"},
        {"b.lua", "Util.SetUserEvent(3, true)"},
    });
    stage->SetStagePack(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
    LuaRunner lua;
    ASSERT_EQ(lua.Run("Setup.CreateScript('A.LUA', 'first') Setup.CreateScript(1, 'second')"
                      "Setup.CreateScript(-1, 'none') Setup.CreateScript('c.lua', 'none')"),
              "");
    ASSERT_EQ(lua.Run("Setup.CreateScript(7, 'past the end')"), "");
    // The one past the end loads an empty chunk, which finishes at its first resume.
    EXPECT_EQ(stage->GetScriptHost()->GetLiveCount(), 3);
    EXPECT_FALSE(stage->CheckUserEvent(1)) << "the scripts run from the next update on";
    stage->UpdateForTesting();
    EXPECT_TRUE(stage->CheckUserEvent(1));
    EXPECT_FALSE(stage->CheckUserEvent(2));
    EXPECT_TRUE(stage->CheckUserEvent(3));
    EXPECT_EQ(stage->GetScriptHost()->GetLiveCount(), 1);
    stage->UpdateForTesting();
    EXPECT_TRUE(stage->CheckUserEvent(2));
    EXPECT_EQ(stage->GetScriptHost()->GetLiveCount(), 0);
    EXPECT_TRUE(stage->GetScriptHost()->GetStopped().empty());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
