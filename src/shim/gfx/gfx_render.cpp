// The kit's renderer: a snapshot's quads become pre-transformed, textured triangle lists drawn
// through the graphics device, one draw per run of quads sharing a texture.
#include <cstring>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/gfx/gfx_kit.h"

namespace Prelk::GFxKit {

namespace {

// Screen-space vertex: position with rhw, diffuse colour, one texture coordinate.
struct QuadVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 28);

constexpr uint32_t kRsAlphaBlendEnable = 27;
constexpr uint32_t kRsSrcBlend = 19;
constexpr uint32_t kRsDestBlend = 20;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;

}  // namespace

void Renderer::SetDependentVideoMode(D3D9::Device* device, const D3D9::PresentParameters&,
                                     uint32_t) {
    device_.store(device);
    modeSets_.fetch_add(1);
}

void Renderer::ResetVideoMode() {
    device_.store(nullptr);
}

void Renderer::Display(const DisplaySnapshot& snap, const ViewportDesc& vp) {
    D3D9::Device* device = device_.load();
    if (device == nullptr || !vp.IsSet() || snap.quads.empty()) return;
    const float scale = vp.scale > 0 ? vp.scale : 1.0f;
    const float aspect = vp.aspectRatio > 0 ? vp.aspectRatio : 1.0f;
    const float sx = 1.0f / scale;
    const float sy = 1.0f / (scale * aspect);
    const float left = static_cast<float>(vp.left) +
                       (static_cast<float>(vp.width) - snap.stageWidth * sx) * 0.5f;
    const float top = static_cast<float>(vp.top) +
                      (static_cast<float>(vp.height) - snap.stageHeight * sy) * 0.5f;
    device->SetRenderState(kRsAlphaBlendEnable, 1);
    device->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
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
        D3D9::Texture* texture = q.image ? q.image->AcquireTexture(device)
                                         : q.font ? q.font->AcquireTexture(device) : nullptr;
        if (texture == nullptr) continue;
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
        batch.insert(batch.end(), {a, b, c, c, b, d});
    }
    flush();
    device->SetTexture(0, nullptr);
}

}  // namespace Prelk::GFxKit
