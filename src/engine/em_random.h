// The engine's random number generator: a 32-bit linear congruential generator. Every owner
// (the battle, the computer opponent) keeps its own; the engine's shared one is seeded once from
// the calendar time and moves one step every frame so that draws from it do not repeat from
// frame to frame. Not locked: the shared one is used on the main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>

namespace Prelk::Eva {

class EmRandom {
public:
    explicit EmRandom(uint32_t seed = 0) : seed_(seed) {}
    virtual ~EmRandom() = default;
    EmRandom(const EmRandom&) = default;
    EmRandom& operator=(const EmRandom&) = default;

    virtual void SetSeed(uint32_t seed) { seed_ = seed; }
    virtual uint32_t GetSeed() const { return seed_; }
    virtual uint32_t Next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_;
    }
    // [0, 1) from the upper 23 bits of the next state.
    virtual float NextFloat() {
        const uint32_t bits = 0x3F800000u | (Next() >> 9);
        float value;
        static_assert(sizeof(value) == sizeof(bits));
        std::memcpy(&value, &bits, sizeof(value));
        return value - 1.0f;
    }

    // 0 .. n - 1 from the low 16 bits of the next state; below 1 answers 0 without a step. The
    // product wraps in 32 bits, so counts above 65536 reach only their first 65536 values.
    int32_t NextBelow(int32_t n) {
        if (n < 1) return 0;
        return static_cast<int32_t>(((Next() & 0xFFFFu) * static_cast<uint32_t>(n)) >> 16);
    }
    // lo .. hi inclusive in the same way; an empty range answers lo without a step. The span is
    // taken in 64 bits so that no pair of arguments overflows and the result stays in range.
    int32_t NextInRange(int32_t lo, int32_t hi) {
        const int64_t span = static_cast<int64_t>(hi) - lo + 1;
        if (span < 1) return lo;
        const uint32_t offset = ((Next() & 0xFFFFu) * static_cast<uint32_t>(span)) >> 16;
        return static_cast<int32_t>(lo + static_cast<int64_t>(offset));
    }

    // The per-frame step of the shared generator. A run given a fixed seed switches it off:
    // the number of frames spent waiting for loads varies from run to run, and the draws would
    // then differ although the seed is the same.
    void FrameStep() {
        if (frameStepping_) Next();
    }
    void SetFrameStepping(bool on) { frameStepping_ = on; }
    bool IsFrameStepping() const { return frameStepping_; }

    // The engine's shared generator, seeded on first use with the low 32 bits of the calendar
    // time in seconds.
    static EmRandom& GetInstance() {
        static EmRandom shared(ClockSeed());
        return shared;
    }
    static uint32_t ClockSeed() {
        return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
    }

private:
    uint32_t seed_;
    bool frameStepping_ = true;
};

}  // namespace Prelk::Eva
