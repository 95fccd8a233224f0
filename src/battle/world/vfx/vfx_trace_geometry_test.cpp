// Ribbon geometry and drawing, read from the device's call log and the ribbon's vertices: strip
// sizes, the coincident sample of per-segment V, V along the ribbon, keyed layers, the normals a
// non-decal shader asks for, and the blend words of each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_trace_engine.h"
#include "battle/world/vfx/vfx_trace_test_support.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

using Testing::FakeFighter;
using Testing::Template;

// Has to match the order in which BuildVertices writes kind 4. The size check below rules out
// padding, which the raw copy in Vertices depends on.
struct Vertex24 {  // kind 4
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex24) == 24);

class TraceGeometryTest : public Eva::Testing::ShadedFrameTest {
protected:
    // Traces go before the base class tears down, while the owner and templates they point to are
    // still alive.
    void TearDown() override {
        for (TraceHandle* t : made_) Engine()->Destroy(t);
        ShadedFrameTest::TearDown();
    }
    static TraceEngine* Engine() { return TraceEngine::GetInstance(); }
    // The trace reads its template in place: the fixture keeps a copy alive with it.
    TraceHandle* Make(const Template& t, int32_t program = -1) {
        // Adding to the end of a deque does not move its existing elements, so traces made earlier
        // keep valid pointers into their templates; a vector could relocate them.
        const Template& kept = kept_.emplace_back(t);
        TraceHandle* h = Engine()->Create(kept.Data(), program, &owner_, 0);
        if (h != nullptr) made_.push_back(h);
        return h;
    }
    // `points` points in all (one made at creation), the owner moving along x.
    void Grow(TraceHandle* h, int32_t points) {
        // The count is the loop's only exit, so ask for no more points than the ribbon's life and
        // capacity allow. The owner has to move before each update so that the points lie apart.
        while (h->ribbons[0].count < points) {
            owner_.Move(0.25f, 0.0f);
            Engine()->Update(h, 1.0f, &camera_);
        }
    }
    // The played strips: "DrawPrimitiveUP TRIANGLESTRIP <triangles> <stride>".
    std::vector<std::string> DrawnStrips(TraceHandle* h) {
        // Draw only records commands. The list must be ended before PlayFrame can run it and
        // return the device's log, from which the part after the bracket, the vertex data, is cut.
        StartFrame();
        Engine()->Draw(h);
        State()->EndCommandList();
        std::vector<std::string> strips;
        for (const std::string& line : PlayFrame())
            if (line.rfind("DrawPrimitiveUP", 0) == 0) strips.push_back(line.substr(0, line.find(" [")));
        return strips;
    }
    static std::vector<Vertex24> Vertices(const TraceRibbon& r) {
        // Two vertices per sample, edge A at even indices and edge B at odd ones. Valid only for
        // ribbons of kind 4.
        std::vector<Vertex24> v(2 * r.Samples(r.count));
        std::memcpy(v.data(), r.vertices, v.size() * sizeof(Vertex24));
        return v;
    }

    FakeFighter owner_;
    Eva::EmCamera camera_;
    std::vector<TraceHandle*> made_;
    std::deque<Template> kept_;
};

// The four numbers after constant are offset U, offset V, scale U and scale V, so V is expected to
// run from 0.25 to 2.25. The closing newline lets a test append a flags line.
const char* const kTextured =
    "format colour uv0\nduration 30\nlife 30\nsubdivisions 4\n"
    "layer 0 wrap clamp linear linear constant 0 0.25 1 2\n";

// One segment of five samples plus the closing one makes 6 samples, 12 vertices and 10 triangles.
// Both V modes give the same count; only the position of the samples differs.
TEST_F(TraceGeometryTest, TwoPointsWithFourSubdivisionsDrawTwelveVerticesAsTenTriangles) {
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "V per segment" : "V along the ribbon");
        TraceHandle* h = Make(Template::Ribbon(std::string(kTextured) +
                                               (repeat ? "flags repeat-v\n" : "")));
        ASSERT_NE(h, nullptr);
        Grow(h, 2);
        const TraceRibbon& r = h->ribbons[0];
        EXPECT_EQ(r.Samples(r.count), 6);
        EXPECT_EQ(DrawnStrips(h), std::vector<std::string>{"DrawPrimitiveUP TRIANGLESTRIP 10 24"});
        const std::vector<Vertex24> v = Vertices(r);
        const TracePoint& older = r.Point(1);
        // The segment's last sample (j = 4) lands on the older point only with V per segment.
        const bool coincident = std::abs(v[8].x - older.edgeA.x) < 1e-5f &&
                                std::abs(v[8].y - older.edgeA.y) < 1e-5f;
        EXPECT_EQ(coincident, repeat);
        // Index 8 is edge A of sample 4. Per segment t is 4/4, and V is 0.25 + 1 because the scale
        // is not applied there; along the ribbon t is 4/5, giving 0.25 + 2 * 0.8 = 1.85.
        EXPECT_FLOAT_EQ(v[8].v, repeat ? 0.25f + 1.0f : 0.25f + 2.0f * 0.8f);
    }
}

TEST_F(TraceGeometryTest, VRunsFromTheOffsetAtTheNewestPointToOffsetPlusScaleAtTheOldest) {
    TraceHandle* h = Make(Template::Ribbon(kTextured));
    ASSERT_NE(h, nullptr);
    Grow(h, 5);
    const std::vector<Vertex24> v = Vertices(h->ribbons[0]);
    EXPECT_FLOAT_EQ(v.front().v, 0.25f);
    EXPECT_FLOAT_EQ(v.back().v, 2.25f);
    // Steps by two to compare edge A with edge A, as both vertices of a pair share the same V.
    for (std::size_t i = 2; i < v.size(); i += 2) EXPECT_GE(v[i].v, v[i - 2].v) << i;
    // U: the offset on edge A, offset + scale on edge B.
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
}

// With a period of 60, 130 wraps to 10 and lands exactly on the third key, which shows that a key
// counts from its own time on. 79 wraps to 19 and still holds that key, while 85 wraps to 25 and
// takes the fourth.
TEST_F(TraceGeometryTest, AKeyedLayerTakesTheLastKeyAtOrBeforeTheTimeInItsPeriod) {
    TraceHandle* h = Make(Template::Ribbon(
        "format colour uv0\nlife 5\nlayer 0 wrap wrap point point keyed 60\n"
        "key 0 0.1 0 1 1\nkey 5 0.2 0 1 1\nkey 10 0.3 0 1 1\nkey 20 0.4 0 1 1"));
    ASSERT_NE(h, nullptr);
    TraceRibbon& r = h->ribbons[0];
    struct Case {
        float elapsed;
        float u;
    };
    for (const Case& c : {Case{130.0f, 0.3f}, Case{3.0f, 0.1f}, Case{79.0f, 0.3f}, Case{85.0f, 0.4f}}) {
        // The age is set by hand and the layer update called directly, so the result rests on
        // elapsed alone; dt plays no part for keyed layers.
        r.elapsed = c.elapsed;
        TraceEngine::UpdateUvLayers(r, 1.0f);
        EXPECT_FLOAT_EQ(r.uv[0][0], c.u) << c.elapsed;
    }
}

// The same template is created under two shaders. Under the other shader the ribbon's own record
// changes from 0x45 to 0x47, so kind 4 becomes kind 14 and the stride grows by the 12 bytes of a
// normal.
TEST_F(TraceGeometryTest, AColourOnlyFormatGetsNormalsUnderAShaderThatIsNoDecalColourShader) {
    const int32_t decal = Eva::EmShaderTable::GetInstance()->FindIndex("DecalColor");
    const int32_t other = Eva::EmShaderTable::GetInstance()->FindIndex("White");
    ASSERT_GE(decal, 0);
    ASSERT_GE(other, 0);
    const Template t = Template::Ribbon(kTextured);
    TraceHandle* plain = Make(t, decal);
    TraceHandle* lit = Make(t, other);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(plain->ribbons[0].vertexKind, 4);
    EXPECT_EQ(lit->ribbons[0].record.formatCode, 0x47u);
    EXPECT_EQ(lit->ribbons[0].vertexKind, 14);
    Grow(lit, 3);
    // Three points with four subdivisions give 2 * 5 + 1 = 11 samples, hence 22 vertices and 20
    // triangles.
    EXPECT_EQ(DrawnStrips(lit), std::vector<std::string>{"DrawPrimitiveUP TRIANGLESTRIP 20 36"});
}

TEST_F(TraceGeometryTest, EveryFormatCodeHasItsKindAndStride) {
    struct Case {
        uint32_t code;
        int32_t kind;
        uint32_t stride;
    };
    // The last two codes, 0x49 and 0, match no case and must fall back to kind 1.
    for (const Case& c : {Case{0x41, 1, 16}, Case{0x45, 4, 24}, Case{0x4D, 9, 32},
                          Case{0x43, 11, 28}, Case{0x47, 14, 36}, Case{0x4F, 17, 44},
                          Case{0xC7, 20, 48}, Case{0xCF, 23, 56}, Case{0x49, 1, 16},
                          Case{0, 1, 16}}) {
        int32_t kind = 0;
        uint32_t stride = 0;
        TraceEngine::GetVertexKind(c.code, &kind, &stride);
        EXPECT_EQ(kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(stride, c.stride) << std::hex << c.code;
        // Each builds a strip the device draws with its stride (two layers where it has them).
        const std::string layers =
            "layer 0 wrap wrap linear linear constant 0 0 1 1\n"
            "layer 0 wrap wrap linear linear scroll 0 0.1\n";
        TraceHandle* h = Make(Template::Ribbon("format " + std::to_string(c.code) +
                                               "\nduration 10\nlife 10\n" + layers));
        ASSERT_NE(h, nullptr);
        Grow(h, 3);
        EXPECT_EQ(DrawnStrips(h), std::vector<std::string>{"DrawPrimitiveUP TRIANGLESTRIP 20 " +
                                                           std::to_string(c.stride)});
        // Destroyed inside the loop, so it must also leave the list, or TearDown would destroy it
        // a second time.
        Engine()->Destroy(h);
        made_.pop_back();
    }
}

// The states are applied directly, without a draw, so both resolution variants can be checked
// without setting up a material.
TEST_F(TraceGeometryTest, EachBlendModeSetsItsWordsAndOtherModesKeepTheState) {
    struct Case {
        const char* blend;
        bool lowRez;
        uint32_t target0;
        uint32_t target1;
    };
    // A marker unlike any of the expected words, so a target that was left alone can be told from
    // one that was written.
    constexpr uint32_t kBefore = 0x12345678u;
    // Low resolution changes the alpha and add words but not subtract. The keep mode touches
    // neither target, and a ribbon without blending switches off target 0 only.
    for (const Case& c : {
             Case{"blend alpha", false, 0x06250625u, 0x06250625u},
             Case{"blend add", false, 0x02250225u, 0x02250225u},
             Case{"blend subtract", false, 0x02650265u, 0x02650265u},
             Case{"blend alpha", true, 0x06210625u, 0x06210625u},
             Case{"blend add", true, 0x02210225u, 0x02210225u},
             Case{"blend subtract", true, 0x02650265u, 0x02650265u},
             Case{"blend keep", false, kBefore, kBefore},
             Case{"", false, Eva::kEmBlendOff, kBefore},
         }) {
        SCOPED_TRACE(std::string(c.blend) + (c.lowRez ? " low resolution" : ""));
        TraceHandle* h = Make(Template::Ribbon(std::string(c.blend) + "\nflags depth-test\nlife 4"));
        ASSERT_NE(h, nullptr);
        // Refilled on each pass, since the previous case may have overwritten either target.
        State()->SetBlendState(0, kBefore);
        State()->SetBlendState(1, kBefore);
        Engine()->ApplyRibbonStates(h->ribbons[0], View(), c.lowRez);
        EXPECT_EQ(State()->GetBlendState(0), c.target0);
        EXPECT_EQ(State()->GetBlendState(1), c.target1);
        EXPECT_EQ(State()->GetCullMode(), Eva::kEmCullNone);
        uint32_t test = 0, write = 0;
        State()->GetDepthState(&test, &write);
        EXPECT_EQ(test, 1u);
        EXPECT_EQ(write, 0u);
        Engine()->Destroy(h);
        made_.pop_back();
    }
}

TEST_F(TraceGeometryTest, SamplerNibblesAboveTwoCountAsZero) {
    // Address byte 0x3F and filter byte 0x2F: U and min read 3 and 2 -> wrap; V and mag read 15.
    Template t = Template::Ribbon("format colour uv0\nlife 4\nlayer 0 clamp mirror linear point "
                                  "constant 0 0 1 1");
    TraceHandle* h = Make(t);
    ASSERT_NE(h, nullptr);
    // The layer pointer leads into the template copy held by the fixture, so these writes are seen
    // by the ribbon at once and do not affect other tests.
    auto* layer = const_cast<uint8_t*>(h->ribbons[0].layers[0]);
    layer[2] = 0x3F;
    layer[3] = 0x2F;
    StartFrame();
    TraceEngine::BindRibbonTextures(h->ribbons[0], View());
    State()->EndCommandList();
    const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*System()->GetCommandArena());
    std::vector<std::string> samplers;
    for (const std::string& line : decoded)
        if (line.rfind("SamplerAddress 0", 0) == 0 || line.rfind("SamplerFilter 0", 0) == 0)
            samplers.push_back(line);
    ASSERT_EQ(samplers.size(), 2u);
    // Rather than spelling out register words, the test compares with a second ribbon whose
    // template names the expected modes outright.
    const Template expected = Template::Ribbon("format colour uv0\nlife 4\nlayer 0 wrap wrap "
                                               "linear none constant 0 0 1 1");
    TraceHandle* same = Make(expected);
    ASSERT_NE(same, nullptr);
    State()->BeginFrame();
    TraceEngine::BindRibbonTextures(same->ribbons[0], View());
    State()->EndCommandList();
    std::vector<std::string> again;
    for (const std::string& line : Eva::Testing::DecodeArena(*System()->GetCommandArena()))
        if (line.rfind("SamplerAddress 0", 0) == 0 || line.rfind("SamplerFilter 0", 0) == 0)
            again.push_back(line);
    ASSERT_GE(again.size(), 2u);
    // Only the last two lines are compared, because the decoded arena may still hold the first
    // ribbon's pair ahead of them.
    EXPECT_EQ(std::vector<std::string>(again.end() - 2, again.end()), samplers);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
