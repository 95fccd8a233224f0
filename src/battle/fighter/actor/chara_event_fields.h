// A fighter's words that its script events set and keep: the boost its next projectile takes
// and the scripted part of its special look. Part of the fighter's memento block. (The deferred
// signal, voice and sound words, the frame velocity and offset and the vibration ramp are
// fields of the block itself.)
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

inline constexpr int32_t kProjectileBoostMax = 7;

struct EventFields {
    // 0 to 7: raised when a cancel box absorbs an opponent projectile, spent by the next
    // projectile the fighter launches.
    int32_t projectileBoost;
    // The special look's scripted values (the look's four floats are `lookValue`).
    float lookRate;
    int32_t lookScripted;
    float lookParamA;
    float lookParamB;
    float lookTarget[4];
    float lookTime;
    float lookPhase;
};

}  // namespace Prelk::Game::Battle::Chara
