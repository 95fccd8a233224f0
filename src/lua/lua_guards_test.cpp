// Tests of the library guards: refused calls, calls that keep their results, and xpcall handlers.
#include "lua/lua_guards.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lua/lua_limits_test_support.h"

namespace Prelk::Lua {
namespace {

using std::chrono::milliseconds;

TEST(LuaGuardsTest, SlowCallsAreRefusedBeforeTheyRun) {
    const struct {
        const char* call;
        const char* refusal;
        // The table's set-up loop runs as counted Lua code: a sanitizer build on a busy machine
        // may spend the call's processor time on it before the sort is asked for. Either way the
        // call is stopped; a build without the guard finishes the sort and fails the status.
        bool setUpMaySpendTheDeadline = false;
    } cases[] = {
        {"string.find(string.rep('a', 28), string.rep('a*', 28) .. 'b')", "pattern search"},
        {"string.match(string.rep('a', 28), string.rep('a*', 28) .. 'b')", "pattern search"},
        {"for x in string.gmatch(string.rep('a', 40), string.rep('a-', 20) .. 'b') do end",
         "pattern search"},
        {"string.gsub(string.rep('a', 28), string.rep('a*', 28) .. 'b', '')", "pattern search"},
        {"(string.rep('a', 28)):find(string.rep('a*', 28) .. 'b')", "pattern search"},
        {"string.find(string.rep('a', 4e5), string.rep('a', 2e5) .. 'b', 1, true)",
         "pattern search"},
        {"string.find(string.rep('a', 20000), '(a*)%1b')", "pattern search"},
        // Never reaching its malformed end, the search scans the subject from every start.
        {"string.find(string.rep('a', 2e5), '(.*)b1%')", "pattern search"},
        // Many repeated items: the search (and its estimate) walks them all at every start.
        {"string.find(string.rep('b', 2e5), string.rep('a?', 300) .. 'c')", "pattern search"},
        {"local t = {} for i = 1, 3e5 do t[i] = -i end table.sort(t)", "table.sort", true},
        {"local s = string.rep('x', 1e6) local t = {} for i = 1, 1e4 do t[i] = s end "
         "table.sort(t)",
         "table.sort", true},
        {"string.rep('xy', 5e7)", "string.rep"},  // past the memory cap
        {"string.rep('x', 1e7)", "string.rep"},   // within it, but one round a byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        LimitedState state(64u << 20, 50'000'000, milliseconds(250));
        const RunResult result = state.Run(c.call);
        EXPECT_NE(result.status, 0);
        const bool refused =
            result.message.find(std::string(c.refusal) + " refused") != std::string::npos;
        const bool outOfTime = result.message.find("of processor time") != std::string::npos;
        EXPECT_TRUE(refused || (c.setUpMaySpendTheDeadline && outOfTime)) << result.message;
    }
}

TEST(LuaGuardsTest, TheWorkACallMayTakeFollowsItsDeadline) {
    // The same search is refused to a call of 10 ms and allowed to one of a second.
    const char* search = "assert(string.find(string.rep('a', 1500) .. 'b', 'a*b'))";
    LimitedState shortCall(0, 0, milliseconds(10));
    EXPECT_NE(shortCall.Run(search).message.find("pattern search refused"), std::string::npos);
    LimitedState longCall(0, 0, milliseconds(1000));
    EXPECT_EQ(longCall.Run(search).status, 0);
    // A host that switched its limits off refuses nothing.
    LimitedState off(0, 0, milliseconds(0));
    EXPECT_EQ(off.Run("assert(string.find(string.rep('a', 28) .. 'b', string.rep('a*', 28) .. "
                      "'b'))")
                  .status,
              0);
}

TEST(LuaGuardsTest, OrdinaryCallsKeepTheirResults) {
    LimitedState state(64u << 20, 1'000'000, milliseconds(1000));
    const RunResult result = state.Run(
        "local a, b = string.find('key = value', '^%s*(%w+)%s*=')\n"
        "assert(a == 1 and b == 5)\n"
        "assert(string.match('  trimmed  ', '^%s*(.-)%s*$') == 'trimmed')\n"
        "local n = 0 for k, v in string.gmatch('a=1, b=2, c=3', '(%w+)=(%w+)') do n = n + v end\n"
        "assert(n == 6)\n"
        "assert((string.gsub('hello world', 'o', '0')) == 'hell0 w0rld')\n"
        "assert(('x.y'):find('.', 1, true) == 2)\n"
        "assert(string.rep('ab', 3) == 'ababab' and string.rep('ab', 0) == '')\n"
        "assert(string.rep('', 1e15) == '')\n"
        "assert(string.find(string.rep('[x]', 10), '[%[]x%]') == 1)\n"
        "assert(string.match('abab', '^(ab)%1$') == 'ab')\n"
        "local t = {3, 1, 2} table.sort(t) assert(t[1] == 1 and t[3] == 3)\n"
        "table.sort(t, function(x, y) return x > y end) assert(t[1] == 3)\n"
        "local ok, m = xpcall(function() error({code = 7}) end, function(e) return e.code end)\n"
        "assert(not ok and m == 7)\n"
        "assert(select(2, xpcall(function() return 'fine' end, error)) == 'fine')\n");
    EXPECT_EQ(result.status, 0) << result.message;
}

TEST(LuaGuardsTest, AStoppedCallRunsNoHandlerAndNoGuardedWork) {
    LimitedState state(0, 50'000, milliseconds(0));
    // The handler would count its runs in `handled`; the spent budget goes past it.
    const RunResult result = state.Run(
        "handled = 0\n"
        "xpcall(function() while true do end end, function(m) handled = handled + 1 return m "
        "end)");
    EXPECT_NE(result.message.find("ran more than 50000 instructions"), std::string::npos)
        << result.message;
    lua_getglobal(state.L, "handled");
    EXPECT_EQ(lua_tointeger(state.L, -1), 0);
    // A guarded function called from C after the stop raises it again instead of working.
    lua_getglobal(state.L, "string");
    lua_getfield(state.L, -1, "rep");
    lua_pushstring(state.L, "x");
    lua_pushinteger(state.L, 10);
    EXPECT_NE(lua_pcall(state.L, 2, 1, 0), 0);
    EXPECT_NE(std::string(lua_tostring(state.L, -1)).find("ran more than 50000 instructions"),
              std::string::npos);
}

}  // namespace
}  // namespace Prelk::Lua
