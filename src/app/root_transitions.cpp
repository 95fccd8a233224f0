// Fade transitions.
#include "app/root_transitions.h"

#include "engine/em_color.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

namespace Prelk::GameEvents {

namespace {

constexpr uint32_t kFadeLayer = 3;
constexpr uint32_t kFadeSubGroup = 12;
constexpr uint32_t kFadeOrder = 512;

// One full-screen rectangle, blended over the frame with the depth test off.
void FillScreen(Eva::EmRenderView* view, uint32_t colour) {
    Eva::EmRenderState* state = view->GetRenderState();
    state->SetDepthState(0, 0);
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    Eva::EmFillScreen(view, colour, 0.0f);
    // Blend off and depth 1, 1 are fixed values, not the ones found on entry, so a caller that
    // draws with other settings must set them again after a fade.
    state->SetBlendState(0, Eva::kEmBlendOff);
    state->SetDepthState(1, 1);
}

}  // namespace

void RootTransition::Draw(float value) {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    const Eva::EmSortKeyParts saved = state->GetSortKeyParts();
    // Every transition passes through here, so even one whose DrawFade is empty starts a command
    // list under the fade's key and another under the restored one.
    state->SetSortKeyParts(kFadeLayer, state->GetPassGroup(0), kFadeSubGroup, kFadeOrder);
    DrawFade(view, value);
    state->SetSortKeyParts(saved.layer, saved.group, saved.subGroup, saved.order);
}

void Transition_Black::DrawFade(Eva::EmRenderView* view, float value) {
    FillScreen(view, Eva::EmColor(0x00000000u).LerpTo(Eva::EmColor(0xFF000000u), value).packed);
}

void Transition_White::DrawFade(Eva::EmRenderView* view, float value) {
    // Both ends are white, so only alpha moves: 0.5 gives 0x7FFFFFFF, while starting from
    // 0x00000000 would tint the half-way fade grey.
    FillScreen(view, Eva::EmColor(0x00FFFFFFu).LerpTo(Eva::EmColor(0xFFFFFFFFu), value).packed);
}

}  // namespace Prelk::GameEvents
