// The kit's renderer: a snapshot's quads become pre-transformed, textured triangle lists drawn
// through the graphics device, one draw per run of quads sharing a texture.
#include <algorithm>
#include <cstring>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/gfx/gfx_kit.h"
#include "shim/gfx/glyph_cache.h"

namespace Prelk::GFxKit {

namespace {

// Screen-space vertex: position with rhw, diffuse colour, one texture coordinate.
struct QuadVertex {
    // kQuadElements reads these fields by byte offset: position at 0, colour at 16, texture
    // coordinates at 20. Reordering them means changing that table too.
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
// Four floats, a 32-bit colour and two floats make 16 + 4 + 8 = 28 bytes, the stride passed to
// DrawPrimitiveUP.
static_assert(sizeof(QuadVertex) == 28);

constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendOpAdd = 1;
constexpr uint32_t kCullNone = 1;

struct StateValue {
    uint32_t state;
    uint32_t value;
};

// Every render state the kit's quads depend on. The game leaves whatever its last pass used
// (a subtractive blend, depth writes, culling, a stencil mask), so each is set for the quads and
// given back afterwards.
constexpr StateValue kQuadStates[] = {
    {D3D9::kRsAlphaBlendEnable, 1},
    {D3D9::kRsSrcBlend, kBlendSrcAlpha},
    {D3D9::kRsDestBlend, kBlendInvSrcAlpha},
    {D3D9::kRsBlendOp, kBlendOpAdd},
    {D3D9::kRsSeparateAlphaBlendEnable, 0},
    {D3D9::kRsZEnable, 0},
    {D3D9::kRsZWriteEnable, 0},
    {D3D9::kRsAlphaTestEnable, 0},
    {D3D9::kRsStencilEnable, 0},
    {D3D9::kRsCullMode, kCullNone},
    {D3D9::kRsColorWriteEnable, 0xF},
};
// Also sizes the array of saved values in Display, so a state added to the table is saved, set and
// restored without further changes.
constexpr size_t kQuadStateCount = sizeof(kQuadStates) / sizeof(kQuadStates[0]);

// The kit's screen-space programs: pixel positions through the target size in c0
// (2 / width, 2 / height), the texel times the vertex colour. Positions come as the device's
// rows from the top; the device's GL frames are kept top row first.
constexpr const char kQuadVertexProgram[] =
    "// GFxKitQuad_VS\n"
    "#version 330 core\n"
    "uniform vec4 vc[256];\n"
    "layout(location = 0) in vec4 iPosition;\n"
    "layout(location = 8) in vec4 iColor0;\n"
    "layout(location = 4) in vec4 iTexCoord0;\n"
    "out vec4 vD0;\n"
    "out vec4 vT0;\n"
    "void main() {\n"
    "    vec2 clip = vec2(iPosition.x * vc[0].x - 1.0, iPosition.y * vc[0].y - 1.0);\n"
    "    gl_Position = vec4(clip, 2.0 * iPosition.z - 1.0, 1.0);\n"
    "    vD0 = iColor0;\n"
    "    vT0 = iTexCoord0;\n"
    "}\n";
constexpr const char kQuadPixelProgram[] =
    "// GFxKitQuad_PS\n"
    "#version 330 core\n"
    "uniform sampler2D s0;\n"
    "in vec4 vD0;\n"
    "in vec4 vT0;\n"
    "layout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = texture(s0, vT0.xy) * vD0; }\n";

// The second value is the byte offset in QuadVertex; the fifth is the usage as Direct3D 9 numbers
// it: 0 position, 10 colour, 5 texture coordinate.
constexpr D3D9::VertexElement kQuadElements[] = {
    {0, 0, D3D9::kDeclFloat4, 0, 0, 0},   // position and rhw
    {0, 16, D3D9::kDeclColor, 0, 10, 0},  // colour
    {0, 20, D3D9::kDeclFloat2, 0, 5, 0},  // texture coordinates
    D3D9::kDeclEnd};

}  // namespace

Renderer::~Renderer() {
    ReleasePrograms();
}

// The null checks let this run on a half-made set, as after a failure in MakePrograms, and
// clearing the pointers makes a second call do nothing.
void Renderer::ReleasePrograms() {
    if (declaration_ != nullptr) declaration_->Release();
    if (vertexShader_ != nullptr) vertexShader_->Release();
    if (pixelShader_ != nullptr) pixelShader_->Release();
    declaration_ = nullptr;
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    programDevice_ = nullptr;
}

// Makes the declaration and shaders once and keeps them while the same device is passed; another
// device pointer drops the old set first. After a failure nothing is kept, so the next Display
// tries again.
bool Renderer::MakePrograms(D3D9::Device* device) {
    if (programDevice_ == device && declaration_ != nullptr) return true;
    ReleasePrograms();
    // The chain stops at the first failure. The lengths are sizeof - 1 to leave out the
    // terminating zero.
    if (device->CreateVertexDeclaration(kQuadElements, &declaration_) != D3D9::kOk ||
        device->CreateVertexShader(kQuadVertexProgram, sizeof(kQuadVertexProgram) - 1,
                                   &vertexShader_) != D3D9::kOk ||
        device->CreatePixelShader(kQuadPixelProgram, sizeof(kQuadPixelProgram) - 1,
                                  &pixelShader_) != D3D9::kOk) {
        ReleasePrograms();
        return false;
    }
    // Recorded only once all three objects exist, since the early return above relies on it.
    programDevice_ = device;
    return true;
}

void Renderer::SetDependentVideoMode(D3D9::Device* device, const D3D9::PresentParameters&,
                                     uint32_t) {
    // No reference is taken here, so the caller has to keep the device alive until ResetVideoMode.
    device_.store(device);
    modeSets_.fetch_add(1);
}

// Display does nothing from here on. The programs stay until another device is drawn with or the
// renderer is destroyed.
void Renderer::ResetVideoMode() {
    device_.store(nullptr);
}

void Renderer::Display(const DisplaySnapshot& snap, const ViewportDesc& vp) {
    // Loaded once, so the whole call works on one device even if the mode is reset meanwhile.
    D3D9::Device* device = device_.load();
    if (device == nullptr || !vp.IsSet() || snap.quads.empty()) return;
    // The scale counts stage units per pixel, hence the inverses: a scale of 0.5 makes one unit
    // two pixels wide. The stage is centred: 1280 x 720 at scale 1 in a 1920 x 1080 viewport
    // starts at left + 320, top + 180.
    const float scale = vp.scale > 0 ? vp.scale : 1.0f;
    const float aspect = vp.aspectRatio > 0 ? vp.aspectRatio : 1.0f;
    const float sx = 1.0f / scale;
    const float sy = 1.0f / (scale * aspect);
    const float left = static_cast<float>(vp.left) +
                       (static_cast<float>(vp.width) - snap.stageWidth * sx) * 0.5f;
    const float top = static_cast<float>(vp.top) +
                      (static_cast<float>(vp.height) - snap.stageHeight * sy) * 0.5f;
    // Comes before any device state is touched, so a failure leaves the game's bindings as they
    // were.
    if (!MakePrograms(device)) return;
    // The quads draw with the kit's own programs and layout; what the game had bound comes back
    // afterwards.
    D3D9::Object* previousVs = device->GetBoundVertexShader();
    D3D9::Object* previousPs = device->GetBoundPixelShader();
    D3D9::VertexDeclaration* previousDecl = device->GetBoundDeclaration();
    // Held across the draw, because binding the kit's objects may drop the device's own references
    // to these.
    if (previousVs != nullptr) previousVs->AddRef();
    if (previousPs != nullptr) previousPs->AddRef();
    if (previousDecl != nullptr) previousDecl->AddRef();
    device->SetVertexDeclaration(declaration_);
    device->SetVertexShader(vertexShader_);
    device->SetPixelShader(pixelShader_);
    D3D9::SurfaceDesc target;
    // The size used when no render target is bound; together with the max below it keeps the
    // division from meeting zero.
    target.width = target.height = 1;
    if (D3D9::Surface* rt = device->GetBoundRenderTarget(0)) rt->GetDesc(&target);
    // For a target 1280 wide, c0.x is 2 / 1280, and the vertex program puts x = 640 at 640 * 2 /
    // 1280 - 1 = 0, the centre.
    const float size[4] = {2.0f / static_cast<float>(std::max(1u, target.width)),
                           2.0f / static_cast<float>(std::max(1u, target.height)), 0.0f, 0.0f};
    float previousC0[4];
    // Copied out before c0 is overwritten on the next line.
    std::memcpy(previousC0, device->GetVertexConstantF(0), sizeof(previousC0));
    device->SetVertexShaderConstantF(0, size, 1);
    uint32_t previousStates[kQuadStateCount];
    // Saving and setting share one pass, so a state may stand in the table only once: a second
    // entry would save the kit's value and restore that.
    for (size_t i = 0; i < kQuadStateCount; ++i) {
        previousStates[i] = device->GetRenderStateValue(kQuadStates[i].state);
        device->SetRenderState(kQuadStates[i].state, kQuadStates[i].value);
    }
    std::vector<QuadVertex> batch;
    D3D9::Texture* current = nullptr;
    auto flush = [&] {
        if (batch.empty()) return;
        device->SetTexture(0, current);
        device->DrawPrimitiveUP(D3D9::kPrimTriangleList, static_cast<uint32_t>(batch.size() / 3),
                                batch.data(), sizeof(QuadVertex));
        batch.clear();
    };
    for (const DisplayQuad& q : snap.quads) {
        // An image goes before a glyph, and a glyph before a font sheet.
        D3D9::Texture* texture = q.image    ? q.image->AcquireTexture(device)
                                 : q.glyphs ? q.glyphs->AcquireTexture(device)
                                 : q.font   ? q.font->AcquireTexture(device)
                                            : nullptr;
        // A quad without a texture is skipped without ending the run around it.
        if (texture == nullptr) continue;
        // The flush has to come before the change, because it binds `current` for the quads
        // already collected.
        if (texture != current) {
            flush();
            current = texture;
        }
        const float x0 = left + q.x0 * sx, x1 = left + q.x1 * sx;
        const float y0 = top + q.y0 * sy, y1 = top + q.y1 * sy;
        const QuadVertex a{x0, y0, 0, 1, q.color, q.u0, q.v0};
        const QuadVertex b{x1, y0, 0, 1, q.color, q.u1, q.v0};
        const QuadVertex c{x0, y1, 0, 1, q.color, q.u0, q.v1};
        const QuadVertex d{x1, y1, 0, 1, q.color, q.u1, q.v1};
        // Two triangles with the same winding that share the edge b-c: six vertices a quad.
        batch.insert(batch.end(), {a, b, c, c, b, d});
    }
    // The last run has no texture change after it to draw it.
    flush();
    device->SetTexture(0, nullptr);
    device->SetVertexDeclaration(previousDecl);
    device->SetVertexShader(static_cast<D3D9::VertexShader*>(previousVs));
    device->SetPixelShader(static_cast<D3D9::PixelShader*>(previousPs));
    device->SetVertexShaderConstantF(0, previousC0, 1);
    for (size_t i = 0; i < kQuadStateCount; ++i)
        device->SetRenderState(kQuadStates[i].state, previousStates[i]);
    // Released only after the rebinding above has used the pointers.
    if (previousVs != nullptr) previousVs->Release();
    if (previousPs != nullptr) previousPs->Release();
    if (previousDecl != nullptr) previousDecl->Release();
}

}  // namespace Prelk::GFxKit
