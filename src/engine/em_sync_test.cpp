/*
 * Checks the results and state changes of the engine's events, semaphores, critical sections and
 * interlocked operations. Single-threaded steps cover result codes and counts, using waits of 0 or
 * 1 millisecond where a time-out is expected. Helper threads cover what one thread cannot show:
 * being released, being woken and being locked out. Each thread is joined before its results are
 * read.
 */
#include "engine/em_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

namespace Prelk::Eva {
namespace {

TEST(EmEvent, WaitAndResetForTimesOutAndLeavesTheEvent) {
    EmEvent event;
    ASSERT_EQ(event.Create(), 1);
    EXPECT_EQ(event.WaitAndResetFor(1), kEmWaitTimeout);
    EXPECT_FALSE(event.IsSet());

    event.Set();
    // Only "not a time-out" is checked, because success returns the result of the reset and not
    // kEmWaitObject0.
    EXPECT_NE(event.WaitAndResetFor(1), kEmWaitTimeout);
    EXPECT_FALSE(event.IsSet());
    // The successful wait above consumed the signal, so even a wait of 0 finds nothing.
    EXPECT_EQ(event.WaitAndResetFor(0), kEmWaitTimeout);
}

TEST(EmEvent, ManualResetStaysSignalledForPlainWaits) {
    EmEvent event;
    event.Create();
    event.Set();
    EXPECT_EQ(event.Wait(), kEmWaitObject0);
    // The second wait would hang if the first had reset the event.
    EXPECT_EQ(event.Wait(), kEmWaitObject0);
    EXPECT_TRUE(event.IsSet());
    EXPECT_EQ(event.WaitAndReset(), kEmWaitObject0);
    EXPECT_FALSE(event.IsSet());
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(EmEvent, PulseReleasesAWaiterAndLeavesTheEventReset) {
    EmEvent event;
    EmEvent waiting;
    event.Create();
    waiting.Create();
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        waiting.Set();
        event.Wait();
        released = true;
    });
    // Holds the main thread until the waiter has started, though it may still be short of its own
    // Wait.
    waiting.Wait();
    // The waiter may not be inside Wait yet: pulse until it is released.
    while (!released.load()) {
        event.Pulse();
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_FALSE(event.IsSet());
}

TEST(EmEvent, UncreatedEventFails) {
    EmEvent event;
    EXPECT_EQ(event.Set(), 0);
    EXPECT_EQ(event.Pulse(), 0);
    EXPECT_EQ(event.WaitAndReset(), kEmWaitFailed);
    EXPECT_EQ(event.WaitAndResetFor(1), kEmWaitFailed);
    EXPECT_EQ(event.Close(), 0);
}

TEST(EmSemaphore, CountsWithinItsMaximum) {
    EmSemaphore invalid;
    // Covers each refused range: a maximum of zero, an initial count above the maximum, and a
    // negative initial count. The object stays uncreated, so the wait below fails.
    EXPECT_EQ(invalid.Create(0, 0), 0);
    EXPECT_EQ(invalid.Create(3, 2), 0);
    EXPECT_EQ(invalid.Create(-1, 2), 0);
    EXPECT_EQ(invalid.Wait(0), kEmWaitFailed);

    EmSemaphore semaphore;
    ASSERT_EQ(semaphore.Create(1, 2), 1);
    EXPECT_EQ(semaphore.Wait(0), kEmWaitObject0);
    EXPECT_EQ(semaphore.Wait(0), kEmWaitTimeout);
    EXPECT_EQ(semaphore.Release(3), 0);  // past the maximum: count unchanged
    EXPECT_EQ(semaphore.Release(0), 0);
    // The count is 0 here, so releasing 2 exactly fills the maximum and the next release of 1 has
    // no room. Two waits then succeed and the third times out.
    EXPECT_EQ(semaphore.Release(2), 1);
    EXPECT_EQ(semaphore.Release(1), 0);
    EXPECT_EQ(semaphore.Wait(kEmInfinite), kEmWaitObject0);
    EXPECT_EQ(semaphore.Wait(0), kEmWaitObject0);
    EXPECT_EQ(semaphore.Wait(1), kEmWaitTimeout);
}

TEST(EmSemaphore, WakesAWaitingThread) {
    EmSemaphore semaphore;
    semaphore.Create(0, 1);
    uint32_t result = kEmWaitFailed;
    std::thread waiter([&] { result = semaphore.Wait(kEmInfinite); });
    // May run before or after the waiter blocks; the unit stays in the count, so the wake-up is
    // not lost.
    semaphore.Release(1);
    waiter.join();
    EXPECT_EQ(result, kEmWaitObject0);
}

TEST(EmCriticalSection, RecursiveForTheOwnerOnly) {
    EmCriticalSection section;
    {
        EmScopedLock lock(&section);
        EXPECT_EQ(section.TryEnter(), 1);  // the owner enters again
        // Undoes only the extra entry. The scoped lock still holds the section, which is why the
        // other thread's attempt gives 0.
        section.Leave();
        int32_t other = -1;
        std::thread([&] { other = section.TryEnter(); }).join();
        EXPECT_EQ(other, 0);
    }
    int32_t afterScope = -1;
    std::thread([&] {
        afterScope = section.TryEnter();
        // The thread that entered must also leave, before the section is destroyed at the end of
        // the test.
        if (afterScope != 0) section.Leave();
    }).join();
    EXPECT_EQ(afterScope, 1);
}

TEST(EmInterlocked, ReturnWhatTheSystemOperationsReturn) {
    std::atomic<int32_t> value{5};
    EXPECT_EQ(EmInterlockedExchangeAdd(&value, 3), 5);
    EXPECT_EQ(value.load(), 8);
    EXPECT_EQ(EmInterlockedIncrement(&value), 9);
    EXPECT_EQ(EmInterlockedDecrement(&value), 8);
    EXPECT_EQ(EmInterlockedExchange(&value, 20), 8);
    EXPECT_EQ(EmInterlockedCompareExchange(&value, 30, 19), 20);  // no match: unchanged
    EXPECT_EQ(value.load(), 20);
    EXPECT_EQ(EmInterlockedCompareExchange(&value, 30, 20), 20);
    EXPECT_EQ(value.load(), 30);

    // The 32-bit value wraps at both ends: one above INT32_MAX is INT32_MIN, and one step back
    // returns to INT32_MAX.
    value = INT32_MAX;
    EXPECT_EQ(EmInterlockedIncrement(&value), INT32_MIN);
    EXPECT_EQ(EmInterlockedDecrement(&value), INT32_MAX);
}

}  // namespace
}  // namespace Prelk::Eva
