// Packed ARGB colours as the UI hands them to sprites and portraits.
#pragma once

#include <cstdint>

namespace Prelk::Game::Color {

// The colour with its alpha byte set from a fraction of full opacity: below 0 (and NaN) is 0,
// the product with 255 is truncated and held at 255; the colour bytes stay.
inline uint32_t SetAlpha(uint32_t argb, float fraction) {
    const float scaled = fraction * 255.0f;
    uint32_t alpha = 0;
    if (scaled >= 255.0f)
        alpha = 255;
    else if (scaled > 0.0f)
        alpha = static_cast<uint32_t>(scaled);
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

}  // namespace Prelk::Game::Color
