// A packed 8-bit-per-channel colour (0xAARRGGBB as the renderer writes it).
#pragma once

#include <cstdint>

namespace Prelk::Eva {

struct EmColor {
    uint32_t packed = 0;

    EmColor() = default;
    explicit EmColor(uint32_t value) : packed(value) {}

    // Moves toward the target: for t = 0 nothing changes, otherwise each channel becomes
    // p (1 - t) + q t of the byte / 255 values, stored back as bytes clamped to 0..255.
    EmColor& LerpTo(const EmColor& target, float t);
};

}  // namespace Prelk::Eva
