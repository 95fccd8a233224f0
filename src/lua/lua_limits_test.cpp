// Tests of the limits every Lua host uses: hostile scripts end within their budget or deadline,
// however they try to carry on, and the memory cap holds.
#include "lua/lua_limits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "lua/lua_guards.h"
#include "lua/lua_limits_test_support.h"
#include "testsupport/hostile_lua_scripts.h"

namespace Prelk::Lua {
namespace {

using std::chrono::milliseconds;

enum class Ends { Instructions, Time, BudgetOrTime, Memory, Refused };

struct Hostile {
    const char* what;
    std::string code;
    Ends ends;
    size_t memoryCap = 8u << 20;
};

TEST(LuaLimitsTest, HostileScriptsEndWithinTheirBudgetDeadlineOrCap) {
    const Hostile cases[] = {
        // Loops that try to outlive a spent budget.
        {"pcall loop", "while true do pcall(function() while true do end end) end",
         Ends::Instructions},
        {"xpcall with a looping handler",
         "while true do xpcall(function() while true do end end, function() while true do end "
         "end) end",
         Ends::Instructions},
        {"handler that resumes looping coroutines",
         "xpcall(function() while true do end end, function() while true do\n"
         "  coroutine.resume(coroutine.create(function() while true do end end)) end end)",
         Ends::Instructions},
        {"handler that loops behind pcall",
         "xpcall(function() while true do end end, function() while true do\n"
         "  pcall(function() while true do end end) end end)",
         Ends::Instructions},
        {"handler of an ordinary error that loops",
         "xpcall(function() error('x') end, function() while true do end end)",
         Ends::Instructions},
        // Each round runs the handler two hundred times deep in C: few instructions, much time.
        {"handler that raises its own error",
         "while true do xpcall(function() error('x') end, function(m) error(m) end) end",
         Ends::BudgetOrTime},
        {"coroutine loop",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
         Ends::Instructions},
        {"wrapped coroutine behind pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end",
         Ends::Instructions},
        {"suspended coroutine made before",
         "local c = coroutine.create(function() while true do coroutine.yield() end end)\n"
         "while true do pcall(function() for i = 1, 1e6 do end end) coroutine.resume(c) end",
         Ends::Instructions},
        {"recursion behind pcall", "local function r() r() end while true do pcall(r) end",
         Ends::Instructions},
        // Work in C, where no instruction is counted.
        {"a million allowed pattern searches",
         "local s = string.rep('a', 2000) for i = 1, 1e6 do string.find(s, 'a*b') end",
         Ends::Time},
        {"strings that share a hash bucket", Testing::CollidingStringsScript(400000), Ends::Time},
        {"string built by concatenation",
         "local s = '' for i = 1, 1e6 do s = s .. 'xxxxxxxx' end", Ends::Time},
        // Each comparison walks 16 MiB: a hook every thousand instructions would come more than
        // a second apart.
        {"slow instructions", "local s = 'x' for i = 1, 24 do s = s .. s end\n"
                              "while true do local b = s < s end",
         Ends::Time, 64u << 20},
        {"back reference over a long subject",
         "string.find(string.rep('a', 14000), '(.*)%1b')", Ends::Refused},
        {"balanced item over a long subject", "string.find(string.rep('(', 100000), '%b()')",
         Ends::Refused},
        {"sort of long strings", "local s, t = string.rep('x', 1e6), {}\n"
                                 "for i = 1, 10000 do t[i] = s end table.sort(t)",
         Ends::Refused},
        {"repetition without memory", "string.rep('ab', 1e9)", Ends::Refused},
        // Memory.
        {"string bomb", "local s = 'x' while true do s = s .. s end", Ends::Memory},
        {"table bomb", "local t, i = {}, 0 while true do i = i + 1 t[i] = {i} end",
         Ends::Memory},
        {"table bomb behind pcall",
         "local t = {} while true do pcall(function() t[#t + 1] = string.rep('y', 4096) .. #t "
         "end) end",
         Ends::Memory},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets only the limit it is to meet, so that a slow machine (or a sanitizer)
        // cannot meet another first; the others have a long deadline in case the limit fails.
        const bool budget = c.ends == Ends::Instructions || c.ends == Ends::BudgetOrTime;
        const bool deadline = c.ends == Ends::Time || c.ends == Ends::BudgetOrTime;
        LimitedState state(c.memoryCap, budget ? 2'000'000 : 0,
                           deadline ? milliseconds(100) : milliseconds(10'000));
        const int64_t start = ThreadProcessorNanoseconds();
        const RunResult result = state.Run(c.code);
        const int64_t spent = ThreadProcessorNanoseconds() - start;
        EXPECT_NE(result.status, 0);
        switch (c.ends) {
            case Ends::Instructions:
                EXPECT_EQ(state.limits.stop, Stop::Instructions) << result.message;
                EXPECT_NE(result.message.find("ran more than 2000000 instructions"),
                          std::string::npos)
                    << result.message;
                break;
            case Ends::Time:
                EXPECT_EQ(state.limits.stop, Stop::Time) << result.message;
                EXPECT_NE(result.message.find("more than 100 ms of processor time"),
                          std::string::npos)
                    << result.message;
                break;
            case Ends::BudgetOrTime:
                EXPECT_NE(state.limits.stop, Stop::None) << result.message;
                break;
            case Ends::Memory:
                EXPECT_EQ(result.status, LUA_ERRMEM) << result.message;
                EXPECT_TRUE(state.limits.memoryRefused);
                break;
            case Ends::Refused:
                EXPECT_NE(result.message.find("refused"), std::string::npos) << result.message;
                break;
        }
        EXPECT_LE(state.limits.memoryUsed, state.limits.memoryCap);
        // The deadline is seen within a few milliseconds of an instruction's end; the slack is
        // for loaded machines and for the one instruction that cannot be cut short.
        if (deadline) {
            EXPECT_LT(spent, int64_t{600'000'000} * Prelk::Testing::kHostileAllowanceScale)
                << spent;
        }
    }
}

TEST(LuaLimitsTest, TheStopNamesThePlaceOfTheScript) {
    LimitedState state(0, 100'000, milliseconds(0));
    const RunResult result = state.Run("local n = 0\nwhile true do n = n + 1 end", "=hostile.lua");
    EXPECT_EQ(result.message, "hostile.lua:2: the script ran more than 100000 instructions");
}

TEST(LuaLimitsTest, TheBudgetEndsOnItsLastInstructionWhateverTheHookInterval) {
    // Four instructions a round: one more budget of four is one more round, also when the
    // budget is no multiple of the hook's interval.
    const auto rounds = [](uint64_t budget) {
        LimitedState state(0, budget, milliseconds(0));
        state.Run("n = 0 while true do n = n + 1 end");
        lua_getglobal(state.L, "n");
        return lua_tointeger(state.L, -1);
    };
    for (const uint64_t budget : {5'003u, 10'001u, 123'457u}) {
        SCOPED_TRACE(budget);
        EXPECT_EQ(rounds(budget + 4), rounds(budget) + 1);
        EXPECT_EQ(rounds(budget + 4000), rounds(budget) + 1000);
    }
}

TEST(LuaLimitsTest, EveryCallStartsAFreshBudgetAndScriptsWithinItFinish) {
    LimitedState state(0, 100'000, milliseconds(0));
    EXPECT_NE(state.Run("while true do end").status, 0);
    // The stop of the last call does not outlive it.
    const RunResult result = state.Run(
        "local s = 0 for i = 1, 1000 do s = s + i end assert(s == 500500)\n"
        "local ok, m = xpcall(function() error('boom', 0) end, function(m) return 'handled ' .. m "
        "end)\n"
        "assert(not ok and m == 'handled boom')\n"
        "assert(select('#', xpcall(function() return 1, 2 end, print)) == 3)\n"
        "local co = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\n"
        "assert(co() + co() + co() == 6)\n");
    EXPECT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(state.limits.stop, Stop::None);
}

TEST(LuaLimitsTest, AllocatorKeepsTheCapAndShrinksAlways) {
    Limits limits;
    limits.memoryCap = 64;
    limits.backing = [](void*, void* block, size_t, size_t newSize) -> void* {
        if (newSize != 0) return std::realloc(block, newSize);
        std::free(block);
        return nullptr;
    };
    void* block = Alloc(&limits, nullptr, 0, 48);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(limits.memoryUsed, 48u);
    EXPECT_EQ(Alloc(&limits, block, 48, 80), nullptr);  // past the cap
    EXPECT_TRUE(limits.memoryRefused);
    void* shrunk = Alloc(&limits, block, 48, 16);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(limits.memoryUsed, 16u);
    EXPECT_EQ(Alloc(&limits, shrunk, 16, 0), nullptr);
    EXPECT_EQ(limits.memoryUsed, 0u);
}

TEST(LuaLimitsTest, AStateWithoutLimitsIsNotLimited) {
    lua_State* L = luaL_newstate();
    EXPECT_EQ(GetLimits(L), nullptr);
    StartCall(L);  // nothing to start
    EXPECT_EQ(lua_gethook(L), nullptr);
    lua_close(L);
    LimitedState off(0, 0, milliseconds(0));
    EXPECT_EQ(lua_gethook(off.L), nullptr);
    EXPECT_EQ(off.Run("for i = 1, 3e6 do end").status, 0);
}

}  // namespace
}  // namespace Prelk::Lua
