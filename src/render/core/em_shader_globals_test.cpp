// The shader globals: the frame-start reset and its register uploads in order, the commit rules
// of the setters (switches off upload no values, a point behind the camera no scale), the
// derived values (world-view products, ambient coefficients, range and fog terms) and the
// defaults of a reset and of a new block.
#include "render/core/em_shader_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"

namespace Prelk::Eva {
namespace {

using Lines = std::vector<std::string>;

// Each test records into a real command arena and compares what it holds as decoded text, so
// register numbers, counts, values and order are checked together.
class ShaderGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(arena_.Init(8192, 16), 0);
        state_.AttachArena(&arena_);
        state_.GetWriter()->Begin(0);
        globals_.BindRenderState(&state_);
    }
    void TearDown() override { state_.AttachArena(nullptr); }

    // The commands recorded since the last call.
    Lines Uploads() {
        // The arena is decoded from its start on every call. Lines that begin with "key " are
        // dropped before counting, so seen_ counts kept lines and not commands.
        Lines out;
        for (const std::string& line : Testing::DecodeArena(arena_))
            if (line.rfind("key ", 0) != 0) out.push_back(line);
        // Skips what earlier calls returned: with 16 lines seen and 18 decoded, the last two come
        // back. The decoded list must not get shorter within a test, or the start would lie past
        // the end.
        Lines fresh(out.begin() + static_cast<std::ptrdiff_t>(seen_), out.end());
        seen_ = out.size();
        return fresh;
    }

    Afx::CommandArena arena_;
    EmRenderState state_;
    EmShaderGlobals globals_;
    size_t seen_ = 0;
};

TEST_F(ShaderGlobalsTest, ResetAndUploadTurnsTheSwitchesOffAndUploadsInOrder) {
    // Turned on first so that the reset has something to turn off. The final 0 of each call means
    // store without upload.
    globals_.SetVsSwitch1(1, 0);
    globals_.SetSkinningEnable(1, 0);
    globals_.SetVertexSwitch(1, nullptr, 0);
    globals_.SetFog(1, nullptr, nullptr, nullptr, nullptr, 0);
    globals_.SetFadeColor(1, nullptr, nullptr, nullptr, 0);
    globals_.SetFadeRange(1, nullptr, nullptr, 0);
    globals_.SetProjectedPoint(1, nullptr, 0);
    globals_.SetVsSwitch4(1, nullptr, 0);
    EXPECT_TRUE(Uploads().empty());  // without commit nothing is uploaded

    globals_.ResetAndUpload();
    // The comparison covers order as well as content. The fog terms come from the distances 10 and
    // 200: 200 / 190 = 1.05263 and -1 / 190 = -0.00526316. The second group of four at register 53
    // holds the reciprocals of the first: 1/5, 1/10, 1/20 and 1/1000.
    EXPECT_EQ(Uploads(), (Lines{
                             "VsBool 0 1: 0",                      // skinning
                             "VsBool 3 1: 0",                      // vertex switch
                             "VsFloat 46 1: 0 0 0 1",              // and its vector
                             "VsBool 2 1: 0",                      // projected point
                             "PsBool 2 1: 0",                      // fog, with its terms
                             "VsFloat 57 1: 10 200 1.05263 -0.00526316",
                             "PsFloat 49 2: 0.7 0.6 0.5 1 0.5 0.6 0.7 1",
                             "VsBool 4 1: 0",  // switch 4 and its vector to both shaders
                             "VsFloat 99 1: 1 1 1 1",
                             "PsFloat 99 1: 1 1 1 1",
                             "PsBool 3 1: 0",  // fade: no colour
                             "PsBool 4 1: 0",  // fade range: no range
                             "VsFloat 53 3: 5 10 20 1000 0.2 0.1 0.05 0.001 0.5 0.5 0.5 0.5",
                             "PsFloat 51 3: 1 1 1 0 0 0 0 1 0 0 0 1",
                             "VsFloat 47 2: 1 1 1 1 1 1 1 1",
                             "PsFloat 54 2: 1 1 1 1 0 0 0 0",
                         }));
    // The reset leaves this switch alone: it keeps the 1 stored above, and no line for VsBool 1
    // appears in the list.
    EXPECT_EQ(globals_.vsSwitch1, 1u);
    for (uint32_t value : {globals_.skinningEnable, globals_.vertexSwitch, globals_.fogEnable,
                           globals_.fadeEnable, globals_.fadeRangeEnable,
                           globals_.projectedPointEnable, globals_.vsSwitch4})
        EXPECT_EQ(value, 0u);
}

TEST_F(ShaderGlobalsTest, CommittedSettersUploadTheirRegisters) {
    // The 9 in w tells the setters apart: fade must replace it by the intensity, while switch 4
    // must pass it through.
    const EmVector4 colour{1.0f, 0.5f, 0.25f, 9.0f};
    const EmVector4 negative{-0.5f, 0.25f, -2.0f, 7.0f};
    const float half = 0.5f;
    const float two = 2.0f;
    const float five = 5.0f;
    const float one = 1.0f;
    const float nine = 9.0f;
    struct Case {
        const char* name;
        std::function<void(EmShaderGlobals&)> action;
        Lines uploads;
    };
    // Fade scales (1, 0.5, 0.25) by 2 and puts 0.5 in w. The fade range 1 to 5 uploads the start,
    // the length 4, 5 / 4 = 1.25 and -1 / 4 = -0.25, whereas fog uploads its far distance in
    // second place. With both fog distances at 9 the divisor is 0, and the infinities reach the
    // register unchanged.
    const Case cases[] = {
        {"fade off: the switch only",
         [&](EmShaderGlobals& g) { g.SetFadeColor(0, &half, &colour, &two, 1); },
         {"PsBool 3 1: 0"}},
        {"fade on: scaled colour, intensity in w",
         [&](EmShaderGlobals& g) { g.SetFadeColor(1, &half, &colour, &two, 1); },
         {"PsBool 3 1: 1", "PsFloat 48 1: 2 1 0.5 0.5"}},
        {"commit fade keeps the stored switch",
         [&](EmShaderGlobals& g) { g.CommitFade(1); },
         {"PsBool 3 1: 1", "PsFloat 48 1: 1 1 1 1"}},
        {"fade range on",
         [&](EmShaderGlobals& g) { g.SetFadeRange(1, &one, &five, 1); },
         {"PsBool 4 1: 1", "VsFloat 50 1: 1 4 1.25 -0.25"}},
        {"fade range off", [&](EmShaderGlobals& g) { g.CommitFadeRange(0); }, {"PsBool 4 1: 0"}},
        {"range colour raised to 0, red repeated in w",
         [&](EmShaderGlobals& g) { g.SetRangeParams(1, 2, 4, 8, &negative, 1); },
         {"VsFloat 53 3: 1 2 4 8 1 0.5 0.25 0.125 0 0.25 0 0"}},
        {"equal fog distances upload infinities",
         [&](EmShaderGlobals& g) { g.SetFog(1, &nine, &nine, nullptr, nullptr, 1); },
         {"PsBool 2 1: 1", "VsFloat 57 1: 9 9 inf -inf",
          "PsFloat 49 2: 0.7 0.6 0.5 1 0.5 0.6 0.7 1"}},
        {"shadow parameters", [&](EmShaderGlobals& g) { g.SetShadowParams(512, 0.5f, 3, 1); },
         {"PsFloat 0 1: 512 0.00195312 0.5 3"}},
        {"vector triple takes its w",
         [&](EmShaderGlobals& g) { g.SetPsVectorTriple(&colour, nullptr, &negative, 0.75f, 1); },
         {"PsFloat 51 3: 1 0.5 0.25 0.75 0 0 0 1 -0.5 0.25 -2 7"}},
        {"switch 4 to both shaders",
         [&](EmShaderGlobals& g) { g.SetVsSwitch4(1, &colour, 1); },
         {"VsBool 4 1: 1", "VsFloat 99 1: 1 0.5 0.25 9", "PsFloat 99 1: 1 0.5 0.25 9"}},
        {"skinning and switch 1",
         [&](EmShaderGlobals& g) {
             g.SetSkinningEnable(1, 1);
             g.SetVsSwitch1(1, 1);
         },
         {"VsBool 0 1: 1", "VsBool 1 1: 1"}},
        {"register 82, nothing stored",
         [&](EmShaderGlobals& g) { g.SetPsVector82(1, 2, 3, 4); }, {"PsFloat 82 1: 1 2 3 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new block per case keeps values stored by one case out of the next, so arguments left
        // null show the defaults. All share state_, and Uploads() returns the lines of the current
        // case.
        EmShaderGlobals g;
        g.BindRenderState(&state_);
        c.action(g);
        EXPECT_EQ(Uploads(), c.uploads);
    }
    // What the setters stored.
    EmShaderGlobals g;
    g.SetRangeParams(1, 2, 4, 8, &negative, 0);
    EmVector4 params;
    EmVector4 stored;
    g.GetRangeParams(&params, &stored);
    EXPECT_EQ(params.w, 8.0f);
    // The raise to 0 happens on storing, not on upload. The stored w is 1, neither the 7 passed in
    // nor the repeated red, which appears in the register alone.
    EXPECT_EQ(stored.x, 0.0f);
    EXPECT_EQ(stored.y, 0.25f);
    EXPECT_EQ(stored.w, 1.0f);
    g.SetPsVectorTriple(&colour, nullptr, nullptr, 0.75f, 0);
    EmVector4 a;
    g.GetPsVectorTriple(&a, nullptr, nullptr);
    EXPECT_EQ(a.w, 1.0f);  // read back with w = 1
    // The field keeps the w that goes to the register; the 1 is put in by the getter.
    EXPECT_EQ(g.psVectorTriple[0].w, 0.75f);
    g.SetFadeColor(1, nullptr, &colour, nullptr, 0);  // no scale: as given
    EXPECT_EQ(g.fadeColor.x, 1.0f);
    EXPECT_EQ(g.fadeColor.w, 1.0f);  // intensity kept
}

TEST_F(ShaderGlobalsTest, AProjectedPointBehindTheCameraUploadsTheSwitchOnly) {
    globals_.view.SetIdentity();
    // With this matrix a point's view depth is its z + 1, so z = 3 gives depth 4 and the scale 1 /
    // 4 = 0.25. The 0.5 in w passes through to the register and does not weigh the translation,
    // which would give depth 3.5.
    globals_.view.m[3][2] = 1.0f;  // the camera one unit behind the origin
    struct Case {
        EmVector4 point;
        Lines uploads;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 3.0f, 0.5f}, {"VsBool 2 1: 1", "VsFloat 51 1: 0.25 0.25 0 0.5"}},
        {{2.0f, 1.0f, -1.0f, 0.5f}, {"VsBool 2 1: 1"}},  // z = 0 in view space
        {{0.0f, 0.0f, -4.0f, 0.5f}, {"VsBool 2 1: 1"}},
    };
    for (const Case& c : cases) {
        // The switch goes up as 1 in all three cases; the vector is withheld when the depth is 0
        // or less, where 1 / depth would be infinite or negative.
        globals_.SetProjectedPoint(1, &c.point, 1);
        EXPECT_EQ(Uploads(), c.uploads) << c.point.z;
    }
    globals_.SetProjectedPoint(0, nullptr, 1);
    EXPECT_EQ(Uploads(), (Lines{"VsBool 2 1: 0"}));
}

TEST_F(ShaderGlobalsTest, ProductsAreCachedUntilAMatrixChanges) {
    EmMatrix world;
    world.SetIdentity();
    world.m[3][0] = 2.0f;
    EmMatrix view;
    EmMatrixRotationXYZ(view, 0.1f, 0.2f, 0.3f);
    globals_.SetWorld(world);
    globals_.SetView(view);
    EmMatrix worldView;
    EmMatrixMultiply(worldView, world, view);
    EmMatrix expected;
    // World by view is formed first and the projection applied after it. The comparisons below are
    // bitwise, so grouping the products differently could fail by rounding alone.
    EmMatrixMultiply(expected, worldView, globals_.projection);
    expected.Transpose();

    EmMatrix got;
    globals_.GetWVPTransposed(&got);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
    EmMatrix gotWorldView;
    globals_.GetWorldView(&gotWorldView);
    EXPECT_EQ(std::memcmp(&gotWorldView, &worldView, sizeof got), 0);
    EXPECT_EQ(globals_.matrixDirty & 3u, 0u);

    // A field written without its setter is not seen until a setter marks the products stale.
    globals_.world.m[3][0] = 7.0f;
    globals_.GetWVPTransposed(&got);
    // Element [0][3] carries the effect of the x translation after the transpose, so the unchanged
    // value shows that the cached product was returned.
    EXPECT_EQ(got.m[0][3], expected.m[0][3]);
    globals_.SetWorld(globals_.world);
    globals_.GetWVPTransposed(&got);
    EXPECT_NE(got.m[0][3], expected.m[0][3]);

    globals_.UploadWVP();
    globals_.UploadScreenProjection();
    const Lines uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // Both uploads write the same four registers from 0, so the later one is in effect. The prefix
    // is enough here, as the getter checks above cover the product's values.
    EXPECT_EQ(uploads[0].rfind("VsFloat 0 4:", 0), 0u);
    EXPECT_EQ(uploads[1], "VsFloat 0 4: 0.0015625 0 0 -1 0 -0.00277778 0 1 0 0 1 0 0 0 0 1");
}

TEST_F(ShaderGlobalsTest, AmbientCoefficientsFollowTheWeightedColoursWhenAsked) {
    const EmVector4 upper{1.0f, 0.5f, 0.0f, 2.0f};
    const EmVector4 middle{0.5f, 0.5f, 0.5f, 1.0f};
    const EmVector4 lower{0.0f, 0.25f, 1.0f, 0.5f};
    globals_.SetAmbientColors(&upper, &middle, &lower);
    // Uploaded as stored: the new colours are not folded in yet.
    globals_.UploadLights();
    Lines uploads = Uploads();
    ASSERT_EQ(uploads.size(), 22u);
    EXPECT_EQ(uploads[0], "VsFloat 65 1: 0 0 0 0");  // light 0's colour A, to both shaders
    EXPECT_EQ(uploads[1], "PsFloat 65 1: 0 0 0 0");
    EXPECT_EQ(uploads[2], "VsFloat 66 1: 0 0 0 0");
    EXPECT_EQ(uploads[16], "VsFloat 59 1: 0.5 0.5 0.5 1");
    EXPECT_EQ(uploads[18], "VsFloat 61 3: 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(uploads[21], "PsFloat 60 1: 1 1 1 1");

    // u = (2, 1, 0), m = (0.5, 0.5, 0.5), l = (0, 0.125, 0.5).
    EmVector4 q;
    EmVector4 l;
    EmVector4 k;
    // The getters do the recomputing that the upload did not. From the weighted colours they give
    // quadratic = (u - 2m + l) / 4, linear = (u - l) / 2 and constant = (u + 2m + l) / 4; for x
    // that is 1 / 4, 2 / 2 and 3 / 4.
    globals_.GetAmbientQuadratic(&q);
    globals_.GetAmbientLinear(&l);
    globals_.GetAmbientConstant(&k);
    const float expected[3][4] = {
        {0.25f, 0.03125f, -0.125f, 1.0f}, {1.0f, 0.4375f, -0.25f, 1.0f}, {0.75f, 0.53125f, 0.375f, 1.0f}};
    const EmVector4* got[3] = {&q, &l, &k};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(got[i]->x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(got[i]->y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(got[i]->z, expected[i][2]) << i;
        EXPECT_EQ(got[i]->w, 1.0f) << i;
    }
    EXPECT_EQ(globals_.ambientDirty, 0u);
    globals_.UploadLights();
    uploads = Uploads();
    EXPECT_EQ(uploads[18], "VsFloat 61 3: 0.25 0.03125 -0.125 1 1 0.4375 -0.25 1 0.75 0.53125 0.375 1");
}

TEST_F(ShaderGlobalsTest, DefaultsOfAResetAndOfANewBlock) {
    // Construction and Reset give different defaults; the checks before Reset pin the first set,
    // those after it the second.
    EmShaderGlobals fresh;
    EXPECT_EQ(fresh.screenWidth, 1280u);
    EXPECT_EQ(fresh.lightVector[2].x, 1.0f);  // a new block's lights point along (1, 1, 1)
    EXPECT_EQ(fresh.lightColorA[0].x, 0.0f);
    EXPECT_EQ(fresh.ambientUpper.x, 0.0f);
    EXPECT_EQ(fresh.lightCamera[1].textureBias.m[3][0], 0.0f);
    EXPECT_EQ(fresh.GetRenderState(), nullptr);

    fresh.Reset(640, 480);
    EXPECT_EQ(fresh.lightVector[2].y, -1.0f);
    EXPECT_EQ(fresh.lightColorA[0].w, 1.0f);
    EXPECT_EQ(fresh.lightColorB[3].x, 0.0f);
    EXPECT_FLOAT_EQ(fresh.ambientConstant.x, 0.5f);  // (0.8 + 1.0 + 0.2) / 4
    EXPECT_FLOAT_EQ(fresh.lightCamera[0].textureBias.m[3][1], 0.50048828f);
    // 0.5625 is 9 / 16, not the 480 / 640 = 0.75 of the size passed in: the projection does not
    // follow the screen size.
    EXPECT_FLOAT_EQ(fresh.projection.m[0][0], fresh.projection.m[1][1] * 0.5625f);
    EXPECT_FLOAT_EQ(fresh.projection.m[1][1], 2.4142137f);
    EXPECT_EQ(fresh.projection.m[3][3], 0.0f);
    // The camera looks from (7, 4, 7) at the origin: the origin lies straight ahead.
    const EmVector4 origin = EmVector4Transform(EmVector4{0, 0, 0, 1}, fresh.view);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    // The distance is sqrt(49 + 16 + 49). It is positive, so the view looks along +z, which
    // matches the depth rule for projected points.
    EXPECT_NEAR(origin.z, std::sqrt(114.0f), 1e-4f);
    EXPECT_EQ(fresh.screenProjection.m[0][0], 2.0f / 640.0f);
    EXPECT_EQ(fresh.screenProjection.m[1][1], -2.0f / 480.0f);
    EXPECT_EQ(fresh.matrixDirty, 0x1Fu);

    // A screen of 0 by 0 counts as 1 by 1.
    fresh.SetScreenSize(0, 0);
    EXPECT_EQ(fresh.screenProjection.m[0][0], 2.0f);
    EXPECT_EQ(fresh.screenProjection.m[1][1], -2.0f);
    EXPECT_EQ(fresh.screenProjection.m[0][3], -1.0f);
    EXPECT_EQ(fresh.screenProjection.m[1][3], 1.0f);
    // Both start at 9 so that a getter that writes nothing fails. The stored size stays 0 by 0;
    // counting it as 1 by 1 affects the projection alone.
    uint32_t w = 9;
    uint32_t h = 9;
    fresh.GetScreenSize(&w, &h);
    EXPECT_EQ(w + h, 0u);
}

// Unbound, or with no list open, the values are stored and nothing is recorded.
TEST_F(ShaderGlobalsTest, WithoutAnOpenListNothingIsUploaded) {
    EmShaderGlobals unbound;
    unbound.ResetAndUpload();
    state_.EndCommandList();
    globals_.SetSkinningEnable(1, 1);
    EXPECT_EQ(globals_.skinningEnable, 1u);
    EXPECT_TRUE(Uploads().empty());
    // The arena turned nothing away, so the closed list was noticed before a write was tried.
    EXPECT_EQ(arena_.GetRefusedCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Eva
