// Guards that every Lua host installs over the library functions a script could use to escape
// its limits (lua_limits.h):
// - string.find, match, gmatch, gsub and rep, and table.sort, which loop in C where no
//   instruction is counted: each looks at the deadline first, and a call whose work (see
//   lua_pattern_work.h) is more than the call may take is refused before it starts;
// - xpcall, whose handler Lua runs with hooks off when the error came from the count hook: once
//   the call is stopped, the script's handler is not run at all and the error goes on as it is.
// The guards take the place of the functions in the `string` and `table` tables (strings reach
// the former through their metatable too) and of the global xpcall, so call InstallGuards after
// the libraries are open and before any script runs.
#pragma once

extern "C" {
#include <lua.h>
}

namespace Prelk::Lua {

// Installs every guard whose function is present; returns 0 (for lua_cpcall) and raises only
// when Lua has no memory.
int InstallGuards(lua_State* L);

}  // namespace Prelk::Lua
