// The screen-wide state the visual effects borrow: copies of the render parameter blocks taken
// when the unit registers its tasks (restored when it unregisters), the last stage fog seen
// before an effect took the fog over, and per side the extra-touch blocks the effects' time
// lines write and the fighters' passes read.
#pragma once

#include <cstdint>

#include "battle/view/render_param.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Vfx {

// One side's extra-touch blocks: a 32-byte colour block (red, green, blue, alpha, three
// factors, a spare word) and a 48-byte block (enable word, three spare words, four parameters
// and a strength, three spare words).
struct SideScreen {
    int32_t changed = 0;
    float colorBlock[8] = {};
    float touchBlock[12] = {};
    int32_t lastSide = 0;  // the owner's side the side-vector time line last saw
};
static_assert(sizeof(SideScreen::colorBlock) == 32 && sizeof(SideScreen::touchBlock) == 48);

struct ScreenState {
    RenderPass::MotionBlurParams motionBlur;
    RenderPass::ExtraTouchColorParams touchColor;
    RenderPass::ExtraTouchParams touch;
    RenderPass::Color selfShadow{{0.5f, 0.5f, 0.5f, 0.0f}};
    RenderParam::Fog fog{{0.7f, 0.6f, 0.5f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}, 0, 0, 10.0f, 200.0f};
    SideScreen sides[2];
};

// The one instance (main thread only).
ScreenState& GetScreenState();
// Back to the values in force before the first save.
void ResetScreenState();
// Clears both sides' changed flags and saves the blocks, the self-shadow colour and the fog.
void SaveScreenParams();
// Clears the changed flags, writes the motion blur and self-shadow colour back, and the fog
// when an effect took it over.
void RestoreScreenParams();
// While no effect holds the fog, the saved fog follows the stage's.
void WatchFog();
// The side's colour block and changed flag (0 for another side).
int32_t GetSideScreenState(float out[8], int32_t side);
// The side's 48-byte block and its first word (0 for another side).
int32_t GetSideScreenParams(float out[12], int32_t side);

}  // namespace Prelk::Game::Battle::Vfx
