#include "autotest/dev_table.h"

#include <atomic>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "autotest/test_lua_api.h"
#include "autotest/test_system.h"
#include "shim/gl/gl_display.h"

namespace Prelk::Yorn::Test {

namespace {

std::atomic<bool> gDevHarness{false};

// dev.screenshot(file): the next frame presented is written to file as a PNG. Answers true when
// the request is taken; false and the reason (also logged) when nothing can be drawn, so a suite
// that looks for the picture fails saying why instead of finding no file.
int DevScreenshot(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return luaL_error(L, "dev.screenshot needs a file name");
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    std::string path(text, length);
    if (path.empty() || path.find('\0') != std::string::npos)
        return luaL_error(L, "dev.screenshot needs a file name");
    std::string why;
    if (!Gl::RequestNextFrameScreenshot(path, &why)) {
        if (TestSystem* system = GetTestSystem(L)) system->Log("dev.screenshot %s refused: %s",
                                                               path.c_str(), why.c_str());
        lua_pushboolean(L, 0);
        lua_pushstring(L, why.c_str());
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// In the order of registration. Each feature's calls are rows of this list.
constexpr luaL_Reg kDevFunctions[] = {
    {"screenshot", DevScreenshot},
};

}  // namespace

void SetDevHarnessEnabled(bool enabled) { gDevHarness.store(enabled); }

bool IsDevHarnessEnabled() { return gDevHarness.load(); }

void RegisterDevTable(lua_State* lua) {
    if (!IsDevHarnessEnabled()) return;
    lua_newtable(lua);
    for (const luaL_Reg& function : kDevFunctions) {
        lua_pushcfunction(lua, function.func);
        lua_setfield(lua, -2, function.name);
    }
    lua_setfield(lua, LUA_GLOBALSINDEX, "dev");
}

}  // namespace Prelk::Yorn::Test
