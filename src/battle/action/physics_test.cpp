// Physics: the operation codes on one component, mirroring, locks, and the armed values that a
// reversal of motion fires (sign bits, +0 and -0 included).
#include "battle/action/physics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Prelk::Game::Battle::Action {
namespace {

uint32_t Code(uint32_t code, int shift) {
    return code << shift;
}

TEST(PhysicsTest, OperationCodesOnOneComponent) {
    struct Case {
        const char* name;
        uint32_t code;
        float start;  // velocity x before
        float value;
        bool mirrored;
        float expected;
    };
    const Case cases[] = {
        {"0 nothing", 0, 5, 9, false, 5},
        {"1 set", 1, 5, 2, false, 2},
        {"1 set mirrored", 1, 5, 2, true, -2},
        {"2 scale", 2, 5, 2, false, 10},
        {"2 scale is never mirrored", 2, 5, 2, true, 10},
        {"3 add", 3, 5, 2, false, 7},
        {"3 add mirrored", 3, 5, 2, true, 3},
        {"4 with the sign of a negative", 4, -2, 3, false, -3},
        {"4 with the sign of zero", 4, 0, 3, false, 3},
        {"4 with the sign of -0 (not below 0)", 4, -0.0f, 3, false, 3},
        {"4 mirrored after the sign", 4, -2, 3, true, 3},
        {"5 adds with the sign", 5, -2, 1, false, -3},
        {"5 adds with the sign, mirrored", 5, -2, 1, true, -1},
        {"5 on a positive", 5, 2, 1, false, 3},
        {"6 arms only", 6, 5, 9, false, 5},
        {"12 does nothing", 12, 5, 9, false, 5},
    };
    for (const Case& c : cases) {
        Physics physics;
        physics.velocity[0] = c.start;
        const float v[3] = {c.value, 0, 0};
        const float a[3] = {};
        physics.ApplyCommand(v, a, Code(c.code, kOpVelocityX), c.mirrored);
        EXPECT_EQ(physics.velocity[0], c.expected) << c.name;
    }
}

TEST(PhysicsTest, OnlyXIsMirroredAndTheZCodesAreIgnored) {
    Physics physics;
    const float v[3] = {2, 3, 4};
    const float a[3] = {5, 6, 7};
    physics.ApplyCommand(v, a,
                         Code(1, kOpVelocityX) | Code(1, kOpVelocityY) | Code(1, kOpVelocityZ) |
                             Code(1, kOpAccelerationX) | Code(1, kOpAccelerationY) |
                             Code(1, kOpAccelerationZ),
                         true);
    EXPECT_EQ(physics.velocity[0], -2.0f);
    EXPECT_EQ(physics.velocity[1], 3.0f);
    EXPECT_EQ(physics.velocity[2], 0.0f);
    EXPECT_EQ(physics.acceleration[0], -5.0f);
    EXPECT_EQ(physics.acceleration[1], 6.0f);
    EXPECT_EQ(physics.acceleration[2], 0.0f);
    EXPECT_EQ(physics.pendingOps, 0u);
}

TEST(PhysicsTest, IntegrationMovesByVelocityThenAcceleratesUnderLocks) {
    Physics physics;
    physics.velocity[0] = 2;
    physics.velocity[1] = 1;
    physics.acceleration[1] = -0.5f;
    float position[4] = {0, 0, 0, 7};
    physics.Integrate(position, 0.5f);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 0.5f);
    EXPECT_EQ(position[3], 7.0f);  // w unchanged
    EXPECT_EQ(physics.velocity[1], 0.75f);

    // A locked velocity x keeps its stored value while the actor stays put in x; unlocking
    // resumes with it.
    physics.lockFlags = kLockVelocityX | kLockAccelerationY;
    float read[4];
    physics.GetVelocity(read);
    EXPECT_EQ(read[0], 0.0f);
    physics.Integrate(position, 1.0f);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(physics.velocity[0], 2.0f);
    EXPECT_EQ(physics.velocity[1], 0.75f);  // the locked acceleration counts as 0
    physics.lockFlags = 0;
    physics.Integrate(position, 1.0f);
    EXPECT_EQ(position[0], 3.0f);
}

TEST(PhysicsTest, ArmedValuesFireOnTheirReversal) {
    const float none[3] = {};
    // Code 6 on velocity y fires when velocity x changes sign, not when velocity y does.
    {
        Physics physics;
        physics.velocity[0] = 1;
        physics.velocity[1] = 1;
        physics.acceleration[0] = -1;
        physics.acceleration[1] = -2;
        const float v[3] = {0, 9, 0};
        physics.ApplyCommand(v, none, Code(kOpArmOnTurnX, kOpVelocityY), false);
        EXPECT_EQ(physics.pendingOps, Code(6, kOpVelocityY));
        float position[4] = {};
        physics.Integrate(position, 0.5f);  // vy 1 -> 0, vx 1 -> 0.5: nothing
        EXPECT_EQ(physics.velocity[1], 0.0f);
        physics.Integrate(position, 0.5f);  // vy 0 -> -1 (sign change), vx 0.5 -> 0 (no)
        EXPECT_EQ(physics.velocity[1], -1.0f);
        physics.Integrate(position, 0.5f);  // vx 0 -> -0.5: fires
        EXPECT_EQ(physics.velocity[1], 9.0f);
        EXPECT_EQ(physics.pendingOps, 0u);
    }
    // Code 7 fires on velocity y's reversal, and sees a value code 6 just put there.
    {
        Physics physics;
        physics.velocity[1] = 0.5f;
        physics.acceleration[1] = -1;
        const float v[3] = {4, 0, 0};
        physics.ApplyCommand(v, none, Code(kOpArmOnTurnY, kOpVelocityX), true);
        EXPECT_EQ(physics.pendingVelocity[0], -4.0f);  // mirrored when armed
        float position[4] = {};
        physics.Integrate(position, 1.0f);
        EXPECT_EQ(physics.velocity[0], -4.0f);
    }
    // A change between -0 and +0 is a reversal.
    {
        Physics physics;
        physics.velocity[0] = -0.0f;
        physics.acceleration[0] = -0.0f;
        const float v[3] = {0, 3, 0};
        physics.ApplyCommand(v, none, Code(kOpArmOnTurnX, kOpVelocityY), false);
        float position[4] = {};
        physics.Integrate(position, 1.0f);  // -0 + -0 stays -0: no reversal
        EXPECT_EQ(physics.velocity[1], 0.0f);
        physics.acceleration[0] = 0.0f;
        physics.Integrate(position, 1.0f);  // -0 + +0 is +0: the sign bit changed
        EXPECT_FALSE(std::signbit(physics.velocity[0]));
        EXPECT_EQ(physics.velocity[1], 3.0f);
    }
    // Arming 6 and then 8 on the same component leaves nothing that will ever fire.
    {
        Physics physics;
        physics.velocity[0] = 1;
        physics.acceleration[0] = -4;
        const float six[3] = {0, 5, 0};
        const float eight[3] = {0, 7, 0};
        physics.ApplyCommand(six, none, Code(kOpArmOnTurnX, kOpVelocityY), false);
        physics.ApplyCommand(eight, none, Code(kOpArmNever, kOpVelocityY), false);
        float position[4] = {};
        for (int i = 0; i < 4; ++i) physics.Integrate(position, 1.0f);
        EXPECT_EQ(physics.velocity[1], 0.0f);
        EXPECT_EQ(physics.pendingOps, Code(kOpArmNever, kOpVelocityY));
    }
    // Any other non-zero code clears an armed one.
    {
        Physics physics;
        physics.velocity[0] = 1;
        physics.acceleration[0] = -4;
        const float v[3] = {0, 5, 0};
        physics.ApplyCommand(v, none, Code(kOpArmOnTurnX, kOpVelocityY), false);
        physics.ApplyCommand(v, none, Code(12, kOpVelocityY), false);
        EXPECT_EQ(physics.pendingOps, 0u);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Action
