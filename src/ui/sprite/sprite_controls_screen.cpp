// Sprite screen layouts by aspect and the screen and matrix states.
#include "ui/sprite/sprite_controls_screen.h"

#include "platform/afx_display.h"
#include "platform/afx_system.h"

namespace Prelk::Game::Sprite {

namespace {

// Chooses a virtual screen size and visible region from the layout kind and the display's aspect,
// and writes both to the one shared renderer. Because that state outlives the call, the state
// classes copy the renderer's values before changing them and write the copies back on Restore, so
// a save has to come before its restore.
struct NarrowLayout {
    float width, height;
    // Left, top, right, bottom. Each region in the table is centred on (640, 360), the middle of
    // the 1280x720 area: kind 3 runs from -120 to 840, and (-120 + 840) / 2 = 360.
    Eva::EmSpriteRegion region;
};
// The 4:3 screens by layout kind: a taller screen with the 720 lines centred (0, 3), a narrower
// one with the sides cut (1), or the wide screen letterboxed (2).
constexpr NarrowLayout kNarrowLayouts[4] = {
    {1280.0f, 960.0f, {0.0f, -24.0f, 1280.0f, 744.0f}},
    {960.0f, 720.0f, {170.0f, 0.0f, 1110.0f, 720.0f}},
    {1280.0f, 720.0f, {0.0f, 0.0f, 1280.0f, 720.0f}},
    {1280.0f, 960.0f, {0.0f, -120.0f, 1280.0f, 840.0f}},
};

}  // namespace

void SetScreenLayoutFor(int32_t kind, int32_t aspectMode, float displayRatio) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    Eva::EmSpriteScreen screen;
    Eva::EmSpriteRegion region;
    // Read first so that the fields not assigned below go back to the renderer with their present
    // values.
    renderer->GetScreen(&screen);
    renderer->GetVisibleRegion(&region);
    bool narrow = false;
    switch (aspectMode) {
        case Afx::kAspectAuto:
            // The limit itself counts as wide: 4/3 is below it, 16/10 is not.
            narrow = displayRatio < kNarrowAspectLimit;
            break;
        case Afx::kAspect4x3:
            narrow = true;
            break;
        case Afx::kAspect16x9:
        case Afx::kAspect16x10:
            break;
        default:
            return;
    }
    // The kind is not looked at here, so even one outside 0..3 gets the wide layout.
    if (!narrow) {
        screen.width = 1280.0f;
        screen.height = 720.0f;
        region = Eva::EmSpriteRegion{0.0f, 0.0f, 1280.0f, 720.0f};
    } else if (kind >= 0 && kind < 4) {
        screen.width = kNarrowLayouts[kind].width;
        screen.height = kNarrowLayouts[kind].height;
        region = kNarrowLayouts[kind].region;
    } else {
        return;
    }
    // The pixel offsets stay as they are.
    renderer->SetScreen(&screen);
    renderer->SetVisibleRegion(&region);
}

void SetScreenLayout(int32_t kind) {
    const Afx::System* platform = Afx::System::GetInstance();
    SetScreenLayoutFor(kind, platform->GetAspectMode(), platform->GetAspectRatio());
}

void ScreenState::SaveAndSetLayout(int32_t kind) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    // The copies must be taken before the layout changes; a second save without a Restore replaces
    // the first.
    renderer->GetScreen(&screen_);
    renderer->GetVisibleRegion(&region_);
    SetScreenLayout(kind);
}

void ScreenState::Restore() const {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    renderer->SetScreen(&screen_);
    renderer->SetVisibleRegion(&region_);
}

void MatrixState::SaveAndSet(const Eva::EmMatrix& matrix) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    // Copied by value before the set, since the getter returns a pointer.
    matrix_ = *renderer->GetViewMatrix();
    renderer->SetViewMatrix(matrix);
}

void MatrixState::Restore() const {
    Eva::EmSpriteRenderer::GetInstance()->SetViewMatrix(matrix_);
}

}  // namespace Prelk::Game::Sprite
