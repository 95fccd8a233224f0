// Screen state borrowed by the visual effects.
#include "battle/world/vfx/vfx_screen.h"

#include <cstring>

namespace Prelk::Game::Battle::Vfx {

// Holds one state block, built on first use: a save fills it from the render parameters, and a
// restore writes back motion blur, self-shadow and, if it was taken over, the fog. A nonzero
// Reserved word in the current fog marks it as taken, and WatchFog then leaves the saved copy
// alone. The two side queries copy a block out, and leave the output untouched for a side outside
// 0 and 1.
ScreenState& GetScreenState() {
    static ScreenState state;
    return state;
}

void ResetScreenState() {
    GetScreenState() = ScreenState{};
}

void SaveScreenParams() {
    ScreenState& state = GetScreenState();
    for (SideScreen& side : state.sides) side.changed = 0;
    state.motionBlur = RenderPass::GetMotionBlurParams();
    state.touchColor = RenderPass::GetExtraTouchColorParams();
    state.touch = RenderPass::GetExtraTouchParams();
    state.selfShadow = RenderParam::GetSelfShadowColor();
    RenderParam::GetFog(&state.fog);
}

void RestoreScreenParams() {
    ScreenState& state = GetScreenState();
    for (SideScreen& side : state.sides) side.changed = 0;
    RenderPass::SetMotionBlurParams(state.motionBlur);
    RenderParam::SetSelfShadowColor(state.selfShadow);
    RenderParam::Fog current{};
    RenderParam::GetFog(&current);
    if (current.Reserved != 0) RenderParam::SetFog(state.fog);
}

void WatchFog() {
    RenderParam::Fog current{};
    RenderParam::GetFog(&current);
    if (current.Reserved == 0) GetScreenState().fog = current;
}

int32_t GetSideScreenState(float out[8], int32_t side) {
    if (side < 0 || side > 1) return 0;
    const SideScreen& s = GetScreenState().sides[side];
    std::memcpy(out, s.colorBlock, sizeof(s.colorBlock));
    return s.changed;
}

int32_t GetSideScreenParams(float out[12], int32_t side) {
    if (side < 0 || side > 1) return 0;
    const SideScreen& s = GetScreenState().sides[side];
    std::memcpy(out, s.touchBlock, sizeof(s.touchBlock));
    int32_t first = 0;
    // The first word is an integer kept in a float array, so its bits are copied; a numeric
    // conversion would change the value.
    std::memcpy(&first, &s.touchBlock[0], sizeof(first));
    return first;
}

}  // namespace Prelk::Game::Battle::Vfx
