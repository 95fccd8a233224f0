// The OpenGL backend drawn offscreen on the machine's rasterizer: clears, draws, depth, culling
// and the orientation of read-back frames, and every program of the sample data's technique list.
// A machine that cannot make a GL 3.3 core context fails these tests and says why.
#include "shim/gl/gl_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shim/d3d9/d3d9_device.h"
#include "shim/gl/gl_display.h"
#include "shim/gl/gl_png.h"

namespace Prelk::Gl {
namespace {

using namespace D3D9;

constexpr uint32_t kSize = 64;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string SourceDir() {
    const char* dir = std::getenv("PRELK_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

// A program list's bodies by file stem, each over its prelude as the data build makes them.
std::map<std::string, std::string> Programs(const std::string& list, const std::string& prelude) {
    const std::string text = ReadText(SourceDir() + "/data-src/shader/" + list);
    const std::string pre = ReadText(SourceDir() + "/data-src/shader/" + prelude);
    const size_t mark = pre.find("// @body\n");
    std::map<std::string, std::string> out;
    std::string name, body;
    auto flush = [&] {
        if (!name.empty()) out[name] = "// " + name + "\n" + pre.substr(0, mark) + body +
                                       pre.substr(mark + 9);
    };
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("=== ", 0) == 0) {
            flush();
            name = line.substr(4, line.find('.') - 4);
            body.clear();
        } else if (line.rfind("#", 0) != 0) {
            body += line + "\n";
        }
    }
    flush();
    return out;
}

const char* kColourVs =
    "// ColourVs\n#version 330 core\nuniform vec4 vc[256];\n"
    "layout(location = 0) in vec4 iPosition;\nlayout(location = 8) in vec4 iColor0;\n"
    "out vec4 vD0;\n"
    "void main() {\n"
    "    vec4 p = vec4(dot(iPosition, vc[0]), dot(iPosition, vc[1]), dot(iPosition, vc[2]),\n"
    "                  dot(iPosition, vc[3]));\n"
    "    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);\n"
    "    vD0 = iColor0;\n"
    "}\n";
const char* kColourPs =
    "// ColourPs\n#version 330 core\nin vec4 vD0;\nlayout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = vD0; }\n";

// The device's 32-bit float red format, and the edge of the targets the read-back tests fill.
constexpr uint32_t kFmtR32F = 114;
constexpr uint32_t kEdge = 16;

// What a program fills a target with: finite values, or NaN in red (one non-finite value per
// texel of a one-channel float target) and a colour in green and blue.
struct Fill {
    const char* what;
    const char* value;
    uint64_t nonFinite;
};
const Fill kFills[] = {
    {"finite", "vec4(0.25, 0.5, 0.75, 1.0)", 0},
    // Zero over zero at run time: the compiler cannot fold it away.
    {"NaN", "vec4((gl_FragCoord.x - gl_FragCoord.x) / (gl_FragCoord.y - gl_FragCoord.y), "
            "0.5, 0.5, 1.0)",
     uint64_t(kEdge) * kEdge},
};

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTestMachine();
        DisplayOptions options;
        options.offscreen = true;
        options.screenshots = screenshots_;
        std::string why;
        ASSERT_TRUE(InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
        d3d_ = Direct3DCreate9(kSdkVersion);
        ASSERT_NE(d3d_, nullptr);
        PresentParameters params;
        params.backBufferWidth = kSize;
        params.backBufferHeight = kSize;
        params.windowed = true;
        params.enableAutoDepthStencil = true;
        params.autoDepthStencilFormat = kFmtD24S8;
        params.presentationInterval = kPresentIntervalImmediate;
        ASSERT_EQ(d3d_->CreateDevice(0, kDevTypeHal, 0, 0, &params, &device_), kOk);
        ASSERT_NE(device_->GetBackend(), nullptr);
        const VertexElement elements[] = {{0, 0, kDeclFloat3, 0, 0, 0},
                                          {0, 12, kDeclColor, 0, 10, 0},
                                          {0, 16, kDeclFloat2, 0, 5, 0},
                                          kDeclEnd};
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), kOk);
        device_->SetVertexDeclaration(decl_);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device_->SetVertexShaderConstantF(0, identity, 4);
    }

    // Tests that start afresh call TearDown and SetUp themselves, so what goes is forgotten.
    void TearDown() override {
        for (Object* o : made_) o->Release();
        made_.clear();
        if (decl_) decl_->Release();
        decl_ = nullptr;
        if (device_) device_->Release();
        device_ = nullptr;
        if (d3d_) d3d_->Release();
        d3d_ = nullptr;
        UninstallDisplay();
    }

    void UseProgram(const std::string& vs, const std::string& ps) {
        VertexShader* v = nullptr;
        PixelShader* p = nullptr;
        ASSERT_EQ(device_->CreateVertexShader(vs.data(), uint32_t(vs.size()), &v), kOk);
        ASSERT_EQ(device_->CreatePixelShader(ps.data(), uint32_t(ps.size()), &p), kOk);
        made_.push_back(v);
        made_.push_back(p);
        device_->SetVertexShader(v);
        device_->SetPixelShader(p);
    }

    // A program that fills what it draws with `fill`'s value.
    void UseFillProgram(const Fill& fill) {
        UseProgram(kColourVs, std::string("// FillPs\n#version 330 core\n"
                                          "layout(location = 0) out vec4 oC0;\n"
                                          "void main() { oC0 = ") +
                                  fill.value + "; }\n");
    }

    // A white 4x4 texture on samplers 0-3.
    void BindWhite() {
        Texture* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &t), kOk);
        LockedRect r;
        ASSERT_EQ(t->LockRect(0, 0, &r), kOk);
        std::memset(r.bits, 0xFF, 4 * 4 * 4);
        t->UnlockRect(0, 0);
        made_.push_back(t);
        for (uint32_t s = 0; s < 4; ++s) device_->SetTexture(s, t);
    }

    // A texture (8x8 unless `edge` says) whose texels (B G R A) `texel`(x, y) gives.
    template <class Texel>
    Texture* PatternTexture(Texel texel, uint32_t edge = 8) {
        Texture* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(edge, edge, 1, 0, kFmtA8R8G8B8, kPoolManaged, &t), kOk);
        made_.push_back(t);
        LockedRect r;
        EXPECT_EQ(t->LockRect(0, 0, &r), kOk);
        for (uint32_t y = 0; y < edge; ++y)
            for (uint32_t x = 0; x < edge; ++x)
                std::memcpy(static_cast<uint8_t*>(r.bits) + (y * edge + x) * 4,
                            texel(x, y).data(), 4);
        t->UnlockRect(0, 0);
        return t;
    }

    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };

    void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, float z,
                  uint32_t colour) {
        const Vertex v[3] = {{x0, y0, z, colour, 0, 0}, {x1, y1, z, colour, 1, 0},
                             {x2, y2, z, colour, 0, 1}};
        ASSERT_EQ(device_->DrawPrimitiveUP(kPrimTriangleList, 1, v, sizeof(Vertex)), kOk);
    }

    // A frame cleared to 0x102030 under a white triangle whose program cannot draw: the clear
    // colour stays.
    void DrawNothingOverTheClear() {
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
        Triangle(-1, 1, 1, 1, -1, -1, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        EXPECT_EQ(Pixel(Frame(), 4, 4), 0x102030u);
    }

    std::vector<uint8_t> Frame() {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(ReadBackBuffer(*device_, &w, &h, &rgba));
        EXPECT_EQ(w, kSize);
        EXPECT_EQ(h, kSize);
        return rgba;
    }

    static uint32_t Pixel(const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y) {
        const uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    // The screenshots the next SetUp's display writes.
    std::vector<Screenshot> screenshots_;
    Direct3D* d3d_ = nullptr;
    Device* device_ = nullptr;
    VertexDeclaration* decl_ = nullptr;
    std::vector<Object*> made_;
};

TEST_F(GlDeviceTest, ClearAndDrawLandWhereTheDevicePutsThem) {
    UseProgram(kColourVs, kColourPs);
    device_->SetRenderState(kRsCullMode, 1);
    ASSERT_EQ(device_->BeginScene(), kOk);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFFFF0000u, 1.0f, 0);
    // A triangle over the top half only: clip y +1 is the top row of the device's frame.
    Triangle(-1, 1, 1, 1, -1, 0.1f, 0.5f, 0xFF00FF00u);
    device_->EndScene();
    const auto rgba = Frame();
    EXPECT_EQ(Pixel(rgba, 2, 2), 0x00FF00u) << "the top-left corner is drawn";
    EXPECT_EQ(Pixel(rgba, 2, kSize - 3), 0xFF0000u) << "the bottom keeps the clear colour";
    EXPECT_EQ(Pixel(rgba, kSize - 3, kSize - 3), 0xFF0000u);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The float registers live in one buffer per stage that every program shares: a program drawn
// after another reads what the first had, and a change is written once, only the registers it
// touched, whichever programs draw after it.
TEST_F(GlDeviceTest, TheRegistersReachEveryProgramAndOnlyWhatChangedIsWritten) {
    const std::string vs =
        "// BlockVs\n#version 330 core\n"
        "layout(std140) uniform VsRegisters { vec4 vc[256]; };\n"
        "layout(location = 0) in vec4 iPosition;\nout vec4 vD0;\n"
        "void main() {\n"
        "    vec4 p = vec4(dot(iPosition, vc[0]), dot(iPosition, vc[1]), dot(iPosition, vc[2]),\n"
        "                  dot(iPosition, vc[3]));\n"
        "    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);\n"
        "    vD0 = vc[10];\n"
        "}\n";
    const std::string fromVertex =
        "// VertexColourPs\n#version 330 core\nin vec4 vD0;\n"
        "layout(location = 0) out vec4 oC0;\nvoid main() { oC0 = vD0; }\n";
    const std::string fromPixel =
        "// RegisterPs\n#version 330 core\n"
        "layout(std140) uniform PsRegisters { vec4 pc[224]; };\n"
        "layout(location = 0) out vec4 oC0;\nvoid main() { oC0 = pc[5]; }\n";
    VertexShader* v = nullptr;
    PixelShader* a = nullptr;
    PixelShader* b = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(vs.data(), uint32_t(vs.size()), &v), kOk);
    ASSERT_EQ(device_->CreatePixelShader(fromVertex.data(), uint32_t(fromVertex.size()), &a), kOk);
    ASSERT_EQ(device_->CreatePixelShader(fromPixel.data(), uint32_t(fromPixel.size()), &b), kOk);
    made_.insert(made_.end(), {v, a, b});
    device_->SetVertexShader(v);
    device_->SetRenderState(kRsCullMode, 1);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    device_->SetVertexShaderConstantF(10, green, 1);
    device_->SetPixelShaderConstantF(5, blue, 1);
    // Program a over the top-left half, program b over the bottom-right one.
    auto frame = [&] {
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device_->SetPixelShader(a);
        Triangle(-1, 1, 1, 1, -1, -1, 0.5f, 0xFFFFFFFFu);
        device_->SetPixelShader(b);
        Triangle(1, 1, 1, -1, -1, -1, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
    };
    frame();
    auto rgba = Frame();
    EXPECT_EQ(Pixel(rgba, 4, 4), 0x00FF00u);
    EXPECT_EQ(Pixel(rgba, kSize - 5, kSize - 5), 0x0000FFu);
    const DeviceReport first = GetDeviceReport(*device_);
    // One register of the vertex stage changes: sixteen bytes are written, for both programs.
    device_->SetVertexShaderConstantF(10, red, 1);
    frame();
    rgba = Frame();
    EXPECT_EQ(Pixel(rgba, 4, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(rgba, kSize - 5, kSize - 5), 0x0000FFu) << "the pixel registers stay";
    const DeviceReport second = GetDeviceReport(*device_);
    EXPECT_EQ(second.constantUploads - first.constantUploads, 1u);
    EXPECT_EQ(second.constantBytes - first.constantBytes, 16u);
    // Registers set again to what they hold write nothing.
    device_->SetPixelShaderConstantF(5, blue, 1);
    frame();
    EXPECT_EQ(GetDeviceReport(*device_).constantBytes, second.constantBytes);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The adapter names the driver that draws (its vendor and renderer), not the recorder; once the
// device is gone the recorder's name is back.
TEST_F(GlDeviceTest, TheAdapterIsDescribedByTheDriverWhileTheDeviceLives) {
    AdapterIdentifier id;
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), kOk);
    const std::string description = id.description;
    EXPECT_FALSE(description.empty());
    EXPECT_NE(description, kRecordingAdapterDescription);
    for (char c : description) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << description;
    // Whatever the driver offers, asking is safe; without an extension the answer is 0.
    (void)device_->GetAvailableTextureMem();
    for (Object* o : made_) o->Release();
    made_.clear();
    if (decl_) decl_->Release();
    decl_ = nullptr;
    device_->Release();
    device_ = nullptr;
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), kOk);
    EXPECT_STREQ(id.description, kRecordingAdapterDescription);
}

// Presented under the offscreen video, whose window nothing shows, each frame stays in the back
// buffer: the read-back after the present and the frame's screenshot both hold it.
TEST_F(GlDeviceTest, APresentedFrameIsWhatTheReadBackAndItsScreenshotShow) {
    const uint32_t colours[2] = {0x204060u, 0x608020u};
    std::vector<std::string> paths;
    for (uint64_t frame = 1; frame <= 2; ++frame) {
        paths.push_back(::testing::TempDir() + "/presented_" + std::to_string(frame) + ".png");
        std::remove(paths.back().c_str());
        screenshots_.push_back({frame, paths.back(), ""});
    }
    TearDown();
    SetUp();
    StartScreenshotClock();
    for (const uint32_t colour : colours) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget, 0xFF000000u | colour, 1.0f, 0);
        device_->EndScene();
        ASSERT_EQ(device_->Present(nullptr, nullptr, 0, nullptr), kOk);
        EXPECT_EQ(Pixel(Frame(), kSize / 2, kSize / 2), colour);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(ReadPng(paths[i], &w, &h, &rgba)) << "no screenshot written";
        ASSERT_EQ(w, kSize);
        ASSERT_EQ(h, kSize);
        EXPECT_EQ(Pixel(rgba, kSize / 2, kSize / 2), colours[i]);
        std::remove(paths[i].c_str());
    }
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

TEST_F(GlDeviceTest, ClearWithRectanglesReachesOnlyThem) {
    UseProgram(kColourVs, kColourPs);
    ASSERT_EQ(device_->BeginScene(), kOk);
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
    const Rect r{0, 0, 8, 8};
    device_->Clear(1, &r, kClearTarget, 0xFF0000FFu, 1.0f, 0);
    device_->EndScene();
    const auto rgba = Frame();
    EXPECT_EQ(Pixel(rgba, 1, 1), 0x0000FFu);
    EXPECT_EQ(Pixel(rgba, 20, 20), 0x000000u);
}

// A whole clear whose targets hold its values already is left out; anything that may have
// written them since (a draw, a clear of a part, a copy into them, another value) makes the next
// clear happen.
TEST_F(GlDeviceTest, AClearOfTargetsThatHoldItAlreadyIsLeftOutUntilSomethingWritesThem) {
    constexpr uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u;
    struct Case {
        // R clear red, D red with depth 1, Z depth 1 only, B blue, P blue in the top-left 8 x 8,
        // Q red there,
        // G a green triangle over everything, M the same with colour writes off, W the same
        // with depth writes on, C a blue surface copied in whole.
        const char* steps;
        uint32_t centre, corner;
        uint64_t skipped;
    };
    const Case cases[] = {
        {"RR", kRed, kRed, 1},     {"RGR", kRed, kRed, 0},   {"RPR", kRed, kRed, 0},
        {"RCR", kRed, kRed, 0},    {"RBR", kRed, kRed, 0},   {"DRZ", kRed, kRed, 2},
        {"RZ", kRed, kRed, 0},     {"DGZ", kGreen, kGreen, 1}, {"RPP", kRed, 0x0000FFu, 0},
        {"RMR", kRed, kRed, 1},    {"DWZ", kGreen, kGreen, 0}, {"DWR", kRed, kRed, 0},
        {"RQ", kRed, kRed, 1},     {"QR", kRed, kRed, 0},    {"RPQR", kRed, kRed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        TearDown();
        SetUp();
        UseProgram(kColourVs, kColourPs);
        device_->SetRenderState(kRsCullMode, 1);
        device_->SetRenderState(kRsZEnable, 0);
        Surface* back = nullptr;
        ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
        Texture* blueTexture = nullptr;
        ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, kUsageRenderTarget, kFmtA8R8G8B8,
                                         kPoolDefault, &blueTexture),
                  kOk);
        made_.push_back(blueTexture);
        Surface* blue = nullptr;
        ASSERT_EQ(blueTexture->GetSurfaceLevel(0, &blue), kOk);
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->SetRenderTarget(0, blue);
        device_->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0);
        device_->SetRenderTarget(0, back);
        const uint64_t before = GetDeviceReport(*device_).skippedClears;
        const Rect corner{0, 0, 8, 8};
        for (const char* step = c.steps; *step != 0; ++step) {
            switch (*step) {
                case 'R': device_->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0); break;
                case 'D':
                    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFFFF0000u, 1.0f, 0);
                    break;
                case 'Z': device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0); break;
                case 'B': device_->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0); break;
                case 'P': device_->Clear(1, &corner, kClearTarget, 0xFF0000FFu, 1.0f, 0); break;
                case 'Q': device_->Clear(1, &corner, kClearTarget, 0xFFFF0000u, 1.0f, 0); break;
                case 'G': Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFF00FF00u); break;
                case 'M':
                    device_->SetRenderState(kRsColorWriteEnable, 0);
                    Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFF00FF00u);
                    device_->SetRenderState(kRsColorWriteEnable, 0xF);
                    break;
                case 'W':
                    device_->SetRenderState(kRsZEnable, 1);
                    device_->SetRenderState(kRsZWriteEnable, 1);
                    device_->SetRenderState(kRsZFunc, 8);
                    Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFF00FF00u);
                    device_->SetRenderState(kRsZEnable, 0);
                    break;
                case 'C':
                    device_->EndScene();
                    ASSERT_EQ(device_->StretchRect(blue, nullptr, back, nullptr, kTexfNone), kOk);
                    ASSERT_EQ(device_->BeginScene(), kOk);
                    break;
            }
        }
        device_->EndScene();
        const auto rgba = Frame();
        EXPECT_EQ(Pixel(rgba, kSize / 2, kSize / 2), c.centre);
        EXPECT_EQ(Pixel(rgba, 1, 1), c.corner);
        EXPECT_EQ(GetDeviceReport(*device_).skippedClears - before, c.skipped);
        EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
        blue->Release();
        back->Release();
    }
}

// The driver's multisampling is offered (llvmpipe gives 4 samples): a back buffer of 4 samples
// blends the pixels a triangle's slanted edge crosses, where one sample leaves each pixel whole;
// a reset switches between the two, and a scaled copy reaches the samples.
TEST_F(GlDeviceTest, FourSamplesBlendTheEdgePixelsAndAResetSwitchesThemOnAndOff) {
    uint32_t levels = 0;
    ASSERT_EQ(d3d_->CheckDeviceMultiSampleType(0, kDevTypeHal, kFmtX8R8G8B8, true, 4, &levels),
              kOk)
        << "the driver gives " << ProbedMaxSamples() << " samples at most";
    EXPECT_EQ(levels, 1u);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, kDevTypeHal, kFmtD24S8, true, 4, &levels), kOk);
    const auto blendedEdge = [&](const char* when) {
        // A reset takes the device's states back to their defaults.
        device_->SetVertexDeclaration(decl_);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device_->SetVertexShaderConstantF(0, identity, 4);
        UseProgram(kColourVs, kColourPs);
        device_->SetRenderState(kRsCullMode, 1);
        EXPECT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        // The top-left half: its edge runs corner to corner.
        Triangle(-1, 1, 1, 1, -1, -1, 0.5f, 0xFF00FF00u);
        device_->EndScene();
        EXPECT_EQ(device_->Present(nullptr, nullptr, 0, nullptr), kOk);
        const auto rgba = Frame();
        uint32_t blended = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                const uint32_t g = (Pixel(rgba, x, y) >> 8) & 0xFF;
                blended += g > 0 && g < 255 ? 1 : 0;
            }
        EXPECT_EQ(Pixel(rgba, 2, 2), 0x00FF00u) << when;
        EXPECT_EQ(Pixel(rgba, kSize - 3, kSize - 3), 0x000000u) << when;
        EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u) << when;
        return blended;
    };
    EXPECT_EQ(blendedEdge("one sample"), 0u);
    PresentParameters params;
    params.backBufferWidth = kSize;
    params.backBufferHeight = kSize;
    params.windowed = true;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = kFmtD24S8;
    params.presentationInterval = kPresentIntervalImmediate;
    params.multiSampleType = 4;
    ASSERT_EQ(device_->Reset(&params), kOk);
    EXPECT_GE(blendedEdge("four samples"), kSize / 2) << "about one pixel a row";
    // A copy into the samples, scaled from a smaller target, lands in the frame.
    Surface* back = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
    Texture* red = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault,
                                     &red),
              kOk);
    Surface* level = nullptr;
    ASSERT_EQ(red->GetSurfaceLevel(0, &level), kOk);
    ASSERT_EQ(device_->BeginScene(), kOk);
    // The one-sample target is cleared with the multisampled depth still bound: the depth is
    // left out of that clear, the clear is not.
    const uint64_t skippedBefore = GetDeviceReport(*device_).skippedClears;
    device_->SetRenderTarget(0, level);
    device_->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0);
    EXPECT_EQ(GetDeviceReport(*device_).skippedClears, skippedBefore);
    device_->SetRenderTarget(0, back);
    const Rect corner{0, 0, 16, 16};
    device_->StretchRect(level, nullptr, back, &corner, kTexfLinear);
    device_->EndScene();
    const auto copied = Frame();
    EXPECT_EQ(Pixel(copied, 4, 4), 0xFF0000u) << "the copy";
    EXPECT_EQ(Pixel(copied, kSize - 3, kSize - 3), 0x000000u) << "the samples outside it stay";
    level->Release();
    red->Release();
    back->Release();
    params.multiSampleType = 0;
    ASSERT_EQ(device_->Reset(&params), kOk);
    EXPECT_EQ(blendedEdge("one sample again"), 0u);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

TEST_F(GlDeviceTest, NearerSurfaceHidesTheFartherOneWhateverTheOrder) {
    UseProgram(kColourVs, kColourPs);
    device_->SetRenderState(kRsCullMode, 1);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZFunc, 4);
    ASSERT_EQ(device_->BeginScene(), kOk);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    Triangle(-1, 1, 1, 1, -1, -1, 0.2f, 0xFF0000FFu);  // near, drawn first
    Triangle(-1, 1, 1, 1, -1, -1, 0.8f, 0xFFFF0000u);  // far, drawn over it
    device_->EndScene();
    EXPECT_EQ(Pixel(Frame(), 4, 4), 0x0000FFu);
}

TEST_F(GlDeviceTest, DefaultCullingDropsCounterClockwiseTriangles) {
    UseProgram(kColourVs, kColourPs);
    // The device's default culls triangles that wind counter-clockwise on its screen.
    ASSERT_EQ(device_->GetRenderStateValue(kRsCullMode), 3u);
    ASSERT_EQ(device_->BeginScene(), kOk);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    // Clockwise on screen (top-left, top-right, bottom-left): drawn, green.
    Triangle(-1, 1, 1, 1, -1, -1, 0.5f, 0xFF00FF00u);
    // Counter-clockwise over the bottom-right: culled.
    Triangle(1, -1, 1, 1, -1, -1, 0.5f, 0xFFFF0000u);
    device_->EndScene();
    const auto rgba = Frame();
    EXPECT_EQ(Pixel(rgba, 4, 4), 0x00FF00u);
    EXPECT_EQ(Pixel(rgba, kSize - 4, kSize - 4), 0x000000u);
}

TEST_F(GlDeviceTest, ProgramThatDoesNotCompileSkipsItsDrawsAndTheFrameGoesOn) {
    UseProgram("// Broken\nvs_2_0 not a program", kColourPs);
    ASSERT_EQ(device_->BeginScene(), kOk);
    device_->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0);
    Triangle(-1, 1, 1, 1, -1, -1, 0.5f, 0xFFFFFFFFu);
    device_->EndScene();
    EXPECT_EQ(device_->Present(nullptr, nullptr, 0, nullptr), kOk);
    EXPECT_EQ(Pixel(Frame(), 4, 4), 0x102030u);
    const DeviceReport report = GetDeviceReport(*device_);
    EXPECT_EQ(report.failedPrograms, 1u);
    EXPECT_EQ(report.skippedDraws, 1u);
    EXPECT_EQ(report.glErrors, 0u);
}

// A screen quad drawn as the passes draw theirs (from -0.5 to the size less half a pixel, through
// the screen matrix, the texture's corners at its corners) maps every texel onto its pixel:
// the device's pixel centres lie on whole coordinates. A picture half a pixel off would read
// between texels, blurred by the linear filter and a pixel over with the point filter.
TEST_F(GlDeviceTest, AScreenQuadMapsItsTexelsOneToOneOntoThePixels) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    UseProgram(vertex.at("ScreenRect_VS"), pixel.at("ScreenRect_PS"));
    const auto texel = [](uint32_t x, uint32_t y) {
        return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 4), uint8_t(((x * 7) ^ y) * 4),
                                      255};
    };
    device_->SetTexture(0, PatternTexture(texel, kSize));
    // The screen matrix of the passes' quads, rows transposed into c0-c3.
    const float w = float(kSize), h = float(kSize);
    const float screen[16] = {2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(0, screen, 4);
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 0xFFFFFFFFu, 0, 0},
                            {w - 0.5f, -0.5f, 0.5f, 0xFFFFFFFFu, 1, 0},
                            {w - 0.5f, h - 0.5f, 0.5f, 0xFFFFFFFFu, 1, 1},
                            {-0.5f, h - 0.5f, 0.5f, 0xFFFFFFFFu, 0, 1}};
    device_->SetRenderState(kRsCullMode, 1);
    const struct {
        const char* filter;
        uint32_t value;
    } filters[] = {{"point", 1}, {"linear", 2}};
    for (const auto& f : filters) {
        SCOPED_TRACE(f.filter);
        for (uint32_t state : {kSampMinFilter, kSampMagFilter, kSampMipFilter})
            device_->SetSamplerState(0, state, f.value);
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, quad, sizeof(Vertex)), kOk);
        device_->EndScene();
        const auto rgba = Frame();
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                const auto t = texel(x, y);
                const uint32_t want = uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0];
                if (Pixel(rgba, x, y) != want && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex
                                  << Pixel(rgba, x, y) << ", its texel " << want;
            }
        EXPECT_EQ(wrong, 0u);
    }
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The alpha test the device does after the program: a texel whose alpha fails the comparison
// leaves the pixel as it was, one that passes draws; with the test off or comparing "always"
// everything draws, and switched on again it holds again (the program runs in two forms, the
// one without the test where it cannot fail).
TEST_F(GlDeviceTest, TheAlphaTestKeepsOnlyThePixelsWhoseAlphaPasses) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    UseProgram(vertex.at("ScreenRect_VS"), pixel.at("ScreenRect_PS"));
    // Left half alpha 0x40, right half 0xC0, both white.
    device_->SetTexture(0, PatternTexture([](uint32_t x, uint32_t) {
        return std::array<uint8_t, 4>{255, 255, 255, uint8_t(x < 4 ? 0x40 : 0xC0)};
    }));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(0, identity, 4);
    for (uint32_t state : {kSampMinFilter, kSampMagFilter}) device_->SetSamplerState(0, state, 1);
    const Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                            {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0},
                            {1, -1, 0.5f, 0xFFFFFFFFu, 1, 1},
                            {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1}};
    device_->SetRenderState(kRsCullMode, 1);
    device_->SetRenderState(kRsAlphaRef, 0x80);
    const struct {
        const char* what;
        uint32_t enable, func;
        bool left, right;  // drawn
    } cases[] = {
        {"off", 0, 5, true, true},
        {"greater", 1, 5, false, true},
        {"off again", 0, 5, true, true},
        {"less, on again", 1, 2, true, false},
        {"always", 1, 8, true, true},
        {"never", 1, 1, false, false},
        {"greater again", 1, 5, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device_->SetRenderState(kRsAlphaTestEnable, c.enable);
        device_->SetRenderState(kRsAlphaFunc, c.func);
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000080u, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, quad, sizeof(Vertex)), kOk);
        device_->EndScene();
        const auto rgba = Frame();
        EXPECT_EQ(Pixel(rgba, kSize / 4, kSize / 2), c.left ? 0xFFFFFFu : 0x000080u);
        EXPECT_EQ(Pixel(rgba, kSize * 3 / 4, kSize / 2), c.right ? 0xFFFFFFu : 0x000080u);
    }
    EXPECT_EQ(GetDeviceReport(*device_).failedPrograms, 0u);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The fog the device lays over the program's colour by the point's depth in the view, toward
// the fog colour: half way at the middle of its range, none with the fog off, and again once it
// is on again (the program runs in a form without the fog while it is off).
TEST_F(GlDeviceTest, TheFogMixesTowardItsColourOnlyWhileItIsOn) {
    constexpr uint32_t kFogEnable = 28, kFogColor = 34, kFogStart = 36, kFogEnd = 37;
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    UseProgram(vertex.at("ScreenRect_VS"), pixel.at("ScreenRect_PS"));
    device_->SetTexture(0, PatternTexture([](uint32_t, uint32_t) {
        return std::array<uint8_t, 4>{255, 255, 255, 255};
    }));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(0, identity, 4);
    // The quad lies at depth 1 in the view (its clip w), the middle of the range 0 to 2.
    const auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    device_->SetRenderState(kFogColor, 0xFF000000u);
    device_->SetRenderState(kFogStart, bits(0.0f));
    device_->SetRenderState(kFogEnd, bits(2.0f));
    const Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                            {1, 1, 0.5f, 0xFFFFFFFFu, 1, 0},
                            {1, -1, 0.5f, 0xFFFFFFFFu, 1, 1},
                            {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 1}};
    device_->SetRenderState(kRsCullMode, 1);
    for (const uint32_t fog : {0u, 1u, 0u, 1u}) {
        SCOPED_TRACE(fog != 0 ? "fog on" : "fog off");
        device_->SetRenderState(kFogEnable, fog);
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000080u, 1.0f, 0);
        ASSERT_EQ(device_->DrawPrimitiveUP(kPrimTriangleFan, 2, quad, sizeof(Vertex)), kOk);
        device_->EndScene();
        const uint32_t red = Pixel(Frame(), kSize / 2, kSize / 2) >> 16;
        if (fog != 0) {
            EXPECT_NEAR(double(red), 127.5, 1.5);
        } else {
            EXPECT_EQ(red, 255u);
        }
    }
    EXPECT_EQ(GetDeviceReport(*device_).failedPrograms, 0u);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// A program pair whose stages compile but do not meet (the pixel program reads an input of
// another type than the vertex program writes) is named once and its draws are skipped, in
// whichever forms the alpha test and the fog ask for.
TEST_F(GlDeviceTest, APairThatDoesNotLinkIsNamedOnceWhateverItsForm) {
    UseProgram(kColourVs, "// MismatchedPs\n#version 330 core\nin vec3 vD0;\n"
                          "layout(location = 0) out vec4 oC0;\n"
                          "void main() { oC0 = vec4(vD0, 1.0); }\n");
    device_->SetRenderState(kRsAlphaRef, 0x80);
    device_->SetRenderState(kRsAlphaFunc, 5);
    for (const uint32_t alphaTest : {0u, 1u, 0u}) {
        device_->SetRenderState(kRsAlphaTestEnable, alphaTest);
        DrawNothingOverTheClear();
    }
    const DeviceReport report = GetDeviceReport(*device_);
    EXPECT_EQ(report.failedPrograms, 1u);
    EXPECT_EQ(report.skippedDraws, 3u);
    EXPECT_EQ(report.glErrors, 0u);
}

// An empty program text (a shader table's entry with no body) is refused before the driver sees
// it: no GL error is left behind and the frame goes on.
TEST_F(GlDeviceTest, EmptyProgramSkipsItsDrawsWithoutAGlError) {
    VertexShader* v = nullptr;
    ASSERT_EQ(device_->CreateVertexShader("", 0, &v), kOk);
    made_.push_back(v);
    UseProgram(kColourVs, kColourPs);
    device_->SetVertexShader(v);
    DrawNothingOverTheClear();
    const DeviceReport report = GetDeviceReport(*device_);
    EXPECT_EQ(report.skippedDraws, 1u);
    EXPECT_EQ(report.glErrors, 0u);
}

TEST_F(GlDeviceTest, TextureOfUnknownFormatIsRefusedByName) {
    Texture* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, 0x12345678u, kPoolManaged, &t), kErrInvalidCall);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(device_->CreateTexture(1u << 20, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &t),
              kErrInvalidCall);
    EXPECT_EQ(GetDeviceReport(*device_).refusedTextures, 2u);
}

// Float render targets are read back whole: a target a program filled with finite values has
// none that is not, one filled with NaN has one per texel in its one channel.
TEST_F(GlDeviceTest, FloatTargetsAreReadBackAndTheirNonFiniteValuesCounted) {
    for (const Fill& c : kFills) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        EXPECT_EQ(CheckFloatTargets(*device_).targets, 0u);
        UseFillProgram(c);
        Texture* target = nullptr;
        ASSERT_EQ(device_->CreateTexture(kEdge, kEdge, 1, kUsageRenderTarget, kFmtR32F,
                                         kPoolDefault, &target),
                  kOk);
        made_.push_back(target);
        Surface* surface = nullptr;
        Surface* back = nullptr;
        ASSERT_EQ(target->GetSurfaceLevel(0, &surface), kOk);
        ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
        device_->SetRenderTarget(0, surface);
        device_->SetRenderState(kRsCullMode, 1);
        device_->SetRenderState(kRsZEnable, 0);
        ASSERT_EQ(device_->BeginScene(), kOk);
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        device_->SetRenderTarget(0, back);
        surface->Release();
        back->Release();
        const FloatTargetReport report = CheckFloatTargets(*device_);
        EXPECT_EQ(report.targets, 1u);
        EXPECT_EQ(report.values, uint64_t(kEdge) * kEdge * 4);
        EXPECT_EQ(report.nonFinite, c.nonFinite);
        EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
    }
}

// The colour targets of the frame presented last are read back whatever their format: a float
// target filled with NaN shows one non-finite value per texel, a finite one none; a fixed-point
// target a program filled reads back lit in every texel; a copy's destination counts as drawn;
// a target the frame did not touch, and the frame before, are not listed.
TEST_F(GlDeviceTest, FrameTargetsAreTheOnesTheFrameDrewAndReadBackWhole) {
    for (const Fill& c : kFills) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        UseFillProgram(c);
        Surface* back = nullptr;
        ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
        // A float target and a fixed-point one drawn, a second fixed-point one filled by a copy,
        // and one left alone.
        const uint32_t formats[4] = {kFmtR32F, kFmtA8R8G8B8, kFmtA8R8G8B8, kFmtX8R8G8B8};
        Surface* surfaces[4] = {};
        for (uint32_t i = 0; i < 4; ++i) {
            Texture* target = nullptr;
            ASSERT_EQ(device_->CreateTexture(kEdge, kEdge >> i, 1, kUsageRenderTarget, formats[i],
                                             kPoolDefault, &target),
                      kOk);
            made_.push_back(target);
            ASSERT_EQ(target->GetSurfaceLevel(0, &surfaces[i]), kOk);
        }
        device_->SetRenderState(kRsCullMode, 1);
        device_->SetRenderState(kRsZEnable, 0);
        // A frame that draws only into the one left alone later: it is not the frame listed.
        device_->SetRenderTarget(0, surfaces[3]);
        ASSERT_EQ(device_->BeginScene(), kOk);
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        device_->SetRenderTarget(0, back);
        ASSERT_EQ(device_->Present(nullptr, nullptr, 0, nullptr), kOk);
        ASSERT_EQ(CheckFrameTargets(*device_).size(), 1u);
        ASSERT_EQ(device_->BeginScene(), kOk);
        for (uint32_t i = 0; i < 2; ++i) {
            device_->SetRenderTarget(0, surfaces[i]);
            Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        }
        device_->EndScene();
        ASSERT_EQ(device_->StretchRect(surfaces[1], nullptr, surfaces[2], nullptr, kTexfNone),
                  kOk);
        device_->SetRenderTarget(0, back);
        ASSERT_EQ(device_->Present(nullptr, nullptr, 0, nullptr), kOk);
        const std::vector<FrameTarget> targets = CheckFrameTargets(*device_);
        ASSERT_EQ(targets.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const uint64_t texels = uint64_t(kEdge) * (kEdge >> i);
            EXPECT_EQ(targets[i].format, formats[i]);
            EXPECT_EQ(targets[i].width, kEdge);
            EXPECT_EQ(targets[i].height, kEdge >> i);
            EXPECT_EQ(targets[i].floating, i == 0);
            EXPECT_EQ(targets[i].nonFinite, i == 0 ? c.nonFinite : 0u);
            // The float target's one channel is its colour; the fixed-point targets hold the
            // program's green and blue, in the copy too.
            EXPECT_EQ(targets[i].litTexels, i == 0 && c.nonFinite != 0 ? 0u : texels);
        }
        for (Surface* surface : surfaces) surface->Release();
        back->Release();
        EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
    }
}

// Every program pair of the technique list compiles, links and draws something on a small
// mesh: the frame differs from its clear colour where the mesh lies.
TEST_F(GlDeviceTest, EveryTechniqueProgramDrawsOnASmallMesh) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    for (auto& [k, v] : Programs("VsBgShader.txt", "prelude.vert")) vertex[k] = v;
    for (auto& [k, v] : Programs("PsBgShader.txt", "prelude.frag")) pixel[k] = v;
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(pixel.empty());
    BindWhite();
    device_->SetRenderState(kRsCullMode, 1);
    // Every matrix a technique uploads (registers 0-47, four at a time) is the identity, so a
    // program draws the mesh whichever of them places it.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t r = 0; r < 48; r += 4) device_->SetVertexShaderConstantF(r, identity, 4);
    // The layer shadow's height range (c53-c55) takes in every height, so the base layer casts.
    const float range[12] = {-100, 1, 0, 0, -0.01f, 1, 0, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(53, range, 3);
    std::istringstream lines(ReadText(SourceDir() + "/data-src/shader/setting_technique.txt"));
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, vs, ps;
        words >> name >> vs >> ps;
        SCOPED_TRACE(name);
        ASSERT_TRUE(vertex.count(vs)) << vs;
        ASSERT_TRUE(pixel.count(ps)) << ps;
        UseProgram(vertex[vs], pixel[ps]);
        const uint64_t failedBefore = GetDeviceReport(*device_).failedPrograms;
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF4080C0u, 1.0f, 0);
        Triangle(-1, 1, 1, 1, -1, -1, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        EXPECT_EQ(GetDeviceReport(*device_).failedPrograms, failedBefore);
        EXPECT_NE(Pixel(Frame(), 4, 4), 0x4080C0u) << "nothing drawn";
        ++checked;
    }
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
    EXPECT_GT(checked, 0);
}

// The stage's and the fighters' programs take the fighters' shadow map on sampler 7 at the
// place the shadow constants (c176-c187) and the world rows (c36-c38) give: a ground quad over
// a map whose left texel holds a caster nearer the light than the ground is darker on the left
// than on the right, where the map holds its clear depth; a caster behind the ground shadows
// nothing.
TEST_F(GlDeviceTest, TheSampleProgramsTakeTheFightersShadowMap) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    BindWhite();
    device_->SetRenderState(kRsCullMode, 1);
    // World, both shadow-map matrices: identity; the texture-space matrix from clip space, as
    // registers hold a matrix transposed (one output component a register).
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float texture[16] = {0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(36, identity, 3);
    device_->SetVertexShaderConstantF(176, identity, 4);
    device_->SetVertexShaderConstantF(180, identity, 4);
    device_->SetVertexShaderConstantF(184, texture, 4);
    const struct {
        const char* program;
        uint8_t casterDepth;  // of the left texel, over 255; the ground lies at 0.5
        bool shadowed;
    } cases[] = {
        {"Plain_W", 51, true},
        {"Standard_W", 51, true},
        {"Plain_W", 200, false},
        {"Standard_W", 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " caster depth " + std::to_string(c.casterDepth));
        Texture* map = nullptr;
        ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, kFmtA8R8G8B8, kPoolManaged, &map), kOk);
        made_.push_back(map);
        LockedRect r;
        ASSERT_EQ(map->LockRect(0, 0, &r), kOk);
        const uint8_t texels[8] = {0, 0, c.casterDepth, 255, 255, 255, 255, 255};  // B G R A
        std::memcpy(r.bits, texels, sizeof texels);
        map->UnlockRect(0, 0);
        device_->SetTexture(7, map);
        UseProgram(vertex.at("ModelShadowed_W_VS"), pixel.at(std::string(c.program) + "_PS"));
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        const auto rgba = Frame();
        const uint32_t left = Pixel(rgba, kSize / 4, kSize / 2) & 0xFF;
        const uint32_t right = Pixel(rgba, 3 * kSize / 4, kSize / 2) & 0xFF;
        std::printf("%s, caster depth %u: left %u, right %u\n", c.program, c.casterDepth, left,
                    right);
        EXPECT_GT(right, 0u) << "the ground is black";
        if (c.shadowed)
            EXPECT_LT(left + 40, right) << "no shadow where the caster lies nearer the light";
        else
            EXPECT_EQ(left, right) << "a shadow from a caster behind the ground";
    }
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// A fighter's program over a surface seen edge-on (no normal: all of it lies on the silhouette)
// under a grey light: the neutral registers leave its shaded colour; the outline paints it in
// the outline's colour; the special look adds its colour; the registers put back to 0 give the
// shaded colour again; a colour fade at full strength tints the shaded colour instead of
// painting the fade's colour flat.
TEST_F(GlDeviceTest, TheFightersProgramsShowTheirLookOutlineAndFadeOnlyWhileSet) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    BindWhite();
    device_->SetRenderState(kRsCullMode, 1);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetVertexShaderConstantF(0, identity, 4);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float direction[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    const float light[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    device_->SetPixelShaderConstantF(61, ambient, 1);
    device_->SetPixelShaderConstantF(64, direction, 1);
    device_->SetPixelShaderConstantF(65, light, 1);
    UseProgram(vertex.at("ModelShadowed_W_VS"), pixel.at("Standard_W_PS"));
    const auto draw = [&] {
        EXPECT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        const uint32_t p = Pixel(Frame(), kSize / 2, kSize / 2);
        return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    };
    const float none[4][4] = {};
    const auto neutral = [&] {
        device_->SetPixelShaderConstantF(56, &none[0][0], 1);
        device_->SetPixelShaderConstantF(100, &none[0][0], 4);
        device_->SetPixelShaderConstantF(51, &none[0][0], 3);
    };
    neutral();
    const std::array<int, 3> shaded = draw();
    EXPECT_NEAR(shaded[0], 128, 3) << "ambient and light: half of white";
    EXPECT_EQ(shaded[0], shaded[2]);

    const float outline[2][4] = {{8, 4, 6, 3}, {1, 0, 0, 1}};
    device_->SetPixelShaderConstantF(102, outline[0], 2);
    EXPECT_EQ(draw(), (std::array<int, 3>{255, 0, 0})) << "the outline's colour";
    neutral();
    const float look[4] = {0.0f, 0.5f, 0.0f, 0.0f};
    device_->SetPixelShaderConstantF(56, look, 1);
    const std::array<int, 3> looked = draw();
    EXPECT_GT(looked[1], shaded[1] + 60) << "the look's green laid on";
    EXPECT_NEAR(looked[0], shaded[0], 2);
    neutral();
    EXPECT_EQ(draw(), shaded) << "the neutral registers show no look and no outline";

    const float fade[4] = {0.2f, 0.4f, 1.0f, 1.0f};
    device_->SetPixelShaderConstantF(51, fade, 1);
    const std::array<int, 3> faded = draw();
    EXPECT_NEAR(faded[2], shaded[2], 3) << "the shading stays under the tint";
    EXPECT_NEAR(faded[0], shaded[0] / 5, 3);
    EXPECT_EQ(GetDeviceReport(*device_).failedPrograms, 0u);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The full-screen programs of the battle's passes read only the samplers and pixel registers
// their pass gives them (and the quad's two texture coordinates): drawn twice with everything
// else set to two different leftovers, each draws the same picture. A program that reads a
// sampler or register its pass leaves as the draws before left it draws whatever that was.
TEST_F(GlDeviceTest, ThePassProgramsReadOnlyWhatTheirPassesGiveThem) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    struct Given {
        int first, count;
    };
    const struct {
        const char* program;
        uint32_t samplers;  // the bits of the samplers the pass binds
        std::vector<Given> registers;
    } cases[] = {
        {"NineConeFilter", 1u << 0, {}},
        {"GaussFilter", 1u << 0, {{16, 13}, {32, 13}}},
        {"MotionBlurFilter", 3u, {{3, 1}}},
        {"MotionBlurStretchFilter", 3u, {{3, 1}}},
        {"MotionBlurStretchExtraFilter", 3u, {{3, 1}}},
        {"AddMultiTex", 15u, {{2, 2}}},
        {"AddLowRez", 3u, {}},
        {"AddMrtGlareFilter", 3u, {}},
        {"MrtDofFilter", 3u, {}},
        {"MrtDofContrastFilter", 3u, {{12, 3}}},
        {"ContrastFilter", 1u, {{12, 3}}},
        {"ContrastFilterMask", 1u, {{12, 3}}},
        {"ContrastFilterMaskRev", 1u, {{12, 3}}},
        {"ContrastFilterSSAA", 1u, {{12, 3}}},
        {"GradFilterBgOnly", 0u, {}},
        {"ColorToDepth", 1u, {{136, 2}}},
        {"DistanceVelocity", 0u, {}},
        {"EdgeDetectLap", 1u | 1u << 10 | 1u << 11, {{1, 1}, {3, 1}}},
        {"EdgeDetectSubColorMask", 1u | 1u << 10 | 1u << 11, {{1, 1}, {3, 1}}},
    };
    // What the pass gives: on each sampler a picture of its own with detail in every channel.
    const auto texture = [&](auto texel) { return PatternTexture(texel); };
    Texture* given[16] = {};
    for (uint32_t s = 0; s < 16; ++s)
        given[s] = texture([s](uint32_t x, uint32_t y) {
            return std::array<uint8_t, 4>{uint8_t(x * 32 + s * 7), uint8_t(y * 32 + s * 13),
                                          uint8_t(((x + s) ^ y) * 32),
                                          uint8_t(64 + ((x + y + s) % 16) * 12)};
        });
    Texture* leftovers[2] = {
        texture([](uint32_t, uint32_t) { return std::array<uint8_t, 4>{0, 0, 0, 0}; }),
        texture([](uint32_t x, uint32_t) {
            return std::array<uint8_t, 4>{uint8_t(200 - x * 20), 40, 250, 255};
        })};
    const float leftoverValues[2] = {0.0f, 0.37f};
    // The quad: two texture coordinates, the second a small tap step.
    struct QuadVertex {
        float x, y, z;
        uint32_t colour;
        float u, v, u1, v1;
    };
    const VertexElement elements[] = {{0, 0, kDeclFloat3, 0, 0, 0},
                                      {0, 12, kDeclColor, 0, 10, 0},
                                      {0, 16, kDeclFloat2, 0, 5, 0},
                                      {0, 24, kDeclFloat2, 0, 5, 1},
                                      kDeclEnd};
    VertexDeclaration* quad = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &quad), kOk);
    made_.push_back(quad);
    device_->SetVertexDeclaration(quad);
    const float step = 1.0f / 8.0f;
    const QuadVertex v[4] = {{-1, 1, 0.5f, 0xFF80C040u, 0, 0, step, step},
                             {1, 1, 0.5f, 0xFF80C040u, 1, 0, step, step},
                             {-1, -1, 0.5f, 0xFF80C040u, 0, 1, step, step},
                             {1, -1, 0.5f, 0xFF80C040u, 1, 1, step, step}};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device_->SetRenderState(kRsCullMode, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string vs =
            c.program == std::string("DistanceVelocity") ? "DistanceVelocity_VS" : "ScreenRect_VS";
        ASSERT_TRUE(pixel.count(std::string(c.program) + "_PS"));
        UseProgram(vertex.at(vs), pixel.at(std::string(c.program) + "_PS"));
        std::vector<uint8_t> pictures[2];
        for (int run = 0; run < 2; ++run) {
            // Everything the pass does not give holds this run's leftovers.
            std::vector<float> registers(224 * 4, leftoverValues[run]);
            for (const Given& g : c.registers)
                for (int r = g.first; r < g.first + g.count; ++r)
                    for (int k = 0; k < 4; ++k) registers[size_t(r) * 4 + k] = 0.25f + 0.125f * k;
            device_->SetPixelShaderConstantF(0, registers.data(), 224);
            for (uint32_t s = 0; s < 16; ++s)
                device_->SetTexture(s, (c.samplers >> s & 1u) != 0 ? given[s] : leftovers[run]);
            // The vertex side as the passes set it: the quad through c0-c3, the radial blur's
            // view rows and vector.
            device_->SetVertexShaderConstantF(0, identity, 4);
            device_->SetVertexShaderConstantF(4, identity, 4);
            const float radial[4] = {0.25f, -0.25f, 0.5f, 0.5f};
            device_->SetVertexShaderConstantF(90, radial, 1);
            ASSERT_EQ(device_->BeginScene(), kOk);
            device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030u, 1.0f, 0);
            ASSERT_EQ(device_->DrawPrimitiveUP(kPrimTriangleStrip, 2, v, sizeof(QuadVertex)), kOk);
            device_->EndScene();
            pictures[run] = Frame();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "the picture follows what the pass leaves";
        EXPECT_NE(Pixel(pictures[0], kSize / 2, kSize / 2), 0x102030u) << "nothing drawn";
    }
    device_->SetVertexDeclaration(decl_);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The composites blend their program's picture over the sharp one by its alpha: the depth of
// field lays its blurred picture only where the second target puts the point outside the
// focused range, and the motion blur only where the velocity target says the point moves.
TEST_F(GlDeviceTest, TheBlurProgramsLayTheirPictureOnlyWhereThePointIsBlurred) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    const auto solid = [&](std::array<uint8_t, 4> bgra) {
        return PatternTexture([bgra](uint32_t, uint32_t) { return bgra; });
    };
    Texture* blurred = solid({255, 0, 0, 255});  // blue, as B G R A
    const struct {
        const char* program;
        std::array<uint8_t, 4> second;  // what s1 holds (B G R A)
        bool laid;
    } cases[] = {
        // The second target's alpha: where the point lies in the depth-of-field range.
        {"MrtDofFilter", {0, 0, 0, 128}, false},
        {"MrtDofFilter", {0, 0, 0, 0}, true},
        {"MrtDofFilter", {0, 0, 0, 255}, true},
        // The velocity target: 0.5 in red and green is a still point.
        {"MotionBlurFilter", {0, 128, 128, 255}, false},
        {"MotionBlurFilter", {0, 128, 255, 255}, true},
    };
    device_->SetRenderState(kRsCullMode, 1);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, 5);   // source alpha
    device_->SetRenderState(kRsDestBlend, 6);  // one minus source alpha
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " over " + std::to_string(c.second[2]) + ", " +
                     std::to_string(c.second[1]) + ", alpha " + std::to_string(c.second[3]));
        UseProgram(vertex.at("ScreenRect_VS"), pixel.at(std::string(c.program) + "_PS"));
        device_->SetTexture(0, blurred);
        device_->SetTexture(1, solid(c.second));
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFFFF0000u, 1.0f, 0);
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        EXPECT_EQ(Pixel(Frame(), kSize / 2, kSize / 2), c.laid ? 0x0000FFu : 0xFF0000u);
    }
    device_->SetRenderState(kRsAlphaBlendEnable, 0);
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

// The background projection from caster to ground: the casters draw onto the projection map
// where the shadow light's c16-c19 puts them (not where the camera's c0-c3 would), the base
// layer leaves the map alone outside its height range and casts its range colour inside it, and
// the ground darkens where the map, placed by its texture-space c20-c23, holds a shadow.
TEST_F(GlDeviceTest, TheBackgroundProjectionFallsWhereTheShadowLightCastsIt) {
    std::map<std::string, std::string> vertex = Programs("VsUserShader.txt", "prelude.vert");
    std::map<std::string, std::string> pixel = Programs("PsUserShader.txt", "prelude.frag");
    BindWhite();
    // The fighters' shadow map (sampler 7) holds its clear depth: it shadows nothing here.
    device_->SetTexture(7, PatternTexture([](uint32_t, uint32_t) {
        return std::array<uint8_t, 4>{255, 255, 255, 255};
    }));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float texture[16] = {0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t noSkinning = 0;
    device_->SetVertexShaderConstantB(0, &noSkinning, 1);
    device_->SetVertexShaderConstantF(36, identity, 3);
    for (uint32_t r = 176; r < 188; r += 4) device_->SetVertexShaderConstantF(r, identity, 4);
    device_->SetVertexShaderConstantF(20, texture, 4);
    device_->SetRenderState(kRsCullMode, 1);
    device_->SetRenderState(kRsZEnable, 0);
    Surface* back = nullptr;
    ASSERT_EQ(device_->GetRenderTarget(0, &back), kOk);
    Texture* map = nullptr;
    ASSERT_EQ(device_->CreateTexture(kEdge, kEdge, 1, kUsageRenderTarget, kFmtA8R8G8B8,
                                     kPoolDefault, &map),
              kOk);
    made_.push_back(map);
    Surface* mapSurface = nullptr;
    ASSERT_EQ(map->GetSurfaceLevel(0, &mapSurface), kOk);
    const struct {
        const char* what;
        const float* light;    // the shadow light's clip transform (c16-c19)
        float rangeLength;     // of the layer shadow's height range, from -10 on (0: none)
        bool leftShadowed, rightShadowed;
    } cases[] = {
        {"caster on the left", identity, 0.0f, true, false},
        {"the light turns it to the right", mirror, 0.0f, false, true},
        {"the base layer in range casts too", identity, 1.0f, true, true},
    };
    uint32_t unshadowed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The camera's transform is the identity: a caster placed by it lands on the left.
        device_->SetVertexShaderConstantF(0, identity, 4);
        device_->SetVertexShaderConstantF(16, c.light, 4);
        const float range[12] = {-10.0f, c.rangeLength, 0, 0,
                                 -0.1f,  c.rangeLength > 0 ? 1.0f / c.rangeLength : 0, 0, 0,
                                 0,      0,            0, 1};
        device_->SetVertexShaderConstantF(53, range, 3);
        // The passes set each target's viewport themselves.
        device_->SetRenderTarget(0, mapSurface);
        device_->SetViewport(Viewport{0, 0, kEdge, kEdge});
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget, 0x00000000u, 1.0f, 0);
        UseProgram(vertex.at("ProjCast_W_VS"), pixel.at("ProjModelAlphaOnly_W_PS"));
        Triangle(-1, 1, 0, 1, -1, -1, 0.5f, 0xFFFFFFFFu);
        Triangle(0, 1, 0, -1, -1, -1, 0.5f, 0xFFFFFFFFu);
        UseProgram(vertex.at("LayerProj_W_VS"), pixel.at("LayerProjModel_W_PS"));
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        device_->SetRenderTarget(0, back);
        device_->SetViewport(Viewport{0, 0, kSize, kSize});
        device_->SetTexture(6, map);
        UseProgram(vertex.at("StageProj_W_VS"), pixel.at("PlainProj_W_PS"));
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0);
        Triangle(-1, 1, 3, 1, -1, -3, 0.5f, 0xFFFFFFFFu);
        device_->EndScene();
        device_->SetTexture(6, nullptr);
        const auto rgba = Frame();
        const uint32_t left = Pixel(rgba, kSize / 4, kSize / 2) & 0xFF;
        const uint32_t right = Pixel(rgba, 3 * kSize / 4, kSize / 2) & 0xFF;
        std::printf("%s: left %u, right %u\n", c.what, left, right);
        if (unshadowed == 0) unshadowed = right;
        ASSERT_GT(unshadowed, 40u) << "the ground is black";
        // A full shadow leaves about half the colour (the unshadowed one is saturated).
        for (const auto& [value, shadowed] : {std::pair{left, c.leftShadowed},
                                              std::pair{right, c.rightShadowed}}) {
            if (shadowed) {
                EXPECT_GT(value, unshadowed * 3 / 10);
                EXPECT_LT(value, unshadowed * 6 / 10);
            } else {
                EXPECT_NEAR(value, unshadowed, 2);
            }
        }
    }
    mapSurface->Release();
    back->Release();
    EXPECT_EQ(GetDeviceReport(*device_).glErrors, 0u);
}

}  // namespace
}  // namespace Prelk::Gl
