// Projection, screen placement and label frames of the cursors.
#include "battle/hud/cursor/cursor_placement.h"

#include <cmath>

#include "engine/em_math.h"
#include "render/core/em_camera.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Cursor {

// Takes a world point to a sprite transform in stages: projection, a check that the result is
// usable, then placement on the virtual screen, onto which a motion's own transform can be
// composed. PlaceOnScreen checks nothing itself, so IsPlaceable has to be asked first. Label
// frames are worked out independently, from both players' control kinds.
Projected Project(const Eva::EmMatrix& view, const Eva::EmMatrix& projection,
                  const float point[3]) {
    Eva::EmMatrix m;
    Eva::EmMatrixMultiply(m, view, projection);
    const Eva::EmVector4 p =
        EmVector4Transform(Eva::EmVector4{point[0], point[1], point[2], 1.0f}, m);
    return {p.x / p.w, p.y / p.w, p.z / p.w, p.w};
}

Projected Project(Eva::EmCamera* camera, const float point[3]) {
    // The empty result has w 0, which IsPlaceable turns down, so callers need no camera check of
    // their own.
    if (camera == nullptr) return {};
    if (camera->GetDirty() != 0) camera->RebuildIfDirty();
    return Project(camera->GetView(), camera->GetProjection(), point);
}

bool IsPlaceable(const Projected& p) {
    return p.w > kMinimumW && std::isfinite(p.x) && std::isfinite(p.y);
}

void PlaceOnScreen(float x, float y, Eva::EmSpriteTransform* out) {
    Eva::EmSpriteScreen screen;
    Eva::EmSpriteRegion region;
    if (Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance()) {
        renderer->GetScreen(&screen);
        renderer->GetVisibleRegion(&region);
    }
    out->Reset();
    // On a 1280 by 720 screen with top 0, (0.5, 0.5) lands at 960, 180.
    out->Translate((x + 1.0f) * 0.5f * screen.width, (0.5f - 0.5f * y) * screen.height + region.top,
                   0.0f);
}

void ComposeMotion(const Eva::EmSpriteActionPlayer& motion, Eva::EmSpriteTransform* placement) {
    const Eva::EmSpriteTransform* own = motion.GetTransform();
    placement->Translate(own->x, own->y, own->z);
    placement->ScaleRotate(own->scaleX, own->scaleY, own->rotation, own->childScaleX,
                           own->childScaleY);
    placement->Colorize(own->multiply, own->addColor);
    placement->flags |= own->flags;
}

int32_t GetLabelFrame(int32_t ownKind, int32_t otherKind, int32_t player) {
    // Folded before the comparison, so 0 against 3 counts as equal and gives each player their own
    // index.
    if (ownKind == 3) ownKind = 0;
    if (otherKind == 3) otherKind = 0;
    if (ownKind == otherKind) return player;
    switch (ownKind) {
        case 0:
            return 4;
        case 1:
            return 3;
        case 2:
            return 2;
        default:
            return 5;
    }
}

}  // namespace Prelk::Game::Battle::Hud::Cursor
