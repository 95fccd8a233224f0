// The velocity-and-acceleration record that moves every action actor: physics commands of the
// action script set, scale or add to its x and y components or arm a value that takes over
// when the motion reverses; script flag bits lock single components; the actor integrates
// its position once a frame.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Action {

// Lock bits (they arrive with the actor's script flag word A).
inline constexpr uint32_t kLockVelocityX = 0x8000;
inline constexpr uint32_t kLockVelocityY = 0x10000;
inline constexpr uint32_t kLockVelocityZ = 0x20000;
inline constexpr uint32_t kLockAccelerationX = 0x40000;
inline constexpr uint32_t kLockAccelerationY = 0x80000;
inline constexpr uint32_t kLockAccelerationZ = 0x100000;

// Shifts of the 4-bit codes, in the operation word and in `pendingOps`.
inline constexpr int kOpVelocityX = 0;
inline constexpr int kOpVelocityY = 4;
inline constexpr int kOpVelocityZ = 8;
inline constexpr int kOpAccelerationX = 16;
inline constexpr int kOpAccelerationY = 20;
inline constexpr int kOpAccelerationZ = 24;

// Operation codes.
inline constexpr uint32_t kOpNone = 0;
inline constexpr uint32_t kOpSet = 1;
inline constexpr uint32_t kOpScale = 2;
inline constexpr uint32_t kOpAdd = 3;
inline constexpr uint32_t kOpSetKeepSign = 4;
inline constexpr uint32_t kOpAddKeepSign = 5;
inline constexpr uint32_t kOpArmOnTurnX = 6;  // fires when velocity x changes sign
inline constexpr uint32_t kOpArmOnTurnY = 7;  // fires when velocity y changes sign
inline constexpr uint32_t kOpArmNever = 8;    // only cancels an armed 6 or 7

struct Physics {
    float velocity[4] = {};
    float pendingVelocity[4] = {};
    float acceleration[4] = {};
    float pendingAcceleration[4] = {};
    uint32_t lockFlags = 0;
    uint32_t pendingOps = 0;

    // (x, y, z, 0) with locked components 0; the stored values stay.
    void GetVelocity(float out[4]) const;
    void GetAcceleration(float out[4]) const;
    // Applies the codes for velocity x and y, then acceleration x and y; mirroring negates the
    // x values where the code uses them. The z values and the codes for z are ignored.
    void ApplyCommand(const float velocityValues[3], const float accelerationValues[3],
                      uint32_t operations, bool mirrored);
    // Moves the position by the velocity and the velocity by the acceleration, then fires the
    // armed values whose reversal happened (a change between +0 and -0 counts).
    void Integrate(float position[4], float dt);
    void Reset() { *this = Physics{}; }
};

}  // namespace Prelk::Game::Battle::Action
