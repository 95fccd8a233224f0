// The sprite screen layout for the display's aspect, and the saved screen and view-matrix states
// screens put back after drawing under their own layout or matrix.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Game::Sprite {

// Below this width/height ratio the automatic aspect mode lays sprites out for 4:3.
inline constexpr float kNarrowAspectLimit = 1.5555556f;  // 14/9

// Sets the renderer's virtual screen and visible region for the layout kind (0..3) from the
// platform's aspect mode and the display's ratio.
void SetScreenLayout(int32_t kind);
// The same for a given aspect mode (0 automatic, 1 4:3, 2 and 3 wide; others change nothing) and
// display ratio.
void SetScreenLayoutFor(int32_t kind, int32_t aspectMode, float displayRatio);

class ScreenState {
public:
    void SaveAndSetLayout(int32_t kind);
    void Restore() const;
    const Eva::EmSpriteScreen& GetScreen() const { return screen_; }
    const Eva::EmSpriteRegion& GetRegion() const { return region_; }

private:
    Eva::EmSpriteScreen screen_;
    Eva::EmSpriteRegion region_;
};
static_assert(sizeof(Eva::EmSpriteScreen) == 16 && sizeof(Eva::EmSpriteRegion) == 16);

class MatrixState {
public:
    void SaveAndSet(const Eva::EmMatrix& matrix);
    void Restore() const;
    const Eva::EmMatrix& GetSaved() const { return matrix_; }

private:
    Eva::EmMatrix matrix_;
};

}  // namespace Prelk::Game::Sprite
