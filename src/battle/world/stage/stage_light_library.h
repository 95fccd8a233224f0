// The `Light` script library over the battle light unit (the table for the library list).
#pragma once

#include <cstdint>

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

// Script handles of lights.
inline constexpr uint32_t kLightHandleKind = 0x14;
// The light's flag word: the light also shows on the screen's reflection.
inline constexpr uint32_t kLightFlagReflectScreen = 1u << 30;
// The stage whose script lights stay dark at the low stage quality.
inline constexpr int32_t kDarkStage = 21;

extern const luaL_Reg kLightLibrary[];

}  // namespace Prelk::Game::Battle::Stage

namespace Prelk::Game::Battle::Light {
class Unit;
}

namespace Prelk::Game::Battle::Stage {

// Tests: the light unit the library uses in place of the battle's (null: the battle's).
void SetLightUnitForTesting(Light::Unit* unit);

}  // namespace Prelk::Game::Battle::Stage
