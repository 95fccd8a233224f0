#include "engine/em_random.h"

#include <gtest/gtest.h>

namespace Prelk::Eva {
namespace {

TEST(EmRandomTest, SequenceFloatsAndFrameStep) {
    EmRandom r(0);
    EXPECT_EQ(r.Next(), 1013904223u);
    EXPECT_EQ(r.Next(), 1013904223u * 1664525u + 1013904223u);
    r.Seed(0xFFFFFFFFu);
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

}  // namespace
}  // namespace Prelk::Eva
