// Tests of the work estimates the guards refuse calls by.
#include "lua/lua_pattern_work.h"

#include <gtest/gtest.h>

#include <string>

namespace Prelk::Lua {
namespace {

TEST(LuaPatternWorkTest, PatternWorkFollowsTheRepeatedItemsTheirRunsAndTheSubjectScans) {
    const struct {
        std::string subject;
        std::string pattern;
        bool plain;
        double work;
    } cases[] = {
        {"abc", "b", false, 4.0},           // no repetition: one step per start
        {"abc", "^b", false, 1.0},          // anchored: one start
        {"aaab", "a*b", false, 5.0 * 4.0},  // run of 3 a's: 4 choices
        {"aaab", "^[ab]+", false, 5.0},     // the set matches all 4
        {"aaab", "^[^a]-b", false, 2.0},    // the negated set matches only the b
        {"aaaa", "%a?%d*", false, 5.0 * 2.0 * 1.0},
        {"aaaa", "aa", true, 3.0 * 2.0},
        // A back reference compares up to the rest of the subject at every try.
        {std::string(2048, 'a'), "^(a*)%1", false, 2049.0 * 3.0},
        {std::string(2048, 'a'), "(.*)%1b", false, 2049.0 * 2049.0 * 3.0},
        // A balanced item scans to its closing byte from every start.
        {std::string(800, '('), "%b()", false, 801.0 * 101.0},
        {"x", "%f[%w]%w", false, 2.0},  // a frontier tests one place
        // A malformed end is raised only where a match reaches it: what comes before it runs at
        // every start first.
        {std::string(100, 'a'), "(.*)b1%", false, 101.0 * 101.0},
        {std::string(100, 'a'), "a*[b", false, 101.0 * 101.0},
        {std::string(100, 'a'), "a*%f", false, 101.0 * 101.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_DOUBLE_EQ(PatternWork(c.subject.data(), c.subject.size(), c.pattern.data(),
                                     c.pattern.size(), c.plain),
                         c.work);
    }
    // gmatch never anchors.
    EXPECT_DOUBLE_EQ(PatternWork("abc", 3, "^b", 2, false, false), 4.0);
}

TEST(LuaPatternWorkTest, TheEstimateStopsOncePastItsLimit) {
    // Three hundred optional items that never match: the estimate itself would scan the subject
    // three hundred times (as a search does at every start); past the limit it stops.
    const std::string subject(100000, 'b');
    std::string pattern;
    for (int i = 0; i < 300; ++i) pattern += "a?";
    pattern += "c";
    EXPECT_DOUBLE_EQ(PatternWork(subject.data(), subject.size(), pattern.data(), pattern.size(),
                                 false),
                     100001.0);
    EXPECT_GT(PatternWork(subject.data(), subject.size(), pattern.data(), pattern.size(), false,
                          true, 1.0e6),
              1.0e6);
    // Under the limit the estimate is the same as without one.
    EXPECT_DOUBLE_EQ(PatternWork("aaab", 4, "a*b", 3, false, true, 100.0), 20.0);
    EXPECT_GT(PatternWork("aaab", 4, "a*b", 3, false, true, 19.0), 19.0);
}

TEST(LuaPatternWorkTest, SortAndRepWorkGrowWithTheirCopiesAndComparisons) {
    EXPECT_DOUBLE_EQ(SortWork(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(SortWork(1024, 0), 1024.0 * 10.0 * 10.0);
    EXPECT_DOUBLE_EQ(SortWork(1024, 6400), 1024.0 * 10.0 * 110.0);
    EXPECT_DOUBLE_EQ(RepWork(1000), 5000.0);
}

}  // namespace
}  // namespace Prelk::Lua
