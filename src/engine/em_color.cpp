/*
 * Blends two packed colours one byte at a time in floats and drops the fraction when storing, so
 * halfway from 0x00 to 0xFF gives 127 (0x7F).
 */
#include "engine/em_color.h"

#include <algorithm>

namespace Prelk::Eva {

EmColor& EmColor::LerpTo(const EmColor& target, float t) {
    if (t == 0.0f) return *this;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float p = static_cast<float>((packed >> shift) & 0xFF) / 255.0f;
        const float q = static_cast<float>((target.packed >> shift) & 0xFF) / 255.0f;
        const float v = std::clamp((p * (1.0f - t) + q * t) * 255.0f, 0.0f, 255.0f);
        out |= static_cast<uint32_t>(v) << shift;
    }
    packed = out;
    return *this;
}

}  // namespace Prelk::Eva
