// The fighter tables answer the records' roster questions (the records sit below the tables and
// cannot name them). This runs while the program starts up, in every program that links the
// tables' library (its link options pull this file in).
#include "data/records/roster_facts.h"
#include "data/tables/fighter_table.h"

// The symbol the library's link options ask for, so that the linker always takes this file.
extern "C" const int PrelkTablesRegistration = 0;

namespace Prelk::Game {

namespace {

[[maybe_unused]] const bool registered = [] {
    RosterFacts::Install(&HasRival, &HasSecondRival);
    RosterFacts::InstallSortKey(&GetFighterSortKey);
    return true;
}();

}  // namespace

}  // namespace Prelk::Game
