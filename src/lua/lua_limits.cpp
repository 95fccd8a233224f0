// The limits of a Lua state: the capped allocator, the count hook that keeps the instruction
// budget and looks at the processor clock, and the stop that every later instruction raises
// again. The hook and CheckCall leave by a Lua error, so nothing here keeps an object with a
// destructor on their frames.
#include "lua/lua_limits.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>

extern "C" {
#include <lauxlib.h>
}

namespace Prelk::Lua {
namespace {

// The time the hook aims to leave between two of its runs: the interval shrinks in proportion
// when runs come further apart than twice this, and doubles (up to kHookInterval) when they
// come closer than half of it.
constexpr int64_t kHookSpacing = 250'000;  // ns
// The processor clock is a system call of several microseconds here, the monotonic clock a
// fraction of one: the first is read only when this much time has passed on the second, which
// it can never run ahead of, so a deadline is seen at most this late.
constexpr int64_t kDeadlineLookSpacing = 1'000'000;  // ns

int64_t ReadClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t Monotonic() {
    return ReadClock(CLOCK_MONOTONIC);
}

int64_t ThreadProcessorTime() {
    return ReadClock(CLOCK_THREAD_CPUTIME_ID);
}

void* DefaultBacking(void*, void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

bool HasCallLimits(const Limits& limits) {
    return limits.instructionLimit != 0 || limits.timeLimit.count() != 0;
}

// Whether the deadline has passed; reads the processor clock only when the monotonic one says
// it could have.
bool DeadlinePassed(Limits& limits, int64_t now) {
    if (limits.timeLimit.count() == 0) return false;
    if (now - limits.lastDeadlineLook < kDeadlineLookSpacing) return false;
    limits.lastDeadlineLook = now;
    return ThreadProcessorTime() >= limits.cpuDeadline;
}

int64_t TimeLimitMilliseconds(const Limits& limits) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(limits.timeLimit).count();
}

// The same words as DescribeStop, made by Lua: the error jump that follows would skip the
// destructor of a string made here.
[[noreturn]] void RaiseStop(lua_State* L, const Limits& limits, int level) {
    luaL_where(L, level);
    if (limits.stop == Stop::Instructions)
        lua_pushfstring(L, "the script ran more than %f instructions",
                        static_cast<lua_Number>(limits.instructionLimit));
    else
        lua_pushfstring(L, "the script ran for more than %f ms of processor time",
                        static_cast<lua_Number>(TimeLimitMilliseconds(limits)));
    lua_concat(L, 2);
    lua_error(L);
    std::abort();  // lua_error does not return
}

void Hook(lua_State* L, lua_Debug*);

void SetInterval(lua_State* L, int interval) {
    lua_sethook(L, Hook, LUA_MASKCOUNT, interval);
}

void Hook(lua_State* L, lua_Debug*) {
    Limits* limits = GetLimits(L);
    if (limits == nullptr) return;
    const int interval = std::max(lua_gethookcount(L), 1);
    if (limits->stop == Stop::None && HasCallLimits(*limits)) {
        const auto ran = static_cast<uint64_t>(interval);
        if (limits->instructionLimit != 0) {
            if (limits->instructionsLeft > ran) {
                limits->instructionsLeft -= ran;
            } else {
                limits->instructionsLeft = 0;
                limits->stop = Stop::Instructions;
            }
        }
        const int64_t now = Monotonic();
        if (limits->stop == Stop::None && DeadlinePassed(*limits, now)) limits->stop = Stop::Time;
        if (limits->stop == Stop::None) {
            const int64_t spacing = now - limits->lastHook;
            limits->lastHook = now;
            int next = interval;
            if (spacing > 2 * kHookSpacing)
                next = static_cast<int>(std::max<int64_t>(1, interval * kHookSpacing / spacing));
            else if (spacing < kHookSpacing / 2)
                next = std::min(kHookInterval, interval * 2);
            // The budget ends exactly on its last instruction, however the interval moved.
            if (limits->instructionLimit != 0 && limits->instructionsLeft < static_cast<uint64_t>(next))
                next = static_cast<int>(limits->instructionsLeft);
            if (next != interval) SetInterval(L, next);
            return;
        }
    }
    if (limits->stop == Stop::None) return;
    // From now on this thread fails at every instruction: a pcall around the loop only gets the
    // error back at the next one.
    if (interval != 1) SetInterval(L, 1);
    // Level 0 is the Lua function that was running when the hook fired.
    RaiseStop(L, *limits, 0);
}

}  // namespace

lua_State* NewState(Limits* limits, lua_Alloc backing, void* backingUser) {
    if (limits == nullptr) return nullptr;
    limits->backing = backing != nullptr ? backing : DefaultBacking;
    limits->backingUser = backing != nullptr ? backingUser : nullptr;
    return lua_newstate(Alloc, limits);
}

void* Alloc(void* user, void* block, size_t oldSize, size_t newSize) {
    auto* limits = static_cast<Limits*>(user);
    const size_t held = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        limits->backing(limits->backingUser, block, oldSize, 0);
        limits->memoryUsed -= std::min(held, limits->memoryUsed);
        return nullptr;
    }
    if (limits->memoryCap != 0 && newSize > held) {
        const size_t room = limits->memoryCap - std::min(limits->memoryUsed, limits->memoryCap);
        if (newSize - held > room) {
            limits->memoryRefused = true;
            return nullptr;
        }
    }
    void* result = limits->backing(limits->backingUser, block, oldSize, newSize);
    if (result == nullptr) {
        // Lua counts on shrinking never failing; the old block is still valid and large enough.
        return block != nullptr && newSize <= oldSize ? block : nullptr;
    }
    limits->memoryUsed = limits->memoryUsed - std::min(held, limits->memoryUsed) + newSize;
    return result;
}

Limits* GetLimits(lua_State* L) {
    if (L == nullptr) return nullptr;
    void* user = nullptr;
    if (lua_getallocf(L, &user) != &Alloc) return nullptr;
    return static_cast<Limits*>(user);
}

void StartCall(lua_State* L) {
    Limits* limits = GetLimits(L);
    if (limits == nullptr) return;
    limits->stop = Stop::None;
    limits->instructionsLeft = limits->instructionLimit;
    const int64_t now = Monotonic();
    limits->lastHook = now;
    limits->lastDeadlineLook = now;
    if (limits->timeLimit.count() != 0)
        limits->cpuDeadline = ThreadProcessorTime() +
                              std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  limits->timeLimit)
                                  .count();
    ArmThread(L);
}

void ArmThread(lua_State* L) {
    Limits* limits = GetLimits(L);
    if (limits == nullptr) return;
    if (!HasCallLimits(*limits)) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    int interval = kFirstHookInterval;
    if (limits->instructionLimit != 0)
        interval = static_cast<int>(
            std::clamp<uint64_t>(limits->instructionsLeft, 1, static_cast<uint64_t>(interval)));
    SetInterval(L, interval);
}

void ClearCall(lua_State* L) {
    Limits* limits = GetLimits(L);
    if (limits == nullptr) return;
    limits->instructionLimit = 0;
    limits->timeLimit = std::chrono::microseconds{0};
    limits->stop = Stop::None;
    lua_sethook(L, nullptr, 0, 0);
}

void CheckCall(lua_State* L) {
    Limits* limits = GetLimits(L);
    if (limits == nullptr) return;
    if (limits->stop == Stop::None && DeadlinePassed(*limits, Monotonic()))
        limits->stop = Stop::Time;
    if (limits->stop == Stop::None) return;
    // Level 1 is the script's function that called the guard.
    RaiseStop(L, *limits, 1);
}

double WorkUnitsAllowed(lua_State* L) {
    const Limits* limits = GetLimits(L);
    if (limits == nullptr || !HasCallLimits(*limits)) return std::numeric_limits<double>::infinity();
    if (limits->timeLimit.count() == 0) return kWorkUnitLimit;
    const double seconds = std::chrono::duration<double>(limits->timeLimit).count();
    return std::min(kWorkUnitLimit, seconds * kWorkUnitsPerSecond);
}

std::string DescribeStop(const Limits& limits) {
    switch (limits.stop) {
        case Stop::Instructions:
            return "the script ran more than " + std::to_string(limits.instructionLimit) +
                   " instructions";
        case Stop::Time:
            return "the script ran for more than " + std::to_string(TimeLimitMilliseconds(limits)) +
                   " ms of processor time";
        case Stop::None:
            break;
    }
    return "the script was not stopped";
}

}  // namespace Prelk::Lua
