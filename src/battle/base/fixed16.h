// 16.16 fixed point, the battle's number format for vitality, gauges, stun, clocks, time steps
// and scales: a signed 32-bit word with 16 fraction bits (65536 is 1.0).
#pragma once

#include <cmath>
#include <cstdint>

namespace Prelk::Game {

inline constexpr int32_t kFixedOne = 0x10000;

// The integer part plus the fraction bits x 2^-16. Every peer converts the same way, so results
// agree bit for bit.
constexpr float FixedToFloat(int32_t raw) {
    return static_cast<float>(raw >> 16) + static_cast<float>(raw & 0xFFFF) * (1.0f / 65536.0f);
}

// Back from a float by truncation toward zero. Values outside the 16.16 range saturate and NaN
// gives 0, where a plain conversion would be undefined.
inline int32_t FloatToFixed(float value) {
    const float scaled = value * 65536.0f;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
    if (scaled <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

constexpr int32_t IntToFixed(int32_t whole) {
    return static_cast<int32_t>(static_cast<uint32_t>(whole) << 16);
}

// A 16.16 value as the set-up record and the accessors hand it out: the raw word only.
struct Fixed16 {
    int32_t raw = 0;

    static constexpr Fixed16 FromRaw(int32_t raw) { return Fixed16{raw}; }
    static constexpr Fixed16 FromInt(int32_t whole) { return Fixed16{IntToFixed(whole)}; }
    static Fixed16 FromFloat(float value) { return Fixed16{FloatToFixed(value)}; }
    constexpr float ToFloat() const { return FixedToFloat(raw); }
    // The integer part, rounded toward minus infinity as the shift does.
    constexpr int32_t Whole() const { return raw >> 16; }

    friend constexpr bool operator==(Fixed16 a, Fixed16 b) { return a.raw == b.raw; }
};

}  // namespace Prelk::Game
