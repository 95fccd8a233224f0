// Platform threads: start (named, with a priority and an optional ideal processor), join, close
// and end, on POSIX threads. A thread handle is our own record; it stays valid until CloseHandle.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

struct ThreadRecord;
using ThreadHandle = ThreadRecord*;
using ThreadFunction = uint32_t (*)(void* argument);

constexpr uint32_t kThreadFlagIdealProcessor = 0x1;

struct ThreadDesc {
    const char* name = nullptr;   // shown to debuggers and tools; cut to 15 characters
    uint32_t stackSize = 0;       // bytes; 0: default
    uint32_t flags = 0;           // kThreadFlagIdealProcessor
    int32_t priorityIndex = 2;    // 0 highest .. 4 lowest; any other value is normal
    uint32_t idealProcessor = 0;  // taken modulo the processor count
};

// Thread priority values as the system defines them (relative steps around normal).
constexpr int32_t kThreadPriorityLowest = -2;
constexpr int32_t kThreadPriorityBelowNormal = -1;
constexpr int32_t kThreadPriorityNormal = 0;
constexpr int32_t kThreadPriorityAboveNormal = 1;
constexpr int32_t kThreadPriorityHighest = 2;

// The priority a descriptor's priority index stands for.
int32_t ThreadPriorityForIndex(int32_t priorityIndex);
// How far the niceness of a thread moves for a thread priority (higher priority, lower nice).
int32_t NiceOffsetForThreadPriority(int32_t priority);
// The processor (counted among those the process may run on) for an ideal processor number.
uint32_t IdealProcessorFor(uint32_t idealProcessor, uint32_t processorCount);
// Number of processors the process may run on (at least 1).
uint32_t GetProcessorCount();

// Start parameters with the priority already resolved; used by the engine's thread object,
// whose descriptors carry a thread priority value instead of an index.
struct ThreadStart {
    const char* name = nullptr;
    uint32_t stackSize = 0;
    int32_t priority = kThreadPriorityNormal;
    bool setIdealProcessor = false;
    uint32_t idealProcessor = 0;
};

// The thread is held until it has its name, priority and processor, then runs function(argument).
// Both return 0, or -1 when the thread cannot be created (out handle null).
int32_t StartThread(const ThreadStart& start, ThreadFunction function, void* argument,
                    ThreadHandle* outHandle);
int32_t StartThread(const ThreadDesc& desc, ThreadFunction function, void* argument,
                    ThreadHandle* outHandle);

// Waits without time-out and returns the exit code; null handle: 0 at once. Can be called again
// after the thread ended and returns the same code.
uint32_t JoinThread(ThreadHandle handle);
// Frees the handle (a thread still running goes on detached); null: 0, otherwise 1.
int32_t CloseHandle(ThreadHandle handle);
// Ends the calling thread (one started by StartThread) with the exit code.
[[noreturn]] void EndThread(uint32_t code);

}  // namespace Prelk::Afx
