// Roster facts installed from above.
#include "data/records/roster_facts.h"

namespace Prelk::Game::RosterFacts {

namespace {
Query rivalQuery = nullptr;
Query secondRivalQuery = nullptr;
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

}  // namespace Prelk::Game::RosterFacts
