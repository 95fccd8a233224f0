// Physics codes and integration.
#include "battle/action/physics.h"

#include <cmath>

namespace Prelk::Game::Battle::Action {

namespace {

uint32_t CodeAt(uint32_t word, int shift) {
    // Each code fills four bits, so a word of 0x60 read at shift 4 gives 6.
    return (word >> shift) & 0xF;
}

// One component with its pending slot, lock bit and code position.
struct Component {
    float* value;
    float* pending;
    int shift;
    bool isX;
};

void ApplyCode(Physics& physics, const Component& c, uint32_t code, float v, bool mirrored) {
    // Code 0 returns before the clear below, so a value armed earlier stays armed; every other
    // code cancels it.
    if (code == kOpNone) return;
    // Emptying this component's four bits first also lets the arming case OR its code in without
    // mixing it with the old one.
    physics.pendingOps &= ~(0xFu << c.shift);
    const bool flip = mirrored && c.isX;
    const auto m = [flip](float x) { return flip ? -x : x; };
    float& value = *c.value;
    switch (code) {
        case kOpSet:
            value = m(v);
            break;
        case kOpScale:
            // The factor is not mirrored: 5 scaled by 2 is 10 on either side.
            value = value * v;
            break;
        case kOpAdd:
            value = value + m(v);
            break;
        case kOpSetKeepSign:
            // The sign comes from the stored value and mirroring is applied last: with -2 stored
            // and v = 3, the result is -3, or 3 when mirrored.
            value = m(value < 0.0f ? -v : v);
            break;
        case kOpAddKeepSign:
            value = value + m(value < 0.0f ? -v : v);
            break;
        case kOpArmOnTurnX:
        case kOpArmOnTurnY:
        case kOpArmNever:
            *c.pending = m(v);
            // The pending value is already mirrored here, because firing copies it as it stands
            // and has no mirror flag.
            physics.pendingOps |= code << c.shift;
            break;
        default:  // 9 to 15: clearing the armed code was all
            break;
    }
}

// Every x/y component whose armed code is `code` takes its pending value.
void FireArmed(Physics& physics, uint32_t code) {
    const Component components[4] = {
        {&physics.velocity[0], &physics.pendingVelocity[0], kOpVelocityX, true},
        {&physics.velocity[1], &physics.pendingVelocity[1], kOpVelocityY, false},
        {&physics.acceleration[0], &physics.pendingAcceleration[0], kOpAccelerationX, true},
        {&physics.acceleration[1], &physics.pendingAcceleration[1], kOpAccelerationY, false},
    };
    for (const Component& c : components) {
        // An armed code 8 stays in the word, since Integrate passes only 6 and 7.
        if (CodeAt(physics.pendingOps, c.shift) != code) continue;
        *c.value = *c.pending;
        // Disarming makes the value fire once; a later reversal finds nothing until a command arms
        // it again.
        physics.pendingOps &= ~(0xFu << c.shift);
    }
}

}  // namespace

void Physics::GetVelocity(float out[4]) const {
    out[0] = (lockFlags & kLockVelocityX) != 0 ? 0.0f : velocity[0];
    out[1] = (lockFlags & kLockVelocityY) != 0 ? 0.0f : velocity[1];
    out[2] = (lockFlags & kLockVelocityZ) != 0 ? 0.0f : velocity[2];
    out[3] = 0.0f;
}

void Physics::GetAcceleration(float out[4]) const {
    out[0] = (lockFlags & kLockAccelerationX) != 0 ? 0.0f : acceleration[0];
    out[1] = (lockFlags & kLockAccelerationY) != 0 ? 0.0f : acceleration[1];
    out[2] = (lockFlags & kLockAccelerationZ) != 0 ? 0.0f : acceleration[2];
    out[3] = 0.0f;
}

void Physics::ApplyCommand(const float velocityValues[3], const float accelerationValues[3],
                           uint32_t operations, bool mirrored) {
    ApplyCode(*this, {&velocity[0], &pendingVelocity[0], kOpVelocityX, true},
              CodeAt(operations, kOpVelocityX), velocityValues[0], mirrored);
    ApplyCode(*this, {&velocity[1], &pendingVelocity[1], kOpVelocityY, false},
              CodeAt(operations, kOpVelocityY), velocityValues[1], mirrored);
    ApplyCode(*this, {&acceleration[0], &pendingAcceleration[0], kOpAccelerationX, true},
              CodeAt(operations, kOpAccelerationX), accelerationValues[0], mirrored);
    ApplyCode(*this, {&acceleration[1], &pendingAcceleration[1], kOpAccelerationY, false},
              CodeAt(operations, kOpAccelerationY), accelerationValues[1], mirrored);
}

void Physics::Integrate(float position[4], float dt) {
    float v[4];
    GetVelocity(v);
    // The position uses the velocity from before this step's acceleration: with y velocity 1, y
    // acceleration -0.5 and dt 0.5, y moves by 0.5 and the velocity then becomes 0.75.
    for (int c = 0; c < 3; ++c) position[c] = position[c] + v[c] * dt;
    // Signs are taken from the stored velocity, not the lock-masked copy, so a component whose
    // velocity is locked can still reverse and fire.
    const bool oldSignX = std::signbit(velocity[0]);
    const bool oldSignY = std::signbit(velocity[1]);
    float a[4];
    GetAcceleration(a);
    for (int c = 0; c < 3; ++c) velocity[c] = velocity[c] + a[c] * dt;
    // Firing follows the position update, so a fired velocity first moves the actor on the next
    // call.
    if (std::signbit(velocity[0]) != oldSignX) FireArmed(*this, kOpArmOnTurnX);
    // Code 6 may just have replaced velocity y; the y test sees that value.
    if (std::signbit(velocity[1]) != oldSignY) FireArmed(*this, kOpArmOnTurnY);
}

}  // namespace Prelk::Game::Battle::Action
