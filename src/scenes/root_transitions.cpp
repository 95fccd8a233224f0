// Fade transitions.
#include "scenes/root_transitions.h"

#include "engine/em_color.h"
#include "render/em_render_system.h"

namespace Prelk::GameEvents {

namespace {

// Covers the whole screen with one colour per draw, sized from the render view on each call and
// blended by the fade value between a transparent and an opaque end.
void FillScreen(uint32_t colour) {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    int32_t w = 0;
    int32_t h = 0;
    view->GetScreenSize(&w, &h);
    view->FillRect(Eva::EmScreenRect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)},
                   colour);
}

}  // namespace

void Transition_Black::DrawFade(float value) {
    FillScreen(Eva::EmColor(0x00000000u).LerpTo(Eva::EmColor(0xFF000000u), value).packed);
}

void Transition_White::DrawFade(float value) {
    // Both ends carry white RGB, so only alpha changes; starting from 0x00000000 would tint the
    // fade grey.
    FillScreen(Eva::EmColor(0x00FFFFFFu).LerpTo(Eva::EmColor(0xFFFFFFFFu), value).packed);
}

}  // namespace Prelk::GameEvents
