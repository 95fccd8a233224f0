// The library guards. They leave by Lua errors, so nothing here keeps an object with a
// destructor on its frame.
#include "lua/lua_guards.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "lua/lua_limits.h"
#include "lua/lua_pattern_work.h"

namespace Prelk::Lua {
namespace {

// Characters that make a find a pattern search rather than a plain one (as the string library
// decides it).
constexpr const char* kPatternSpecials = "^$*+?.([%-";

// Calls the wrapped library function (upvalue 1) with every argument and hands back its results.
int CallWrapped(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void RefuseWork(lua_State* L, const char* what, double allowed) {
    luaL_error(L, "%s refused: it could take more than %f steps", what,
               static_cast<lua_Number>(allowed));
}

void CheckPatternWork(lua_State* L, bool find, bool anchorable) {
    CheckCall(L);
    size_t n = 0;
    size_t m = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    const char* p = luaL_checklstring(L, 2, &m);
    const bool plain =
        find && (lua_toboolean(L, 4) != 0 || std::strpbrk(p, kPatternSpecials) == nullptr);
    const double allowed = WorkUnitsAllowed(L);
    if (PatternWork(s, n, p, m, plain, anchorable, allowed) > allowed)
        RefuseWork(L, "pattern search", allowed);
}

int GuardedFind(lua_State* L) {
    CheckPatternWork(L, true, true);
    return CallWrapped(L);
}

int GuardedMatch(lua_State* L) {
    CheckPatternWork(L, false, true);
    return CallWrapped(L);
}

int GuardedGmatch(lua_State* L) {
    // The iterator only ever continues over this subject: one check covers every step.
    CheckPatternWork(L, false, false);
    return CallWrapped(L);
}

int GuardedGsub(lua_State* L) {
    CheckPatternWork(L, false, true);
    return CallWrapped(L);
}

int GuardedRep(lua_State* L) {
    CheckCall(L);
    size_t size = 0;
    luaL_checklstring(L, 1, &size);
    const lua_Number count = luaL_checknumber(L, 2);
    // An empty string repeated still loops once per copy in C, without using any memory.
    if (size == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    const Limits* limits = GetLimits(L);
    const lua_Number bytes = count * static_cast<lua_Number>(size);
    if (limits != nullptr && limits->memoryCap != 0 &&
        bytes > static_cast<lua_Number>(limits->memoryCap))
        luaL_error(L, "string.rep refused: its result would be larger than the script's %d bytes",
                   static_cast<int>(std::min<size_t>(limits->memoryCap, 0x7FFFFFFF)));
    const double allowed = WorkUnitsAllowed(L);
    if (RepWork(count) > allowed) RefuseWork(L, "string.rep", allowed);
    return CallWrapped(L);
}

int GuardedSort(lua_State* L) {
    CheckCall(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    // With a comparison function the comparisons run as counted Lua code.
    if (lua_isnoneornil(L, 2)) {
        const size_t count = lua_objlen(L, 1);
        size_t longest = 0;
        for (size_t i = 1; i <= count; ++i) {
            lua_rawgeti(L, 1, static_cast<int>(std::min<size_t>(i, 0x7FFFFFFF)));
            if (lua_type(L, -1) == LUA_TSTRING) longest = std::max(longest, lua_objlen(L, -1));
            lua_pop(L, 1);
        }
        const double allowed = WorkUnitsAllowed(L);
        if (SortWork(count, longest) > allowed) RefuseWork(L, "table.sort", allowed);
    }
    return CallWrapped(L);
}

// The handler xpcall runs: the script's own (upvalue 1), unless the call is stopped. Lua runs a
// handler with hooks off when the error was raised by the count hook, where no budget or
// deadline reaches it; a handler that errs is run again for its own error.
int GuardedHandler(lua_State* L) {
    const Limits* limits = GetLimits(L);
    if (limits != nullptr && limits->stop != Stop::None) return 1;  // the error as it is
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall(f, handler), as the base library has it, with the handler guarded.
int GuardedXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, GuardedHandler, 1);  // the handler becomes its upvalue
    lua_insert(L, 1);                        // handler, f
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

struct Guard {
    const char* table;  // null: a global
    const char* name;
    lua_CFunction guard;
    bool wrapsOriginal;  // the original is the guard's upvalue
};

constexpr Guard kGuards[] = {
    {LUA_STRLIBNAME, "find", GuardedFind, true},   {LUA_STRLIBNAME, "match", GuardedMatch, true},
    {LUA_STRLIBNAME, "gmatch", GuardedGmatch, true}, {LUA_STRLIBNAME, "gsub", GuardedGsub, true},
    {LUA_STRLIBNAME, "rep", GuardedRep, true},     {LUA_TABLIBNAME, "sort", GuardedSort, true},
    {nullptr, "xpcall", GuardedXpcall, false},
};

}  // namespace

int InstallGuards(lua_State* L) {
    for (const Guard& guard : kGuards) {
        if (guard.table != nullptr) {
            lua_getfield(L, LUA_GLOBALSINDEX, guard.table);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
        } else {
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        }
        lua_getfield(L, -1, guard.name);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 2);
            continue;
        }
        if (guard.wrapsOriginal) {
            lua_pushcclosure(L, guard.guard, 1);
        } else {
            lua_pop(L, 1);
            lua_pushcfunction(L, guard.guard);
        }
        lua_setfield(L, -2, guard.name);
        lua_pop(L, 1);
    }
    return 0;
}

}  // namespace Prelk::Lua
