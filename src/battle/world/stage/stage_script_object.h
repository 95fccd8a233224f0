// The `Object` script library and the object handles the other libraries share.
#pragma once

#include <cstdint>

extern "C" {
#include <lauxlib.h>
}

#include "engine/em_lua_state.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Stage {

class Object;

extern const luaL_Reg kObjectLibrary[];

// An object's checked handle (nil for none).
void PushObject(const Eva::EmLuaState& L, const Object* object);
// The live object of the running stage unit the argument's handle names; null otherwise.
Object* ArgObject(const Eva::EmLuaState& L, int index);
// A bone of the object's model by index or name; -1 when unknown, out of range or without model.
int32_t ArgNode(const Eva::EmLuaState& L, int index, const Object* object);
// The material parameter a `SetMaterialParam` name selects ("MatColor0" .. "TexScrl1_V", any
// case); -1 otherwise.
int32_t MaterialParameterFromName(const char* name);
// The battle camera's eye and target; false without a camera.
bool GetStageCamera(Eva::EmVector4* eye, Eva::EmVector4* target);

}  // namespace Prelk::Game::Battle::Stage
