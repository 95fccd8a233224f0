// Tests of a data script's limits: a budget no pcall or coroutine escapes, the memory cap, and
// the bounded pattern searches.
#include "engine/em_lua_script_limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/em_lua_script.h"

namespace Prelk::Eva {
namespace {

// Scripts are handed back through Release rather than by delete, so each Script gives up its Lua
// state when it leaves scope, also when an ASSERT returns early from a test.
struct ScriptDeleter {
    void operator()(EmLuaScript* script) const {
        if (script != nullptr) script->Release();
    }
};
using Script = std::unique_ptr<EmLuaScript, ScriptDeleter>;

Script NewDataScript() {
    // The factory returns the interface, but the tests call GetLimits, which only the concrete
    // class declares, hence the cast down.
    Script script(
        static_cast<EmLuaScript*>(EmCreateLuaScript(nullptr, -1, EmLuaLibraryAccess::Data)));
    EXPECT_EQ(script->GetState(), kEmLuaReady);
    // Libraries have to be open before a body runs: the bodies call pcall, string functions and
    // coroutines, and a missing one would end them in kEmLuaError for the wrong reason.
    script->OpenLibraries(kEmLuaDataLibraries);
    return script;
}

// Runs the body to its end (bounded resumes) and answers the final state.
int RunBody(EmLuaScript& script, const std::string& body) {
    EXPECT_EQ(script.StartBuffer(body.data(), body.size(), "=body"), 1);
    int state = script.GetState();
    // The 16 resumes bound a body that keeps yielding, which then comes back as kEmLuaSuspended.
    // They don't bound a body that never yields: Run would not return, and only the instruction
    // budget ends it. If StartBuffer failed, the loop is skipped and that state is returned.
    for (int i = 0; i < 16 && (state == kEmLuaStarted || state == kEmLuaSuspended); ++i)
        state = script.Run();
    return state;
}

// Meant for a script whose body has just failed, when Lua leaves the error message on top of the
// thread's stack. The text is copied, so it stays valid after the script is released.
std::string ErrorText(EmLuaScript& script) {
    EmLuaState thread;
    script.GetThread(&thread);
    const char* text = thread.ToString(-1);
    return text != nullptr ? text : "";
}

// Each body loops forever and catches what its inner call raises, so it can end in kEmLuaError
// only if the error also strikes the loop itself, outside the pcall or resume. BudgetHook does
// this by setting its count to 1 on the coroutine it fires in: the next instruction after a catch
// raises again.
TEST(EmLuaScriptLimitsTest, SpentBudgetCannotBeSwallowedByPcallOrCoroutines) {
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"pcall", "while true do pcall(function() while true do end end) end"},
        {"xpcall", "while true do xpcall(function() while true do end end, function() end) end"},
        {"resume",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"wrap in pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"suspended coroutine made before",
         "local c = coroutine.create(function() while true do coroutine.yield() end end)\n"
         "while true do pcall(function() for i = 1, 1e6 do end end) coroutine.resume(c) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script script = NewDataScript();
        script->SetInstructionLimit(200'000);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunBody(*script, c.body), kEmLuaError);
        // The state alone would also be kEmLuaError for a syntax error or a memory failure; the
        // word comes from the budget's own message.
        EXPECT_NE(ErrorText(*script).find("instructions"), std::string::npos) << ErrorText(*script);
        // This catches a budget that stops the loop late. One that never stops it would hang in
        // RunBody before reaching this line.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        ASSERT_NE(script->GetLimits(), nullptr);
        EXPECT_TRUE(script->GetLimits()->instructionsSpent);
    }
}

TEST(EmLuaScriptLimitsTest, BudgetCountsEveryCoroutineOfTheState) {
    // Each coroutine alone stays under the budget; together they pass it.
    Script script = NewDataScript();
    // An empty numeric for costs about one instruction per turn, so each coroutine uses about
    // 5,000 and all hundred about 500,000, five times the budget. A separate count per coroutine
    // would never reach 100,000.
    script->SetInstructionLimit(100'000);
    EXPECT_EQ(
        RunBody(*script,
                "for k = 1, 100 do\n"
                "  coroutine.resume(coroutine.create(function() for i = 1, 5000 do end end))\n"
                "end"),
        kEmLuaError);
    EXPECT_NE(ErrorText(*script).find("instructions"), std::string::npos) << ErrorText(*script);
    // A script within its budget finishes.
    Script small = NewDataScript();
    small->SetInstructionLimit(100'000);
    EXPECT_EQ(RunBody(*small, "local s = 0 for i = 1, 1000 do s = s + i end"), kEmLuaFinished);
}

TEST(EmLuaScriptLimitsTest, MemoryCapRefusesGrowthWithLuasMemoryError) {
    Script script = NewDataScript();
    // Each result is 8 MiB, small enough for GuardedRep, so the refusal has to come from the
    // allocator. The table keeps every string, and at most seven fit beside the state under 64
    // MiB. The letters differ because Lua shares equal strings, which would then take up memory
    // only once.
    const std::string body =
        "local t = {} for i = 1, 24 do t[i] = string.rep(string.char(64 + i), 8 * 1024 * 1024) end";
    EXPECT_EQ(RunBody(*script, body), kEmLuaError);
    // LUA_ERRMEM tells the allocator's refusal apart from GuardedRep's own error, which is a plain
    // runtime error.
    EXPECT_EQ(script->GetError(), LUA_ERRMEM);
    const EmLuaLimits* limits = script->GetLimits();
    ASSERT_NE(limits, nullptr);
    EXPECT_TRUE(limits->memoryRefused);
    EXPECT_LE(limits->memoryUsed, kEmLuaDataMemoryCap);
    // Within the cap nothing is refused.
    Script small = NewDataScript();
    EXPECT_EQ(RunBody(*small, "local s = string.rep('x', 1024 * 1024)"), kEmLuaFinished);
    EXPECT_FALSE(small->GetLimits()->memoryRefused);
}

TEST(EmLuaScriptLimitsTest, AllocatorWithoutLimitsHasNoCap) {
    Script full(
        static_cast<EmLuaScript*>(EmCreateLuaScript(nullptr, -1, EmLuaLibraryAccess::Full)));
    EXPECT_EQ(full->GetLimits(), nullptr);
    EmLuaLimits limits;
    limits.memoryCap = 64;
    void* block = EmLuaAlloc(&limits, nullptr, 0, 48);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(limits.memoryUsed, 48u);
    // Growing to 80 passes the cap of 64. As Lua's allocator contract demands, the old block
    // survives a refusal and still counts as 48 bytes, so the next call passes it with that size.
    EXPECT_EQ(EmLuaAlloc(&limits, block, 48, 80), nullptr);  // past the cap
    EXPECT_TRUE(limits.memoryRefused);
    void* shrunk = EmLuaAlloc(&limits, block, 48, 16);  // shrinking always works
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(limits.memoryUsed, 16u);
    // A new size of 0 frees the block, so null here is the normal answer and not a refusal.
    EXPECT_EQ(EmLuaAlloc(&limits, shrunk, 16, 0), nullptr);
    EXPECT_EQ(limits.memoryUsed, 0u);
}

TEST(EmLuaScriptLimitsTest, SlowPatternSearchesAreRefusedBeforeTheyRun) {
    const char* refused[] = {
        "local r = string.find(string.rep('a', 28), string.rep('a*', 28) .. 'b')",
        "local r = string.match(string.rep('a', 28), string.rep('a*', 28) .. 'b')",
        "for x in string.gmatch(string.rep('a', 40), string.rep('a-', 20) .. 'b') do end",
        "local r = string.gsub(string.rep('a', 28), string.rep('a*', 28) .. 'b', '')",
        "local r = (string.rep('a', 28)):find(string.rep('a*', 28) .. 'b')",
        "local r = string.find(string.rep('a', 4e6), string.rep('a', 2e6) .. 'b', 1, true)",
        "while true do pcall(string.find, string.rep('a', 28), string.rep('a*', 28) .. 'b') end",
    };
    // With 28 a's, every 'a*' has 29 choices, so the estimate is 29 starts times 29 to the 28th,
    // far over 2e8. The plain find has no repeated items but compares about 2e6 positions times
    // 2e6 bytes, or 4e12. The last entry catches each refusal and loops on, so only the budget
    // ends it.
    for (const char* call : refused) {
        SCOPED_TRACE(call);
        Script script = NewDataScript();
        // Small, so that the refused search in a loop ends soon: every refusal unwinds through
        // the library's error jump, and thread checkers that cannot see the jump keep each
        // unwound frame.
        script->SetInstructionLimit(100'000);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunBody(*script, call), kEmLuaError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // An empty string repeated is answered at once, never looped over.
    Script script = NewDataScript();
    const auto start = std::chrono::steady_clock::now();
    // The size check in GuardedRep would let this through, as 1e15 times 0 bytes is 0, so the
    // empty string is answered before it.
    EXPECT_EQ(RunBody(*script, "assert(string.rep('', 1e15) == '')"), kEmLuaFinished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(EmLuaScriptLimitsTest, OrdinaryPatternSearchesKeepTheirResults) {
    Script script = NewDataScript();
    // A failed assert raises inside Lua, so kEmLuaFinished vouches for all of them at once. The
    // trimming pattern shows how far ordinary work stays below the limit: one start times 3, 12
    // and 3 choices is 108.
    const std::string body =
        "local a, b = string.find('key = value', '^%s*(%w+)%s*=')\n"
        "assert(a == 1 and b == 5)\n"
        "assert(string.match('  trimmed  ', '^%s*(.-)%s*$') == 'trimmed')\n"
        "local n = 0 for k, v in string.gmatch('a=1, b=2, c=3', '(%w+)=(%w+)') do n = n + v end\n"
        "assert(n == 6)\n"
        "assert((string.gsub('hello world', 'o', '0')) == 'hell0 w0rld')\n"
        "assert(('x.y'):find('.', 1, true) == 2)\n"
        "assert(string.rep('ab', 3) == 'ababab' and string.rep('ab', 0) == '')\n"
        "assert(string.find(string.rep('[x]', 10), '[%[]x%]') == 1)\n";
    EXPECT_EQ(RunBody(*script, body), kEmLuaFinished) << ErrorText(*script);
}

TEST(EmLuaScriptLimitsTest, PatternWorkFollowsTheRepeatedItemsAndTheirRuns) {
    // Unanchored searches have one start more than the subject has bytes, since a match may begin
    // at its end. For "%a?%d*" on "aaaa" that is 5 starts; the run of 4 letters is cut to 1 by
    // '?', giving 2 choices, and no digit gives 1, so 10. The plain case has 4 - 2 + 1 = 3
    // positions of 2 bytes.
    const struct {
        std::string subject;
        std::string pattern;
        bool plain;
        double work;
    } cases[] = {
        {"abc", "b", false, 4.0},           // no repetition: one step per start
        {"abc", "^b", false, 1.0},          // anchored: one start
        {"aaab", "a*b", false, 5.0 * 4.0},  // run of 3 a's: 4 choices
        {"aaab", "^[ab]+", false, 5.0},     // the set matches all 4
        {"aaab", "^[^a]-b", false, 2.0},    // the negated set matches only the b
        {"aaaa", "%a?%d*", false, 5.0 * 2.0 * 1.0},
        {"aaaa", "aa", true, 3.0 * 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // EmLuaPatternWork treats a leading '^' as an anchor, as the find, match and gsub guards
        // do; GuardedGmatch does not, so these figures don't carry over to it. Exact comparison
        // works because the products are small whole numbers.
        EXPECT_DOUBLE_EQ(EmLuaPatternWork(c.subject.data(), c.subject.size(), c.pattern.data(),
                                          c.pattern.size(), c.plain),
                         c.work);
    }
}

TEST(EmLuaScriptLimitsTest, NewproxyIsOutOfReachOfDataScripts) {
    Script script = NewDataScript();
    // The base library, which defines newproxy in Lua 5.1, is open here, so nil means it was
    // withheld and not merely that its library is closed.
    EXPECT_EQ(RunBody(*script, "assert(newproxy == nil)"), kEmLuaFinished) << ErrorText(*script);
}

}  // namespace
}  // namespace Prelk::Eva
