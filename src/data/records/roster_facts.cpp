// Roster facts installed from above.
#include "data/records/roster_facts.h"

namespace Prelk::Game::RosterFacts {

namespace {
// Each stays null until installed. A later install replaces the earlier one, and installing null
// brings the default answer back.
Query rivalQuery = nullptr;
Query secondRivalQuery = nullptr;
SortKeyQuery sortKeyQuery = nullptr;
}  // namespace

void Install(Query hasRival, Query hasSecondRival) {
    rivalQuery = hasRival;
    secondRivalQuery = hasSecondRival;
}

bool HasRival(int32_t fighter) {
    return rivalQuery == nullptr || rivalQuery(fighter);
}

bool HasSecondRival(int32_t fighter) {
    return secondRivalQuery == nullptr || secondRivalQuery(fighter);
}

void InstallSortKey(SortKeyQuery sortKey) {
    sortKeyQuery = sortKey;
}

// Without a query, fighter 7 has key 7, so UnlockData looks up that fighter's colours from item 57
// on.
int32_t GetSortKey(int32_t fighter) {
    return sortKeyQuery == nullptr ? fighter : sortKeyQuery(fighter);
}

}  // namespace Prelk::Game::RosterFacts
