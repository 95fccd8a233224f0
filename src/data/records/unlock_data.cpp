// The unlock data's questions.
#include "data/records/unlock_data.h"

#include "data/records/roster_facts.h"

namespace Prelk::Game {

namespace {

constexpr int32_t kLastFighter = 43;
constexpr int32_t kOriginalRoster = 35;
constexpr int32_t kColorItemsPerFighter = 8;
constexpr int32_t kAppealItemBase = 280;
constexpr int32_t kAppealItemsPerFighter = 9;

}  // namespace

bool UnlockData::IsColorUnlocked(int32_t fighter, int32_t slot) const {
    if (fighter < 0 || fighter > kLastFighter || slot < 0 || slot > 11) return false;
    if (fighter >= kOriginalRoster || slot < 2 || slot > 9) return true;
    return IsItemSet(kColorItemsPerFighter * RosterFacts::GetSortKey(fighter) + slot - 1);
}

bool UnlockData::IsAppealUnlocked(int32_t fighter, int32_t slot) const {
    if (fighter < 0 || fighter > kLastFighter || slot < 0 || slot > 9) return false;
    if (fighter >= kOriginalRoster || slot == 0) return true;
    return IsItemSet(kAppealItemBase + kAppealItemsPerFighter * RosterFacts::GetSortKey(fighter) +
                     slot);
}

}  // namespace Prelk::Game
