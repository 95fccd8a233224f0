// The `Setup` library: hemisphere colours, the base transform's two orders, the shadow maps'
// stage-dependent far plane, the areas, floor and turn area, the lens flare and the start of a
// running script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_loader.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/core/em_bundle.h"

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
