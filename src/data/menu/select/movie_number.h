// Whole numbers the character select's movies hand over (players, events, sound ids).
#pragma once

#include <cmath>
#include <cstdint>

#include "ui/gfx_value.h"

namespace Prelk::GameEvents::CharaSelect {

// The value truncated to a 32-bit integer; false (and *out untouched) for anything but a
// finite number whose truncation fits, so no out-of-range conversion ever happens.
inline bool ReadMovieInt(const GFx::Value& value, int32_t* out) {
    if (value.GetType() != GFx::Value::kNumber) return false;
    const double number = std::trunc(value.GetNumber());
    if (!std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0) return false;
    *out = static_cast<int32_t>(number);
    return true;
}

// The argument at `index` as a player number: false unless it is 0 or 1.
inline bool ReadMoviePlayer(const GFx::ValueArray& args, size_t index, int32_t* out) {
    int32_t player = -1;
    if (index >= args.size() || !ReadMovieInt(args[index], &player)) return false;
    if (player != 0 && player != 1) return false;
    *out = player;
    return true;
}

}  // namespace Prelk::GameEvents::CharaSelect
