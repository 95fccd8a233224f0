#include "engine/em_random.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

namespace Prelk::Eva {
namespace {

TEST(EmRandomTest, SequenceFloatsAndFrameStep) {
    EmRandom r(0);
    EXPECT_EQ(r.Next(), 1013904223u);
    EXPECT_EQ(r.Next(), 1196435762u);
    r.SetSeed(0xFFFFFFFFu);
    EXPECT_EQ(r.GetSeed(), 0xFFFFFFFFu);
    const uint32_t expected = 0xFFFFFFFFu * 1664525u + 1013904223u;
    EmRandom copy = r;
    const float f = copy.NextFloat();
    EXPECT_EQ(copy.GetSeed(), expected);
    EXPECT_FLOAT_EQ(f, static_cast<float>(expected >> 9) / 8388608.0f);
    for (int i = 0; i < 1000; ++i) {
        const float v = r.NextFloat();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
    EmRandom step(5);
    step.FrameStep();
    EXPECT_EQ(step.GetSeed(), 5u * 1664525u + 1013904223u);
}

TEST(EmRandomTest, WithoutFrameSteppingTheFramesDrawNothing) {
    EmRandom r(5);
    r.SetFrameStepping(false);
    for (int i = 0; i < 100; ++i) r.FrameStep();
    EXPECT_EQ(r.GetSeed(), 5u);
    EXPECT_EQ(r.Next(), 5u * 1664525u + 1013904223u);
    r.SetFrameStepping(true);
    r.FrameStep();
    EXPECT_NE(r.GetSeed(), 5u * 1664525u + 1013904223u);
}

// The next state from seed 0 is 1013904223 (0x3C6EF35F): low 16 bits 0xF35F = 62303.
TEST(EmRandomTest, BoundedDrawsUseTheLowSixteenBits) {
    const struct {
        bool below;  // NextBelow(b), else NextInRange(a, b)
        int32_t a, b;
        int32_t expected;
        bool advances;
    } cases[] = {
        {true, 0, 0, 0, false},
        {true, 0, -5, 0, false},
        {true, 0, INT_MIN, 0, false},
        {true, 0, 1, 0, true},
        {true, 0, 12, (62303 * 12) >> 16, true},                                  // 11
        {true, 0, 100000, static_cast<int32_t>((62303u * 100000u) >> 16), true},  // wraps
        {false, 7, 3, 7, false},
        {false, 5, 4, 5, false},
        {false, INT_MAX, INT_MIN, INT_MAX, false},
        {false, 3, 3, 3, true},
        {false, -10, 10, -10 + ((62303 * 21) >> 16), true},  // 9
        {false, INT_MIN + 1, INT_MAX,
         INT_MIN + 1 + static_cast<int32_t>((62303u * 0xFFFFFFFFu) >> 16), true},
        {false, INT_MIN, INT_MAX, INT_MIN, true},  // a span of 2^32 keeps the result in range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.below ? "below " : "range ") << c.a << " " << c.b);
        EmRandom r(0);
        EXPECT_EQ(c.below ? r.NextBelow(c.b) : r.NextInRange(c.a, c.b), c.expected);
        EXPECT_EQ(r.GetSeed(), c.advances ? 1013904223u : 0u);
    }
}

TEST(EmRandomTest, BoundedDrawsStayInRange) {
    EmRandom r(12345);
    for (int i = 0; i < 2000; ++i) {
        const int32_t below = r.NextBelow(7);
        ASSERT_GE(below, 0);
        ASSERT_LT(below, 7);
        const int32_t ranged = r.NextInRange(-3, 3);
        ASSERT_GE(ranged, -3);
        ASSERT_LE(ranged, 3);
    }
}

TEST(EmRandomTest, SharedGeneratorIsOneObjectSeededFromTheClock) {
    EXPECT_EQ(&EmRandom::GetInstance(), &EmRandom::GetInstance());
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    const uint32_t seed = EmRandom::ClockSeed();
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);
}

}  // namespace
}  // namespace Prelk::Eva
