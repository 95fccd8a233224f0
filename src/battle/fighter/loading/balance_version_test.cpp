// Balance versions: the version-by-fighter directory table, the shared directory of the two
// files, and the versions that name no directory.
#include "battle/fighter/loading/balance_version.h"

#include <gtest/gtest.h>

#include <string>

namespace Prelk::Game::Battle::Chara {
namespace {

TEST(BalanceVersionTest, DirectoryByVersionAndFighter) {
    struct Case {
        int32_t version;
        int32_t fighter;
        const char* directory;
    };
    // Several rows sit in pairs on the two sides of a list's edge: version 4 lists fighter 34 but
    // not 35, and version 11 lists 26 but not 27. Versions 10 and 13 have a row for each of their
    // three outcomes.
    const Case cases[] = {
        {0, 0, "battle\\chara\\"},
        {14, 0, "battle\\regulation\\rd2_111\\"},
        {14, 1, "battle\\regulation\\rd2_110\\"},
        {14, 43, "battle\\regulation\\rd2_111\\"},
        {13, 27, "battle\\regulation\\kv7\\"},
        {13, 0, "battle\\regulation\\kv7_110\\"},
        {13, 1, "battle\\regulation\\kv7_109\\"},
        {9, 0, "battle\\regulation\\kv7\\"},
        {9, 1, "battle\\regulation\\kv7_109\\"},
        {11, 26, "battle\\regulation\\kv7_109\\"},
        {11, 27, "battle\\regulation\\kv7\\"},
        {1, 30, "battle\\chara\\"},
        {1, 29, "battle\\regulation\\v101\\"},
        {2, 5, "battle\\regulation\\latest\\"},
        {3, 5, "battle\\regulation\\latest_rd\\"},
        {4, 34, "battle\\regulation\\v104\\"},
        {4, 35, "battle\\regulation\\latest_rd\\"},
        {5, 5, "battle\\regulation\\rd2\\"},
        {6, 5, "battle\\regulation\\concept\\"},
        {7, 5, "battle\\regulation\\kv7\\"},
        {8, 13, "battle\\regulation\\rd2\\"},
        {8, 14, "battle\\regulation\\rd2_109\\"},
        {10, 43, "battle\\regulation\\rd2_109b\\"},
        {10, 13, "battle\\regulation\\rd2\\"},
        {10, 0, "battle\\regulation\\rd2_109\\"},
        {12, 5, "battle\\regulation\\rd2_110\\"},
        {16, 5, "battle\\regulation\\concept_111\\"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(testing::Message() << "version " << c.version << " fighter " << c.fighter);
        const char* directory = GetBalanceDirectory(c.version, c.fighter);
        // A missing directory ends the whole test here, so the rows after it are not tried.
        ASSERT_NE(directory, nullptr);
        EXPECT_STREQ(directory, c.directory);
    }
}

TEST(BalanceVersionTest, BothFilesComeFromTheSameDirectory) {
    char bac[256];
    char bcm[256];
    ASSERT_TRUE(FormatBalancePath(bac, sizeof bac, 14, 0, "bac"));
    ASSERT_TRUE(FormatBalancePath(bcm, sizeof bcm, 14, 0, "bcm"));
    // Fighter 0 is in version 14's list, which gives rd2_111, and the code appears twice, as
    // folder and as file name.
    EXPECT_STREQ(bac, "battle\\regulation\\rd2_111\\ZEB\\ZEB.bac");
    EXPECT_STREQ(bcm, "battle\\regulation\\rd2_111\\ZEB\\ZEB.bcm");
}

TEST(BalanceVersionTest, VersionsWithoutDirectoryAndBadFightersGiveNothing) {
    struct Case {
        int32_t version;
        int32_t fighter;
    };
    // Each row has a single bad value: the first four pair a bad version with a good fighter, the
    // last two a bad fighter with version 14.
    const Case cases[] = {{15, 0}, {-1, 0}, {17, 0}, {0x7fffffff, 3}, {14, -1}, {14, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " fighter " << c.fighter);
        EXPECT_EQ(GetBalanceDirectory(c.version, c.fighter), nullptr);
        // Filled beforehand, so that the empty string below proves the call cleared it.
        char path[256] = "stale";
        EXPECT_FALSE(FormatBalancePath(path, sizeof path, c.version, c.fighter, "bac"));
        EXPECT_STREQ(path, "");
    }
    // Version 14 and fighter 0 are valid, so only the size can refuse: the path has 37 characters
    // and the buffer holds 7 and a terminator.
    char tiny[8];
    EXPECT_FALSE(FormatBalancePath(tiny, sizeof tiny, 14, 0, "bac"));
}

TEST(BalanceVersionTest, EveryFighterHasADirectoryInEveryListedVersion) {
    // Covers all 17 by 44 pairs. Comparing two truth values also checks that version 15 gives null
    // for each fighter.
    for (int32_t version = 0; version <= 16; ++version)
        for (int32_t fighter = 0; fighter < 44; ++fighter)
            EXPECT_EQ(GetBalanceDirectory(version, fighter) != nullptr, version != 15)
                << version << " " << fighter;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
