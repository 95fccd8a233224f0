// Limits of a data script's Lua state: a memory cap kept by the allocator, an instruction budget
// shared by every coroutine of the state, and bounds on the string functions that do unbounded
// work in C, where no instruction is counted.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace Prelk::Eva {

// Memory one data script's state may hold; the sample stage scripts use well under 1 MiB.
inline constexpr size_t kEmLuaDataMemoryCap = 64u << 20;
// Hook interval of the instruction budget: how late a spent budget is noticed on a coroutine.
inline constexpr int kEmLuaBudgetCheckInterval = 1000;
// Upper bound on the steps a pattern search may take (see EmLuaPatternWork); a search that could
// take more is refused before it starts.
inline constexpr double kEmLuaPatternWorkLimit = 2.0e8;

// Lives as long as the state (its allocator's user data); main thread of the state only.
struct EmLuaLimits {
    size_t memoryCap = 0;  // 0: no cap
    size_t memoryUsed = 0;
    bool memoryRefused = false;     // an allocation was refused for the cap
    uint64_t instructionLimit = 0;  // 0: no budget
    uint64_t instructionsLeft = 0;
    bool instructionsSpent = false;
};

// The limits of the state `L` belongs to; null for a state without them.
EmLuaLimits* EmLuaGetLimits(lua_State* L);

// Gives the state an instruction budget of `limit` instructions over all its coroutines (0
// removes it). Once spent, every later instruction of any coroutine of the state raises, so no
// pcall, xpcall or coroutine.resume can catch the error and go on. `L` is any thread of the state
// with limits; coroutines made afterwards inherit the hook from the thread that makes them, so
// call it for each thread that exists already.
void EmLuaSetInstructionBudget(lua_State* L, uint64_t limit);

// The most steps a search for `pattern` in a subject of `subjectSize` bytes can take (an upper
// bound, tight enough for ordinary patterns): the starting positions times the choices of the
// pattern's repeated items, each bounded by the longest run of subject bytes its class accepts.
// `plain` is a plain find (no pattern items), which compares at every position.
double EmLuaPatternWork(const char* subject, size_t subjectSize, const char* pattern,
                        size_t patternSize, bool plain);

// Wraps string.find, match, gmatch, gsub and rep of the state (the `string` table, which strings
// reach through their metatable too) so that a call whose work or result exceeds the bounds
// above raises instead of running. Call with the string library open.
void EmLuaInstallStringGuards(lua_State* L);

}  // namespace Prelk::Eva
