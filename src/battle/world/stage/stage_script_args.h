// How the stage script functions read their arguments and push their results: numbers cross as
// 32-bit floats, integers truncate toward zero (saturated, NaN as 0), booleans are false only
// for nil and false, a missing argument reads like a wrong one. Handles given to scripts are
// light userdata holding a kind-tagged, generation-checked value, never an address, so a stale,
// foreign or forged handle resolves to nothing.
#pragma once

#include <cstdint>

#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

float ArgNumber(const Eva::EmLuaState& L, int index);
int32_t ArgInteger(const Eva::EmLuaState& L, int index);
bool ArgBoolean(const Eva::EmLuaState& L, int index);
// A boolean as it is, anything else tested as a non-zero integer.
bool ArgFlag(const Eva::EmLuaState& L, int index);
// A string (a number as its text); null otherwise.
const char* ArgString(const Eva::EmLuaState& L, int index);
// True when the argument is a number or a numeric string.
bool ArgIsNumber(const Eva::EmLuaState& L, int index);
// A float truncated toward zero into 32 bits, saturating; NaN gives 0.
int32_t SaturateToInt32(double value);

// Script handles: kind (1..255) in bits 56-63, generation in bits 32-55, slot in bits 0-31.
// Later libraries register their kinds; the values are never dereferenced.
struct ScriptHandle {
    uint32_t kind = 0;
    uint32_t generation = 0;
    uint32_t slot = 0;
};
void PushHandle(const Eva::EmLuaState& L, const ScriptHandle& handle);
// The handle of that kind at the argument; false (and a zero handle) for anything else: nil, a
// number, a full userdata, a handle of another kind or no handle at all.
bool ArgHandle(const Eva::EmLuaState& L, int index, uint32_t kind, ScriptHandle* out);

}  // namespace Prelk::Game::Battle::Stage
