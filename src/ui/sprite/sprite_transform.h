// The 2D transform sprite node trees hand down to their children, and the renderer's stack of
// them that trees push and pop while they update.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

// Transform flags.
inline constexpr uint32_t kEmSpriteLockPosition = 0x1;  // Translate is ignored
inline constexpr uint32_t kEmSpriteLockColor = 0x2;     // Colorize is ignored
inline constexpr uint32_t kEmSpriteLockScale = 0x4;     // ScaleRotate is ignored
inline constexpr uint32_t kEmSpriteAnchorOnly = 0x8;    // ApplyToPoint adds only the anchor
inline constexpr uint32_t kEmSpriteKeepColor = 0x10;    // ApplyToColor changes nothing
inline constexpr uint32_t kEmSpriteKeepScale = 0x20;    // no scale or rotation on points/scales
inline constexpr uint32_t kEmSpriteAbsolutePosition = 0x40;
inline constexpr uint32_t kEmSpriteAbsoluteColor = 0x80;
inline constexpr uint32_t kEmSpriteAbsoluteScale = 0x100;

// Degrees to radians, as the sprite maths has always rounded it.
inline constexpr float kEmSpriteDegrees = 0.017453292f;

// A Direct3D colour (0xAARRGGBB) plus another, each byte limited to 255.
uint32_t EmSpriteAddColor(uint32_t a, uint32_t b);

// A plain value, copied as a whole.
struct EmSpriteTransform {
    uint32_t flags = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;            // z is the depth used for sorting
    float anchorX = 0.0f, anchorY = 0.0f;          // added after every other term
    float childScaleX = 1.0f, childScaleY = 1.0f;  // scales offsets drawn under this transform
    float rotation = 0.0f;                         // degrees
    float scaleX = 1.0f, scaleY = 1.0f;            // scales the size of quads
    uint32_t addColor = 0;                         // 0xAARRGGBB, added with saturation
    float multiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // red, green, blue, alpha

    // ---- the renderer's stack ----
    // The top element; the identity when the stack is empty.
    static EmSpriteTransform* GetTop();
    // Copies the transform (null: the current top) on top; dropped on a full stack.
    static void PushCopy(const EmSpriteTransform* transform);
    // Nothing on an empty stack.
    static void Pop();

    void Reset() { *this = EmSpriteTransform{}; }
    void Translate(float px, float py, float pz);
    void ScaleRotate(float ownScaleX, float ownScaleY, float degrees, float childX, float childY);
    void Colorize(const float factors[4], uint32_t add);
    void ApplyToPoint(float* px, float* py, float* pz) const;
    void ApplyToScale(float* sx, float* sy, float* degrees) const;
    void ApplyToColor(float factors[4], uint32_t* add) const;
};

}  // namespace Prelk::Eva
