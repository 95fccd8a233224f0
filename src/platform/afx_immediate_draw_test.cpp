// Tests of immediate drawing: shader sets and constants recorded and played on the device
// stand-in (decoded from its call log), the screen matrix, and the debug primitives' vertices.
#include "platform/afx_immediate_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "platform/afx_gpu_resource.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Afx {
namespace {

using Lines = std::vector<std::string>;

class ImmediateDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Draws are read back from the device's calls.
        ASSERT_EQ(Testing::StartStandInDevice(Dev(), /*callLog=*/true, 1280, 720), kOk);
        // The library makes its device resources while it is constructed, so the device must be
        // running by now. TearDown gives it up through DestroyShaderLibrary, before the device is
        // terminated.
        SetShaderLibrary(new ShaderLibrary);
        ASSERT_EQ(GetShaderLibrary()->GetCreateResult(), 0);
        ASSERT_EQ(arena.Init(8192, 16), 0);
        ASSERT_EQ(buffer.Init(), 0);
        buffer.SetArena(&arena);
        SetDrawCommandBuffer(&buffer);
        SetDebugCommandBuffer(&buffer);
        buffer.Begin(0);
    }
    void TearDown() override {
        // The globals hold plain pointers to a member of this fixture, so they are cleared before
        // the buffer goes; otherwise the next test would start with them dangling.
        SetDrawCommandBuffer(nullptr);
        SetDebugCommandBuffer(nullptr);
        buffer.Term();
        arena.Free();
        DestroyShaderLibrary();
        Dev().Term();
        D3D9::ResetTestMachine();
        Win::ClearFakePerformanceClock();
    }
    static Device& Dev() { return Device::GetInstance(); }
    static D3D9::Device& D3D() { return *Dev().GetD3DDevice(); }

    // Closes the list, plays it and returns the records between BeginScene and EndScene.
    std::vector<D3D9::CallRecord> Play() {
        buffer.End();
        // Calls made during set-up, such as resource creation, are dropped here so that the log
        // holds just this playback.
        D3D().Log().Clear();
        Dev().ExecuteFrame(&arena, true);
        std::vector<D3D9::CallRecord> out;
        bool in = false;
        for (const auto& r : D3D().Log().Records()) {
            // The order of the three checks keeps both markers out of the result: EndScene stops
            // before the push, and BeginScene turns collecting on after it.
            if (r.call == D3D9::Call::EndScene) break;
            if (in) out.push_back(r);
            if (r.call == D3D9::Call::BeginScene) in = true;
        }
        return out;
    }
    static Lines Decode(const std::vector<D3D9::CallRecord>& records) {
        Lines l;
        for (const auto& r : records) l.push_back(D3D9::DecodeCall(r));
        return l;
    }
    // Leaves out the binds and constants that surround a primitive, so a test can count draws
    // whatever state is set with them.
    static std::vector<D3D9::CallRecord> Draws(const std::vector<D3D9::CallRecord>& records) {
        std::vector<D3D9::CallRecord> d;
        for (const auto& r : records)
            if (r.call == D3D9::Call::DrawPrimitiveUP ||
                r.call == D3D9::Call::DrawIndexedPrimitiveUP)
                d.push_back(r);
        return d;
    }
    // Logged vertex data is raw 32-bit words. Copying the bits gives the float they encode, where
    // a cast would convert the integer: 0x3F000000 becomes 0.5.
    static float F(uint32_t w) {
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }

    CommandArena arena;
    CommandBuffer buffer;
};

TEST_F(ImmediateDrawTest, ShaderSetsCarryTheirDeclaredInputs) {
    ShaderLibrary* lib = GetShaderLibrary();
    const uint32_t strides[kShaderSetCount] = {16, 20, 24, 24, 20, 20, 24, 24};
    // The device's usage numbers (colour 10, texture coordinates 5, normal 3).
    const uint8_t colour = 10, texcoord = 5, normal = 3;
    const std::vector<std::vector<uint8_t>> usages = {
        {0, colour},   {0, texcoord}, {0, colour, texcoord}, {0, normal},
        {0, texcoord}, {0, texcoord}, {0, colour, texcoord}, {0, colour, texcoord}};
    for (uint32_t i = 0; i < kShaderSetCount; ++i) {
        SCOPED_TRACE(i);
        auto* decl =
            static_cast<D3D9::VertexDeclaration*>(lib->GetVertexDeclaration(i)->GetD3DObject());
        std::vector<uint8_t> got;
        uint32_t end = 0;
        for (const auto& e : decl->Elements()) {
            // Stream 0xFF marks the closing element of a Direct3D 9 declaration, which describes
            // no data.
            if (e.stream == 0xFF) break;
            got.push_back(e.usage);
            // Type 4 is a packed colour of 4 bytes, and types 0 to 3 are one to four floats. For
            // set 2 the position ends at 12, the colour at 16 and the two texture coordinates at
            // 16 + 8 = 24, the expected stride.
            end = std::max<uint32_t>(end, e.offset + (e.type == 4 ? 4 : (e.type + 1) * 4));
        }
        EXPECT_EQ(got, usages[i]);
        EXPECT_EQ(end, strides[i]);
        auto* vs = static_cast<D3D9::Shader*>(lib->GetVertexShader(i)->GetD3DObject());
        // Reads the stored program as text up to its first zero byte, so the comparison relies on
        // the terminator being stored too.
        const std::string program(reinterpret_cast<const char*>(vs->Bytecode().data()));
        EXPECT_EQ(program, ShaderSetVertexProgram(i));
        EXPECT_NE(program.find("set" + std::to_string(i)), std::string::npos);
    }
    // Index 8 is one past the last set and must give null instead of reading beyond the arrays.
    EXPECT_EQ(lib->GetVertexDeclaration(8), nullptr);
    EXPECT_EQ(lib->GetPixelShader(8), nullptr);
}

TEST_F(ImmediateDrawTest, ScreenMatrixMapsPixelsToClipSpace) {
    SetScreenSize(1280, 720);
    const float* m = GetScreenMatrix();
    // Multiplies one matrix row by (x, y, 0, 1); the z column is left out because z is 0. For x =
    // 1280 this is 2/1280 * 1280 - 1 = 1, and for y = 720 it is -2/720 * 720 + 1 = -1, since pixel
    // y runs downwards.
    auto clip = [m](float x, float y, int row) {
        return m[row * 4] * x + m[row * 4 + 1] * y + m[row * 4 + 3];
    };
    EXPECT_FLOAT_EQ(clip(0, 0, 0), -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(clip(1280, 720, 0), 1.0f);
    EXPECT_FLOAT_EQ(clip(1280, 720, 1), -1.0f);
    SetScreenSize(0, 0);  // counted as 1 x 1
    EXPECT_FLOAT_EQ(GetScreenMatrix()[0], 2.0f);
    EXPECT_FLOAT_EQ(GetScreenMatrix()[5], -2.0f);
}

TEST_F(ImmediateDrawTest, BindsAndConstantsArePlayed) {
    SetScreenSize(640, 480);
    SetVSScreenMatrix();
    BindShaderSet(3);
    BindShaderSet(8);  // nothing for a set the library does not have
    const float light[4] = {0, -1, 0, 0};
    SetVSLightDirection(light);
    SetVSCubeFace(4);
    const float v[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    SetPSGamma(v);
    SetPSMaskColor(v);
    // The matrix fills vertex registers 0 to 3, with 2/640 = 0.003125 and -2/480 = -0.00416667.
    // Set 3 shows up as number 4 in the log, and the integer cube face travels as a float in the
    // first component of its register. The rejected set 8 adds no line between the binds and the
    // constants.
    const Lines expected = {
        "SetVertexShaderConstantF 0 4 (0.003125,0,0,-1) (0,-0.00416667,0,1) (0,0,1,0) (0,0,0,1)",
        "SetVertexDeclaration decl4",
        "SetVertexShader vs4",
        "SetPixelShader ps4",
        "SetVertexShaderConstantF 8 1 (0,-1,0,0)",
        "SetVertexShaderConstantF 9 1 (4,0,0,0)",
        "SetPixelShaderConstantF 0 1 (0.25,0.5,0.75,1)",
        "SetPixelShaderConstantF 5 1 (0.25,0.5,0.75,1)",
    };
    EXPECT_EQ(Decode(Play()), expected);
}

TEST_F(ImmediateDrawTest, TexturedRectIsAHalfPixelShiftedFan) {
    DrawTexturedRect({0, 0, 1280, 720}, {0, 0, 1, 1}, 0xFF000000u, 0.5f);
    const auto draws = Draws(Play());
    ASSERT_EQ(draws.size(), 1u);
    const D3D9::CallRecord& d = draws[0];
    EXPECT_EQ(D3D9::DecodeCall(d).substr(0, 30), "DrawPrimitiveUP TRIANGLEFAN 2 ");
    // The stride is in bytes but the data is in words: four vertices of six words make 24 as well.
    EXPECT_EQ(d.args[2], 24u);
    ASSERT_EQ(d.data.size(), 24u);
    // Direct3D 9 puts pixel centres on whole coordinates, so the corners move by half a pixel to
    // line texels up with pixels: 1280 becomes 1279.5. The texture coordinates are not shifted.
    const float expect[4][5] = {{-0.5f, -0.5f, 0, 0},
                                {1279.5f, -0.5f, 1, 0},
                                {1279.5f, 719.5f, 1, 1},
                                {-0.5f, 719.5f, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        const uint32_t* w = d.data.data() + k * 6;
        EXPECT_FLOAT_EQ(F(w[0]), expect[k][0]);
        EXPECT_FLOAT_EQ(F(w[1]), expect[k][1]);
        EXPECT_FLOAT_EQ(F(w[2]), 0.5f);
        EXPECT_EQ(w[3], 0xFF000000u);
        EXPECT_FLOAT_EQ(F(w[4]), expect[k][2]);
        EXPECT_FLOAT_EQ(F(w[5]), expect[k][3]);
    }
}

TEST_F(ImmediateDrawTest, FillColoursGoInFanOrder) {
    const uint32_t colours[4] = {1, 2, 3, 4};
    DebugFillRectColors({10, 20, 30, 40}, colours, 0.0f);
    const auto draws = Draws(Play());
    ASSERT_EQ(draws.size(), 1u);
    const auto& w = draws[0].data;
    ASSERT_EQ(w.size(), 16u);
    // Colours are passed row by row, but a fan goes round the rectangle, so the bottom right
    // corner comes third and takes colours[3]. Each vertex has four words with the colour last,
    // hence words 3, 7, 11 and 15.
    EXPECT_EQ((std::vector<uint32_t>{w[3], w[7], w[11], w[15]}),
              (std::vector<uint32_t>{1, 2, 4, 3}));
    // Word 8 starts the third vertex. It lies exactly at (30, 40), so the filled rectangle has no
    // half-pixel shift, unlike the textured one.
    EXPECT_FLOAT_EQ(F(w[8]), 30.0f);
    EXPECT_FLOAT_EQ(F(w[9]), 40.0f);
}

TEST_F(ImmediateDrawTest, PrimitiveCounts) {
    struct Case {
        const char* what;
        void (*draw)();
        // One entry for each expected draw, in order; an empty list means the case must draw
        // nothing. A grid of 2 has 2 * 2 + 1 = 5 lines each way, so 10 in all.
        std::vector<std::string> prefixes;
    } cases[] = {
        {"line",
         [] {
             DebugDrawLineColor({0, 0, 0}, {1, 1, 1}, 5);
         },
         {"DrawPrimitiveUP LINELIST 1 16"}},
        {"triangle",
         [] {
             // Three segments of a strip take four vertices, so the outline returns to its first
             // corner.
             DebugDrawTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5);
         },
         {"DrawPrimitiveUP LINESTRIP 3 16"}},
        {"box",
         [] {
             DebugDrawBox({0, 0, 0}, 1, 2, 3, 5);
         },
         {"DrawPrimitiveUP LINELIST 12 16"}},
        {"cube",
         [] {
             // The eight corners are shared through indices, whereas the box above writes both
             // ends of its 12 edges.
             DebugDrawCube({0, 0, 0}, 1, 5);
         },
         {"DrawIndexedPrimitiveUP LINELIST 0 8 12 INDEX16 16 {0 1 1 3 3 2 2 0 4 5 5 7 7 6 6 4 0 4 "
          "1 5 2 6 3 7}"}},
        {"filled cube",
         [] {
             // 24 vertices are four for each of the six faces, so corners are not shared between
             // faces.
             DebugFillCube({0, 0, 0}, 1);
         },
         {"DrawIndexedPrimitiveUP TRIANGLELIST 0 24 12 INDEX16 24"}},
        {"grid of 2", [] { DebugDrawGrid(2, 1.0f, 5, 6); }, {"DrawPrimitiveUP LINELIST 10 16"}},
        {"grid of 0", [] { DebugDrawGrid(0, 1.0f, 5, 6); }, {}},
        {"grid too large", [] { DebugDrawGrid(8192, 1.0f, 5, 6); }, {}},
        {"axes", [] { DebugDrawAxes(2.0f); }, {"DrawPrimitiveUP LINELIST 3 16"}},
        {"sphere",
         [] {
             DebugDrawSphere({0, 0, 0}, 1.0f, 5);
         },
         {"DrawPrimitiveUP LINESTRIP 32 16", "DrawPrimitiveUP LINESTRIP 32 16",
          "DrawPrimitiveUP LINESTRIP 32 16"}},
        {"marker",
         [] {
             // Vertex 0 joins the four others, and the last four lines close the ring between
             // those.
             DebugDrawMarker({0, 0, 0}, {0, 0, 1}, 1.0f, 5);
         },
         {"DrawIndexedPrimitiveUP LINELIST 0 5 8 INDEX16 16 {0 1 0 2 0 3 0 4 1 2 2 3 3 4 4 1}"}},
        {"rect",
         [] {
             DebugDrawRect({0, 0, 4, 4}, 5, 0.0f);
         },
         {"DrawPrimitiveUP LINESTRIP 4 16"}},
        {"point sphere",
         [] { DebugDrawPointSphere(1.0f, 4); },
         {"DrawPrimitiveUP POINTLIST 16 24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Play has closed and executed the previous list, so each case starts with an emptied
        // arena and a newly begun buffer.
        arena.Reset();
        buffer.Begin(0);
        c.draw();
        const auto draws = Draws(Play());
        ASSERT_EQ(draws.size(), c.prefixes.size());
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(D3D9::DecodeCall(draws[i]).substr(0, c.prefixes[i].size()), c.prefixes[i]);
    }
}

TEST_F(ImmediateDrawTest, GridCentreLinesTakeTheCentreColour) {
    // A count of 1 gives three lines each way at -2, 0 and 2: six lines, 12 vertices, the first at
    // (-2, 0, -2).
    DebugDrawGrid(1, 2.0f, 0xAA, 0xCC);
    const auto draws = Draws(Play());
    ASSERT_EQ(draws.size(), 1u);
    const auto& w = draws[0].data;
    ASSERT_EQ(w.size(), 12u * 4);
    int centre = 0;
    for (size_t v = 0; v < 12; ++v) {
        if (w[v * 4 + 3] == 0xCC) ++centre;
        EXPECT_FLOAT_EQ(F(w[v * 4 + 1]), 0.0f);
    }
    EXPECT_EQ(centre, 4);  // two lines through the centre, two vertices each
    EXPECT_FLOAT_EQ(F(w[0]), -2.0f);
    EXPECT_FLOAT_EQ(F(w[2]), -2.0f);
}

TEST_F(ImmediateDrawTest, NoDebugBufferWritesNothing) {
    // The draw buffer stays set, so a primitive that fell back to it would still raise the arena's
    // word count.
    SetDebugCommandBuffer(nullptr);
    const uint32_t before = arena.GetWordCount();
    const uint32_t colours[4] = {};
    DebugDrawLine({0, 0, 0}, {1, 1, 1}, 1, 2);
    DebugDrawLineXY({0, 0}, {1, 1}, 1);
    DebugDrawLine2D({0, 0}, {1, 1}, 1, 2, 0.0f);
    DebugDrawBox({0, 0, 0}, 1, 1, 1, 1);
    DebugDrawCube({0, 0, 0}, 1, 1);
    DebugFillCube({0, 0, 0}, 1);
    DebugDrawGrid(3, 1, 1, 1);
    DebugDrawAxes(1);
    DebugDrawSphere({0, 0, 0}, 1, 1);
    DebugDrawMarker({0, 0, 0}, {1, 0, 0}, 1, 1);
    DebugDrawArrow({0, 0, 0}, {1, 0, 0}, 1, 0.2f, 1);
    DebugFillRect({0, 0, 1, 1}, 1, 0);
    DebugFillRectColors({0, 0, 1, 1}, colours, 0);
    // Textured rectangles go to the debug buffer too, despite the name, so they must also write
    // nothing.
    DrawTexturedRect({0, 0, 1, 1}, {0, 0, 1, 1}, 1, 0);
    DebugDrawPointSphere(1, 8);
    EXPECT_EQ(arena.GetWordCount(), before);
}

TEST(ImmediateMatrixTest, ProjectionAndRotation) {
    float m[16];
    // Half of the 90 degree angle has a cotangent of 1, which gives m[5]; dividing by the aspect
    // of 2 gives m[0]. Depth uses 101 / (101 - 1) = 1.01, and m[14] is that times minus the near
    // distance.
    MatrixPerspectiveFov(m, 3.14159265f / 2.0f, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(m[10], 101.0f / 100.0f, 1e-6f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_NEAR(m[14], -1.01f, 1e-6f);
    // The vertical bounds come before the horizontal ones: 2 * 1 / 4 = 0.5 across, 2 * 1 / 2 = 1
    // up, and -1 * 3 / (3 - 1) = -1.5 for depth.
    MatrixPerspective(m, -1, 1, -2, 2, 1, 3);
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    EXPECT_FLOAT_EQ(m[14], -1.5f);

    MatrixLookAt(m, {0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    // The eye maps to the origin; the target lies 5 ahead on +z.
    EXPECT_FLOAT_EQ(0 * m[2] + 0 * m[6] + -5 * m[10] + m[14], 0.0f);
    EXPECT_FLOAT_EQ(m[14], 5.0f);
    EXPECT_FLOAT_EQ(m[0], 1.0f);

    // With row vectors, row 0 is where the x axis goes: 90 degrees turns +x to +z, and row 2 turns
    // +z to -x.
    MatrixRotationYZ(m, 90.0f, 0.0f);
    EXPECT_NEAR(m[2], 1.0f, 1e-6f);
    EXPECT_NEAR(m[8], -1.0f, 1e-6f);
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    float t[16];
    std::memcpy(t, id, sizeof t);
    // The product replaces the first operand, so a copy is multiplied. Two translations by 7 add
    // up to 14.
    MatrixMultiply(t, id);
    EXPECT_FLOAT_EQ(t[12], 14.0f);
}

}  // namespace
}  // namespace Prelk::Afx
