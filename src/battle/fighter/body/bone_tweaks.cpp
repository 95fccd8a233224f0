/*
 * Edits a model's node data in place, with the fighter id choosing the edit. ApplyBoneTweaks takes
 * the swap decision ready-made in its context, in the form ComputeBoneSwap returns, and Valid
 * guards the matrix indices. No state is kept between calls, so fighter 16's turn adds up if it is
 * applied twice to the same matrices.
 */
#include "battle/fighter/body/bone_tweaks.h"

#include <cstring>

#include "engine/em_math.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr float kPi = 3.14159265f;

bool Valid(const BoneTweakNodes& nodes, int32_t node) {
    return nodes.matrices != nullptr && node >= 0 && node < nodes.count;
}

}  // namespace

void RotateAboutY(float* m, float angle) {
    const float c = EmCos(angle);
    const float s = EmSin(angle);
    // Both old rows are read before either is written, since each result needs both. At half a
    // turn the cosine is -1 and the sine about 0, which negates the two rows.
    for (int k = 0; k < 3; ++k) {
        const float r0 = m[k];
        const float r2 = m[8 + k];
        m[k] = r0 * c - r2 * s;
        m[8 + k] = r0 * s + r2 * c;
    }
}

bool ComputeBoneSwap(int32_t mirrored, bool playsOtherScript, uint32_t scriptFlags2) {
    // Each condition toggles the result, so two of them cancel: mirrored with another script gives
    // false, and bit 5 on top makes it true again.
    bool swap = mirrored != 0;
    if (playsOtherScript) swap = !swap;
    if ((scriptFlags2 & 0x20u) != 0) swap = !swap;
    return swap;
}

void ApplyBoneTweaks(const BoneTweakContext& c, BoneTweakNodes& nodes) {
    const int32_t left = nodes.leftOption;
    const int32_t right = nodes.rightOption;
    switch (c.charaId) {
        case 9:
        case 41:
            if (c.swap && Valid(nodes, left) && Valid(nodes, right))
                std::memcpy(nodes.matrices[right], nodes.matrices[left], sizeof nodes.matrices[0]);
            return;
        case 28:
            if (c.swap && Valid(nodes, left) && Valid(nodes, right)) {
                std::memcpy(nodes.matrices[right], nodes.matrices[left], sizeof nodes.matrices[0]);
                RotateAboutY(nodes.matrices[right], kPi);
            }
            return;
        case 39:
            if (!c.swap) return;
            for (int32_t i = 0; i < 3; ++i) {
                if (!Valid(nodes, left + i) || !Valid(nodes, right + i)) continue;
                const float* from = nodes.matrices[left + i];
                float* to = nodes.matrices[right + i];
                // Row 0 is negated either way. Animated also negates row 2, a half turn about y;
                // otherwise row 1 is negated, a half turn about z. The translation is copied
                // unchanged.
                const float sign1 = nodes.rightOptionAnimated ? 1.0f : -1.0f;
                const float sign2 = -sign1;
                for (int k = 0; k < 4; ++k) {
                    to[k] = -from[k];
                    to[4 + k] = from[4 + k] * sign1;
                    to[8 + k] = from[8 + k] * sign2;
                    to[12 + k] = from[12 + k];
                }
            }
            return;
        case 16:
            if (Valid(nodes, nodes.core)) {
                float* m = nodes.matrices[nodes.core];
                const float cs = EmCos(c.coreAngle);
                const float sn = EmSin(c.coreAngle);
                // Row 3 is left out, so the core turns in place.
                for (int k = 0; k < 4; ++k) {
                    const float r0 = m[k];
                    const float r1 = m[4 + k];
                    m[k] = r0 * cs + r1 * sn;
                    m[4 + k] = r1 * cs - r0 * sn;
                }
            }
            return;
        case 25:
            // A negative visibilityCount falls back to the node count.
            if (nodes.core >= 0 &&
                nodes.core < (nodes.visibilityCount >= 0 ? nodes.visibilityCount : nodes.count) &&
                nodes.visibility != nullptr)
                nodes.visibility[nodes.core] = c.actionVariantSet;
            return;
        default:
            return;
    }
}

}  // namespace Prelk::Game::Battle::Chara
