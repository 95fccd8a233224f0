// The roster facts the records need: whether a fighter has an arcade rival and a second one
// (when they reset), and the fighter's sort key (the unlock items are numbered by it). The fighter tables sit above the records, so they install the answers while the
// program starts up (data/tables/tables_registration.cpp); without them every fighter counts as
// having both rivals and its index as its sort key.
#pragma once

#include <cstdint>

namespace Prelk::Game::RosterFacts {

using Query = bool (*)(int32_t fighter);
// Null queries answer true.
void Install(Query hasRival, Query hasSecondRival);
bool HasRival(int32_t fighter);
bool HasSecondRival(int32_t fighter);

using SortKeyQuery = int32_t (*)(int32_t fighter);
void InstallSortKey(SortKeyQuery sortKey);
int32_t GetSortKey(int32_t fighter);

}  // namespace Prelk::Game::RosterFacts
