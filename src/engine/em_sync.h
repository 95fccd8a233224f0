// The engine's synchronisation objects: a recursive lock and its scoped holder, a manual-reset
// event, a counting semaphore, sleep, and the interlocked operations on 32-bit values.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Prelk::Eva {

// Wait results, as the system's waits report them.
constexpr uint32_t kEmWaitObject0 = 0;
constexpr uint32_t kEmWaitTimeout = 258;
constexpr uint32_t kEmWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kEmInfinite = 0xFFFFFFFF;

// Recursive for the owning thread.
class EmCriticalSection {
public:
    EmCriticalSection() = default;
    EmCriticalSection(const EmCriticalSection&) = delete;
    EmCriticalSection& operator=(const EmCriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    // Nonzero when entered.
    int32_t TryEnter() { return mutex_.try_lock() ? 1 : 0; }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Enters the critical section on construction and leaves it on destruction.
class EmScopedLock {
public:
    explicit EmScopedLock(EmCriticalSection* section) : section_(section) {
        if (section_ != nullptr) section_->Enter();
    }
    ~EmScopedLock() {
        if (section_ != nullptr) section_->Leave();
    }
    EmScopedLock(const EmScopedLock&) = delete;
    EmScopedLock& operator=(const EmScopedLock&) = delete;

private:
    EmCriticalSection* section_;
};

// Manual-reset event. Operations on an event that was not created fail (0 or kEmWaitFailed).
class EmEvent {
public:
    EmEvent() = default;
    ~EmEvent() { Close(); }
    EmEvent(const EmEvent&) = delete;
    EmEvent& operator=(const EmEvent&) = delete;

    // Creates the event, not signalled; nonzero on success.
    int32_t Create();
    int32_t Close();
    int32_t Set();
    int32_t Reset();
    // Releases the threads waiting now and leaves the event not signalled.
    int32_t Pulse();
    // Waits without time-out; resets the event when the wait succeeds. Returns the wait result.
    uint32_t WaitAndReset();
    // Waits up to `milliseconds`; when signalled resets the event and returns the reset's result
    // (nonzero), otherwise returns the wait result (kEmWaitTimeout) and leaves the event as it was.
    uint32_t WaitAndResetFor(uint32_t milliseconds);
    // Waits without time-out, no reset.
    uint32_t Wait();

    bool IsCreated() const { return state_ != nullptr; }
    // Whether the event is signalled now (for inspection).
    bool IsSet() const;

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool set = false;
        uint64_t pulses = 0;
    };
    // Waits until set or pulsed, or the time is over; true when released.
    bool WaitFor(std::unique_lock<std::mutex>& lock, uint32_t milliseconds);

    std::unique_ptr<State> state_;
};

// Counting semaphore.
class EmSemaphore {
public:
    EmSemaphore() = default;
    ~EmSemaphore() { Close(); }
    EmSemaphore(const EmSemaphore&) = delete;
    EmSemaphore& operator=(const EmSemaphore&) = delete;

    // Fails (0) when the maximum is not positive or the initial count outside 0..maximum.
    int32_t Create(int32_t initialCount, int32_t maximumCount);
    int32_t Close();
    // Adds count; fails (0, count unchanged) when count is not positive or would pass the maximum.
    int32_t Release(int32_t count);
    // Takes one unit: kEmWaitObject0, kEmWaitTimeout, or kEmWaitFailed when not created.
    uint32_t Wait(uint32_t milliseconds);

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int32_t count = 0;
        int32_t maximum = 0;
    };
    std::unique_ptr<State> state_;
};

// Sleeps the calling thread; 0 only gives up the rest of the time slice.
void EmSleep(uint32_t milliseconds);

// Interlocked operations; each returns what the system's operation of the same name returns.
int32_t EmInterlockedExchangeAdd(std::atomic<int32_t>* target, int32_t value);  // old value
int32_t EmInterlockedIncrement(std::atomic<int32_t>* target);                   // new value
int32_t EmInterlockedDecrement(std::atomic<int32_t>* target);                   // new value
int32_t EmInterlockedExchange(std::atomic<int32_t>* target, int32_t value);     // old value
int32_t EmInterlockedCompareExchange(std::atomic<int32_t>* target, int32_t exchange,
                                     int32_t comparand);  // old value

}  // namespace Prelk::Eva
