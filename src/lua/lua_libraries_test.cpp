// The base set every host opens, and what a host for local scripts adds to it.
#include "lua/lua_libraries.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Lua {
namespace {

// The type of each named global after `open`, as one line ("newproxy=nil io=table ...").
std::string GlobalTypes(lua_CFunction open, const char* names) {
    lua_State* L = luaL_newstate();
    EXPECT_EQ(lua_cpcall(L, open, nullptr), 0);
    const std::string code =
        std::string("local out = {} for name in ('") + names +
        "'):gmatch('%S+') do\n"
        "  local v = _G for part in name:gmatch('[^.]+') do v = v and v[part] end\n"
        "  out[#out + 1] = name .. '=' .. type(v) end return table.concat(out, ' ')";
    std::string result;
    if (luaL_dostring(L, code.c_str()) == 0) result = lua_tostring(L, -1);
    lua_close(L);
    return result;
}

TEST(LuaLibrariesTest, BaseSetHasNoFinaliserMakerAndNoLocalLibraries) {
    EXPECT_EQ(GlobalTypes(OpenBaseLibraries,
                          "newproxy coroutine.create string.rep table.sort math.floor io os debug "
                          "package"),
              "newproxy=nil coroutine.create=function string.rep=function table.sort=function "
              "math.floor=function io=nil os=nil debug=nil package=nil");
}

TEST(LuaLibrariesTest, LocalScriptsGetTheStandardLibrariesOverTheSameBaseSet) {
    EXPECT_EQ(GlobalTypes(OpenLocalLibraries,
                          "newproxy string.rep io.open os.execute debug.setmetatable require"),
              "newproxy=nil string.rep=function io.open=function os.execute=function "
              "debug.setmetatable=function require=function");
}

}  // namespace
}  // namespace Prelk::Lua
