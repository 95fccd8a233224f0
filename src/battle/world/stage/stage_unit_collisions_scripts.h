// The `Coli` and `Bonus` script libraries over the stage's collisions (the tables for the
// library list).
#pragma once

#include <cstdint>

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

// Script handles of Coli objects and of object, barrier and attack collisions.
inline constexpr uint32_t kColiHandleKind = 0x15;
inline constexpr uint32_t kObjectCollisionHandleKind = 0x16;
inline constexpr uint32_t kBarrierCollisionHandleKind = 0x17;
inline constexpr uint32_t kAttackCollisionHandleKind = 0x18;

extern const luaL_Reg kColiLibrary[];
extern const luaL_Reg kBonusLibrary[];

}  // namespace Prelk::Game::Battle::Stage
