// Error objects turned into text for the person who reads the host's report.
#include "lua/lua_errors.h"

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Lua {
namespace {

// Replaces the value at 1 (not a string) with its text, after the place at 2; leaves the text on
// the top.
void DescribeObject(lua_State* L) {
    lua_settop(L, 2);
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
        lua_concat(L, 2);
        return;
    }
    lua_settop(L, 2);
    lua_pushfstring(L, "a %s raised as the error (it has no __tostring)", luaL_typename(L, 1));
    lua_concat(L, 2);
}

}  // namespace

void PushRaisePlace(lua_State* from, int level, lua_State* to) {
    lua_Debug ar;
    for (; lua_getstack(from, level, &ar) != 0; ++level) {
        // "S" and "l" only fill the record: nothing is made on `from`.
        if (lua_getinfo(from, "Sl", &ar) != 0 && ar.currentline > 0) {
            lua_pushfstring(to, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(to, "");
}

int ErrorHandler(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) return 1;
    lua_settop(L, 1);
    // Level 0 is this handler; error() itself is a C function with no line.
    PushRaisePlace(L, 1, L);
    DescribeObject(L);
    return 1;
}

int DescribeError(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) {
        lua_settop(L, 1);
        return 1;
    }
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_settop(L, 1);
        lua_pushliteral(L, "");
    }
    DescribeObject(L);
    return 1;
}

}  // namespace Prelk::Lua
