// The function tables of the stage script libraries, each in its library's table order (for the
// list in stage_script.cpp).
#pragma once

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Game::Battle::Stage {

// Degrees to radians and back, as the scripts' angles convert.
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.295776f;

extern const luaL_Reg kSetupLibrary[];
extern const luaL_Reg kUtilLibrary[];
// Accepts anything, changes nothing, returns nothing (`Setup.SetHemiDir` and
// `Object.CreatePoolTexture` are this one function).
int DoNothing(lua_State* state);

}  // namespace Prelk::Game::Battle::Stage
