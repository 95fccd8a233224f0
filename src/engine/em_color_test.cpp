/*
 * Checks the colour blend against a table of exact results, running each case on a fresh colour
 * because the blend overwrites the one it is called on.
 */
#include "engine/em_color.h"

#include <gtest/gtest.h>

namespace Prelk::Eva {
namespace {

TEST(EmColorTest, LerpToMovesEveryChannelAndClamps) {
    struct Case {
        uint32_t from;
        uint32_t to;
        float t;
        uint32_t expected;
    };
    // At 0.5 the third case's equal channels must stay 0xFF while alpha's 127.5 is cut to 0x7F.
    const Case cases[] = {
        {0x00000000u, 0xFF000000u, 0.0f, 0x00000000u},
        {0x00000000u, 0xFF000000u, 1.0f, 0xFF000000u},
        {0x00FFFFFFu, 0xFFFFFFFFu, 0.5f, 0x7FFFFFFFu},
        {0x12345678u, 0x00000000u, 0.0f, 0x12345678u},  // t = 0 keeps even a non-zero colour
        {0x00000000u, 0xFF0000FFu, 2.0f, 0xFF0000FFu},   // beyond the target: clamped at 255
        {0xFF0000FFu, 0x00000000u, 2.0f, 0x00000000u},   // and at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EmColor colour(c.from);
        EXPECT_EQ(colour.LerpTo(EmColor(c.to), c.t).packed, c.expected);
    }
}

}  // namespace
}  // namespace Prelk::Eva
