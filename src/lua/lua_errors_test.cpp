// Error objects that are no strings are said by their __tostring or their type, with the place
// they were raised; string errors keep Lua's message.
#include "lua/lua_errors.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace Prelk::Lua {
namespace {

std::string ErrorOf(const char* code) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, ErrorHandler);
    std::string text = "(loaded nothing)";
    if (luaL_loadbuffer(L, code, std::char_traits<char>::length(code), "=movie.gfx") == 0) {
        text = lua_pcall(L, 0, 0, 1) != 0 && lua_type(L, -1) == LUA_TSTRING
                   ? lua_tostring(L, -1)
                   : "(no text)";
    }
    lua_close(L);
    return text;
}

TEST(LuaErrorsTest, EveryErrorObjectIsSaidWithWhereItWasRaised) {
    const struct {
        const char* code;
        std::string said;
    } cases[] = {
        {"error('plain')", "movie.gfx:1: plain"},
        {"local x = nil\nreturn x.field", "movie.gfx:2: attempt to index local 'x' (a nil value)"},
        {"\nerror({})", "movie.gfx:2: a table raised as the error (it has no __tostring)"},
        {"error(function() end)",
         "movie.gfx:1: a function raised as the error (it has no __tostring)"},
        {"error()", "movie.gfx:1: a nil raised as the error (it has no __tostring)"},
        {"local mine = setmetatable({}, {__tostring = function() return 'mine' end})\n"
         "local function raise() error(mine) end\n"
         "raise()",
         "movie.gfx:2: mine"},
        // A __tostring that gives no string is no text.
        {"error(setmetatable({}, {__tostring = function() return {} end}))",
         "movie.gfx:1: a table raised as the error (it has no __tostring)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.said) << c.code;
}

// A coroutine that died of an error keeps its stack: the place and the text are found after.
TEST(LuaErrorsTest, ACoroutinesErrorIsDescribedAfterItDied) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_State* co = lua_newthread(L);
    const char* code = "local t = {}\nerror(t)";
    ASSERT_EQ(luaL_loadbuffer(co, code, std::char_traits<char>::length(code), "=test"), 0);
    ASSERT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    lua_pushcfunction(L, DescribeError);
    lua_pushvalue(co, -1);
    lua_xmove(co, L, 1);
    PushRaisePlace(co, 0, L);
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "test:2: a table raised as the error (it has no __tostring)");
    lua_close(L);
}

}  // namespace
}  // namespace Prelk::Lua
