// Limits of data-script states: the shared instruction budget and the string-function guards.
// Both leave by a Lua error, so nothing here keeps an object with a destructor on its frame.
#include "engine/em_lua_script_limits.h"

#include <algorithm>
#include <cctype>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "engine/em_lua_script.h"

namespace Prelk::Eva {
namespace {

// Characters that make a find a pattern search rather than a plain one (as the string library
// decides it).
constexpr const char* kPatternSpecials = "^$*+?.([%-";

void BudgetHook(lua_State* L, lua_Debug*) {
    EmLuaLimits* limits = EmLuaGetLimits(L);
    if (limits == nullptr || limits->instructionLimit == 0) return;
    const int interval = lua_gethookcount(L);
    if (!limits->instructionsSpent) {
        const auto spent = static_cast<uint64_t>(interval > 0 ? interval : 1);
        if (limits->instructionsLeft > spent) {
            limits->instructionsLeft -= spent;
            return;
        }
        limits->instructionsLeft = 0;
        limits->instructionsSpent = true;
    }
    // From now on this coroutine fails at every instruction: a pcall around the loop only gets
    // the error back at the next one.
    if (interval != 1) lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
    luaL_where(L, 0);
    lua_pushfstring(L, "the script ran more than %f instructions",
                    static_cast<lua_Number>(limits->instructionLimit));
    lua_concat(L, 2);
    lua_error(L);
}

// One class letter of a pattern ("%a", "%D" ...) against a byte; any other letter is literal.
bool MatchClass(unsigned char c, unsigned char letter) {
    bool result = false;
    switch (std::tolower(letter)) {
        case 'a':
            result = std::isalpha(c) != 0;
            break;
        case 'c':
            result = std::iscntrl(c) != 0;
            break;
        case 'd':
            result = std::isdigit(c) != 0;
            break;
        case 'l':
            result = std::islower(c) != 0;
            break;
        case 'p':
            result = std::ispunct(c) != 0;
            break;
        case 's':
            result = std::isspace(c) != 0;
            break;
        case 'u':
            result = std::isupper(c) != 0;
            break;
        case 'w':
            result = std::isalnum(c) != 0;
            break;
        case 'x':
            result = std::isxdigit(c) != 0;
            break;
        case 'z':
            result = c == 0;
            break;
        default:
            return letter == c;
    }
    return std::isupper(letter) != 0 ? !result : result;
}

// A set "[...]" from its '[' to its ']' (exclusive) against a byte.
bool MatchSet(unsigned char c, const char* p, const char* end) {
    bool found = true;
    if (p + 1 < end && p[1] == '^') {
        found = false;
        ++p;
    }
    while (++p < end) {
        if (*p == '%' && p + 1 < end) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p))) return found;
        } else if (p + 2 < end && p[1] == '-') {
            if (static_cast<unsigned char>(p[0]) <= c && c <= static_cast<unsigned char>(p[2]))
                return found;
            p += 2;
        } else if (static_cast<unsigned char>(*p) == c) {
            return found;
        }
    }
    return !found;
}

// The end of the single-character item at p[i]; -1 when the pattern is malformed (the string
// library reports that itself, at once).
long ItemEnd(const char* p, size_t size, size_t i) {
    if (p[i] == '%') return i + 1 < size ? static_cast<long>(i + 2) : -1;
    if (p[i] != '[') return static_cast<long>(i + 1);
    size_t j = i + 1;
    if (j < size && p[j] == '^') ++j;
    do {
        if (j >= size) return -1;
        if (p[j++] == '%' && j < size) ++j;
    } while (j >= size || p[j] != ']');
    return static_cast<long>(j + 1);
}

bool MatchItem(unsigned char c, const char* item, size_t itemSize) {
    switch (item[0]) {
        case '.':
            return true;
        case '%':
            return MatchClass(c, static_cast<unsigned char>(item[1]));
        case '[':
            return MatchSet(c, item, item + itemSize - 1);
        default:
            return static_cast<unsigned char>(item[0]) == c;
    }
}

size_t LongestRun(const char* s, size_t n, const char* item, size_t itemSize) {
    size_t best = 0;
    size_t run = 0;
    for (size_t k = 0; k < n; ++k) {
        run = MatchItem(static_cast<unsigned char>(s[k]), item, itemSize) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

double PatternWork(const char* s, size_t n, const char* p, size_t m, bool plain, bool anchorable) {
    if (plain)
        return n >= m ? static_cast<double>(n - m + 1) * static_cast<double>(std::max<size_t>(m, 1))
                      : 1.0;
    size_t i = 0;
    const bool anchored = anchorable && m > 0 && p[0] == '^';
    if (anchored) i = 1;
    double choices = 1.0;
    while (i < m) {
        const char c = p[i];
        if (c == '(' || c == ')' || (c == '$' && i + 1 == m)) {
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < m) {
            const char d = p[i + 1];
            if (d == 'b') {  // a balanced run: one forward scan, no choice
                i += 4;
                continue;
            }
            if (d == 'f') {  // a frontier: one set tested at one place
                i += 2;
                if (i >= m) break;
                const long end = ItemEnd(p, m, i);
                if (end < 0) return 1.0;
                i = static_cast<size_t>(end);
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(d)) != 0) {  // a back reference
                i += 2;
                continue;
            }
        }
        const long end = ItemEnd(p, m, i);
        if (end < 0) return 1.0;
        const auto next = static_cast<size_t>(end);
        if (next < m && std::strchr("*+-?", p[next]) != nullptr) {
            size_t run = LongestRun(s, n, p + i, next - i);
            if (p[next] == '?') run = std::min<size_t>(run, 1);
            choices *= static_cast<double>(run) + 1.0;
            i = next + 1;
        } else {
            i = next;
        }
    }
    const double starts = anchored ? 1.0 : static_cast<double>(n) + 1.0;
    return starts * choices;
}

// Calls the wrapped library function (upvalue 1) with every argument and hands back its results.
int CallWrapped(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void CheckPatternWork(lua_State* L, bool find, bool anchorable) {
    size_t n = 0;
    size_t m = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    const char* p = luaL_checklstring(L, 2, &m);
    const bool plain =
        find && (lua_toboolean(L, 4) != 0 || std::strpbrk(p, kPatternSpecials) == nullptr);
    const double work = PatternWork(s, n, p, m, plain, anchorable);
    if (work > kEmLuaPatternWorkLimit)
        luaL_error(L, "pattern search refused: it could take more than %f steps",
                   static_cast<lua_Number>(kEmLuaPatternWorkLimit));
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
    size_t size = 0;
    luaL_checklstring(L, 1, &size);
    const lua_Number count = luaL_checknumber(L, 2);
    // An empty string repeated still loops once per copy in C, without using any memory.
    if (size == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    EmLuaLimits* limits = EmLuaGetLimits(L);
    const size_t cap =
        limits != nullptr && limits->memoryCap != 0 ? limits->memoryCap : kEmLuaDataMemoryCap;
    if (count * static_cast<lua_Number>(size) > static_cast<lua_Number>(cap))
        luaL_error(L, "string.rep result larger than the script's %d bytes",
                   static_cast<int>(std::min<size_t>(cap, 0x7FFFFFFF)));
    return CallWrapped(L);
}

struct Guard {
    const char* name;
    lua_CFunction guard;
};

constexpr Guard kGuards[] = {
    {"find", GuardedFind}, {"match", GuardedMatch}, {"gmatch", GuardedGmatch},
    {"gsub", GuardedGsub}, {"rep", GuardedRep},
};

}  // namespace

EmLuaLimits* EmLuaGetLimits(lua_State* L) {
    if (L == nullptr) return nullptr;
    void* user = nullptr;
    if (lua_getallocf(L, &user) != &EmLuaAlloc) return nullptr;
    return static_cast<EmLuaLimits*>(user);
}

void EmLuaSetInstructionBudget(lua_State* L, uint64_t limit) {
    EmLuaLimits* limits = EmLuaGetLimits(L);
    if (limits == nullptr) return;
    limits->instructionLimit = limit;
    limits->instructionsLeft = limit;
    limits->instructionsSpent = false;
    if (limit == 0) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kEmLuaBudgetCheckInterval);
}

double EmLuaPatternWork(const char* subject, size_t subjectSize, const char* pattern,
                        size_t patternSize, bool plain) {
    return PatternWork(subject, subjectSize, pattern, patternSize, plain, true);
}

void EmLuaInstallStringGuards(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (const Guard& guard : kGuards) {
        lua_getfield(L, -1, guard.name);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushcclosure(L, guard.guard, 1);
        lua_setfield(L, -2, guard.name);
    }
    lua_pop(L, 1);
}

}  // namespace Prelk::Eva
