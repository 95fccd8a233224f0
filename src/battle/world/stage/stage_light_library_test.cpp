// The `Light` library over a light unit of its own: lights found by name or made anew, the
// attenuation rows, clamped colours, types and reset types, degrees in and radians out, the
// rotated direction's two angles, null and stale handles, and the dark stage at the low quality.
#include "battle/world/stage/stage_light_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

// Drives the script library through Lua snippets and checks the result twice over, in what the
// scripts read back and in the native light records. The fixture puts a light unit of its own
// behind the library before each test and takes it away afterwards, so lights, handles and counts
// start anew. Lua globals such as `l` or `main` carry a handle from one snippet to the next within
// a test. Several tests step or message the unit by hand, because nothing else advances it here.
int32_t LowQuality() {
    return kStageQualityLow;
}

// The unit and the Lua state share one test's life. The library reaches the unit through a plain
// pointer, so the pointer is set once the unit exists and cleared before the unit is destroyed.
class LightLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Light::Unit::SetFrameStepForTesting(1.0f);
        lights_.reset(static_cast<Light::Unit*>(Light::Unit::Create()));
        ASSERT_NE(lights_, nullptr);
        SetLightUnitForTesting(lights_.get());
    }
    void TearDown() override {
        // The library must let go of the unit before the reset below deletes it.
        SetLightUnitForTesting(nullptr);
        SetStageQualitySource(nullptr);
        lights_.reset();
        Light::Unit::SetFrameStepForTesting(-1.0f);
    }
    // The light record of the first light named `name`.
    Eva::EmLight* Node(const char* name) const {
        // Gives null when no light has the name, so callers assert on the result before they read
        // the record.
        Light::Instance* light = lights_->FindInstance(name);
        return light != nullptr ? light->GetNode() : nullptr;
    }

    std::unique_ptr<Light::Unit> lights_;
    LuaRunner lua_;
};

TEST_F(LightLibraryTest, LightsAreFoundByNameOrMadeAnew) {
    StandaloneStage stage;
    ASSERT_EQ(lua_.Run("main = Light.GetMainLight()"), "");
    EXPECT_EQ(lua_.Eval("main ~= nil, Light.Search('MA') == main, Light.Search('') == main"),
              "true true true");
    // Names match without regard to case, and Create hands back the light that already has the
    // name instead of making a second one.
    EXPECT_EQ(lua_.Eval("Light.Create('LAMP') == Light.Create('lamp')"), "true");
    const int32_t before = lights_->GetCount();
    // The number 5 is not taken as a name, so both calls make a light: the count rises by 2 and
    // the handles differ.
    EXPECT_EQ(lua_.Eval("Light.Create() ~= Light.Create(5)"), "true");
    EXPECT_EQ(lights_->GetCount(), before + 2) << "no name: always a new light";
    // Made by a script, on the stage's base, reset at the flow changes.
    auto* lamp = static_cast<Light::InstanceImpl*>(lights_->FindInstance("LAMP"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_NE(lamp->GetFlags() & Light::kFlagScript, 0u);
    EXPECT_EQ(lamp->GetAttach(), 1);
    EXPECT_EQ(lamp->GetGroup(), 1);
    EXPECT_EQ(lua_.Eval("Light.Search('NONE'), Light.Search()"), "nil nil");
}

// Covers the gap between a light's death and its removal. The unit's own lookup still returns the
// dying light, while the library's Search and Create have to pass over it, or a script would put
// its settings on a light that vanishes at the next step.
TEST_F(LightLibraryTest, ALightKilledAtARoundStartIsGoneForNamesBeforeTheUnitSteps) {
    StandaloneStage stage;
    ASSERT_EQ(lua_.Run("old = Light.Create('SPOT'); Light.SetPos(old, 1, 2, 3)"), "");
    // The round's start kills the script lights; they stay listed until the unit's next step.
    lights_->Receive(FlowMessage(kFlowNextRound));
    ASSERT_NE(lights_->FindInstance("SPOT"), nullptr);
    EXPECT_EQ(lua_.Eval("Light.Search('SPOT'), Light.Search('SP')"), "nil nil");
    // Made again by name: a new light that takes its settings, not the dying one.
    ASSERT_EQ(lua_.Run("new = Light.Create('SPOT'); Light.SetPos(new, 4, 5, 6)"), "");
    EXPECT_EQ(lua_.Eval("new ~= old, Light.Search('SPOT') == new"), "true true");
    EXPECT_EQ(lua_.Eval("Light.GetPos(new)"), "4 5 6");
    lights_->MainTask(nullptr);
    auto* spot = static_cast<Light::InstanceImpl*>(lights_->FindInstance("SPOT"));
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->IsAlive());
    EXPECT_EQ(spot->GetPosition()->x, 4.0f) << "the dying light went with the unit's step";
    // The old handle reads zeros, not the 4 5 6 of the new light that took over its name.
    EXPECT_EQ(lua_.Eval("Light.GetPos(old)"), "0 0 0");
}

// With arguments 1, 2, 3 the 'CLQ' mode stores them in reverse, k0 = 3, k1 = 2, k2 = 1, while
// 'Linear' and 'QUADRATIC' store only the first two, in k1 and k2. An unknown mode and 'Constant'
// clear the mode bits and leave the three values alone.
TEST_F(LightLibraryTest, AttenuationRowsStoreTheirModeAndValues) {
    struct Case {
        const char* mode;
        uint32_t flags;
        float k0, k1, k2;
    };
    // Every row starts from k0 = 9, k1 = 8, k2 = 7 and the priority bit set.
    const Case cases[] = {
        {"'CLQ'", 0x14, 3.0f, 2.0f, 1.0f},     {"'clq'", 0x14, 3.0f, 2.0f, 1.0f},
        {"3", 0x14, 3.0f, 2.0f, 1.0f},         {"7", 0x10, 9.0f, 8.0f, 7.0f},
        {"'Linear'", 0x11, 9.0f, 1.0f, 2.0f},  {"'QUADRATIC'", 0x12, 9.0f, 1.0f, 2.0f},
        {"'Constant'", 0x10, 9.0f, 8.0f, 7.0f}, {"'nothing'", 0x10, 9.0f, 8.0f, 7.0f},
    };
    ASSERT_EQ(lua_.Run("l = Light.Create('ATTN')"), "");
    Eva::EmLight* node = Node("ATTN");
    ASSERT_NE(node, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // 0x13 is the priority bit 0x10 plus two mode bits. A setter that only added its own bit
        // would leave 0x17 for 'CLQ' instead of 0x14, and one that overwrote the word would lose
        // the 0x10.
        node->flags = 0x13;
        node->k0 = 9.0f;
        node->k1Near = 8.0f;
        node->k2Far = 7.0f;
        ASSERT_EQ(lua_.Run(std::string("Light.SetAttnParam(l, ") + c.mode + ", 1, 2, 3)"), "");
        EXPECT_EQ(node->flags, c.flags);
        EXPECT_EQ(node->k0, c.k0);
        EXPECT_EQ(node->k1Near, c.k1);
        EXPECT_EQ(node->k2Far, c.k2);
    }
}

TEST_F(LightLibraryTest, SettersAndGettersConvertAsScriptsExpect) {
    ASSERT_EQ(lua_.Run("l = Light.Create('SET')"), "");
    auto* light = static_cast<Light::InstanceImpl*>(lights_->FindInstance("SET"));
    Eva::EmLight* node = light->GetNode();
    struct Case {
        const char* code;
        const char* read;
        const char* expected;
    };
    // The rows run in order on one light, and the last two lean on the zero rotation set in the
    // row before them. Colours are clamped below at 0 but not above, so 2 stays 2. A direction is
    // normalised, (0, 0, -4) to (0, 0, -1), and a zero direction stays zero instead of being
    // divided by its length.
    const Case cases[] = {
        {"Light.SetDiffuse(l, -1, 0.5, 2, 1)", "Light.GetDiffuse(l)", "0 0.5 2 1"},
        {"Light.SetSpecular(l, 0.25, -3, 0, 0)", "Light.GetSpecular(l)", "0.25 0 0 0"},
        {"Light.SetPos(l, 1, 2, 3)", "Light.GetPos(l)", "1 2 3"},
        {"Light.SetDir(l, 0, 0, -4)", "Light.GetDir(l)", "0 0 -1"},
        {"Light.SetDir(l, 0, 0, 0)", "Light.GetDir(l)", "0 0 0"},
        {"Light.SetTrans(l, 4, 5, 6)", "Light.GetTrans(l)", "4 5 6"},
        {"Light.SetDir(l, 0, -1, 0); Light.SetRotate(l, 0, 0, 0)", "Light.GetDirToRot(l)", "0 0"},
        {"Light.SetDir(l, 0, 0, 1)", "Light.GetDirToRot(l)", "-90 90"},
        {"Light.SetDir(l, -1, 0, 0)", "Light.GetDirToRot(l)", "90 -90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(lua_.Run(c.code), "");
        EXPECT_EQ(lua_.Eval(c.read), c.expected);
    }
    ASSERT_EQ(lua_.Run("Light.SetRotate(l, 90, 0, 0)"), "");
    // Degrees go in and radians come out: 90 becomes 1.5708, and scaling by 10000 and rounding
    // gives 15708, a whole number that compares as text.
    EXPECT_EQ(lua_.Eval("math.floor(select(1, Light.GetRotate(l)) * 10000 + 0.5)"), "15708");

    ASSERT_EQ(lua_.Run("Light.SetType(l, 2)"), "");
    EXPECT_EQ(node->type, 2);
    // Type 2 was set just before, so the 0 shows that an out-of-range type is replaced, unlike the
    // reset type below, which keeps its old value.
    ASSERT_EQ(lua_.Run("Light.SetType(l, 4)"), "");
    EXPECT_EQ(node->type, 0);
    ASSERT_EQ(lua_.Run("Light.SetResetType(l, 2); Light.SetResetType(l, 3)"), "");
    EXPECT_EQ(light->GetGroup(), 2) << "3 leaves the reset type";
    ASSERT_EQ(lua_.Run("Light.SetBaseType(l, 'WORLD')"), "");
    EXPECT_EQ(light->GetAttach(), 0);
    ASSERT_EQ(lua_.Run("Light.SetBaseType(l, 'STAGE')"), "");
    EXPECT_EQ(light->GetAttach(), 1);
    // A base that is not a name falls back to 0, the value of 'WORLD'; the 'STAGE' set before it
    // makes the change visible.
    ASSERT_EQ(lua_.Run("Light.SetBaseType(l, 5)"), "");
    EXPECT_EQ(light->GetAttach(), 0);
    ASSERT_EQ(lua_.Run("Light.SetSpotAngle(l, 180, 90)"), "");
    EXPECT_NEAR(node->innerAngle, 3.14159f, 1e-4f);
    EXPECT_NEAR(node->outerAngle, 1.5708f, 1e-4f);
    // Arguments 1 and 5 alone give 0x101 in the dark stage test; here arguments 3 and 6 are on too
    // and add 0x1004, which makes 0x1105.
    ASSERT_EQ(lua_.Run("Light.SetAttr(l, 1, 0, 1, 0, 1, 1)"), "");
    EXPECT_EQ(node->maskA, 0x1105u);
    ASSERT_EQ(lua_.Run("Light.SetConstant(l, 1)"), "");
    EXPECT_NE(node->flags & Eva::kEmLightPriority, 0u);
    ASSERT_EQ(lua_.Run("Light.SetReflectScr(l, 1)"), "");
    EXPECT_NE(light->GetFlags() & kLightFlagReflectScreen, 0u);
    ASSERT_EQ(lua_.Run("Light.SetReleaseType(l, 3, 30)"), "");
    float timeLeft = 0.0f;
    EXPECT_EQ(light->GetMode(&timeLeft), 3);
    EXPECT_EQ(timeLeft, 30.0f);
    ASSERT_EQ(lua_.Run("Light.SetReleaseType(l, 9, 30)"), "");
    EXPECT_EQ(light->GetMode(&timeLeft), 0) << "out of range: 0";
    ASSERT_EQ(lua_.Run("Light.SetMotionSpeed(l, 2); Light.SetMotionFrame(l, 7); Light.SetLoop(l, true)"),
              "");
    EXPECT_EQ(light->GetSpeed(), 2.0f);
    EXPECT_EQ(light->GetFrame(), 7.0f);
    EXPECT_NE(light->GetFlags() & Light::kFlagLoop, 0u);
}

// Four kinds of bad handle go through the same calls: nil, a light already destroyed, an object of
// another library and a plain number. None may raise a script error, and the getters still return
// their usual count of values.
TEST_F(LightLibraryTest, NullStaleAndForeignHandlesChangeNothingAndReadZeros) {
    ASSERT_EQ(lua_.Run("l = Light.Create('GONE')"), "");
    lights_->DestroyInstance(lights_->FindInstance("GONE"));
    for (const char* handle : {"nil", "l", "Coli.Create()", "12"}) {
        SCOPED_TRACE(handle);
        const std::string h(handle);
        EXPECT_EQ(lua_.Run("Light.SetPos(" + h + ", 1, 2, 3); Light.SetDiffuse(" + h + ", 1, 1, 1, 1)"),
                  "");
        EXPECT_EQ(lua_.Eval("Light.GetPos(" + h + ")"), "0 0 0");
        EXPECT_EQ(lua_.Eval("Light.GetDiffuse(" + h + ")"), "0 0 0 0");
        EXPECT_EQ(lua_.Eval("Light.GetDirToRot(" + h + ")"), "0 0");
    }
    // The next light made is not reached through the old handle.
    ASSERT_EQ(lua_.Run("n = Light.Create('NEW'); Light.SetPos(l, 5, 5, 5)"), "");
    EXPECT_EQ(lua_.Eval("Light.GetPos(n)"), "0 0 0");
    EXPECT_EQ(lua_.Eval("n ~= l"), "true");
}

TEST_F(LightLibraryTest, TheDarkStageAtTheLowQualityLightsNothing) {
    struct Case {
        int32_t stage;
        bool low;
        uint32_t mask;
    };
    // Only the dark stage and the low quality together give a zero mask; each of the other two
    // rows drops one of the conditions and gets the normal 0x101.
    const Case cases[] = {{21, true, 0u}, {21, false, 0x101u}, {3, true, 0x101u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Set before the light is made, because creation already consults the quality: the mask is
        // checked once before SetAttr is called.
        SetStageQualitySource(c.low ? &LowQuality : nullptr);
        StandaloneStage stage(c.stage);
        // Names come out as DARK21L, DARK21H and DARK3L. The unit outlives the loop's rounds, so a
        // repeated name would return the light made under the earlier conditions.
        const std::string name = "DARK" + std::to_string(c.stage) + (c.low ? "L" : "H");
        ASSERT_EQ(lua_.Run("d = Light.Create('" + name + "')"), "");
        Eva::EmLight* node = Node(name.c_str());
        ASSERT_NE(node, nullptr);
        if (c.low && c.stage == 21) {
            EXPECT_EQ(node->maskA, 0u) << "made dark";
        }
        ASSERT_EQ(lua_.Run("Light.SetAttr(d, 1, 0, 0, 0, 1, 0)"), "");
        EXPECT_EQ(node->maskA, c.mask);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
