// The Lua test API: check messages and results, value queries, registration and the log.
#include "autotest/test_lua_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "autotest/dev_table.h"
#include "autotest/harness_test_support.h"

namespace Prelk::Yorn::Test {
namespace {

using ::testing::ElementsAreArray;

// Logs what a call returned: its first value as text, or "nothing" when it returned no value.
const std::string kShow =
    "local function show(...) log(select('#', ...) == 0 and 'nothing' or tostring((...))) end\n";

// Fixture for snippets of Lua that are played as a complete test run, so that their log lines can
// be compared one by one.
class LuaApiTest : public HarnessTest {
protected:
    // Runs `body` as the code of a command-line test and returns the lines the test logged
    // between its start and end lines.
    std::vector<std::string> RunBody(const std::string& body) {
        // Done for each body, because they are all registered as "t" and a lookup answers the
        // first test of that name: a second body added to the same system would not be the one
        // found.
        Start();
        system->AddTest("t", body);
        // Forgets exits seen before this run, so that callers can read its exit code from the list
        // afterwards.
        exits.clear();
        CommandLine({"-runtest", "t"});
        RunToExit();
        std::vector<std::string> all = Messages("default_20130312_0905.log");
        std::vector<std::string> inner;
        bool inside = false;
        for (const std::string& line : all) {
            if (line == "Test started: \"t\"") {
                inside = true;
                // Starts over at each start line, so if the log holds several runs of the test
                // only the last one is returned.
                inner.clear();
            } else if (line.rfind("Test ended: \"t\"", 0) == 0) {
                // Compared by its beginning only, since the end line goes on with the result, for
                // example " - Result: FAILED (2 times)".
                inside = false;
            } else if (inside) {
                inner.push_back(line);
            }
        }
        return inner;
    }
};

// Runs each call in a test of its own, wrapped in show. The word "nothing" tells a call that
// returned no value from one that returned nil, which is how refused arguments differ from a
// failed check.
TEST_F(LuaApiTest, ChecksLogTheirExactMessages) {
    struct Case {
        std::string call;
        std::string result;  // what the call returned: "nothing" for no value at all
        std::vector<std::string> lines;
    };
    // Some rows pin down less obvious rules: a message that is not a string is left out, 0.1 and
    // 0.10000000001 are equal once rounded to float, '1' equals 1 as text, and a boolean is never
    // compared with a number.
    const Case cases[] = {
        {"check(true)", "true", {}},
        {"check(nil, 'why')", "false", {"Check failed in test \"t\" - why"}},
        {"check(false, 12)", "false", {"Check failed in test \"t\""}},
        {"checkEq(1, 1.0)", "true", {}},
        {"checkEq(0.1, 0.10000000001)", "true", {}},
        {"checkEq('STAND', 'STAND')", "true", {}},
        {"checkEq('1', 1)", "true", {}},
        {"checkEq(true, true)", "true", {}},
        {"checkEq(2, 3, 'msg')",
         "false",
         {"Check failed! Expected: \"3.000000\", Got: \"2.000000\"",
          "Check failed in test \"t\" - msg"}},
        {"checkEq('a', 'b')",
         "false",
         {"Check failed! Expected: \"b\", Got: \"a\"", "Check failed in test \"t\""}},
        {"checkEq(false, true)",
         "false",
         {"Check failed! Expected: \"TRUE\", Got: \"FALSE\"", "Check failed in test \"t\""}},
        {"checkEq(true, 1)",
         "nothing",
         {"Incompatible arguments in call to checkEq (allowed: [string,string], [number,number], "
          "[bool,bool]"}},
        {"checkEq(1)", "nothing", {"Too few arguments in call to checkEq"}},
        {"checkLt(1, 2)", "true", {}},
        {"checkLt(2, 2)",
         "false",
         {"Check failed! Expected: < \"2.000000\", Got: \"2.000000\"",
          "Check failed in test \"t\""}},
        {"checkLe(2, 2)", "true", {}},
        {"checkLe(3, 2, 'le')",
         "false",
         {"Check failed! Expected: <= \"2.000000\", Got: \"3.000000\"",
          "Check failed in test \"t\" - le"}},
        {"checkGt(3, 2)", "true", {}},
        {"checkGt('a', 'b')",
         "false",
         {"Check failed! Expected: > \"b\", Got: \"a\"", "Check failed in test \"t\""}},
        {"checkGe('b', 'b')", "true", {}},
        {"checkGe(1, 2)",
         "false",
         {"Check failed! Expected: >= \"2.000000\", Got: \"1.000000\"",
          "Check failed in test \"t\""}},
        {"checkGt(true, false)",
         "nothing",
         {"Incompatible arguments in call to checkGt (allowed: [string,string], [number,number]"}},
        {"checkLe()", "nothing", {"Too few arguments in call to checkLe"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = c.lines;
        // The result comes last because show can log it only after the call has returned, and so
        // after the call's own messages.
        expected.push_back(c.result);
        EXPECT_THAT(RunBody(kShow + "show(" + c.call + ")"), ElementsAreArray(expected)) << c.call;
    }
}

// Two failures are counted, the log call behind them still runs, and the run as a whole ends with
// exit code 1.
TEST_F(LuaApiTest, FailedChecksFailTheTestButLetItGoOn) {
    RunBody("checkEq(1, 2); check(false); log('still here')");
    EXPECT_TRUE(Logged("default_20130312_0905.log", "still here"));
    EXPECT_TRUE(
        Logged("default_20130312_0905.log", "Test ended: \"t\" - Result: FAILED (2 times)"));
    EXPECT_EQ(exits.back(), 1);
}

// Names the game does not know (the game's own names are matched exactly, bar the damages).
TEST_F(LuaApiTest, ValueQueriesWithoutGameValues) {
    // getValueString(1) shows that a number is accepted as a name and converted to text. The
    // "nothing" follows the first message because a failed query returns no value, and show logs
    // that once the query is done.
    EXPECT_THAT(
        RunBody(kShow + "show(getValue('3p.status')); getValueString(1);"
                        " getValueInt('x'); getValueFloat('range'); getValueBool('isFight')"),
        ElementsAreArray(std::vector<std::string>{
            "Value '3p.status' not known", "nothing", "Value '1' not known or not string value",
            "Value 'x' not known or not an integer value",
            "Value 'range' not known or not a floating point value",
            "Value 'isFight' not known or not a boolean value"}));
}

// A system with named values, to see getValue's order of kinds.
class ValuedSystem final : public TestSystem {
public:
    ValuedSystem() : TestSystem("") {}
    // A hundred characters, more than kStringValueMax, so that the cut made before the text is
    // pushed becomes visible.
    bool GetStringValue(const char* name, std::string* out) override {
        if (std::string_view(name) != "text") return false;
        *out = std::string(100, 'x');
        return true;
    }
    // Also knows "text", so that getValue has two kinds to choose from for that name. The output
    // is written even when the answer is false, so a caller has to go by the return value.
    bool GetFloatValue(const char* name, float* out) override {
        *out = 0.1f;
        return std::string_view(name) == "text" || std::string_view(name) == "number";
    }
    bool GetBoolValue(const char* name, bool* out) override {
        *out = true;
        return std::string_view(name) == "flag";
    }
    void WriteLog(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Runs its code directly in the system's Lua state, without starting a test: value queries need
// only the registered system, not a run.
TEST(LuaApiValues, GetValueTakesTextThenFloatThenIntegerThenBoolean) {
    ValuedSystem system;
    system.Initialize();
    lua_State* L = system.GetLuaState();
    ASSERT_EQ(luaL_dostring(L,
                            "a = getValue('text'); b = getValue('number'); c = getValue('flag');"
                            " d = getValueFloat('text'); e = getValueBool('number')"),
              0);
    // Reads a global as text. Nil and booleans are handled first because lua_tostring returns null
    // for them, from which a std::string must not be built.
    auto global = [&](const char* name) {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        std::string text = lua_isnil(L, -1)       ? "nil"
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                  : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    };
    // Text wins over the float of the same name, and 63 of its 100 characters are left.
    EXPECT_EQ(global("a"), std::string(63, 'x'));
    // Floats reach Lua rounded to single precision.
    EXPECT_EQ(lua_Number(0.1f), [&] {
        // Read as a number, since the text form carries fewer digits and could hide a difference.
        lua_getfield(L, LUA_GLOBALSINDEX, "b");
        lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    }());
    // The integer query of the base class is asked before the boolean one and has to refuse "flag"
    // for this to come out as true.
    EXPECT_EQ(global("c"), "true");
    // "number" is known only as a float, and getValueBool does not fall back to other kinds. It
    // returns no value, so the assignment leaves nil.
    EXPECT_EQ(global("e"), "nil");
}

// Registers from inside a running test. The test count starts at 2 because RunBody has already
// added "t", whereas the first suite is number 1. The suites cover an entry given as plain text, a
// missing entry list and a table.
TEST_F(LuaApiTest, RegistrationLogAndPlatformQueries) {
    std::vector<std::string> lines = RunBody(
        "registerTest('t', 'check(false)')\n"
        "registerTest('only code')\n"
        "registerSuite('one', 'x'); registerSuite('none'); registerSuite('list', {'a', 2})\n"
        "log('100% literal %s %d')\n"
        "log(tostring(isPC()) .. tostring(isXBOX()) .. tostring(isPS3()) .. tostring(isTYPEX()))\n"
        "local t = getTime(); log(tostring(type(t) == 'number' and t >= 0))\n");
    EXPECT_THAT(lines,
                ElementsAreArray(std::vector<std::string>{
                    "Registered test \"t\" (2 test in total)",
                    "Registered test \"only code\" (3 test in total)",
                    "Registered suite \"one\" containing 1 tests/suites (1 suites in total)",
                    "Registered suite \"none\" containing 0 tests/suites (2 suites in total)",
                    "Registered suite \"list\" containing 2 tests/suites (3 suites in total)",
                    "100% literal %s %d", "truefalsefalsefalse", "true"}));
    // Duplicates are kept, and lookups answer the first.
    EXPECT_EQ(system->FindTest("t")->code.rfind("registerTest", 0), 0u);
    EXPECT_EQ(system->FindTest("only code")->code, "only code");
    // The number 2 in the script's table is stored as the text "2".
    EXPECT_EQ(system->FindSuite("list")->entries, (std::vector<std::string>{"a", "2"}));
}

// The test-only table exists only under --dev-harness; its screenshot call, with nothing drawn
// (no display here), answers false with the reason and logs it instead of pretending.
TEST_F(LuaApiTest, DevTableOnlyUnderTheSwitchAndItsScreenshotSaysWhyItIsRefused) {
    // Set before RunBody, so that the switch already has its value when the system is started for
    // the body.
    SetDevHarnessEnabled(false);
    EXPECT_THAT(RunBody(kShow + "show(dev)\n"), ElementsAreArray(std::vector<std::string>{"nil"}));
    SetDevHarnessEnabled(true);
    std::vector<std::string> lines = RunBody(
        kShow + "show(type(dev.screenshot))\n"
                "local ok, why = dev.screenshot('x.png'); show(ok); log(tostring(why ~= nil))\n"
                "local fine, err = pcall(dev.screenshot, 3); show(fine)\n"
                "fine = pcall(dev.screenshot, ''); show(fine)\n");
    // Switched off before the assertions, because a failing ASSERT_EQ leaves the function at once
    // and would skip a reset placed after it.
    SetDevHarnessEnabled(false);
    // Guards the indexing below: with fewer lines those reads would run past the end of the
    // vector.
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "function");
    EXPECT_EQ(lines[1].rfind("dev.screenshot x.png refused: no display", 0), 0u) << lines[1];
    // The refused call returned false, and the next line confirms that it gave a reason as its
    // second value.
    EXPECT_EQ(lines[2], "false");
    EXPECT_EQ(lines[3], "true");
    // Here false comes from pcall: a name that is a number, like the empty one after it, raises a
    // Lua error instead of returning false.
    EXPECT_EQ(lines[4], "false");
    EXPECT_EQ(lines[5], "false");
}

// While a file loads there is no running test, so input, pad2 and wait return at once instead of
// yielding, and check(false) has no run to count against.
TEST_F(LuaApiTest, InputAndWaitOutsideATestDoNothing) {
    Script("a.lua",
           "input('PAD_START'); pad2('PAD_START'); wait(3); check(false)\n"
           "registerTest('after', 'check(true)')\n");
    Start();
    // The registration stands on the file's last line, so its message shows that the calls before
    // it neither suspended nor stopped the script.
    EXPECT_TRUE(Logged("system.log", "Registered test \"after\" (1 test in total)"));
    EXPECT_FALSE(Logged("system.log", "Error while executing file - test\\config\\a.lua"));
}

}  // namespace
}  // namespace Prelk::Yorn::Test
