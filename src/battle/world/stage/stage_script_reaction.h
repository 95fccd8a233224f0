// The `Reaction` script library: an object's reaction kinds with their motion entries.
#pragma once

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

extern const luaL_Reg kReactionLibrary[];

}  // namespace Prelk::Game::Battle::Stage
