// The matrix and view-wide binders: light products kept behind their dirty bits, the stereo
// register of the projection map, the three-register matrices and the object-space eye.
#include "render/assets/em_material_binder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "render/assets/em_binder_pool.h"
#include "render/assets/em_material_test_support.h"

namespace Prelk::Eva {
namespace {

class GlobalBinderTest : public Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        State()->SetSortKeyParts(0, 0, 0, 0);
    }
    void TearDown() override {
        for (EmConstantBinder* b : binders_) EmBinderPool::GetInstance()->Destroy(b);
        Device().SetStereoActiveForTesting(false);
        Device().SetStereoConvergenceForTesting(0.0f);
        MaterialTest::TearDown();
    }
    // The lines one binder records.
    std::vector<std::string> Upload(bool matrix, int32_t kind) {
        EmBinderPool* pool = EmBinderPool::GetInstance();
        EmConstantBinder* b =
            matrix ? pool->CreateGlobalMatrixBinder(kind) : pool->CreateGlobalValueBinder(kind);
        EXPECT_NE(b, nullptr);
        if (b == nullptr) return {};
        binders_.push_back(b);
        const std::size_t before = Recorded().size();
        b->Upload(View());
        std::vector<std::string> lines = Recorded();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        return lines;
    }
    static EmMatrix Scale(float s) {
        EmMatrix m;
        m.SetIdentity();
        m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
        return m;
    }

    std::vector<EmConstantBinder*> binders_;
};

constexpr int32_t kWlpPm = 2, kWlpbPm = 3, kWv = 6, kW = 7, kWlpSm = 8;
constexpr int32_t kEyePosPs = 15, kUserFlag2 = 20;

TEST_F(GlobalBinderTest, LightProductsAreKeptUntilTheirCameraChanges) {
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    sg->SetWorld(Scale(1.0f));
    const EmMatrix view = Scale(2.0f), projection = Scale(3.0f);
    sg->SetLightCamera(0, &view, &projection, nullptr);
    EXPECT_NE(sg->matrixDirty & kEmDirtyProjectionMap, 0u);
    std::vector<std::string> up = Upload(true, kWlpPm);
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up[0], "VsFloat 24 4: 6 0 0 0 0 6 0 0 0 0 6 0 0 0 0 1");
    EXPECT_EQ(sg->matrixDirty & kEmDirtyProjectionMap, 0u);
    // A change that bypasses the setter is not seen: the kept product is reused.
    sg->lightCamera[0].view = Scale(5.0f);
    EXPECT_EQ(Upload(true, kWlpbPm)[0], "VsFloat 28 4: 6 0 0 0 0 6 0 0 0 0 6 0 0 0 0 1");
    // The shadow map keeps its own product and bit.
    const EmMatrix shadow = Scale(4.0f), flat = Scale(1.0f);
    sg->SetLightCamera(1, &shadow, &flat, nullptr);
    EXPECT_EQ(sg->matrixDirty & kEmDirtyProjectionMap, 0u);
    EXPECT_EQ(Upload(true, kWlpSm)[0], "VsFloat 16 4: 4 0 0 0 0 4 0 0 0 0 4 0 0 0 0 1");
}

// Every product matrix goes up as the transpose of its factors multiplied in order. Lopsided
// whole-number factors keep the sums exact, so a swapped factor or a missed transpose shows.
TEST_F(GlobalBinderTest, ProductMatricesAreTheTransposedProductsOfTheirFactors) {
    auto lopsided = [](int seed) {
        EmMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.m[r][c] = static_cast<float>((r * 7 + c * 3 + seed) % 5 - 2 + (r == c ? 3 : 0));
        return m;
    };
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    sg->SetWorld(lopsided(1));
    sg->SetView(lopsided(2));
    sg->SetProjection(lopsided(3));
    const EmMatrix lightView[2] = {lopsided(4), lopsided(5)};
    const EmMatrix lightProjection[2] = {lopsided(6), lopsided(7)};
    const EmMatrix bias[2] = {lopsided(8), lopsided(9)};
    for (uint32_t camera = 0; camera < 2; ++camera)
        sg->SetLightCamera(camera, &lightView[camera], &lightProjection[camera], &bias[camera]);
    sg->savedWorld = lopsided(10);
    sg->savedView = lopsided(11);
    sg->savedProjection2 = lopsided(12);
    auto product = [](std::initializer_list<EmMatrix> factors) {
        EmMatrix m;
        m.SetIdentity();
        for (const EmMatrix& f : factors) EmMatrixMultiply(m, m, f);
        return m;
    };
    const struct {
        int32_t kind;
        uint32_t reg;
        EmMatrix expected;
    } cases[] = {
        {1, 4, product({sg->view, sg->projection})},
        {2, 24, product({sg->world, lightView[0], lightProjection[0]})},
        {3, 28, product({sg->world, lightView[0], lightProjection[0], bias[0]})},
        {4, 8, product({sg->savedWorld, sg->savedView, sg->savedProjection2})},
        {8, 16, product({sg->world, lightView[1], lightProjection[1]})},
        {9, 20, product({sg->world, lightView[1], lightProjection[1], bias[1]})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string line = "VsFloat " + std::to_string(c.reg) + " 4:";
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                uint32_t word;
                std::memcpy(&word, &c.expected.m[k][r], 4);
                line += " " + Testing::FloatText(word);
            }
        const std::vector<std::string> up = Upload(true, c.kind);
        ASSERT_FALSE(up.empty());
        EXPECT_EQ(up[0], line);
    }
}

TEST_F(GlobalBinderTest, TheProjectionMapCarriesTheStereoValueInRegister44) {
    struct Case {
        bool active;
        float convergence;
        const char* line;
    };
    for (const Case c : {Case{false, 2.5f, "VsFloat 44 1: 0 0 0 0"},
                         Case{true, 2.5f, "VsFloat 44 1: 2.5 0 0 0"}}) {
        SCOPED_TRACE(c.line);
        Device().SetStereoActiveForTesting(c.active);
        Device().SetStereoConvergenceForTesting(c.convergence);
        const std::vector<std::string> up = Upload(true, kWlpPm);
        ASSERT_EQ(up.size(), 2u);
        EXPECT_EQ(up[1], c.line);
    }
}

TEST_F(GlobalBinderTest, ThreeRegisterMatricesEyeAndUserFlags) {
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    EmMatrix world;
    world.SetIdentity();
    world.m[3][0] = 5.0f;
    sg->SetWorld(world);
    EmMatrix identity;
    identity.SetIdentity();
    sg->SetView(identity);
    sg->userFlags[2] = 7;
    EXPECT_EQ(Upload(true, kWv), std::vector<std::string>{"VsFloat 32 3: 1 0 0 5 0 1 0 0 0 0 1 0"});
    EXPECT_EQ(Upload(true, kW), std::vector<std::string>{"VsFloat 36 3: 1 0 0 5 0 1 0 0 0 0 1 0"});
    EXPECT_EQ(Upload(false, kEyePosPs), std::vector<std::string>{"PsFloat 76 1: -5 0 0 1"});
    EXPECT_EQ(Upload(false, kUserFlag2), std::vector<std::string>{"VsBool 14 1: 7"});
}

// The inverses behind the eye position and the inverse-transpose world follow every change of
// the world, also back to one inverted before.
TEST_F(GlobalBinderTest, InversesFollowTheWorldBackAndForth) {
    constexpr int32_t kWit = 5;
    EmShaderGlobals* sg = View()->GetShaderGlobals();
    EmMatrix identity;
    identity.SetIdentity();
    sg->SetView(identity);
    const struct {
        float x, scale;
        const char* eye;
        const char* wit;
    } steps[] = {
        {5.0f, 1.0f, "PsFloat 76 1: -5 0 0 1", "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 -5 0 0 1"},
        {2.0f, 2.0f, "PsFloat 76 1: -1 0 0 1",
         "VsFloat 12 4: 0.5 0 0 0 0 0.5 0 0 0 0 0.5 0 -1 0 0 1"},
        {5.0f, 1.0f, "PsFloat 76 1: -5 0 0 1", "VsFloat 12 4: 1 0 0 0 0 1 0 0 0 0 1 0 -5 0 0 1"},
    };
    for (const auto& step : steps) {
        EmMatrix world = Scale(step.scale);
        world.m[3][0] = step.x;
        sg->SetWorld(world);
        EXPECT_EQ(Upload(false, kEyePosPs), std::vector<std::string>{step.eye}) << step.x;
        EXPECT_EQ(Upload(true, kWit), std::vector<std::string>{step.wit}) << step.x;
    }
}

}  // namespace
}  // namespace Prelk::Eva
