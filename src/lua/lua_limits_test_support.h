// A Lua state with the data scripts' libraries, the guards and the given limits, for the tests of
// the limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "lua/lua_guards.h"
#include "lua/lua_limits.h"

namespace Prelk::Lua {

struct RunResult {
    int status = 0;
    std::string message;
};

inline int64_t ThreadProcessorNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class LimitedState {
public:
    LimitedState(size_t memoryCap, uint64_t instructionLimit, std::chrono::microseconds timeLimit) {
        limits.memoryCap = memoryCap;
        limits.instructionLimit = instructionLimit;
        limits.timeLimit = timeLimit;
        L = NewState(&limits, nullptr, nullptr);
        for (lua_CFunction open : {luaopen_base, luaopen_string, luaopen_table, luaopen_math}) {
            lua_pushcfunction(L, open);
            lua_call(L, 0, 0);
        }
        lua_cpcall(L, InstallGuards, nullptr);
    }
    ~LimitedState() { lua_close(L); }
    LimitedState(const LimitedState&) = delete;
    LimitedState& operator=(const LimitedState&) = delete;

    // Runs the chunk as one call of the host's: its status and error message.
    RunResult Run(const std::string& code, const char* name = "=script") {
        RunResult result;
        StartCall(L);
        result.status = luaL_loadbuffer(L, code.data(), code.size(), name);
        if (result.status == 0) result.status = lua_pcall(L, 0, 0, 0);
        if (result.status != 0) {
            const char* text = lua_tostring(L, -1);
            result.message = text != nullptr ? text : "";
            lua_pop(L, 1);
        }
        return result;
    }

    Limits limits;
    lua_State* L = nullptr;
};

}  // namespace Prelk::Lua
