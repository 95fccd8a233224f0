// Tests of text-only chunk loading from files: the "#" first line, missing files, and bytecode
// hidden behind a first line.
#include "engine/em_lua_chunk.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "engine/em_lua_script.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

TEST(EmLuaChunkTest, FileLoadsLikeLuaButOnlyAsText) {
    struct Case {
        const char* name;
        std::string bytes;  // not written for the missing file
        int expectedStatus;
        const char* expectedMessagePart;  // of the load error, or of the run error
    };
    const std::string bytecodeStart = std::string(LUA_SIGNATURE) + "Q";
    const Case cases[] = {
        {"plain text", "error('ran')", 0, ":1: ran"},
        // The first line is skipped but still counted.
        {"first line starting with #", "#!/usr/bin/env lua\nerror('ran')", 0, ":2: ran"},
        {"bytecode", bytecodeStart, LUA_ERRSYNTAX, kEmLuaBinaryChunkRefused},
        // Lua itself would load this as bytecode; as text it is a syntax error.
        {"bytecode after a first line", "#!\n" + bytecodeStart, LUA_ERRSYNTAX, ":2:"},
        {"no such file", "", LUA_ERRFILE, "cannot open"},
    };
    Testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (dir.Path() / "missing.lua").string();
        if (c.expectedStatus != LUA_ERRFILE) path = dir.Write("chunk.lua", c.bytes).string();
        lua_State* L = lua_newstate(EmLuaAlloc, nullptr);
        luaL_openlibs(L);
        const int status = EmLuaLoadTextFile(L, path.c_str());
        EXPECT_EQ(status, c.expectedStatus);
        if (status == 0) {
            EXPECT_NE(lua_pcall(L, 0, 0, 0), 0);
        }
        const char* message = lua_tostring(L, -1);
        ASSERT_NE(message, nullptr);
        EXPECT_NE(std::string(message).find(c.expectedMessagePart), std::string::npos) << message;
        lua_close(L);
    }
}

}  // namespace
}  // namespace Prelk::Eva
