// Fuzzes the OpenGL backend of the graphics device, drawn offscreen: the input is a shader pair
// (a vertex and a pixel program text, split at the first zero byte) or a texture file (DDS) that
// is drawn with a sampling program, as the shader tables and texture bundles hand them to the
// device; the first byte picks which, and for a program pair whether the alpha test and the fog
// are on (the device compiles a pixel program in a form of its own for each). Whatever the bytes, the backend must neither crash nor let
// the driver abort: a program that does not compile is named and its draw skipped, a texture the
// device refuses is not made, and no GL error is left behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3dx_texture.h"
#include "shim/gl/gl_device.h"
#include "shim/gl/gl_display.h"
#include "fuzz_check.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// The fog switch's render state, which the stand-in's header does not name.
constexpr uint32_t kRsFogEnable = 28;

const char* kVs =
    "// FuzzVs\n#version 330 core\nlayout(location = 0) in vec4 iPosition;\n"
    "layout(location = 4) in vec4 iTexCoord0;\nout vec4 vT0;\n"
    "void main() { gl_Position = vec4(iPosition.xy, 0.5, 1.0); vT0 = iTexCoord0; }\n";
const char* kPs =
    "// FuzzPs\n#version 330 core\nuniform sampler2D s0;\nin vec4 vT0;\n"
    "layout(location = 0) out vec4 oC0;\nvoid main() { oC0 = texture(s0, vT0.xy); }\n";

struct Vertex {
    float x, y, z, u, v;
};

// Everything an input does not change is made once: the context and window, the device, its
// vertex layout and the sampling program the texture inputs are drawn with. Compiling that
// program again for every texture input took most of the target's time.
struct Fixture {
    D3D9::Device* device = nullptr;
    D3D9::VertexShader* samplingVs = nullptr;
    D3D9::PixelShader* samplingPs = nullptr;
};

const Fixture& TheFixture() {
    static const Fixture fixture = [] {
        // The software rasterizer draws each 16 x 16 quad on the calling thread: handing such a
        // small draw to its worker threads costs more than the draw, and the run keeps to one
        // core. A value set outside is kept.
        setenv("LP_NUM_THREADS", "0", 0);
        Gl::DisplayOptions options;
        options.offscreen = true;
        std::string why;
        if (!Gl::InstallDisplay(options, &why)) {
            std::fprintf(stderr, "no GL context: %s\n", why.c_str());
            std::abort();
        }
        D3D9::Direct3D* d3d = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
        D3D9::PresentParameters params;
        params.backBufferWidth = 16;
        params.backBufferHeight = 16;
        params.windowed = true;
        D3D9::Device* made = nullptr;
        if (d3d == nullptr || d3d->CreateDevice(0, D3D9::kDevTypeHal, 0, 0, &params, &made) != 0)
            std::abort();
        const D3D9::VertexElement elements[] = {
            {0, 0, D3D9::kDeclFloat3, 0, 0, 0}, {0, 12, D3D9::kDeclFloat2, 0, 5, 0}, D3D9::kDeclEnd};
        D3D9::VertexDeclaration* decl = nullptr;
        made->CreateVertexDeclaration(elements, &decl);
        made->SetVertexDeclaration(decl);
        made->SetRenderState(D3D9::kRsCullMode, 1);
        Fixture f;
        f.device = made;
        made->CreateVertexShader(kVs, static_cast<uint32_t>(std::strlen(kVs)), &f.samplingVs);
        made->CreatePixelShader(kPs, static_cast<uint32_t>(std::strlen(kPs)), &f.samplingPs);
        if (f.samplingVs == nullptr || f.samplingPs == nullptr) std::abort();
        return f;
    }();
    return fixture;
}

void DrawQuad(D3D9::Device* device) {
    const Vertex quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
    Check(device->BeginScene() == D3D9::kOk);
    device->Clear(0, nullptr, D3D9::kClearTarget, 0xFF000000u, 1.0f, 0);
    Check(device->DrawPrimitiveUP(D3D9::kPrimTriangleFan, 2, quad, sizeof(Vertex)) == D3D9::kOk);
    device->EndScene();
}

template <typename T>
void Drop(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Fixture& fixture = TheFixture();
    D3D9::Device* device = fixture.device;
    const uint64_t errorsBefore = Gl::GetDeviceReport(*device).glErrors;
    D3D9::VertexShader* vs = nullptr;
    D3D9::PixelShader* ps = nullptr;
    D3D9::Texture* texture = nullptr;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    if ((data[0] & 1) == 0) {
        // A program pair as a shader table hands it over.
        const void* zero = std::memchr(body, 0, length);
        const std::size_t split = zero != nullptr ? static_cast<const std::uint8_t*>(zero) - body : length;
        const std::string vertex(reinterpret_cast<const char*>(body), split);
        const std::string pixel =
            split < length ? std::string(reinterpret_cast<const char*>(body) + split + 1, length - split - 1)
                           : std::string(kPs);
        device->CreateVertexShader(vertex.data(), static_cast<uint32_t>(vertex.size()), &vs);
        device->CreatePixelShader(pixel.data(), static_cast<uint32_t>(pixel.size()), &ps);
    } else {
        // A texture file as a bundle entry hands it over, drawn by a sampling program.
        D3D9::CreateTextureFromFileInMemoryEx(device, body, static_cast<uint32_t>(length),
                                              D3D9::kDefault, D3D9::kDefault, D3D9::kDefault, 0,
                                              D3D9::kFmtUnknown, D3D9::kPoolManaged,
                                              D3D9::kFilterNone, D3D9::kFilterNone, 0, &texture);
        device->SetTexture(0, texture);
    }
    const bool programInput = (data[0] & 1) == 0;
    device->SetVertexShader(programInput ? vs : fixture.samplingVs);
    device->SetPixelShader(programInput ? ps : fixture.samplingPs);
    // Alpha test "greater than 0x80" and the fog, each on by a bit of the first byte.
    device->SetRenderState(D3D9::kRsAlphaTestEnable, programInput ? (data[0] >> 1) & 1 : 0);
    device->SetRenderState(D3D9::kRsAlphaFunc, 5);
    device->SetRenderState(D3D9::kRsAlphaRef, 0x80);
    device->SetRenderState(kRsFogEnable, programInput ? (data[0] >> 2) & 1 : 0);
    DrawQuad(device);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    Drop(texture);
    Drop(vs);
    Drop(ps);
    Check(Gl::GetDeviceReport(*device).glErrors == errorsBefore);
    return 0;
}
