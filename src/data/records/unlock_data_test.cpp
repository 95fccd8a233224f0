#include "data/records/unlock_data.h"

#include <gtest/gtest.h>

#include "data/records/roster_facts.h"

namespace Prelk::Game {
namespace {

TEST(UnlockData, EarnedColoursAndAppealsFollowTheirItemsByTheFightersSortKey) {
    UnlockData unlock;
    const int32_t fighter = 3;
    const int32_t key = RosterFacts::GetSortKey(fighter);
    struct Case {
        int32_t slot;
        bool colour;
        bool appeal;
    };
    // Nothing earned: slots 0 and 1 of the colours, appeal 0 and every later fighter's come
    // with the fighter.
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, false},
                          Case{9, false, false}, Case{10, true, false}, Case{11, true, false},
                          Case{12, false, false}, Case{-1, false, false}}) {
        EXPECT_EQ(unlock.IsColorUnlocked(fighter, c.slot), c.colour) << c.slot;
        EXPECT_EQ(unlock.IsAppealUnlocked(fighter, c.slot), c.appeal) << c.slot;
    }
    unlock.SetItem(8 * key + 5 - 1, true);
    unlock.SetItem(280 + 9 * key + 7, true);
    EXPECT_TRUE(unlock.IsColorUnlocked(fighter, 5));
    EXPECT_FALSE(unlock.IsColorUnlocked(fighter, 6));
    EXPECT_TRUE(unlock.IsAppealUnlocked(fighter, 7));
    EXPECT_TRUE(unlock.IsColorUnlocked(35, 5));
    EXPECT_TRUE(unlock.IsAppealUnlocked(43, 9));
    EXPECT_FALSE(unlock.IsColorUnlocked(44, 0));
    EXPECT_FALSE(unlock.IsAppealUnlocked(-1, 0));
}

}  // namespace
}  // namespace Prelk::Game
