// Stage lens flare: set-up, elements and the clip-space drawing.
#include "battle/world/stage/stage_lens_flare.h"

#include <algorithm>

#include "battle/world/stage/stage_unit.h"
#include "engine/em_math.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_camera.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// The quads are given in clip space: position, colour and texture coordinates.
constexpr int32_t kDecalColorProgram = 52;
constexpr int32_t kColorTexFormat = 4;
constexpr uint32_t kAdditiveBlend = 0x02250225u;
constexpr uint32_t kBlendOff = 0x01220122u;
constexpr uint32_t kCullNone = 1;
// Draw puts this mode back after its quads, where it had switched culling off.
constexpr uint32_t kCullDefault = 3;
constexpr uint32_t kTriangleFan = 6;
// Element sizes are pixels of a screen this wide.
constexpr float kReferenceWidth = 1280.0f;

}  // namespace

// The constructor leaves a single element; the reset here swaps it for the full 16. The new flare
// starts switched off and without textures, so it draws nothing until Setup and SetEnabled(1) have
// run. The caller ends its life with Delete.
LensFlare* LensFlare::Create() {
    auto* flare = new LensFlare();
    flare->ResetElements();
    return flare;
}

void LensFlare::ResetElements() {
    elements_.assign(kMaxElements, Element{});
}

// Elements set before this call are lost, so SetElement belongs after it. The switch is left as it
// was. A reset element is visible, so a count of 3 alone gives three quads of texture 0 on top of
// each other at the source.
void LensFlare::Setup(Eva::EmTextureList* textures, int32_t count, const float* position) {
    ResetElements();
    textures_ = textures;
    SetElementCount(count);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SetWorldPosition(position != nullptr ? position : origin);
}

int32_t LensFlare::GetTextureCount() const {
    return textures_ != nullptr ? textures_->GetCount() : 0;
}

void LensFlare::SetElementCount(int32_t count) {
    elementCount_ = std::clamp(count, 0, kMaxElements);
}

// The index is checked against the capacity and not against the element count: element 10 can be
// stored while the count is 8, and it shows once the count is raised to 11 or more.
void LensFlare::SetElement(int32_t index, const Element& element) {
    if (index < 0 || index >= kMaxElements) return;
    if (static_cast<size_t>(index) >= elements_.size()) elements_.resize(kMaxElements);
    elements_[static_cast<size_t>(index)] = element;
}

void LensFlare::SetWorldPosition(const float position[4]) {
    std::copy(position, position + 4, worldPosition_);
}


void LensFlare::Draw(Eva::EmRenderView* view, const Eva::EmCamera* camera) const {
    // The early returns down to the w test come before any device state is set, so they have
    // nothing to restore.
    if (GetStageQuality() != kStageQualityHigh || view == nullptr || camera == nullptr ||
        enabled_ == 0 || textures_ == nullptr)
        return;
    const float aspect = camera->GetAspect();
    // Pixels to half extents in clip space. The screen is 2 units wide, so a 64-pixel texture
    // covers 128/1280 = 0.1 units, or 64/1280 = 0.05 on either side of its centre. The height is
    // scaled by the aspect as well: at 16:9, 64 pixels give 64/720, about 0.089.
    const float scaleX = 1.0f / kReferenceWidth;
    const float scaleY = aspect / kReferenceWidth;

    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    // The camera's own frustum record is refreshed by its owner; a copy made here from its
    // parameters is the same record without touching a shared camera.
    Eva::EmFrustum frustum;
    frustum.Set(camera->GetFov(), aspect, camera->GetNear(), camera->GetFar());
    Eva::EmMatrix identity;
    identity.SetIdentity();
    Eva::EmBoundingSphere point;
    point.x = worldPosition_[0];
    point.y = worldPosition_[1];
    point.z = worldPosition_[2];
    if (Eva::EmFrustumTestSphere(nullptr, identity, globals->view, frustum, point) !=
        Eva::kEmSphereInside)
        return;
    const Eva::EmVector4 source{worldPosition_[0], worldPosition_[1], worldPosition_[2], 1.0f};
    const Eva::EmVector4 clip = EmVector4Transform(
        EmVector4Transform(source, globals->view), globals->projection);
    // A source in the camera's own plane has no projection; the test keeps the division below from
    // giving infinities.
    if (clip.w == 0.0f) return;
    const float sx = clip.x / clip.w;
    const float sy = clip.y / clip.w;

    Eva::EmRenderState* state = view->GetRenderState();
    Eva::EmShaderTable::GetInstance()->Apply(view, kDecalColorProgram);
    Eva::EmVertexFormatTable::GetInstance()->Apply(view, kColorTexFormat);
    state->SetDepthState(0, 0);
    state->SetCullMode(kCullNone);
    state->SetBlendState(0, kAdditiveBlend);
    // The vertices are in clip space already, so the matrix handed to the vertex shader is the
    // identity that also served the sphere test.
    state->SetVsConstants(0, &identity.m[0][0], 4);
    globals->SetProjectedPoint(0, nullptr, 1);

    const int32_t count = std::min<int32_t>(elementCount_, static_cast<int32_t>(elements_.size()));
    for (int32_t i = 0; i < count; ++i) {
        const Element& e = elements_[static_cast<size_t>(i)];
        if (e.Hidden != 0) continue;
        const Eva::EmTexture* texture = textures_->GetTexture(e.TextureIndex);
        if (texture == nullptr) continue;
        const float hw = static_cast<float>(texture->GetWidth()) * e.Size * scaleX;
        const float hh = static_cast<float>(texture->GetHeight()) * e.Size * scaleY;
        // With the source at sx = 0.4, positions 0, 0.5, 1 and 2 give centres at 0.4, 0.2, 0 and
        // -0.4.
        const float cx = (1.0f - e.Position) * sx;
        const float cy = (1.0f - e.Position) * sy;
        Eva::EmColor32 colour;
        colour.Set(1.0f, 1.0f, 1.0f, e.Alpha);
        auto* v = static_cast<Eva::EmColorTexVertex*>(
            state->AllocCommandData(4 * sizeof(Eva::EmColorTexVertex), 16));
        // Leaving the loop, not the method, so that the states below are still put back when the
        // command memory runs out.
        if (v == nullptr) break;
        // Corners run lower left, upper left, upper right, lower right. Clip y points up while
        // texture v points down, so the upper corners take v = 0.
        v[0] = {cx - hw, cy - hh, 0.0f, colour.value, 0.0f, 1.0f};
        v[1] = {cx - hw, cy + hh, 0.0f, colour.value, 0.0f, 0.0f};
        v[2] = {cx + hw, cy + hh, 0.0f, colour.value, 1.0f, 0.0f};
        v[3] = {cx + hw, cy - hh, 0.0f, colour.value, 1.0f, 1.0f};
        texture->Bind(view, 0);
        state->DrawPrimitiveUP(kTriangleFan, 2, v, sizeof(Eva::EmColorTexVertex));
    }

    state->SetDepthState(1, 1);
    state->SetCullMode(kCullDefault);
    state->SetBlendState(0, kBlendOff);
}

}  // namespace Prelk::Game::Battle::Stage
