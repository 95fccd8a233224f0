/*
 * Checks each trim function against a table with text to keep, nothing to trim, only set
 * characters, and empty text.
 */
#include "engine/em_trim.h"

#include <gtest/gtest.h>

namespace Prelk::Eva {
namespace {

TEST(EmTrim, RemovesRunsOfTheSetAtEachEnd) {
    const struct {
        std::string text;
        std::string left;
        std::string right;
        std::string both;
    } cases[] = {
        {" \t a b \r\n", "a b \r\n", " \t a b", "a b"},
        {"a b", "a b", "a b", "a b"},
        {" \t\r\n", "", "", ""},
        {"", "", "", ""},
    };
    const std::string set = " \t\r\n";
    for (const auto& c : cases) {
        // The functions edit their argument in place, so each gets its own copy.
        std::string l = c.text, r = c.text, b = c.text;
        EXPECT_EQ(EmTrimLeft(l, set), c.left);
        EXPECT_EQ(EmTrimRight(r, set), c.right);
        EXPECT_EQ(EmTrim(b, set), c.both);
    }
}

}  // namespace
}  // namespace Prelk::Eva
