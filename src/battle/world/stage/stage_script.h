// The stage script libraries: the C functions that stage scripts call as fields of global
// tables ("Setup.SetFog(...)"). Least form: the list holds the `Setup` library with the
// functions that place the stage's lights, fog, rim light, ambient occlusion and lens flare;
// the object, reaction, effect, light, collision, sound, bonus and utility libraries are left
// out. Functions read missing or wrong arguments as 0, false or null, empty the stack, return
// nothing and never raise a Lua error.
#pragma once

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Eva {
class IEmLuaScript;
}

namespace Prelk::Game::Battle::Stage {

struct ScriptLibrary {
    const char* name;
    const luaL_Reg* functions;
};

// The libraries in registration order, ended by an entry with a null name.
extern const ScriptLibrary ScriptLibraryList[];

// Registers every library of the list as a global table of its name; a null host does nothing.
void RegisterScriptLibraries(Eva::IEmLuaScript* host);

}  // namespace Prelk::Game::Battle::Stage
