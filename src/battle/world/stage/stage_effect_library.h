// The `Effect` script library over the stage's effect manager (the table for the library list).
#pragma once

#include <cstdint>

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

extern const luaL_Reg kEffectLibrary[];

// A stage pack's effect block as the particle engine may read it: the block, or null when it
// fails the load check (`Effect.Create` then reports it and makes no effect).
const uint8_t* CheckedEffectBlock(const uint8_t* block, uint32_t size);

}  // namespace Prelk::Game::Battle::Stage
