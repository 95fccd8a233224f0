// The engine's random number generator: a 32-bit linear congruential generator. Every owner
// (the battle, the computer opponent) keeps its own; the engine's shared one moves one step
// every frame so that draws from it do not repeat from frame to frame.
#pragma once

#include <cstdint>
#include <cstring>

namespace Prelk::Eva {

class EmRandom {
public:
    explicit EmRandom(uint32_t seed = 0) : state_(seed) {}

    void Seed(uint32_t seed) { state_ = seed; }
    uint32_t GetSeed() const { return state_; }
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    // [0, 1) from the upper 23 bits of the next state.
    float NextFloat() {
        const uint32_t bits = 0x3F800000u | (Next() >> 9);
        float value;
        static_assert(sizeof(value) == sizeof(bits));
        std::memcpy(&value, &bits, sizeof(value));
        return value - 1.0f;
    }
    // The per-frame step of the shared generator.
    void FrameStep() { Next(); }

    // The engine's shared generator.
    static EmRandom& GetShared() {
        static EmRandom shared;
        return shared;
    }

private:
    uint32_t state_;
};

}  // namespace Prelk::Eva
