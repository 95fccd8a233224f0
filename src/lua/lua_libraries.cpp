// The libraries every Lua host opens: the base set and the local scripts' additions.
#include "lua/lua_libraries.h"

namespace Prelk::Lua {

void OpenLibrary(lua_State* L, const Library& library) {
    lua_pushcfunction(L, library.open);
    lua_pushstring(L, library.name);
    lua_call(L, 1, 0);
}

int OpenBaseLibraries(lua_State* L) {
    for (const Library& library : kBaseLibraries) OpenLibrary(L, library);
    for (const char* name : kRemovedBaseFunctions) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    return 0;
}

int OpenLocalLibraries(lua_State* L) {
    OpenBaseLibraries(L);
    for (const Library& library : kLocalLibraries) OpenLibrary(L, library);
    return 0;
}

}  // namespace Prelk::Lua
