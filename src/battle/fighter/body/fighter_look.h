// The fighter's special look: a four-float shader parameter that some fighters animate each
// frame (an eye glow, a hatching fade, a core with three spinning angles, a pulsing tint, an
// envelope that script events start), kept in one block the fighter owns and clears.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Prelk::Game::Battle::Chara {

// What the fields mean differs by fighter; for fighter 38 `lookPhase` holds a whole-number
// phase 0 to 2 of the envelope (rise `lookParamA`, hold `lookRate`, fall `lookParamB`).
struct SpecialLook {
    float lookValue[4];
    float lookRate;
    int32_t lookScripted;
    float lookParamA;
    float lookParamB;
    float lookTarget[4];
    float lookTime;
    float lookPhase;
    float lookAngle;
    int32_t spare;
};
static_assert(sizeof(SpecialLook) == 64 && std::is_trivially_copyable_v<SpecialLook>);

// What the look reads of its fighter this frame.
struct SpecialLookContext {
    int32_t charaId = 0;
    bool stopped = false;  // the stop timer runs
    bool knockedOut = false;
    uint32_t commandStateBits = 0;
    int32_t actionVariantSet = 0;
};

// One frame of the look by a 16.16 time step; fighters without a look are left alone.
void UpdateSpecialLook(SpecialLook& look, const SpecialLookContext& context, int32_t step);
// The whole block to zero, then the fighters' starting values (16: rate 1 and 2 degrees; 33:
// its resting tint).
void ResetSpecialLook(SpecialLook& look, int32_t charaId);

// An angle in radians moved by `delta` radians in the 16-bit angle unit (65536 a full turn),
// so it wraps into [0, 2 pi).
float AdvanceWrappedAngle(float angle, float delta);

}  // namespace Prelk::Game::Battle::Chara
