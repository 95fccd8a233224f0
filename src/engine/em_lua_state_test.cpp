// Tests of the Lua call interface: forwarding on a real state, neutral answers on an empty one,
// and numbers crossing as single-precision floats.
#include "engine/em_lua_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace Prelk::Eva {
namespace {

// Exercises the wrapper against Lua states owned by unique_ptr, whose deleter closes each one when
// its test ends. Tests build a wrapper from the owner's raw pointer, and the wrapper must not be
// used once that owner is gone. Some checks go through the wrapper alone, while others call the
// Lua C API directly to see the value Lua really holds. Many expectations name absolute stack
// positions, so the order of pushes and the SetTop(0) resets between steps are part of what makes
// them hold.
struct StateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};
using OwnedState = std::unique_ptr<lua_State, StateCloser>;

// Opening the standard libraries leaves the stack empty, so the tests can count positions from 1.
OwnedState NewState() {
    OwnedState L(luaL_newstate());
    luaL_openlibs(L.get());
    return L;
}

TEST(EmLuaStateTest, EmptyStateAnswersNeutralValuesAndTouchesNothing) {
    const EmLuaState lua;
    // The literal 5 pins the numeric value of LUA_ERRERR, the status given when there is no state
    // to run the function on.
    EXPECT_EQ(lua.CPCall([](lua_State*) { return 0; }, nullptr), 5);
    EXPECT_EQ(lua.CheckStack(10), 0);
    EXPECT_EQ(lua.GetTop(), 0);
    EXPECT_EQ(lua.Next(1), 0);
    EXPECT_EQ(lua.GetMetatable(1), 0);
    EXPECT_EQ(lua.SetMetatable(1), 0);
    EXPECT_EQ(lua.ToBoolean(1), 0);
    EXPECT_EQ(lua.ToInteger(1), 0);
    EXPECT_EQ(lua.ToNumber(1), 0.0f);
    size_t length = 77;
    EXPECT_EQ(lua.ToLString(1, &length), nullptr);
    // The starting value 77 shows that the empty wrapper leaves the length alone rather than
    // storing zero.
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(lua.ToString(1), nullptr);
    EXPECT_EQ(lua.ToUserdata(1), nullptr);
    EXPECT_EQ(lua.ToCFunction(1), nullptr);
    EXPECT_FALSE(lua.ToThread(1).IsValid());
    EXPECT_EQ(lua.ToPointer(1), nullptr);
    EXPECT_EQ(lua.Equal(1, 2), 0);
    EXPECT_EQ(lua.LessThan(1, 2), 0);
    EXPECT_EQ(lua.RawEqual(1, 2), 0);
    // -1 is LUA_TNONE, the type Lua itself reports for an index that holds nothing.
    EXPECT_EQ(lua.Type(1), -1);
    EXPECT_EQ(lua.TypeName(LUA_TNUMBER), nullptr);
    EXPECT_FALSE(lua.IsNil(1));
    EXPECT_FALSE(lua.IsBoolean(1));
    EXPECT_EQ(lua.IsNumber(1), 0);
    EXPECT_EQ(lua.IsString(1), 0);
    EXPECT_FALSE(lua.IsTable(1));
    EXPECT_EQ(lua.IsUserdata(1), 0);
    EXPECT_FALSE(lua.IsLightUserdata(1));
    EXPECT_FALSE(lua.IsFunction(1));
    EXPECT_EQ(lua.IsCFunction(1), 0);
    EXPECT_FALSE(lua.IsThread(1));
    EXPECT_EQ(lua.NewUserdata(16), nullptr);
    EXPECT_EQ(lua.ObjLen(1), 0u);
    EXPECT_EQ(lua.GC(LUA_GCCOUNT, 0), 0);
    EXPECT_FALSE(lua.NewThread().IsValid());

    // Operations without a result must simply do nothing.
    lua.Call(0, 0);
    lua.SetTop(3);
    lua.Insert(1);
    lua.Remove(1);
    lua.Replace(1);
    lua.Concat(2);
    lua.Pop(1);
    lua.PushBoolean(1);
    lua.PushCFunction([](lua_State*) { return 0; });
    lua.PushInteger(1);
    lua.PushLightUserdata(nullptr);
    lua.PushNil();
    lua.PushNumber(1.0f);
    lua.PushString("x");
    lua.PushValue(1);
    lua.CreateTable(1, 1);
    lua.GetTable(1);
    lua.GetField(1, "k");
    lua.SetTable(1);
    lua.SetField(1, "k");
    lua.RawGet(1);
    lua.RawGetI(1, 1);
    lua.RawSet(1);
    lua.RawSetI(1, 1);
    EXPECT_EQ(lua.GetTop(), 0);
}

TEST(EmLuaStateTest, StackOperationsForwardToLua) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    // Pushes 1 to 5, so popping two leaves 1, 2, 3 with 3 on top.
    for (int i = 1; i <= 5; ++i) lua.PushInteger(i);
    lua.Pop(2);
    EXPECT_EQ(lua.GetTop(), 3);
    EXPECT_EQ(lua.ToInteger(-1), 3);

    lua.PushString("b");
    lua.Insert(1);  // b 1 2 3
    EXPECT_STREQ(lua.ToString(1), "b");
    lua.Remove(2);  // b 2 3
    EXPECT_EQ(lua.ToInteger(2), 2);
    lua.PushString("a");
    lua.Replace(1);  // a 2 3
    // Concat joins all three values and leaves one in their place; the numbers 2 and 3 become
    // text, which gives "a23".
    lua.Concat(3);
    EXPECT_STREQ(lua.ToString(-1), "a23");
    lua.SetTop(0);

    lua.CreateTable(0, 2);
    lua.PushNumber(2.5f);
    // The table was at -1 before the number was pushed, so it is at -2 here. SetField pops the
    // number and the table is on top again.
    lua.SetField(-2, "x");
    lua.PushString("x");
    // The key sits above the table, hence -2, and is replaced by the value 2.5.
    lua.GetTable(-2);
    EXPECT_EQ(lua.ToNumber(-1), 2.5f);
    lua.Pop(1);
    lua.PushInteger(7);
    lua.RawSetI(-2, 1);
    lua.RawGetI(-1, 1);
    EXPECT_EQ(lua.ToInteger(-1), 7);
    lua.Pop(1);
    // Only the sequence part counts: the entry at 1 gives length 1 and the "x" field adds nothing.
    EXPECT_EQ(lua.ObjLen(-1), 1u);
    int fields = 0;
    // A nil key starts the traversal and puts the table at -2, where it is again at the start of
    // each round.
    lua.PushNil();
    while (lua.Next(-2) != 0) {
        ++fields;
        // Removes the value but keeps the key, which the following Next needs to find its place.
        lua.Pop(1);
    }
    // The two entries are the field "x" and the integer key 1, visited in no fixed order.
    EXPECT_EQ(fields, 2);
}

TEST(EmLuaStateTest, ToLStringStoresTheLengthOnlyThroughAGivenPointer) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    lua.PushString("hello");
    EXPECT_STREQ(lua.ToLString(-1, nullptr), "hello");
    size_t length = 0;
    EXPECT_STREQ(lua.ToLString(-1, &length), "hello");
    EXPECT_EQ(length, 5u);
}

TEST(EmLuaStateTest, NumbersCrossAsSinglePrecisionFloats) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    lua.PushNumber(0.1f);
    // Reads the double straight from Lua, so the check sees the widened float and not a value
    // narrowed back by ToNumber.
    EXPECT_EQ(lua_tonumber(L.get(), -1), static_cast<double>(0.1f));
    lua_pushnumber(L.get(), 0.1);  // a script's own double
    // The double 0.1 and the literal 0.1f round to the same float, so the narrowed result compares
    // equal exactly.
    EXPECT_EQ(lua.ToNumber(-1), 0.1f);
    // ToInteger truncates towards zero.
    lua_pushnumber(L.get(), 2.9);
    lua_pushnumber(L.get(), -2.9);
    // 2.9 was pushed first and lies at -2. Rounding down would give -3 for the other value, so the
    // pair tells truncation from floor.
    EXPECT_EQ(lua.ToInteger(-2), 2);
    EXPECT_EQ(lua.ToInteger(-1), -2);
}

TEST(EmLuaStateTest, TypeTestsKeepLuaConversionsOnlyForNumbersAndStrings) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    // The position written beside each push is the index the checks below use; adding or removing
    // a push shifts all that follow.
    lua.PushString("12");  // 1
    lua.PushNumber(3.0f);  // 2
    lua.PushNil();         // 3
    lua.PushBoolean(0);    // 4
    int dummy = 0;
    lua.PushLightUserdata(&dummy);                    // 5
    lua.NewUserdata(8);                               // 6
    lua.PushCFunction([](lua_State*) { return 0; });  // 7
    lua.NewThread();                                  // 8
    lua.CreateTable(0, 0);                            // 9

    EXPECT_EQ(lua.IsNumber(1), 1);  // numeric string
    EXPECT_EQ(lua.IsString(2), 1);  // number
    // The IsNumber check above did not convert the value: it is still a string.
    EXPECT_EQ(lua.Type(1), LUA_TSTRING);
    EXPECT_TRUE(lua.IsNil(3));
    EXPECT_FALSE(lua.IsNil(20));  // beyond the top: type -1
    EXPECT_EQ(lua.Type(20), -1);
    EXPECT_TRUE(lua.IsBoolean(4));
    EXPECT_TRUE(lua.IsLightUserdata(5));
    EXPECT_EQ(lua.ToUserdata(5), &dummy);
    // IsUserdata accepts both kinds, so the light one at 5 and the full one at 6 pass; only
    // IsLightUserdata separates them.
    EXPECT_EQ(lua.IsUserdata(5), 1);
    EXPECT_EQ(lua.IsUserdata(6), 1);
    EXPECT_FALSE(lua.IsLightUserdata(6));
    EXPECT_TRUE(lua.IsFunction(7));
    EXPECT_EQ(lua.IsCFunction(7), 1);
    EXPECT_NE(lua.ToCFunction(7), nullptr);
    EXPECT_TRUE(lua.IsThread(8));
    EXPECT_TRUE(lua.ToThread(8).IsValid());
    EXPECT_TRUE(lua.IsTable(9));
    EXPECT_FALSE(lua.IsTable(1));
    EXPECT_STREQ(lua.TypeName(lua.Type(9)), "table");
    EXPECT_NE(lua.ToPointer(9), nullptr);
}

TEST(EmLuaStateTest, ComparisonsAndMetatables) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    lua.PushNumber(1.0f);
    lua.PushNumber(2.0f);
    lua.PushNumber(1.0f);
    EXPECT_EQ(lua.LessThan(1, 2), 1);
    EXPECT_EQ(lua.LessThan(2, 1), 0);
    // Positions 1 and 3 both hold 1.0, so equality is tested between two separate stack slots.
    EXPECT_EQ(lua.Equal(1, 3), 1);
    EXPECT_EQ(lua.RawEqual(1, 2), 0);
    lua.SetTop(0);

    lua.CreateTable(0, 0);
    // A table without a metatable answers 0 and pushes nothing, so the next table created lands at
    // 2.
    EXPECT_EQ(lua.GetMetatable(1), 0);
    lua.CreateTable(0, 0);
    // Pops the second table and attaches it to the one at 1.
    EXPECT_EQ(lua.SetMetatable(1), 1);
    EXPECT_EQ(lua.GetMetatable(1), 1);
}

// A host function written against the wrapper, as the stage functions are: the address of its
// lua_State parameter serves as the wrapper.
int AddAndDescribe(lua_State* L) {
    const EmLuaState& lua = *reinterpret_cast<const EmLuaState*>(&L);
    const float sum = lua.ToNumber(1) + lua.ToNumber(2);
    // An absent third argument has no type, so IsString answers 0 and the label falls back to
    // "none", as for add(1, 1).
    const char* label = lua.IsString(3) ? lua.ToString(3) : "none";
    lua.SetTop(0);
    lua.PushNumber(sum);
    lua.PushString(label);
    // Tells Lua to take the top two values as results, in push order: the sum, then the label.
    return 2;
}

TEST(EmLuaStateTest, HostFunctionReadsArgumentsAndPushesResults) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    lua.PushCFunction(AddAndDescribe);
    // Assigning through LUA_GLOBALSINDEX makes the function a global that the script can call by
    // name.
    lua.SetField(LUA_GLOBALSINDEX, "add");
    ASSERT_EQ(luaL_dostring(L.get(), "s, l = add(1.5, 2, 'p'); t, m = add(1, 1)"), 0);
    lua.GetField(LUA_GLOBALSINDEX, "s");
    lua.GetField(LUA_GLOBALSINDEX, "l");
    lua.GetField(LUA_GLOBALSINDEX, "m");
    // The script returned nothing, so the three fields read above sit at 1, 2 and 3. The sum is
    // 1.5 + 2 = 3.5.
    EXPECT_EQ(lua.ToNumber(1), 3.5f);
    EXPECT_STREQ(lua.ToString(2), "p");
    EXPECT_STREQ(lua.ToString(3), "none");
}

TEST(EmLuaStateTest, ProtectedCallReportsTheErrorStatus) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    // The error is caught inside the protected call and its message stays on the stack, which is
    // why the stack is cleared before the next part.
    EXPECT_EQ(lua.CPCall([](lua_State* S) { return luaL_error(S, "boom"); }, nullptr), LUA_ERRRUN);
    EXPECT_EQ(lua.CPCall([](lua_State*) { return 0; }, nullptr), 0);
    lua.SetTop(0);
    ASSERT_EQ(luaL_loadstring(L.get(), "return ..."), 0);
    lua.PushInteger(4);
    // The loaded chunk lies below its argument 4; both are consumed and the single result is the 4
    // handed back.
    lua.Call(1, 1);
    EXPECT_EQ(lua.ToInteger(-1), 4);
}

TEST(EmLuaStateTest, XMoveNeedsBothStates) {
    OwnedState L = NewState();
    const EmLuaState lua(L.get());
    const EmLuaState thread = lua.NewThread();
    ASSERT_TRUE(thread.IsValid());
    lua.SetTop(0);
    lua.PushInteger(1);
    lua.PushInteger(2);

    const EmLuaState empty;
    // Each of these three calls lacks one state, so the two integers must still be on the main
    // stack afterwards.
    XMove(&lua, &empty, 2);
    XMove(&empty, &lua, 2);
    XMove(&lua, nullptr, 2);
    EXPECT_EQ(lua.GetTop(), 2);

    XMove(&lua, &thread, 2);
    EXPECT_EQ(lua.GetTop(), 0);
    EXPECT_EQ(thread.GetTop(), 2);
    // Order survives the move: 2 was on top of the source and is on top of the destination, at
    // index 2.
    EXPECT_EQ(thread.ToInteger(2), 2);
}

}  // namespace
}  // namespace Prelk::Eva
