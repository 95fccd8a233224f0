/*
 * Fits a sprite quad to a rectangle of the text canvas in two stages. The bind reads the rectangle
 * from the player's callback block and rewrites the four vertices in place, both positions and
 * texture coordinates. The draw pair then sets sampler 0 before the quad and resets it afterwards.
 * Both stages look the canvas up for themselves and keep nothing in the callback object, so a
 * rectangle written later shows only after the next bind.
 */
#include "ui/sprite/sprite_callbacks_user_text.h"

#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_canvas.h"

namespace Prelk::Game::Sprite::Callback {

namespace {

constexpr int32_t kUserTextCanvas = 0;
constexpr uint32_t kUserTextSampler = 0;

// The canvas the user texts are drawn into, or null while the battle canvases do not exist.
const Eva::EmRenderTarget* UserTextTarget(uint32_t* handle) {
    *handle = RenderPass::GetCanvasTexture(kUserTextCanvas);
    if (*handle == Eva::kEmInvalidHandle) return nullptr;
    return Eva::EmTextureManager::GetInstance()->GetTarget(*handle);
}

// Moves the two coordinates of every corner so the extent between the reference corners
// becomes `wanted`, about `center`. A quad of no extent on that axis keeps its corners.
void ScaleAxis(Eva::EmSpriteVertex vertices[4], float Eva::EmSpriteVertex::*axis, int32_t far,
               float center, float wanted) {
    // The signed extent becomes exactly `wanted`: corners at 50 and 150 about centre 100 with 200
    // wanted give factor 2 and land on 0 and 200. Binding again with the same rectangle gives
    // factor 1.
    const float current = vertices[far].*axis - vertices[0].*axis;
    if (current == 0.0f) return;
    const float factor = wanted / current;
    for (int32_t i = 0; i < 4; ++i)
        vertices[i].*axis = center + (vertices[i].*axis - center) * factor;
}

}  // namespace

UserTextRect GetUserTextRect(const Eva::EmSpriteCallbackParams& params) {
    // The flags word is unsigned, so the cast brings back a negative x0.
    return {static_cast<int32_t>(params.flags), params.words[0], params.words[1], params.words[2]};
}

void UserText::OnBind(Eva::EmSpriteActionPlayer* player) {
    const UserTextRect rect = GetUserTextRect(*player->GetCallbackParams());
    uint32_t handle = 0;
    const Eva::EmRenderTarget* target = UserTextTarget(&handle);
    // Without a canvas, or with a zero size, the divisor is 1, which avoids dividing by zero and
    // leaves the coordinates in texels: x1 = 210 gives u = 210.
    const float width =
        target != nullptr && target->width != 0 ? static_cast<float>(target->width) : 1.0f;
    const float height =
        target != nullptr && target->height != 0 ? static_cast<float>(target->height) : 1.0f;
    Eva::EmSpriteVertex* v = player->GetVertices();
    // Corners: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    ScaleAxis(v, &Eva::EmSpriteVertex::x, 1, player->GetPositionX(),
              static_cast<float>(rect.x1) - static_cast<float>(rect.x0));
    ScaleAxis(v, &Eva::EmSpriteVertex::y, 2, player->GetPositionY(),
              static_cast<float>(rect.y1) - static_cast<float>(rect.y0));
    const float u0 = static_cast<float>(rect.x0) / width;
    const float u1 = static_cast<float>(rect.x1) / width;
    const float v0 = static_cast<float>(rect.y0) / height;
    const float v1 = static_cast<float>(rect.y1) / height;
    v[0].u = v[2].u = u0;
    v[1].u = v[3].u = u1;
    v[0].v = v[1].v = v0;
    v[2].v = v[3].v = v1;
}

void UserText::OnBeginDraw(Eva::EmSpriteActionPlayer*, Eva::EmRenderView* view) {
    if (view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    state->SetSamplerAddress(kUserTextSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
    // Text is scaled to the quad: it is sampled linearly.
    state->SetSamplerFilter(kUserTextSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                            Eva::kEmFilterNone, 1);
    // With no canvas nothing is bound here, and the texture already on the sampler stays.
    uint32_t handle = 0;
    if (UserTextTarget(&handle) != nullptr)
        Eva::EmTextureManager::GetInstance()->Bind(view, kUserTextSampler, handle);
}

void UserText::OnEndDraw(Eva::EmSpriteActionPlayer*, Eva::EmRenderView* view) {
    if (view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    // These are fixed values, not the state found at the begin, so later draws start from wrap and
    // point sampling.
    state->SetSamplerAddress(kUserTextSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
    state->SetSamplerFilter(kUserTextSampler, Eva::kEmFilterPoint, Eva::kEmFilterPoint,
                            Eva::kEmFilterLinear, 1);
}

}  // namespace Prelk::Game::Sprite::Callback
