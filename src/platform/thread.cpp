// Platform threads on POSIX threads. The new thread waits at a gate until the starter has named
// it and set its processor, which stands in for creating it suspended and resuming it.
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace Prelk::Afx {

// Starts, names, places, joins and releases POSIX threads behind a handle. StartThread allocates
// two objects: a StartGate that carries the function and its argument to the new thread, and this
// record, which the starter hands out as the handle. The thread blocks in ThreadTrampoline until
// the starter has applied the name and processor and opened the gate; it then frees the gate, sets
// its own niceness and calls the function. The exit code travels through the pthread result
// pointer to JoinThread, which stores it here for later calls. CloseHandle ends the life of the
// record.
struct ThreadRecord {
    pthread_t thread{};
    std::mutex joinLock;
    bool joined = false;
    uint32_t exitCode = 0;
};

namespace {

// Thread names are limited to 15 characters plus the terminator.
constexpr size_t kThreadNameMax = 15;
constexpr int kNiceMin = -20;
constexpr int kNiceMax = 19;

// Belongs to the new thread once pthread_create succeeds; the starter deletes it only when
// creation fails.
struct StartGate {
    ThreadFunction function = nullptr;
    void* argument = nullptr;
    int32_t niceOffset = 0;
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

void ApplyNiceOffset(int32_t offset) {
    if (offset == 0) return;
    // Linux keeps niceness per thread, so passing the thread's own id moves this thread alone and
    // not the whole process.
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    // -1 is also a valid niceness, so only errno, cleared beforehand, tells a failure from a
    // result.
    errno = 0;
    int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current == -1 && errno != 0) return;
    int wanted = std::clamp(current + offset, kNiceMin, kNiceMax);
    // Raising the priority needs privileges; without them the thread stays at normal priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted);
}

void* ThreadTrampoline(void* raw) {
    auto* gate = static_cast<StartGate*>(raw);
    {
        std::unique_lock<std::mutex> lock(gate->lock);
        gate->opened.wait(lock, [gate] { return gate->open; });
    }
    // The fields are copied out before the gate is freed, and the scope above has ended by then
    // because the lock refers to a mutex inside the gate.
    ThreadFunction function = gate->function;
    void* argument = gate->argument;
    int32_t niceOffset = gate->niceOffset;
    delete gate;
    ApplyNiceOffset(niceOffset);
    uint32_t code = function(argument);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(code));
}

// The n-th processor of the process's affinity set, or -1 when it cannot be read.
int NthAllowedProcessor(uint32_t n) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return -1;
    uint32_t seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        // With processors 2, 5 and 7 allowed, n = 1 gives 5: n counts allowed processors and is
        // not a processor number.
        if (seen == n) return cpu;
        ++seen;
    }
    return -1;
}

}  // namespace

int32_t ThreadPriorityForIndex(int32_t priorityIndex) {
    switch (priorityIndex) {
        case 0:
            return kThreadPriorityHighest;
        case 1:
            return kThreadPriorityAboveNormal;
        case 3:
            return kThreadPriorityBelowNormal;
        case 4:
            return kThreadPriorityLowest;
        default:
            return kThreadPriorityNormal;
    }
}

int32_t NiceOffsetForThreadPriority(int32_t priority) {
    // Highest, 2, becomes -2. Clamping comes before the negation, so even the smallest int32_t
    // cannot overflow.
    return -std::clamp(priority, kNiceMin, kNiceMax);
}

uint32_t IdealProcessorFor(uint32_t idealProcessor, uint32_t processorCount) {
    // Ideal processor 5 of 4 wraps to 1; a count of zero is caught before the division.
    return processorCount == 0 ? 0 : idealProcessor % processorCount;
}

uint32_t GetProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<uint32_t>(count);
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1;
}

int32_t StartThread(const ThreadStart& start, ThreadFunction function, void* argument,
                    ThreadHandle* outHandle) {
    // Cleared first, so each failure return below leaves the caller with null.
    if (outHandle != nullptr) *outHandle = nullptr;
    if (function == nullptr) return -1;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return -1;
    if (start.stackSize != 0) {
        // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so small requests are
        // raised to it.
        size_t size = std::max<size_t>(start.stackSize, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attr, size);  // a refused size keeps the default
    }

    auto* gate = new StartGate;
    gate->function = function;
    gate->argument = argument;
    gate->niceOffset = NiceOffsetForThreadPriority(start.priority);
    auto* record = new ThreadRecord;
    int created = pthread_create(&record->thread, &attr, ThreadTrampoline, gate);
    pthread_attr_destroy(&attr);
    if (created != 0) {
        delete gate;
        delete record;
        return -1;
    }

    if (start.name != nullptr) {
        char name[kThreadNameMax + 1] = {};
        // The array is zeroed and one longer than the copy, so a cut name is still terminated. An
        // uncut longer name would be refused by pthread_setname_np.
        std::strncpy(name, start.name, kThreadNameMax);
        pthread_setname_np(record->thread, name);
    }
    if (start.setIdealProcessor) {
        int cpu = NthAllowedProcessor(IdealProcessorFor(start.idealProcessor, GetProcessorCount()));
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            pthread_setaffinity_np(record->thread, sizeof(set), &set);  // best effort
        }
    }

    {
        // Notify while holding the lock: the thread frees the gate as soon as it gets the lock.
        std::lock_guard<std::mutex> lock(gate->lock);
        gate->open = true;
        gate->opened.notify_one();
    }
    if (outHandle != nullptr) *outHandle = record;
    return 0;
}

int32_t StartThread(const ThreadDesc& desc, ThreadFunction function, void* argument,
                    ThreadHandle* outHandle) {
    ThreadStart start;
    start.name = desc.name;
    start.stackSize = desc.stackSize;
    start.priority = ThreadPriorityForIndex(desc.priorityIndex);
    start.setIdealProcessor = (desc.flags & kThreadFlagIdealProcessor) != 0;
    start.idealProcessor = desc.idealProcessor;
    return StartThread(start, function, argument, outHandle);
}

uint32_t JoinThread(ThreadHandle handle) {
    if (handle == nullptr) return 0;
    // Held across pthread_join, because a thread may be joined only once. A second caller waits
    // here, then finds joined set and reads the stored code.
    std::lock_guard<std::mutex> lock(handle->joinLock);
    if (!handle->joined) {
        void* result = nullptr;
        if (pthread_join(handle->thread, &result) != 0) return 0;
        handle->joined = true;
        handle->exitCode = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result));
    }
    return handle->exitCode;
}

int32_t CloseHandle(ThreadHandle handle) {
    if (handle == nullptr) return 0;
    {
        std::lock_guard<std::mutex> lock(handle->joinLock);
        // A joined thread has already been released and must not be detached as well.
        if (!handle->joined) pthread_detach(handle->thread);
    }
    // The mutex lives in the record, so the lock's scope has to close before this.
    delete handle;
    return 1;
}

void EndThread(uint32_t code) {
    // pthread_join receives this value just as it receives the trampoline's return value, so
    // JoinThread treats both endings alike.
    pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
}

}  // namespace Prelk::Afx
