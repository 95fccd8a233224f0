// The limits every Lua host puts on the scripts it runs (stage scripts, movies, the test
// harness): a memory cap kept by the state's allocator, and for each call into the state an
// instruction budget and a processor-time deadline. Both are checked in a count hook on every
// thread of the state and in the guards of the library functions that loop in C (see
// lua_guards.h). Once either is spent, every later instruction of any thread raises again, so no
// pcall, xpcall handler or coroutine carries on; the host reports why the call ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

namespace Prelk::Lua {

// Instructions between two looks of the hook at the budget and the clock: at most
// kHookInterval, and kFirstHookInterval at the start of a call. The hook comes sooner while
// instructions are slow (long strings compared, a string interned into a long hash chain, a
// large table rehashed), so a deadline is seen about a millisecond after it passed, or, when a
// script turns from quick instructions to slow ones, after the next kHookInterval of them.
inline constexpr int kHookInterval = 256;
inline constexpr int kFirstHookInterval = 32;
// The work units a pattern search or a sort may take in one call (see lua_pattern_work.h), and
// how many of them one second of processor time holds on a slow machine: a call whose deadline
// is shorter than the work it could take is refused before it starts.
inline constexpr double kWorkUnitLimit = 2.0e8;
inline constexpr double kWorkUnitsPerSecond = 1.0e8;

// Why a call was stopped.
enum class Stop : uint8_t {
    None,
    Instructions,  // the instruction budget is spent
    Time,          // the processor-time deadline passed
};

// Lives as long as its state (the allocator's user data, see NewState); used by one thread at a
// time, the one that runs the state.
struct Limits {
    // Set by the host; StartCall applies them to the call that follows.
    size_t memoryCap = 0;                 // bytes; 0: no cap
    uint64_t instructionLimit = 0;        // per call; 0: no budget
    std::chrono::microseconds timeLimit{0};  // processor time per call; 0: no deadline

    // Kept by the limits.
    size_t memoryUsed = 0;
    bool memoryRefused = false;  // an allocation was refused for the cap
    uint64_t instructionsLeft = 0;
    Stop stop = Stop::None;

    // The allocator beneath the cap (its user data in backingUser).
    lua_Alloc backing = nullptr;
    void* backingUser = nullptr;

    // Clock readings of the current call, in nanoseconds.
    int64_t cpuDeadline = 0;     // of this thread's processor clock
    int64_t lastHook = 0;        // monotonic clock at the last hook
    int64_t lastDeadlineLook = 0;  // monotonic clock when the processor clock was last read
};

// A new state whose allocator keeps `limits` over `backing` (null: the C library's realloc and
// free). `limits` must outlive the state. Null when the state cannot be made.
lua_State* NewState(Limits* limits, lua_Alloc backing, void* backingUser);
// The allocator NewState installs; `user` is the Limits.
void* Alloc(void* user, void* block, size_t oldSize, size_t newSize);
// The limits of the state `L` belongs to; null for a state made otherwise.
Limits* GetLimits(lua_State* L);

// Starts a call into the state: a fresh budget and deadline from the host's settings, no stop,
// and the hook on `L`. Threads that exist already and may run in the call (a suspended
// coroutine, the body's thread) get the hook with ArmThread; threads made later inherit it from
// the thread that makes them.
void StartCall(lua_State* L);
void ArmThread(lua_State* L);
// Removes the budget and the deadline (a host whose limit was switched off).
void ClearCall(lua_State* L);

// Called by guards before work in C: raises the stop again when the call is stopped, and stops
// it (and raises) when the deadline has passed. Returns only when the call may go on.
void CheckCall(lua_State* L);
// The work units one guarded call may take: what the call's deadline holds at
// kWorkUnitsPerSecond, at most kWorkUnitLimit; kWorkUnitLimit without a deadline, and no bound
// (infinity) for a state without limits or whose host switched its budget and deadline off. The
// bound follows the settings only, never the time left, so a script meets the same refusals on
// every run.
double WorkUnitsAllowed(lua_State* L);

// Why the call stopped, as the error message says it (without the script's place).
std::string DescribeStop(const Limits& limits);

}  // namespace Prelk::Lua
