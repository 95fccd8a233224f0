// Fade transitions.
#include "scenes/root_transitions.h"

#include <algorithm>
#include <cmath>

#include "render/em_render_system.h"

namespace Prelk::GameEvents {

namespace {

void FillScreen(uint32_t colour) {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    int32_t w = 0;
    int32_t h = 0;
    view->GetScreenSize(&w, &h);
    view->FillRect(Eva::EmScreenRect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)},
                   colour);
}

}  // namespace

uint32_t LerpColour(uint32_t colour, uint32_t target, float t) {
    if (t == 0.0f) return colour;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float p = static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
        const float q = static_cast<float>((target >> shift) & 0xFF) / 255.0f;
        const float v = std::clamp((p * (1.0f - t) + q * t) * 255.0f, 0.0f, 255.0f);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

void Transition_Black::DrawFade(float value) {
    FillScreen(LerpColour(0x00000000u, 0xFF000000u, value));
}

void Transition_White::DrawFade(float value) {
    FillScreen(LerpColour(0x00FFFFFFu, 0xFFFFFFFFu, value));
}

}  // namespace Prelk::GameEvents
