// The special looks: fighter 16's knocked-out fade with its wrapping angles, fighter 38's
// envelope, and one frame of each other fighter's look.
#include "battle/fighter/body/fighter_look.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battle/base/fixed16.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr float kUnit = 9.58738e-5f;

TEST(SpecialLookTest, AnglesWrapThroughTheSixteenBitUnit) {
    struct Case {
        float angle;
        float delta;
        float result;
    };
    const Case cases[] = {
        {6.2f, 0.2f, 1218 * kUnit},        // 64668 + 2086 passes a full turn
        {0.1f, -0.3f, 63450 * kUnit},      // 1043 - 3129 wraps below 0
        {1.0f, 0.0f, 10430 * kUnit},       // 10430.378 rounds down
        {0.0f, -0.00005f, 65535 * kUnit},  // -0.52 rounds to -1
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdvanceWrappedAngle(c.angle, c.delta), c.result) << c.angle << " " << c.delta;
}

TEST(SpecialLookTest, Fighter16KnockedOutFadesInAndItsSpinsDieAway) {
    SpecialLook look;
    ResetSpecialLook(look, 16);
    EXPECT_EQ(look.lookRate, 1.0f);
    EXPECT_EQ(look.lookAngle, 0.034906585f);
    look.lookTime = 3.0f;
    look.lookPhase = 60.0f;
    look.lookAngle = 2.0f;
    look.lookTarget[1] = 6.0f;
    SpecialLookContext c{16, false, true, 0, 0};
    UpdateSpecialLook(look, c, kFixedOne);
    // g = 1/2 x 1/60: lookParamA moves 1/60 of the way to 1; the rates lose 1/60 of themselves.
    EXPECT_FLOAT_EQ(look.lookParamA, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(look.lookValue[0], 2.5f / 60.0f);
    EXPECT_EQ(look.lookValue[1], 0.0f);
    EXPECT_FLOAT_EQ(look.lookTime, 3.0f * 59.0f / 60.0f);
    EXPECT_FLOAT_EQ(look.lookPhase, 59.0f);
    // Angle 1 advanced by half a frame at its new rate, past 2 pi and back into the turn.
    EXPECT_EQ(look.lookTarget[1], AdvanceWrappedAngle(6.0f, 0.5f * 59.0f));
    EXPECT_LT(look.lookTarget[1], 6.2831855f);
    for (int frame = 1; frame < 2000; ++frame) {
        UpdateSpecialLook(look, c, kFixedOne);
        for (float angle : {look.lookTarget[0], look.lookTarget[1], look.lookTarget[2]}) {
            ASSERT_GE(angle, 0.0f);
            ASSERT_LT(angle, 6.2831855f);
        }
    }
    EXPECT_NEAR(look.lookParamA, 1.0f, 1e-5f);
    EXPECT_NEAR(look.lookValue[0], 2.5f, 1e-4f);
    EXPECT_LT(look.lookPhase, 1e-5f);
    EXPECT_LT(look.lookAngle, 1e-6f);

    // Stopped: the value follows lookParamA, nothing moves.
    const SpecialLook before = look;
    look.lookValue[0] = 0.0f;
    UpdateSpecialLook(look, {16, true, true, 0, 0}, kFixedOne);
    EXPECT_EQ(look.lookParamA, before.lookParamA);
    EXPECT_EQ(look.lookValue[0], before.lookValue[0]);
    EXPECT_EQ(std::memcmp(look.lookTarget, before.lookTarget, sizeof look.lookTarget), 0);

    // Scripted: lookParamA moves by the rate at 1/15, clamped to 1.
    ResetSpecialLook(look, 16);
    look.lookScripted = 1;
    look.lookRate = 3.0f;
    UpdateSpecialLook(look, {16, false, false, 0, 0}, kFixedOne);
    EXPECT_FLOAT_EQ(look.lookParamA, 3.0f * (0.5f / 15.0f) * 0.5f);
}

TEST(SpecialLookTest, Fighter38EnvelopeRisesHoldsFallsAndClears) {
    SpecialLook look;
    ResetSpecialLook(look, 38);
    look.lookTarget[0] = 1.0f;
    look.lookTarget[2] = 0.5f;
    SpecialLookContext c{38, false, false, 0, 0};
    // A zero rise shows nothing and stays in phase 0.
    for (int frame = 0; frame < 5; ++frame) UpdateSpecialLook(look, c, kFixedOne);
    EXPECT_EQ(look.lookPhase, 0.0f);
    EXPECT_EQ(look.lookValue[0], 0.0f);

    look.lookParamA = 2.0f;  // rise
    look.lookRate = 1.0f;    // hold
    look.lookParamB = 2.0f;  // fall
    look.lookScripted = 1;
    const float expected[][2] = {
        {0.5f, 0.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.5f, 2.0f},  // value, phase after
    };
    for (const auto& e : expected) {
        UpdateSpecialLook(look, c, kFixedOne);
        EXPECT_EQ(look.lookValue[0], e[0]);
        EXPECT_EQ(look.lookValue[2], e[0] * 0.5f);
        EXPECT_EQ(look.lookPhase, e[1]);
    }
    UpdateSpecialLook(look, c, kFixedOne);  // the end of the fall clears the whole block
    SpecialLook zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&look, &zero, sizeof look), 0);

    // Stopped: time stands still.
    look.lookParamA = 2.0f;
    look.lookTarget[0] = 1.0f;
    UpdateSpecialLook(look, {38, true, false, 0, 0}, kFixedOne);
    EXPECT_EQ(look.lookTime, 0.0f);
    EXPECT_EQ(look.lookValue[0], 0.0f);
}

TEST(SpecialLookTest, OneFrameOfTheOtherLooks) {
    struct Case {
        const char* what;
        SpecialLookContext context;
        float value[4];
        int32_t scripted;
        float rate;
        float expected[4];
    };
    const Case cases[] = {
        {"15 fades out",
         {15, false, false, 0, 0},
         {0.5f, 0, 0, 0},
         0,
         1.0f,
         {0.5f - 1.0f / 60.0f, 0, 0, 0}},
        {"15 scripted in",
         {15, false, false, 0, 0},
         {0.5f, 0, 0, 0},
         1,
         2.0f,
         {0.5f + 2.0f / 15.0f, 0, 0, 0}},
        {"15 stopped", {15, true, false, 0, 0}, {0.5f, 0, 0, 0}, 0, 1.0f, {0.5f, 0, 0, 0}},
        {"24 fades out",
         {24, false, false, 0, 0},
         {0, 0, 0, 1.0f},
         0,
         1.0f,
         {0, 0, 0, 1.0f - 4.0f / 15.0f}},
        {"24 clamps", {24, false, false, 0, 0}, {0, 0, 0, 0.1f}, 0, 1.0f, {0, 0, 0, 0}},
        {"30 base mode", {30, false, false, 0, 0}, {1, 1, 1, 1}, 0, 0.0f, {0, 0.55f, 0.65f, 0}},
        {"30 other mode", {30, false, false, 1, 0}, {1, 1, 1, 1}, 0, 0.0f, {0, 0, 0, 0}},
        {"33 variant 1",
         {33, false, false, 0, 1},
         {0.6f, 0.1f, 0.3f, 0},
         0,
         0.0f,
         {0.6f + 0.3f / 30.0f, 0.1f + 0.3f / 30.0f, 0.3f + 0.2f / 30.0f, 0}},
        {"other fighter", {3, false, true, 0, 0}, {1, 2, 3, 4}, 0, 1.0f, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SpecialLook look;
        std::memset(&look, 0, sizeof look);
        std::memcpy(look.lookValue, c.value, sizeof c.value);
        look.lookScripted = c.scripted;
        look.lookRate = c.rate;
        UpdateSpecialLook(look, c.context, kFixedOne);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(look.lookValue[i], c.expected[i]) << c.what;
    }

    // 33 scripted goes straight to its target; the reset gives its resting tint.
    SpecialLook look;
    ResetSpecialLook(look, 33);
    EXPECT_EQ(look.lookValue[1], 0.1f);
    look.lookScripted = 1;
    look.lookTarget[0] = 0.25f;
    UpdateSpecialLook(look, {33, false, false, 0, 0}, kFixedOne);
    EXPECT_EQ(look.lookValue[0], 0.25f);
    EXPECT_EQ(look.lookValue[1], 0.0f);

    // 37 pulses with 5 degrees a frame: a quarter turn in 18 frames is the full target.
    ResetSpecialLook(look, 37);
    for (int frame = 0; frame < 18; ++frame)
        UpdateSpecialLook(look, {37, false, false, 0, 0}, kFixedOne);
    EXPECT_EQ(look.lookTime, 90.0f);
    EXPECT_NEAR(look.lookValue[0], 1.0f, 1e-6f);
    UpdateSpecialLook(look, {37, true, false, 0, 0}, kFixedOne);
    EXPECT_EQ(look.lookTime, 90.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
