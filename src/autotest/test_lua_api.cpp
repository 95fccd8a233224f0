// Test Lua API. Numbers cross the boundary as single-precision floats, as everywhere in the
// engine: arguments are rounded to float before use and results pushed from floats.
#include "autotest/test_lua_api.h"

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

#include "autotest/test_buttons.h"
#include "autotest/test_system.h"

namespace Prelk::Yorn::Test {
namespace {

// Registry key of the test system pointer: the address of this variable.
char kSystemKey;

// Zero point of getTime, taken during static initialisation and not at the first call. The steady
// clock does not jump when the system time is changed.
const auto kProcessStart = std::chrono::steady_clock::now();

float ToFloat(lua_State* L, int index) {
    return static_cast<float>(lua_tonumber(L, index));
}

// Frame counts: a float truncated to an integer; a negative count holds nothing rather than
// holding for four billion frames.
uint32_t ToFrames(lua_State* L, int index) {
    float value = ToFloat(L, index);
    // Written as a negation so that NaN, which compares false with everything, also gives 0 and
    // never reaches the cast.
    if (!(value > 0.0f)) return 0;
    // As a float the literal rounds up to 4294967296, so what passes this line is at most
    // 4294967040 and fits the cast, which would be undefined for larger values.
    if (value >= 4294967295.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// Text of an argument with Lua's conversion (numbers become their text); "" for anything else.
std::string_view ToText(lua_State* L, int index) {
    size_t length = 0;
    // The text belongs to Lua and the view holds only while the value stays on the stack, so
    // callers that keep it make a copy. For a number the call also turns the stack slot itself
    // into a string, so any test for LUA_TNUMBER has to come first.
    const char* text = lua_tolstring(L, index, &length);
    return text != nullptr ? std::string_view(text, length) : std::string_view();
}

bool IsText(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TSTRING;
}

// Text or number: what Lua can read as text.
bool IsTextLike(lua_State* L, int index) {
    int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// The input and wait functions suspend the running test; outside a test's coroutine (a script
// file while it loads) they have nothing to suspend and return at once.
bool InRunningTest(lua_State* L, TestSystem* system) {
    if (system == nullptr || system->GetRun() == nullptr) return false;
    // lua_pushthread returns 1 only for the main state. It also pushes the thread, hence the pop
    // before answering.
    bool isMain = lua_pushthread(L) == 1;
    lua_pop(L, 1);
    return !isMain;
}

// Builds a button word from one name or from an array of names, whose bits are combined:
// {'PAD_A_CROSS', 'PAD_START'} gives (1 << 14) | (1 << 23). Unknown names add nothing and anything
// that is neither text nor table gives 0, without a message. The index has to be positive, as the
// entries pushed in the loop would shift a negative one.
uint32_t ButtonsArgument(lua_State* L, int index) {
    if (IsTextLike(L, index)) return TestButtonFromName(ToText(L, index));
    if (!lua_istable(L, index)) return 0;
    uint32_t buttons = 0;
    int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        // ToText may change a number into text in place, but that touches only the pushed copy and
        // not the script's table.
        if (IsTextLike(L, -1)) buttons |= TestButtonFromName(ToText(L, -1));
        lua_pop(L, 1);
    }
    return buttons;
}

// Shared body of input, pad1 and pad2, which differ only in the player. The arguments are the
// buttons, the frames to hold them and the frames to wait afterwards.
int PadInput(lua_State* L, int player) {
    TestSystem* system = GetTestSystem(L);
    int top = lua_gettop(L);
    uint32_t buttons = ButtonsArgument(L, 1);
    // The defaults apply only to arguments left out at the end. An explicit nil still counts
    // towards top and is read as 0 frames, so input('PAD_START', nil, 3) does not hold for 5.
    uint32_t frames = top >= 2 ? ToFrames(L, 2) : 5;
    uint32_t after = top >= 3 ? ToFrames(L, 3) : 0;
    // Has to come before the run is used: it also covers a missing system and a missing run.
    if (!InRunningTest(L, system)) return 0;
    Runtime::CodeInstance* run = system->GetRun();
    run->SetInput(buttons, frames, player);
    run->SetWait(after);
    // Input and wait are stored first because nothing in this function runs after the yield: once
    // resumed, the test goes on behind its call to input.
    return lua_yield(L, 0);
}

int LuaInput(lua_State* L) {
    return PadInput(L, 0);
}
int LuaPad1(lua_State* L) {
    return PadInput(L, 0);
}
int LuaPad2(lua_State* L) {
    return PadInput(L, 1);
}

// Reports a failed check to the current run, which counts it. Only a real string is taken as the
// message, so the 12 in check(false, 12) is ignored. Without a run, as while a script file loads,
// nothing is counted.
void CountFailure(lua_State* L, int messageIndex) {
    TestSystem* system = GetTestSystem(L);
    if (system == nullptr || system->GetRun() == nullptr) return;
    const char* message = IsText(L, messageIndex) ? lua_tostring(L, messageIndex) : nullptr;
    system->GetRun()->CheckFailed(message);
}

// Follows Lua's idea of truth: nil, false and a missing argument fail, while 0 and an empty text
// pass. A failure is counted and returned as false but raises no error, so the test goes on.
int LuaCheck(lua_State* L) {
    bool holds = lua_toboolean(L, 1) != 0;
    if (!holds) CountFailure(L, 2);
    lua_pushboolean(L, holds);
    return 1;
}

const char* BoolText(bool value) {
    return value ? "TRUE" : "FALSE";
}

// The types of the two arguments choose the comparison: two numbers, then two values readable as
// text, then two booleans. Any other pair, or fewer than two arguments, is logged, returns no
// value at all and is not counted as a failed check.
int LuaCheckEq(lua_State* L) {
    TestSystem* system = GetTestSystem(L);
    if (lua_gettop(L) < 2) {
        system->Log("Too few arguments in call to checkEq");
        return 0;
    }
    bool equal = false;
    // Has to precede the text case, which accepts numbers too. As floats 0.1 and 0.10000000001 are
    // equal, as text they would differ. A mixed pair such as '1' and 1 falls through and is
    // compared as text.
    if (lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TNUMBER) {
        float value = ToFloat(L, 1);
        float expected = ToFloat(L, 2);
        equal = value == expected;
        if (!equal) {
            system->Log("Check failed! Expected: \"%f\", Got: \"%f\"",
                        static_cast<double>(expected), static_cast<double>(value));
        }
    } else if (IsTextLike(L, 1) && IsTextLike(L, 2)) {
        std::string value(ToText(L, 1));
        std::string expected(ToText(L, 2));
        equal = value == expected;
        if (!equal) {
            system->Log("Check failed! Expected: \"%s\", Got: \"%s\"", expected.c_str(),
                        value.c_str());
        }
    } else if (lua_isboolean(L, 1) && lua_isboolean(L, 2)) {
        bool value = lua_toboolean(L, 1) != 0;
        bool expected = lua_toboolean(L, 2) != 0;
        equal = value == expected;
        if (!equal) {
            system->Log("Check failed! Expected: \"%s\", Got: \"%s\"", BoolText(expected),
                        BoolText(value));
        }
    } else {
        system->Log(
            "Incompatible arguments in call to checkEq (allowed: [string,string], "
            "[number,number], [bool,bool]");
        return 0;
    }
    // Comes after the line with both values, so the log shows the mismatch first and then the
    // failed test with the script's optional message.
    if (!equal) CountFailure(L, 3);
    lua_pushboolean(L, equal);
    return 1;
}

enum class Relation { Less, LessEqual, Greater, GreaterEqual };

// Used with float and std::string. Text is ordered character by character, so '10' is less than
// '9', and a NaN makes all four relations false.
template <typename T>
bool Holds(Relation relation, const T& first, const T& second) {
    switch (relation) {
        case Relation::Less:
            return first < second;
        case Relation::LessEqual:
            return first <= second;
        case Relation::Greater:
            return first > second;
        case Relation::GreaterEqual:
            return first >= second;
    }
    return false;
}

// checkLt (first, second) passes when first < second, and so on: the failure message names the
// second argument as the bound ("Expected: < second") and the first as what was got.
int RelationalCheck(lua_State* L, const char* name, const char* symbol, Relation relation) {
    TestSystem* system = GetTestSystem(L);
    if (lua_gettop(L) < 2) {
        system->Log("Too few arguments in call to %s", name);
        return 0;
    }
    bool holds = false;
    if (lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TNUMBER) {
        float first = ToFloat(L, 1);
        float second = ToFloat(L, 2);
        holds = Holds(relation, first, second);
        if (!holds) {
            system->Log("Check failed! Expected: %s \"%f\", Got: \"%f\"", symbol,
                        static_cast<double>(second), static_cast<double>(first));
        }
    } else if (IsTextLike(L, 1) && IsTextLike(L, 2)) {
        std::string first(ToText(L, 1));
        std::string second(ToText(L, 2));
        holds = Holds(relation, first, second);
        if (!holds) {
            system->Log("Check failed! Expected: %s \"%s\", Got: \"%s\"", symbol, second.c_str(),
                        first.c_str());
        }
    } else {
        system->Log(
            "Incompatible arguments in call to %s (allowed: [string,string], [number,number]",
            name);
        return 0;
    }
    if (!holds) CountFailure(L, 3);
    lua_pushboolean(L, holds);
    return 1;
}

int LuaCheckLt(lua_State* L) {
    return RelationalCheck(L, "checkLt", "<", Relation::Less);
}
int LuaCheckLe(lua_State* L) {
    return RelationalCheck(L, "checkLe", "<=", Relation::LessEqual);
}
int LuaCheckGt(lua_State* L) {
    return RelationalCheck(L, "checkGt", ">", Relation::Greater);
}
int LuaCheckGe(lua_State* L) {
    return RelationalCheck(L, "checkGe", ">=", Relation::GreaterEqual);
}

int LuaRegisterTest(lua_State* L) {
    TestSystem* system = GetTestSystem(L);
    // With one argument it is both the name and the code.
    std::string name(ToText(L, 1));
    std::string code(lua_gettop(L) >= 2 ? ToText(L, 2) : ToText(L, 1));
    // The name is passed without a move because the log line below still needs it.
    int count = system->AddTest(name, std::move(code));
    system->Log("Registered test \"%s\" (%d test in total)", name.c_str(), count);
    return 0;
}

int LuaRegisterSuite(lua_State* L) {
    TestSystem* system = GetTestSystem(L);
    std::string name(ToText(L, 1));
    std::vector<std::string> entries;
    if (lua_istable(L, 2)) {
        int count = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 2, i);
            // Entries are stored as text without looking them up. One that is neither text nor
            // number becomes an empty name and still counts.
            entries.emplace_back(ToText(L, -1));
            lua_pop(L, 1);
        }
    } else if (IsTextLike(L, 2)) {
        entries.emplace_back(ToText(L, 2));
    }
    // Taken before the move below, after which the vector can no longer be relied on for its size.
    int entryCount = static_cast<int>(entries.size());
    int count = system->AddSuite(name, std::move(entries));
    system->Log("Registered suite \"%s\" containing %d tests/suites (%d suites in total)",
                name.c_str(), entryCount, count);
    return 0;
}

// Suspends the running test even for 0 frames, since the yield does not depend on the count.
int LuaWait(lua_State* L) {
    TestSystem* system = GetTestSystem(L);
    int top = lua_gettop(L);
    // The count is read from the last argument, so wait(10, 3) waits 3 frames.
    uint32_t frames = top >= 1 ? ToFrames(L, top) : 0;
    if (!InRunningTest(L, system)) return 0;
    system->GetRun()->SetWait(frames);
    return lua_yield(L, 0);
}

// Like the three helpers after it, pushes exactly one value and returns true, or returns false and
// leaves the stack as it was. LuaGetValue and GetTypedValue depend on this to try one kind after
// another and to return the right number of results.
bool PushString(lua_State* L, TestSystem* system, const std::string& name) {
    std::string value;
    if (!system->GetStringValue(name.c_str(), &value)) return false;
    if (value.size() > TestSystem::kStringValueMax) value.resize(TestSystem::kStringValueMax);
    lua_pushlstring(L, value.data(), value.size());
    return true;
}

bool PushFloat(lua_State* L, TestSystem* system, const std::string& name) {
    float value = 0.0f;
    if (!system->GetFloatValue(name.c_str(), &value)) return false;
    lua_pushnumber(L, value);
    return true;
}

bool PushInt(lua_State* L, TestSystem* system, const std::string& name) {
    int value = 0;
    if (!system->GetIntValue(name.c_str(), &value)) return false;
    // Goes through float, so integers beyond 16777216 may lose their last digits: 16777217 arrives
    // as 16777216.
    lua_pushnumber(L, static_cast<float>(value));
    return true;
}

bool PushBool(lua_State* L, TestSystem* system, const std::string& name) {
    bool value = false;
    if (!system->GetBoolValue(name.c_str(), &value)) return false;
    lua_pushboolean(L, value);
    return true;
}

// The first kind that knows the name wins and the rest are not asked, so a name known both as text
// and as float gives the text.
int LuaGetValue(lua_State* L) {
    TestSystem* system = GetTestSystem(L);
    std::string name(ToText(L, 1));
    if (PushString(L, system, name) || PushFloat(L, system, name) || PushInt(L, system, name) ||
        PushBool(L, system, name)) {
        return 1;
    }
    system->Log("Value '%s' not known", name.c_str());
    return 0;
}

// Asks for one kind only, with no fallback to the others. The failure text is used as a format and
// must hold exactly one %s, for the name.
template <bool (*Push)(lua_State*, TestSystem*, const std::string&)>
int GetTypedValue(lua_State* L, const char* failure) {
    TestSystem* system = GetTestSystem(L);
    std::string name(ToText(L, 1));
    if (Push(L, system, name)) return 1;
    system->Log(failure, name.c_str());
    return 0;
}

int LuaGetValueString(lua_State* L) {
    return GetTypedValue<PushString>(L, "Value '%s' not known or not string value");
}
int LuaGetValueInt(lua_State* L) {
    return GetTypedValue<PushInt>(L, "Value '%s' not known or not an integer value");
}
int LuaGetValueFloat(lua_State* L) {
    return GetTypedValue<PushFloat>(L, "Value '%s' not known or not a floating point value");
}
int LuaGetValueBool(lua_State* L) {
    return GetTypedValue<PushBool>(L, "Value '%s' not known or not a boolean value");
}

int LuaLog(lua_State* L) {
    std::string text(ToText(L, 1));
    // Script text is never a format.
    GetTestSystem(L)->Log("%s", text.c_str());
    return 0;
}

int PushTrue(lua_State* L) {
    lua_pushboolean(L, 1);
    return 1;
}

int PushFalse(lua_State* L) {
    lua_pushboolean(L, 0);
    return 1;
}

int LuaGetTime(lua_State* L) {
    auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Whole milliseconds scaled to seconds, so 1234 gives about 1.234. Precision shrinks as the
    // process runs: from 16384 seconds on, about four and a half hours, neighbouring floats lie
    // some 2 milliseconds apart.
    lua_pushnumber(L, static_cast<float>(milliseconds) * 0.001f);
    return 1;
}

// In the order of registration.
constexpr luaL_Reg kFunctions[] = {
    {"input", LuaInput},
    {"pad1", LuaPad1},
    {"pad2", LuaPad2},
    {"check", LuaCheck},
    {"checkEq", LuaCheckEq},
    {"checkLt", LuaCheckLt},
    {"checkLe", LuaCheckLe},
    {"checkGt", LuaCheckGt},
    {"checkGe", LuaCheckGe},
    {"registerTest", LuaRegisterTest},
    {"registerSuite", LuaRegisterSuite},
    {"wait", LuaWait},
    {"getValue", LuaGetValue},
    {"getValueString", LuaGetValueString},
    {"getValueInt", LuaGetValueInt},
    {"getValueFloat", LuaGetValueFloat},
    {"getValueBool", LuaGetValueBool},
    {"log", LuaLog},
    {"isPC", PushTrue},
    {"isXBOX", PushFalse},
    {"isPS3", PushFalse},
    {"isTYPEX", PushFalse},
    {"getTime", LuaGetTime},
};
// Ties the table to the number of functions stated in the header; adding a function means changing
// both.
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 23);

}  // namespace

void RegisterTestLuaApi(lua_State* lua, TestSystem* system) {
    // Key first, then value, as lua_rawset expects them. Lua neither owns nor frees a light
    // userdata, so the system has to outlive every call to these functions.
    lua_pushlightuserdata(lua, &kSystemKey);
    lua_pushlightuserdata(lua, system);
    lua_rawset(lua, LUA_REGISTRYINDEX);
    for (const luaL_Reg& function : kFunctions) {
        lua_pushcfunction(lua, function.func);
        lua_setfield(lua, LUA_GLOBALSINDEX, function.name);
    }
}

// Coroutines share the registry of their main state, so a running test finds the same system. In a
// state that was never registered the lookup gives nil, which lua_touserdata turns into null.
TestSystem* GetTestSystem(lua_State* lua) {
    lua_pushlightuserdata(lua, &kSystemKey);
    lua_rawget(lua, LUA_REGISTRYINDEX);
    auto* system = static_cast<TestSystem*>(lua_touserdata(lua, -1));
    lua_pop(lua, 1);
    return system;
}

}  // namespace Prelk::Yorn::Test
