// The eased values' one-frame step. The float form moves in floating point with the counter and
// duration converted as unsigned numbers; the count form in wrapping 32-bit arithmetic.
#include "battle/hud/base/eased_value.h"

#include <cmath>

namespace Prelk::Game::Battle::Hud {

void EasedValue::SetTarget(float x) {
    if (x == target) return;
    from = current;
    // A NaN is no value inside the range: it lands on the lower clamp like any value below.
    target = !(x >= min) ? min : (x > max ? max : x);
    counter = 0;
}

void EasedValue::Snap() {
    current = from = target;
    counter = 0;
}

void EasedValue::Update() {
    if (current == target) return;
    if (counter < kEasedCounterMax) ++counter;
    const uint32_t k = counter < duration ? counter : duration;
    // A duration of 0 would divide by zero: the move is then already over.
    if (duration == 0) {
        current = target;
        return;
    }
    const float kf = static_cast<float>(k);
    const float df = static_cast<float>(duration);
    if (target > from)
        current = from + (target - from) * kf / df;
    else
        current = from - (from - target) * kf / df;
    if (std::fabs(target - current) < epsilon) current = target;
}

void EasedCount::SetTarget(uint32_t x) {
    if (x == target) return;
    from = current;
    target = x < min ? min : (x > max ? max : x);
    counter = 0;
}

void EasedCount::SetNow(uint32_t x) {
    const uint32_t clamped = x < min ? min : (x > max ? max : x);
    current = from = target = clamped;
    counter = 0;
}

void EasedCount::Snap() {
    current = from = target;
    counter = 0;
}

void EasedCount::Update() {
    if (current == target) return;
    if (counter < kEasedCounterMax) ++counter;
    const uint32_t k = counter < duration ? counter : duration;
    if (duration == 0) {
        current = target;
        return;
    }
    if (target > from)
        current = from + (target - from) * k / duration;
    else
        current = from - (from - target) * k / duration;
    const uint32_t gap = target > current ? target - current : current - target;
    if (gap < epsilon) current = target;
}

int32_t CountDigits(uint32_t value) {
    uint64_t power = 10;
    for (int32_t i = 1; i < 10; ++i, power *= 10)
        if (value < power) return i;
    return 10;
}

}  // namespace Prelk::Game::Battle::Hud
