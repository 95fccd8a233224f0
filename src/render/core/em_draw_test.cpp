// Immediate primitives, played on the graphics-device stand-in: what each shape sets up, the
// vertices and indices it draws, its limits, and the world matrix it leaves as it found it.
#include "render/core/em_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/afx_gpu_resource.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "shim/d3d9/d3d9_call_log.h"

namespace Prelk::Eva {
namespace {

// These are the Direct3D 9 primitive type codes, which both kinds of user-pointer draw carry in
// args[0].
constexpr uint32_t kLineList = 2, kLineStrip = 3, kTriangleFan = 6;

class DrawTest : public Testing::PlayedFrameTest {
protected:
    // The programs point at vertex and pixel shader objects, so the program table is set up after
    // the two shader tables and released before them. The 1280 x 720 screen is what the expected
    // projection and corner values are worked out from. The frame begun here takes a test's first
    // shapes; a test that plays a frame and records again calls BeginFrame itself.
    void SetUp() override {
        PlayedFrameTest::SetUp();
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        EmVertexShaderTable::GetInstance()->Initialize();
        EmPixelShaderTable::GetInstance()->Initialize();
        EmShaderTable::GetInstance()->Initialize();
        View()->SetScreenSize(1280, 720);
        State()->BeginFrame();
    }
    void TearDown() override {
        graphics_.FreeMergedArena();
        EmShaderTable::GetInstance()->Release();
        EmVertexShaderTable::GetInstance()->Release();
        EmPixelShaderTable::GetInstance()->Release();
        EmVertexFormatTable::GetInstance()->Release();
        PlayedFrameTest::TearDown();
    }

    std::vector<D3D9::CallRecord> Play() { return PlayFrameRecords(); }
    // Keeps the draws in play order, so draws[i] belongs to the i-th recorded shape as long as the
    // shapes before it make one draw each.
    static std::vector<D3D9::CallRecord> Draws(const std::vector<D3D9::CallRecord>& played) {
        std::vector<D3D9::CallRecord> draws;
        for (const D3D9::CallRecord& r : played)
            if (r.call == D3D9::Call::DrawPrimitiveUP ||
                r.call == D3D9::Call::DrawIndexedPrimitiveUP)
                draws.push_back(r);
        return draws;
    }
    // The vertices of a recorded user-pointer draw.
    template <typename Vertex>
    static std::vector<Vertex> Vertices(const D3D9::CallRecord& r) {
        // The record's data is counted in 32-bit words, and an indexed draw stores its args[6]
        // index words ahead of the vertices. The cube, for example, has 24 index words and 8
        // vertices of 4 words: 56 words less 24 leaves 32, and 32 * 4 / 16 gives 8 vertices.
        const size_t skip = r.call == D3D9::Call::DrawIndexedPrimitiveUP ? r.args[6] : 0;
        std::vector<Vertex> out((r.data.size() - skip) * 4 / sizeof(Vertex));
        std::memcpy(out.data(), r.data.data() + skip, out.size() * sizeof(Vertex));
        return out;
    }
    // The last upload of VS float 0-3 before the first draw.
    static std::vector<float> UploadedWVP(const std::vector<D3D9::CallRecord>& played) {
        // Stays empty when nothing was uploaded before the first draw, which is why callers assert
        // a size of 16 before they index the result.
        std::vector<float> m;
        for (const D3D9::CallRecord& r : played) {
            if (r.call == D3D9::Call::DrawPrimitiveUP ||
                r.call == D3D9::Call::DrawIndexedPrimitiveUP)
                break;
            // Only an upload of exactly four registers from register 0 counts: 16 floats, or 64
            // bytes. A later match overwrites an earlier one, so the result is the matrix the
            // first draw really used.
            if (r.call == D3D9::Call::SetVertexShaderConstantF && r.args[0] == 0 &&
                r.args[1] == 4) {
                m.resize(16);
                std::memcpy(m.data(), r.data.data(), 64);
            }
        }
        return m;
    }
};

TEST_F(DrawTest, FillScreenCoversTheScreenHalfAPixelUpAndLeft) {
    EmFillScreen(View(), 0xFF102030u, 0.25f);
    const std::vector<D3D9::CallRecord> played = Play();
    const std::vector<D3D9::CallRecord> draws = Draws(played);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], kTriangleFan);
    // A fan of four vertices makes two triangles, so the count here is one of primitives and not
    // of vertices.
    EXPECT_EQ(draws[0].args[1], 2u);
    EXPECT_EQ(draws[0].args[2], sizeof(EmColorVertex));
    const std::vector<EmColorVertex> v = Vertices<EmColorVertex>(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    // In the order left-top, right-top, right-bottom, left-bottom. Halves of this size are exact
    // in a float, so the comparisons below need no tolerance.
    const float corners[4][2] = {
        {-0.5f, -0.5f}, {1279.5f, -0.5f}, {1279.5f, 719.5f}, {-0.5f, 719.5f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].x, corners[k][0]);
        EXPECT_EQ(v[k].y, corners[k][1]);
        EXPECT_EQ(v[k].z, 0.25f);
        EXPECT_EQ(v[k].color, 0xFF102030u);
    }
    // Set up first: the "Color" program, the coloured layout and the screen projection.
    const EmShaderProgram* color = EmShaderTable::GetInstance()->GetProgram(48);
    bool vertexShader = false, declaration = false;
    for (const D3D9::CallRecord& r : played) {
        // Each later bind overwrites the result, so the last vertex shader set in the frame has to
        // be the program's own. Objects are matched by serial, and a serial of 0 is refused so
        // that an unset shader cannot pass as a match.
        if (r.call == D3D9::Call::SetVertexShader)
            vertexShader = r.objects[0].serial != 0 &&
                           static_cast<D3D9::Object*>(color->vertexShaderObject->GetD3DObject())
                                   ->Ref()
                                   .serial == r.objects[0].serial;
        if (r.call == D3D9::Call::SetVertexDeclaration) declaration = true;
    }
    EXPECT_TRUE(vertexShader);
    EXPECT_TRUE(declaration);
    const std::vector<float> m = UploadedWVP(played);
    ASSERT_EQ(m.size(), 16u);
    // The uploaded matrix is transposed, which puts the offsets at indices 3 and 7. Pixel x = 1280
    // maps to 1280 * 2 / 1280 - 1 = 1, and y = 720 maps to -2 + 1 = -1, so y points down on the
    // screen and up in clip space.
    EXPECT_FLOAT_EQ(m[0], 2.0f / 1280.0f);
    EXPECT_FLOAT_EQ(m[3], -1.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 720.0f);
    EXPECT_FLOAT_EQ(m[7], 1.0f);
}

TEST_F(DrawTest, CountedShapesKeepTheirLimits) {
    // Each row names a shape and the exact draws it may record; an empty list means that it must
    // record none. The XZ grid of 8192 sits right on its limit, as 8 * 8192 = 65536, while a grid
    // of 2 gives 2 * 2 + 1 = 5 lines each way, 10 in all. The lambdas take the view as a parameter
    // because one that captures cannot become a plain function pointer.
    const struct {
        const char* what;
        void (*draw)(EmRenderView*);
        std::vector<std::pair<uint32_t, uint32_t>> draws;  // type, primitives
    } cases[] = {
        {"circle of 33",
         [](EmRenderView* v) {
             EmDrawCircle(v, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 1, 33);
         },
         {}},
        {"circle of 0",
         [](EmRenderView* v) {
             EmDrawCircle(v, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 1, 0);
         },
         {}},
        {"circle of 32",
         [](EmRenderView* v) {
             EmDrawCircle(v, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 1, 32);
         },
         {{kLineStrip, 32}}},
        {"grid of 8192", [](EmRenderView* v) { EmDrawGridXZ(v, nullptr, 8192, 1.0f, 1, 2); }, {}},
        {"grid of 0", [](EmRenderView* v) { EmDrawGridXZ(v, nullptr, 0, 1.0f, 1, 2); }, {}},
        {"grid of 2",
         [](EmRenderView* v) { EmDrawGridXZ(v, nullptr, 2, 1.0f, 1, 2); },
         {{kLineList, 10}}},
        {"plane grid clamped",
         [](EmRenderView* v) {
             // The counts 0 and 999 are brought to 1 and 256. A division count of n needs n + 1
             // lines, so 2 + 257 = 259 lines are expected.
             EmDrawGrid(v, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, 0, 999, 1);
         },
         {{kLineList, 1 + 256 + 2}}},
        {"cylinder without its base circle",
         [](EmRenderView* v) {
             // A radius of 0 drops only that end's circle; the eight joining lines are still
             // drawn, after the circle that remains.
             EmDrawCylinder(v, {0, 0, 0, 0}, {0, 2, 0, 0}, 0.0f, 1.0f, 1);
         },
         {{kLineStrip, 8}, {kLineList, 8}}},
        {"cylinder without circles",
         [](EmRenderView* v) {
             EmDrawCylinder(v, {0, 0, 0, 0}, {0, 2, 0, 0}, 0.0f, 0.0f, 1);
         },
         {{kLineList, 8}}},
        {"sphere",
         [](EmRenderView* v) {
             // A sphere is three circles, each with the given number of segments, and so three
             // separate strips.
             EmDrawSphere(v, {0, 0, 0, 0}, 1.0f, 1, 4);
         },
         {{kLineStrip, 4}, {kLineStrip, 4}, {kLineStrip, 4}}},
        {"null view", [](EmRenderView*) { EmFillScreen(nullptr, 1, 0.0f); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case records into a fresh frame, so that the draws of the case before it are not
        // counted again.
        State()->BeginFrame();
        c.draw(View());
        const std::vector<D3D9::CallRecord> draws = Draws(Play());
        // The sizes must match before the loop indexes both lists; a mismatch ends the whole test,
        // not just this case.
        ASSERT_EQ(draws.size(), c.draws.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].args[0], c.draws[i].first);
            EXPECT_EQ(draws[i].args[1], c.draws[i].second);
        }
    }
}

TEST_F(DrawTest, ACircleOfOneIsOneDegenerateLineAndStripsClose) {
    EmDrawCircle(View(), {1, 2, 3, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, 7, 1);
    EmDrawCircle(View(), {0, 0, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, 7, 4);
    const std::vector<D3D9::CallRecord> draws = Draws(Play());
    ASSERT_EQ(draws.size(), 2u);
    const std::vector<EmColorVertex> one = Vertices<EmColorVertex>(draws[0]);
    // A strip of n segments has n + 1 vertices, so even a circle of one segment has two, both at
    // the same point.
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].x, 2.0f);  // t = 0: centre + axisA
    EXPECT_EQ(one[1].x, 2.0f);
    EXPECT_EQ(one[0].y, one[1].y);
    const std::vector<EmColorVertex> four = Vertices<EmColorVertex>(draws[1]);
    ASSERT_EQ(four.size(), 5u);
    // Filled from the last slot back: slot 4 is t = 0, slot 3 a quarter turn on.
    EXPECT_EQ(four[4].x, 2.0f);
    EXPECT_NEAR(four[3].y, 2.0f, 1e-6f);
    // The bytes are compared because the closing vertex must equal the first one exactly; a value
    // merely close to it would leave the loop slightly open.
    EXPECT_EQ(std::memcmp(&four[0], &four[4], sizeof(EmColorVertex)), 0);
}

TEST_F(DrawTest, IndexedShapesDrawTheirIndexLists) {
    EmDrawCube(View(), nullptr, 0xFFFFFFFFu);
    EmDrawBone(View(), {0, 0, 0, 0}, {0, 10, 0, 0}, 1);
    EmDrawPyramid(View(), {0, 0, 0, 0}, {0, 0, 2, 0}, 1.0f, 1);
    const std::vector<D3D9::CallRecord> draws = Draws(Play());
    ASSERT_EQ(draws.size(), 3u);
    // The cube has two rings of four edges and four edges between them. In the bone, vertices 0
    // and 1 are the ends and 2 to 5 the ring; each end joins every ring vertex, and the ring
    // closes from 5 back to 2. In the pyramid, vertex 0 is the apex and 1 to 4 the base.
    const struct {
        uint32_t vertices;
        std::vector<uint32_t> indices;
    } expected[] = {
        {8, {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7}},
        {6, {0, 2, 0, 3, 0, 4, 0, 5, 1, 2, 1, 3, 1, 4, 1, 5, 2, 3, 3, 4, 4, 5, 5, 2}},
        {5, {0, 1, 0, 2, 0, 3, 0, 4, 1, 2, 2, 3, 3, 4, 4, 1}},
    };
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(draws[i].call, D3D9::Call::DrawIndexedPrimitiveUP);
        EXPECT_EQ(draws[i].args[0], kLineList);
        // In an indexed draw args[2] is the vertex count, whereas in a plain one it is the stride.
        // Two indices make one line, hence the division by 2 for the primitive count.
        EXPECT_EQ(draws[i].args[2], expected[i].vertices);
        EXPECT_EQ(draws[i].args[3], expected[i].indices.size() / 2);
        EXPECT_EQ(
            std::vector<uint32_t>(draws[i].data.begin(), draws[i].data.begin() + draws[i].args[6]),
            expected[i].indices);
    }
    // The bone's ring: 0.8 of the way from the start, a tenth of the length out.
    const std::vector<EmColorVertex> bone = Vertices<EmColorVertex>(draws[1]);
    // With a bone from y = 0 to y = 10, the ring lies at y = 2 and its radius is 10 / 10 = 1. The
    // radius is checked as a squared distance from the axis, which leaves the ring's angle around
    // it open.
    EXPECT_NEAR(bone[2].y, 2.0f, 1e-5f);
    EXPECT_NEAR(bone[2].x * bone[2].x + bone[2].z * bone[2].z, 1.0f, 1e-5f);
    // The pyramid's apex is origin + direction; its base lies across the normalised direction.
    const std::vector<EmColorVertex> pyramid = Vertices<EmColorVertex>(draws[2]);
    EXPECT_EQ(pyramid[0].z, 2.0f);
    // The direction (0, 0, 2) is normalised to (0, 0, 1) for the base, which gives p = (0, 1, 0)
    // times the size of 1. Without that step y would be 2, while the apex keeps the full length of
    // 2.
    EXPECT_EQ(pyramid[1].y, 1.0f);  // p = (0, dz, -dy) of (0, 0, 1)
}

TEST_F(DrawTest, ThreeDimensionalShapesLeaveTheWorldMatrixAsItWas) {
    EmShaderGlobals* globals = View()->GetShaderGlobals();
    EmMatrix world;
    world.SetIdentity();
    // Matrices here keep their translation in row 3. The 5 marks the view's world, so it shows up
    // in an upload only if that world was combined in.
    world.m[3][0] = 5.0f;
    globals->SetWorld(world);
    EmMatrix view;
    view.SetIdentity();
    globals->SetView(view);
    EmMatrix projection;
    projection.SetIdentity();
    globals->SetProjection(projection);

    EmDrawLine(View(), {0, 0, 0, 0}, {1, 1, 1, 0}, 1, 2);
    EXPECT_EQ(std::memcmp(&globals->world, &world, sizeof world), 0);
    std::vector<float> m = UploadedWVP(Play());
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[3], 0.0f);  // world identity: no translation reaches the upload

    // Combined with the view's world, the shape's own matrix applies first.
    State()->BeginFrame();
    EmMatrix own;
    own.SetIdentity();
    own.m[3][0] = 2.0f;
    EmDrawSetWorld(View(), 1, &own);
    EmDrawSetWorld(View(), 0, nullptr);  // the second upload must not hide the first
    EXPECT_EQ(std::memcmp(&globals->world, &world, sizeof world), 0);
    // UploadedWVP would return the second matrix here, as no draw follows to stop it, so this loop
    // keeps the first upload instead.
    std::vector<float> first;
    for (const D3D9::CallRecord& r : Play())
        if (r.call == D3D9::Call::SetVertexShaderConstantF && r.args[0] == 0 && first.empty()) {
            first.resize(16);
            std::memcpy(first.data(), r.data.data(), 64);
        }
    ASSERT_EQ(first.size(), 16u);
    // The shape's own translation of 2 and the view's 5 add up to 7; a 2 would mean that the
    // combine argument was ignored.
    EXPECT_EQ(first[3], 7.0f);  // transposed: the x translation in row 0, column 3
}

TEST_F(DrawTest, ScreenShapesWriteTheirLayouts) {
    const uint32_t colors[4] = {1, 2, 3, 4};
    EmDrawScreenRect(View(), {10, 20, 30, 40}, {0.0f, 0.25f, 0.5f, 1.0f}, colors, 0.0f);
    EmDrawScreenTexRect(View(), {0, 0, 8, 8}, {0, 0, 1, 1}, 0.0f);
    EmDrawScreenFrameColor(View(), {0, 0, 8, 8}, 9, 0.0f);
    EmDrawScreenLine(View(), {1, 1}, {5, 5}, 1, 2, 0.0f);
    const std::vector<D3D9::CallRecord> draws = Draws(Play());
    ASSERT_EQ(draws.size(), 4u);
    const std::vector<EmColorTexVertex> rect = Vertices<EmColorTexVertex>(draws[0]);
    ASSERT_EQ(draws[0].args[2], 24u);
    ASSERT_EQ(rect.size(), 4u);
    // The right edge 30 and the bottom edge 40 each lose half a pixel. Vertex 2 is the
    // right-bottom corner and so takes the third colour, while vertex 1, right-top, takes u1 and
    // v0.
    EXPECT_EQ(rect[2].x, 29.5f);
    EXPECT_EQ(rect[2].y, 39.5f);
    EXPECT_EQ(rect[2].color, 3u);
    EXPECT_EQ(rect[1].u, 0.5f);
    EXPECT_EQ(rect[1].v, 0.25f);
    EXPECT_EQ(rect[3].v, 1.0f);
    EXPECT_EQ(draws[1].args[2], 20u);
    EXPECT_EQ(draws[2].args[0], kLineStrip);
    // Four segments mean five vertices, the last one returning to the first corner to close the
    // frame.
    EXPECT_EQ(draws[2].args[1], 4u);
    const std::vector<EmColorVertex> line = Vertices<EmColorVertex>(draws[3]);
    EXPECT_EQ(line[0].x, 1.0f);  // lines keep their pixels
}

// The render view's public ids 0-3 and the tables' applies: ids and indices outside them record
// nothing.
TEST_F(DrawTest, PublicIdsApplyTheirProgramsAndLayouts) {
    // Takes an untyped pointer so that shaders and declarations can share it. The cast back is
    // valid only where the Afx::Resource part lies at the very start of the object passed in.
    const auto serialOf = [](const void* resource) {
        return static_cast<D3D9::Object*>(
                   const_cast<Afx::Resource*>(static_cast<const Afx::Resource*>(resource))
                       ->GetD3DObject())
            ->Ref()
            .serial;
    };
    // The id is not the format index: id 3 uses format 4. The strides follow from the layouts, for
    // instance 16 bytes for a position and a colour, and an id outside 0 to 3 has stride 0.
    const struct {
        int32_t id;
        int32_t program;  // -1: nothing recorded
        int32_t format;
        uint32_t stride;
    } cases[] = {{0, 5, 0, 12},  {1, 48, 1, 16}, {2, 50, 2, 20},
                 {3, 52, 4, 24}, {4, -1, -1, 0}, {-1, -1, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        State()->BeginFrame();
        View()->UseShader(c.id);
        View()->UseVertexFormat(c.id);
        EXPECT_EQ(View()->GetVertexStride(c.id), c.stride);
        // These stay 0 when the frame holds no such call, so for the ids out of range a sum of 0
        // shows that none of the three was recorded.
        uint32_t vertexShader = 0, pixelShader = 0, declaration = 0;
        for (const D3D9::CallRecord& r : Play()) {
            if (r.call == D3D9::Call::SetVertexShader) vertexShader = r.objects[0].serial;
            if (r.call == D3D9::Call::SetPixelShader) pixelShader = r.objects[0].serial;
            if (r.call == D3D9::Call::SetVertexDeclaration) declaration = r.objects[0].serial;
        }
        if (c.program < 0) {
            EXPECT_EQ(vertexShader + pixelShader + declaration, 0u);
            continue;
        }
        const EmShaderProgram* program = EmShaderTable::GetInstance()->GetProgram(c.program);
        EXPECT_EQ(vertexShader, serialOf(program->vertexShaderObject));
        EXPECT_EQ(pixelShader, serialOf(program->pixelShaderObject));
        EXPECT_EQ(
            declaration,
            serialOf(EmVertexFormatTable::GetInstance()->GetFormat(c.format)->GetDeclaration()));
    }
    State()->BeginFrame();
    // The three calls try both ends of the tables: the count itself, one past the last valid
    // index, and -1, just below the first.
    EmShaderTable::GetInstance()->Apply(View(), kEmBuiltInPrograms);
    EmVertexShaderTable::GetInstance()->Apply(View(), -1);
    EmVertexFormatTable::GetInstance()->Apply(View(), kEmVertexFormatCount);
    for (const D3D9::CallRecord& r : Play()) {
        EXPECT_NE(r.call, D3D9::Call::SetVertexShader);
        EXPECT_NE(r.call, D3D9::Call::SetVertexDeclaration);
    }
}

}  // namespace
}  // namespace Prelk::Eva
