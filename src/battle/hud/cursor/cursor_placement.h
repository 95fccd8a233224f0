// Where the cursors go: a world point projected through the battle camera to normalised device
// coordinates, those coordinates placed on the sprite screen, and the label a player's cursor
// carries, chosen from who is at the controls.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmCamera;
struct EmMatrix;
struct EmSpriteTransform;
class EmSpriteActionPlayer;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Hud::Cursor {

// A projected point: x, y, z divided by w, and w.
struct Projected {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
// At or below this w a point lies behind the camera (or on its plane): its division mirrors it
// or has no result, so it is not placed.
inline constexpr float kMinimumW = 1e-6f;

// (x, y, z, 1) x view x projection, then divided by w.
Projected Project(const Eva::EmMatrix& view, const Eva::EmMatrix& projection, const float point[3]);
// Through the camera, rebuilt first where it is marked out of date.
Projected Project(Eva::EmCamera* camera, const float point[3]);
// In front of the camera with finite screen coordinates.
bool IsPlaceable(const Projected& p);

// The transform a cursor is drawn with: the identity moved to where the normalised coordinates
// fall on the sprite renderer's virtual screen (y up, the visible region's top added).
void PlaceOnScreen(float x, float y, Eva::EmSpriteTransform* out);
// The motion's own transform composed onto a placement: its position, its scales and rotation,
// its colours and its flags.
void ComposeMotion(const Eva::EmSpriteActionPlayer& motion, Eva::EmSpriteTransform* placement);

// Player kinds of the set-up: 0 and 1 at the controls (3 counts as 0), 2 the computer.
inline constexpr int32_t kLabelFollowed = 4;
// The label frame of a player's cursor: the player's own index when both kinds are equal, else
// 4, 3, 2 for kinds 0, 1, 2 and 5 for any other kind. Only frame 4 is followed on screen.
int32_t GetLabelFrame(int32_t ownKind, int32_t otherKind, int32_t player);
// The fighter whose items are knives: no label on its item cursors.
inline constexpr int32_t kKnifeFighter = 28;
inline constexpr bool IsKnifeFighter(int32_t fighter) {
    return fighter == kKnifeFighter;
}

}  // namespace Prelk::Game::Battle::Hud::Cursor
