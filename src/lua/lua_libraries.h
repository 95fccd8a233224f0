// The libraries every Lua host opens for its scripts, in one place: the base set (base with its
// coroutines, string, table and math) without the base functions no host may offer, and the
// standard libraries a host that runs local scripts (the test harness) adds to it.
#pragma once

extern "C" {
#include <lua.h>
#include <lualib.h>
}

namespace Prelk::Lua {

struct Library {
    lua_CFunction open;
    const char* name;  // the global it opens ("" for base)
};

// What every host's scripts get.
inline constexpr Library kBaseLibraries[] = {
    {luaopen_base, ""},
    {luaopen_string, LUA_STRLIBNAME},
    {luaopen_table, LUA_TABLIBNAME},
    {luaopen_math, LUA_MATHLIBNAME},
};
// Taken out of the base set for every host: `newproxy` makes objects whose finalisers Lua runs
// with hooks off, where neither the instruction budget nor the count hook's look at the clock
// reaches them (a host that still lets scripts reach a finaliser relies on its watch, see
// lua_watch.h).
inline constexpr const char* kRemovedBaseFunctions[] = {"newproxy"};
// What a host for local scripts adds (package, io, os, debug).
inline constexpr Library kLocalLibraries[] = {
    {luaopen_package, LUA_LOADLIBNAME},
    {luaopen_io, LUA_IOLIBNAME},
    {luaopen_os, LUA_OSLIBNAME},
    {luaopen_debug, LUA_DBLIBNAME},
};

// Opens one library of the lists above (as luaL_openlibs does, through a call).
void OpenLibrary(lua_State* L, const Library& library);
// Opens kBaseLibraries and removes kRemovedBaseFunctions; for lua_cpcall (returns 0, raises
// only when Lua has no memory). The guards (lua_guards.h) go on after the host's own changes.
int OpenBaseLibraries(lua_State* L);
// OpenBaseLibraries, then kLocalLibraries.
int OpenLocalLibraries(lua_State* L);

}  // namespace Prelk::Lua
