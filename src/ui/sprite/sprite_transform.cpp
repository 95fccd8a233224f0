/*
 * Keeps a stack of sprite transforms in the renderer's array and applies them to points, scales
 * and colours. A caller pushes a copy of the top, changes it with Translate, ScaleRotate and
 * Colorize, applies it to local values, and pops it to return to the parent's state. Flags on the
 * transform decide whether a step is skipped, replaces the old value or combines with it; where
 * both are tested, skipping wins over replacing.
 */
#include "ui/sprite/sprite_transform.h"

#include <algorithm>

#include "engine/em_math.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Eva {

// Adds the four bytes separately and stops each at 255: 0x80 + 0x90 is 0x110 and gives 0xFF.
// Without the limit the carry would spill into the next channel.
uint32_t EmSpriteAddColor(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        result |= std::min<uint32_t>(sum, 0xFF) << shift;
    }
    return result;
}

namespace {
// (x, y) turned by the rotation; an exact 0 leaves it as it is.
void Rotate(float degrees, float* x, float* y) {
    if (degrees == 0.0f) return;
    const float radians = degrees * kEmSpriteDegrees;
    const float c = EmCos(radians);
    const float s = EmSin(radians);
    // Both inputs are saved first because x is overwritten before y is computed. At 90 degrees (2,
    // 0) becomes about (0, 2).
    const float cx = *x;
    const float cy = *y;
    *x = cx * c - cy * s;
    *y = cx * s + cy * c;
}
}  // namespace

// With three transforms pushed this is slot 2, in place, so changes through the pointer alter the
// stack itself.
EmSpriteTransform* EmSpriteTransform::GetTop() {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    const uint32_t count = renderer->GetTransformCount();
    if (count != 0 && renderer->GetTransforms() != nullptr)
        return &renderer->GetTransforms()[count - 1];
    // Whatever a caller wrote into it last time, the empty stack's top is the identity.
    static EmSpriteTransform identity;
    identity.Reset();
    return &identity;
}

// Null copies the current top, or the identity when the stack is empty. With no array, or a full
// one, nothing is pushed and the count stays as it was.
void EmSpriteTransform::PushCopy(const EmSpriteTransform* transform) {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    const uint32_t count = renderer->GetTransformCount();
    if (renderer->GetTransforms() == nullptr || count >= renderer->GetTransformCapacity()) return;
    const EmSpriteTransform copy = transform != nullptr ? *transform : *GetTop();
    renderer->GetTransforms()[count] = copy;
    renderer->SetTransformCount(count + 1);
}

// Just lowers the count; the slot keeps its values until a later push overwrites them. An empty
// stack is left alone.
void EmSpriteTransform::Pop() {
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    const uint32_t count = renderer->GetTransformCount();
    if (count != 0) renderer->SetTransformCount(count - 1);
}

void EmSpriteTransform::Translate(float px, float py, float pz) {
    if ((flags & kEmSpriteLockPosition) != 0) return;
    if ((flags & kEmSpriteAbsolutePosition) != 0) {
        x = px;
        y = py;
        z = pz;
        return;
    }
    // The offset is in the parent's space, so it takes the child scale and rotation held now;
    // calling ScaleRotate first would change the result. With child scale 2 and rotation 90, (3,
    // 0) becomes (6, 0), then moves y by about 6. Depth is neither scaled nor turned.
    float cx = px * childScaleX;
    float cy = py * childScaleY;
    Rotate(rotation, &cx, &cy);
    x += cx;
    y += cy;
    z += pz;
}

// Keeps two scales apart: the own scale feeds ApplyToScale, the child scale feeds positions in
// Translate and ApplyToPoint. Rotation follows the scale flags.
void EmSpriteTransform::ScaleRotate(float ownScaleX, float ownScaleY, float degrees, float childX,
                                    float childY) {
    if ((flags & kEmSpriteLockScale) != 0) return;
    if ((flags & kEmSpriteAbsoluteScale) != 0) {
        scaleX = ownScaleX;
        scaleY = ownScaleY;
        rotation = degrees;
        childScaleX = childX;
        childScaleY = childY;
        return;
    }
    scaleX *= ownScaleX;
    scaleY *= ownScaleY;
    childScaleX *= childX;
    childScaleY *= childY;
    rotation += degrees;
}

void EmSpriteTransform::Colorize(const float factors[4], uint32_t add) {
    if ((flags & kEmSpriteLockColor) != 0) return;
    if ((flags & kEmSpriteAbsoluteColor) != 0) {
        std::copy(factors, factors + 4, multiply);
        addColor = add;
        return;
    }
    // Factors multiply down the tree, so 0.5 under 0.5 gives 0.25, while added colours sum up to
    // 255 per channel.
    for (int i = 0; i < 4; ++i) multiply[i] *= factors[i];
    addColor = EmSpriteAddColor(addColor, add);
}

void EmSpriteTransform::ApplyToPoint(float* px, float* py, float* pz) const {
    if ((flags & kEmSpriteAnchorOnly) == 0) {
        if ((flags & kEmSpriteAbsolutePosition) != 0) {
            *px = x;
            *py = y;
            *pz = z;
        } else {
            // Scaling and turning come before the move, so the transform's own position is not
            // scaled again. Keeping the scale also skips the rotation, but the move and the anchor
            // still apply: x 1 at child scale 2, position 10 and anchor 5 ends at 17.
            if ((flags & kEmSpriteKeepScale) == 0) {
                float cx = *px * childScaleX;
                float cy = *py * childScaleY;
                Rotate(rotation, &cx, &cy);
                *px = cx;
                *py = cy;
            }
            *px += x;
            *py += y;
            *pz += z;
        }
    }
    *px += anchorX;
    *py += anchorY;
}

void EmSpriteTransform::ApplyToScale(float* sx, float* sy, float* degrees) const {
    if ((flags & kEmSpriteKeepScale) != 0) return;
    // The absolute case discards the caller's values; otherwise they are combined in place.
    if ((flags & kEmSpriteAbsoluteScale) != 0) {
        *sx = scaleX;
        *sy = scaleY;
        *degrees = rotation;
        return;
    }
    *sx *= scaleX;
    *sy *= scaleY;
    *degrees += rotation;
}

void EmSpriteTransform::ApplyToColor(float factors[4], uint32_t* add) const {
    if ((flags & kEmSpriteKeepColor) != 0) return;
    if ((flags & kEmSpriteAbsoluteColor) != 0) {
        // The copy runs from the transform to the caller's factors, the reverse of Colorize.
        std::copy(multiply, multiply + 4, factors);
        *add = addColor;
        return;
    }
    for (int i = 0; i < 4; ++i) factors[i] *= multiply[i];
    *add = EmSpriteAddColor(*add, addColor);
}

}  // namespace Prelk::Eva
