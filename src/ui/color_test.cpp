/*
 * Checks SetAlpha with ordinary, out-of-range and non-finite fractions, comparing the alpha byte
 * and the untouched colour bytes.
 */
#include "ui/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Prelk::Game {
namespace {

TEST(ColorSetAlpha, TakesTheTruncatedFractionWithinAByteAndKeepsTheColour) {
    struct Case {
        float fraction;
        uint32_t alpha;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 0.5 scales to 127.5 and is cut to 127; 0.999 scales to about 254.7 and gives 254, not 255.
    for (const Case& c : {Case{0.5f, 127}, Case{1.0f, 255}, Case{2.0f, 255}, Case{-0.5f, 0},
                          Case{0.999f, 254}, Case{nan, 0}, Case{inf, 255}, Case{-inf, 0}})
        EXPECT_EQ(Color::SetAlpha(0x12345678u, c.fraction), (c.alpha << 24) | 0x345678u)
            << c.fraction;
}

}  // namespace
}  // namespace Prelk::Game
