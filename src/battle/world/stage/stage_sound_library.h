// The `Sound` script library over the stage sound (the table for the library list).
#pragma once

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

extern const luaL_Reg kSoundLibrary[];

}  // namespace Prelk::Game::Battle::Stage
