// The HUD's animated values: a float (gauges) and an unsigned count (scores, levels) that move
// in a straight line from the value shown to a clamped target over a fixed number of frames.
// Every gauge, plate and tally of the HUD is built on them.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Hud {

// The counter stops here so a value left alone for hours never wraps into a new move.
inline constexpr uint32_t kEasedCounterMax = 0xFFFF;

struct EasedValue {
    float current = 0.0f;
    float from = 0.0f;
    float target = 0.0f;
    float max = 0.0f;
    float min = 0.0f;
    // Once current is closer than this to the target it jumps onto it.
    float epsilon = 0.0f;
    uint32_t counter = 0;
    uint32_t duration = 1;

    // A new target starts a new move from the value shown; the same target again does not.
    void SetTarget(float x);
    void Snap();
    void Update();
};

struct EasedCount {
    uint32_t current = 0;
    uint32_t from = 0;
    uint32_t target = 0;
    uint32_t max = 0;
    uint32_t min = 0;
    uint32_t epsilon = 0;
    uint32_t counter = 0;
    uint32_t duration = 1;

    void SetTarget(uint32_t x);
    // Clamps and shows x at once.
    void SetNow(uint32_t x);
    void Snap();
    void Update();
};

// Decimal digits of an unsigned value: 1 for 0, at most 10.
int32_t CountDigits(uint32_t value);

}  // namespace Prelk::Game::Battle::Hud
