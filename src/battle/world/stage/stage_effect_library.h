// The `Effect` script library over the stage's effect manager (the table for the library list).
#pragma once

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

extern const luaL_Reg kEffectLibrary[];

}  // namespace Prelk::Game::Battle::Stage
