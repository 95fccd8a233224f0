// The eased values: straight moves that restart from the value shown, clamps, the epsilon
// snap, the counter's stop, the unsigned form's integer steps, and the digit count.
#include "battle/hud/base/eased_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Prelk::Game::Battle::Hud {
namespace {

EasedValue Gauge() {
    // In field order: current, from, target and max are 1, min is 0, epsilon is 0.01, the counter
    // is 0 and the duration 10. It is a full gauge at rest, so each test has to set another target
    // to make it move.
    return {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.01f, 0, 10};
}

TEST(EasedValueTest, MovesStraightAndRestartsFromTheValueShown) {
    EasedValue v = Gauge();
    v.SetTarget(0.0f);
    v.Update();
    EXPECT_FLOAT_EQ(v.current, 0.9f);
    // Four more steps bring the counter to 5: 1 - (1 - 0) x 5 / 10 = 0.5.
    for (int i = 0; i < 4; ++i) v.Update();
    EXPECT_FLOAT_EQ(v.current, 0.5f);
    // A new target starts a full move from 0.5.
    v.SetTarget(1.0f);
    EXPECT_EQ(v.counter, 0u);
    EXPECT_FLOAT_EQ(v.from, 0.5f);
    // The distance is now 0.5, still spread over ten frames: 0.5 + 0.5 x 5 / 10 = 0.75.
    for (int i = 0; i < 5; ++i) v.Update();
    EXPECT_FLOAT_EQ(v.current, 0.75f);
    // The same target again does not restart the move.
    v.SetTarget(1.0f);
    EXPECT_EQ(v.counter, 5u);
    for (int i = 0; i < 5; ++i) v.Update();
    EXPECT_EQ(v.current, 1.0f);  // exactly, through the epsilon
}

TEST(EasedValueTest, ClampsTargetsAndSnaps) {
    struct Case {
        float in;
        float target;
    } cases[] = {{1.5f, 1.0f},
                 {-0.5f, 0.0f},
                 {0.3f, 0.3f},
                 {std::numeric_limits<float>::infinity(), 1.0f},
                 {-std::numeric_limits<float>::infinity(), 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    // Each case gets a fresh gauge, since SetTarget depends on the target already held. NaN fails
    // the comparison with min and so lands on 0.
    for (const Case& c : cases) {
        EasedValue v = Gauge();
        v.SetTarget(c.in);
        EXPECT_EQ(v.target, c.target) << c.in;
        v.Snap();
        EXPECT_EQ(v.current, c.target);
        EXPECT_EQ(v.from, c.target);
    }
}

TEST(EasedValueTest, CounterStopsAndDurationOneJumps) {
    EasedValue v = {0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, kEasedCounterMax, 70000};
    v.SetTarget(10.0f);
    // SetTarget has just reset the counter to 0, so it is put back at its limit by hand. The
    // duration of 70000 lies beyond that limit, so the counter itself, not the duration, is the
    // factor used in the step.
    v.counter = kEasedCounterMax;
    v.Update();
    EXPECT_EQ(v.counter, kEasedCounterMax);
    EasedValue jump = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0, 1};
    jump.SetTarget(0.7f);
    // With a duration of 1 the first step covers the whole distance, so 0.7 is reached even with
    // an epsilon of 0.
    jump.Update();
    EXPECT_EQ(jump.current, 0.7f);
}

TEST(EasedCountTest, IntegerStepsClampAndSetNow) {
    EasedCount score = {0, 0, 0, 99999999, 0, 0, 0, 10};
    score.SetTarget(1234);
    score.Update();
    EXPECT_EQ(score.current, 123u);  // 1234 x 1 / 10, truncated
    // Each step is computed from the start of the move, so truncation does not add up: 1234 x 2 /
    // 10 = 246.
    score.Update();
    EXPECT_EQ(score.current, 246u);
    score.SetTarget(1000);  // down from 246: a new move
    // On the tenth step the counter equals the duration, so the count lands on 1000 without an
    // epsilon.
    for (int i = 0; i < 10; ++i) score.Update();
    EXPECT_EQ(score.current, 1000u);
    score.SetTarget(200000000);
    EXPECT_EQ(score.target, 99999999u);

    EasedCount level = {1, 1, 1, 99, 1, 0, 0, 1};
    level.SetNow(0);
    EXPECT_EQ(level.current, 1u);
    level.SetNow(150);
    EXPECT_EQ(level.current, 99u);
    EXPECT_EQ(level.from, 99u);
}

TEST(CountDigitsTest, Table) {
    struct Case {
        uint32_t value;
        int32_t digits;
    } cases[] = {{0, 1},         {9, 1},         {10, 2},          {99, 2},
                 {100, 3},       {999, 3},       {1000, 4},        {99999999, 8},
                 {100000000, 9}, {999999999, 9}, {1000000000, 10}, {0xFFFFFFFFu, 10}};
    // The values sit on both sides of powers of ten. The last two pass every comparison in the
    // loop and get the final 10.
    for (const Case& c : cases) EXPECT_EQ(CountDigits(c.value), c.digits) << c.value;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
