// The stage script libraries: the C functions that stage scripts call as fields of nine global
// tables ("Setup.SetFog(...)"), 238 in all. Functions read missing or wrong arguments as 0,
// false or null, empty the stack, push their results and never raise a Lua error.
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
