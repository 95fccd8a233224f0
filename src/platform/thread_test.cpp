/*
 * Runs real threads and has them report on themselves, so the checks rest on what the kernel shows
 * and not on what the start call claims. RunObserved starts ObserveSelf with a pointer to a local
 * Observed and joins before it returns, so the fields are read after the thread has finished
 * writing them. Niceness and processor expectations are worked out from the test process at run
 * time, because they differ between machines. The index and processor mappings are also checked
 * directly with fixed tables, and the last test has several threads share one counter under a
 * critical section.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/critical_section.h"

namespace Prelk::Afx {
namespace {

// What a started thread saw of itself.
struct Observed {
    std::string name;
    int nice = 0;
    int allowedCpus = 0;
    int onlyCpu = -1;
};

// Linux keeps niceness per thread, so the kernel thread id selects the caller's own value. Called
// from the test body it gives the baseline, called from ObserveSelf the started thread's value.
int CurrentNice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

uint32_t ObserveSelf(void* argument) {
    auto* observed = static_cast<Observed*>(argument);
    // Linux limits a thread name to 16 bytes including the terminator, so 15 characters are
    // visible.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    observed->name = name;
    observed->nice = CurrentNice();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof(set), &set) == 0) {
        observed->allowedCpus = CPU_COUNT(&set);
        // Stores the lowest allowed processor. It is the sole one just when allowedCpus is 1, so
        // the pinning test checks both fields.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                observed->onlyCpu = cpu;
                break;
            }
        }
    }
    // An arbitrary marker that RunObserved expects back from JoinThread.
    return 7;
}

// The thread writes into this function's local, so the join must stay ahead of the return.
Observed RunObserved(const ThreadDesc& desc) {
    Observed observed;
    ThreadHandle handle = nullptr;
    EXPECT_EQ(StartThread(desc, ObserveSelf, &observed, &handle), 0);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(JoinThread(handle), 7u);
    EXPECT_EQ(CloseHandle(handle), 1);
    return observed;
}

TEST(PlatformThread, StartsNamedThreadAndJoinsWithItsExitCode) {
    ThreadDesc desc;
    desc.name = "Afx Rendering";
    desc.stackSize = 0x10000;
    EXPECT_EQ(RunObserved(desc).name, "Afx Rendering");

    desc.name = "A thread name longer than fifteen";
    EXPECT_EQ(RunObserved(desc).name, "A thread name l");
}

TEST(PlatformThread, PriorityIndexTable) {
    struct Case {
        int32_t index;
        int32_t priority;
    } cases[] = {
        {0, kThreadPriorityHighest}, {1, kThreadPriorityAboveNormal},
        {2, kThreadPriorityNormal},  {3, kThreadPriorityBelowNormal},
        {4, kThreadPriorityLowest},  {7, kThreadPriorityNormal},
        {-1, kThreadPriorityNormal},
    };
    // Indices 0 to 4 run from highest to lowest; 7 and -1 lie outside the table and give normal
    // priority.
    for (const Case& c : cases) {
        EXPECT_EQ(ThreadPriorityForIndex(c.index), c.priority) << "index " << c.index;
    }
    EXPECT_EQ(NiceOffsetForThreadPriority(kThreadPriorityLowest), 2);
    EXPECT_EQ(NiceOffsetForThreadPriority(kThreadPriorityHighest), -2);
}

TEST(PlatformThread, LowerPriorityReachesTheThreadAndUnknownIndexStaysNormal) {
    const int base = CurrentNice();
    // Linux caps niceness at 19. From a base of 18 the expected 20 could not be reached, so the
    // test needs a base of at most 17.
    if (base > 17) GTEST_SKIP() << "the test process already runs at the lowest niceness";
    ThreadDesc desc;
    desc.name = "low";
    desc.priorityIndex = 4;
    EXPECT_EQ(RunObserved(desc).nice, base + 2);
    desc.priorityIndex = 7;
    EXPECT_EQ(RunObserved(desc).nice, base);
}

TEST(PlatformThread, IdealProcessorIsTakenModuloTheProcessorCount) {
    struct Case {
        uint32_t ideal;
        uint32_t count;
        uint32_t expected;
    } cases[] = {{5, 4, 1}, {1, 4, 1}, {4, 4, 0}, {3, 1, 0}, {9, 0, 0}};
    // 5 of 4 wraps to 1 and 4 of 4 to 0. A count of 0 must answer 0, as a plain modulo would
    // divide by zero.
    for (const Case& c : cases) {
        EXPECT_EQ(IdealProcessorFor(c.ideal, c.count), c.expected) << c.ideal << " of " << c.count;
    }
}

TEST(PlatformThread, IdealProcessorFlagPinsTheThreadToThatProcessor) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    const uint32_t count = GetProcessorCount();
    // The count has to cover the processors this process may use, not those installed, or the
    // index below would pick a different one.
    ASSERT_EQ(static_cast<int>(count), CPU_COUNT(&allowed));
    // The processor with index (count + 1) % count among those allowed.
    const uint32_t wanted = IdealProcessorFor(count + 1, count);
    // Turns the index among allowed processors into a processor number. With processors 2, 3 and 6
    // allowed, count is 3, wanted is 4 % 3 = 1 and the result is 3. seen advances just on allowed
    // processors, because the && skips it otherwise.
    int expectedCpu = -1;
    for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed) && static_cast<uint32_t>(seen++) == wanted) {
            expectedCpu = cpu;
            break;
        }
    }

    ThreadDesc desc;
    desc.flags = kThreadFlagIdealProcessor;
    desc.idealProcessor = count + 1;
    Observed pinned = RunObserved(desc);
    EXPECT_EQ(pinned.allowedCpus, 1);
    EXPECT_EQ(pinned.onlyCpu, expectedCpu);

    // idealProcessor keeps its value here, which shows that it has no effect without the flag.
    desc.flags = 0;
    EXPECT_EQ(RunObserved(desc).allowedCpus, static_cast<int>(count));
}

uint32_t EndEarly(void*) {
    EndThread(42);
}

TEST(PlatformThread, EndThreadAndNullHandles) {
    ThreadHandle handle = nullptr;
    ThreadDesc desc;
    ASSERT_EQ(StartThread(desc, EndEarly, nullptr, &handle), 0);
    EXPECT_EQ(JoinThread(handle), 42u);
    EXPECT_EQ(JoinThread(handle), 42u);  // a second wait on an ended thread
    EXPECT_EQ(CloseHandle(handle), 1);

    EXPECT_EQ(JoinThread(nullptr), 0u);
    EXPECT_EQ(CloseHandle(nullptr), 0);
    // A non-null start value makes it visible that a refused start clears the handle.
    handle = reinterpret_cast<ThreadHandle>(1);
    EXPECT_EQ(StartThread(desc, nullptr, nullptr, &handle), -1);
    EXPECT_EQ(handle, nullptr);
}

struct Shared {
    CriticalSection lock;
    int64_t counter = 0;
};

uint32_t CountUnderNestedLock(void* argument) {
    auto* shared = static_cast<Shared*>(argument);
    for (int i = 0; i < 20000; ++i) {
        shared->lock.Enter();
        shared->lock.Enter();  // recursive for the owner
        ++shared->counter;
        shared->lock.Leave();
        // The first Leave undoes the inner Enter and this one gives the lock up, so the counter is
        // changed while the lock is held twice.
        EXPECT_EQ(shared->lock.Leave(), 0);
    }
    return 0;
}

TEST(PlatformCriticalSection, IsRecursiveAndExcludesOtherThreads) {
    Shared shared;
    ThreadHandle handles[4] = {};
    ThreadDesc desc;
    for (ThreadHandle& handle : handles) {
        ASSERT_EQ(StartThread(desc, CountUnderNestedLock, &shared, &handle), 0);
    }
    for (ThreadHandle handle : handles) {
        JoinThread(handle);
        CloseHandle(handle);
    }
    // Without mutual exclusion, overlapping increments could get lost and the total would fall
    // below 80000.
    EXPECT_EQ(shared.counter, 4 * 20000);
}

}  // namespace
}  // namespace Prelk::Afx
