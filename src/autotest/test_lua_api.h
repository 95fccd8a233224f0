// The 23 global Lua functions of the test harness: pad input, waits, checks, registration of
// tests and suites, named game values, the log and the platform queries.
#pragma once

extern "C" {
#include <lua.h>
}

namespace Prelk::Yorn::Test {

class TestSystem;

// Registers the functions as globals of `lua`, bound to `system`.
void RegisterTestLuaApi(lua_State* lua, TestSystem* system);

// The test system a Lua state was registered with (null when none).
TestSystem* GetTestSystem(lua_State* lua);

}  // namespace Prelk::Yorn::Test
