// Engine synchronisation objects on the standard library's mutexes and condition variables.
#include "engine/em_sync.h"

#include <chrono>
#include <thread>

namespace Prelk::Eva {

bool EmEvent::WaitFor(std::unique_lock<std::mutex>& lock, uint32_t milliseconds) {
    // The caller holds the lock, so this count is taken before any later pulse can pass. A pulse
    // leaves set false, and only the changed count tells a woken thread that it was released:
    // entering at 4 and waking at 5 ends the wait.
    const uint64_t pulses = state_->pulses;
    auto released = [this, pulses] { return state_->set || state_->pulses != pulses; };
    if (milliseconds == kEmInfinite) {
        state_->changed.wait(lock, released);
        return true;
    }
    // On time-out this returns the condition's final value, so a release that arrives just at the
    // limit still counts.
    return state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), released);
}

int32_t EmEvent::Create() {
    // Calling Create again replaces the state with a fresh one: not set, no pulses.
    state_ = std::make_unique<State>();
    return 1;
}

int32_t EmEvent::Close() {
    if (!state_) return 0;
    state_.reset();
    return 1;
}

int32_t EmEvent::Set() {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->set = true;
    state_->changed.notify_all();
    return 1;
}

int32_t EmEvent::Reset() {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->set = false;
    return 1;
}

int32_t EmEvent::Pulse() {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->lock);
    // Clearing set and raising the count under one lock releases the threads already waiting,
    // while a thread that comes later waits for the next signal.
    state_->set = false;
    ++state_->pulses;
    state_->changed.notify_all();
    return 1;
}

uint32_t EmEvent::WaitAndReset() {
    if (!state_) return kEmWaitFailed;
    std::unique_lock<std::mutex> lock(state_->lock);
    WaitFor(lock, kEmInfinite);
    // The lock is still held from the wait. When one Set wakes several threads here, the first
    // clears the flag and the others find it false and wait on; a Pulse lets them all through.
    state_->set = false;
    return kEmWaitObject0;
}

uint32_t EmEvent::WaitAndResetFor(uint32_t milliseconds) {
    if (!state_) return kEmWaitFailed;
    std::unique_lock<std::mutex> lock(state_->lock);
    if (!WaitFor(lock, milliseconds)) return kEmWaitTimeout;
    state_->set = false;
    // Success is 1 here but 0 in WaitAndReset, and the time-out value is nonzero too, so callers
    // must compare with kEmWaitTimeout.
    return 1;  // the reset's result
}

uint32_t EmEvent::Wait() {
    if (!state_) return kEmWaitFailed;
    std::unique_lock<std::mutex> lock(state_->lock);
    WaitFor(lock, kEmInfinite);
    return kEmWaitObject0;
}

bool EmEvent::IsSet() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->set;
}

int32_t EmSemaphore::Create(int32_t initialCount, int32_t maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return 0;
    state_ = std::make_unique<State>();
    state_->count = initialCount;
    state_->maximum = maximumCount;
    return 1;
}

int32_t EmSemaphore::Close() {
    if (!state_) return 0;
    state_.reset();
    return 1;
}

int32_t EmSemaphore::Release(int32_t count) {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->lock);
    // Comparing with the room left avoids an overflowing sum. With maximum 2 and count 1 the room
    // is 1, so releasing 2 fails.
    if (count <= 0 || count > state_->maximum - state_->count) return 0;
    state_->count += count;
    // Wakes every waiter because count may serve several; those that find nothing left sleep
    // again.
    state_->changed.notify_all();
    return 1;
}

uint32_t EmSemaphore::Wait(uint32_t milliseconds) {
    if (!state_) return kEmWaitFailed;
    std::unique_lock<std::mutex> lock(state_->lock);
    auto available = [this] { return state_->count > 0; };
    if (milliseconds == kEmInfinite) {
        state_->changed.wait(lock, available);
    } else if (!state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                         available)) {
        return kEmWaitTimeout;
    }
    // The lock is held since the count was seen above zero, so it cannot become negative.
    --state_->count;
    return kEmWaitObject0;
}

void EmSleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

int32_t EmInterlockedExchangeAdd(std::atomic<int32_t>* target, int32_t value) {
    return target->fetch_add(value);
}

// The new value is computed in unsigned arithmetic so that it wraps like the atomic itself.
int32_t EmInterlockedIncrement(std::atomic<int32_t>* target) {
    return static_cast<int32_t>(static_cast<uint32_t>(target->fetch_add(1)) + 1u);
}

int32_t EmInterlockedDecrement(std::atomic<int32_t>* target) {
    return static_cast<int32_t>(static_cast<uint32_t>(target->fetch_sub(1)) - 1u);
}

int32_t EmInterlockedExchange(std::atomic<int32_t>* target, int32_t value) {
    return target->exchange(value);
}

int32_t EmInterlockedCompareExchange(std::atomic<int32_t>* target, int32_t exchange,
                                     int32_t comparand) {
    int32_t expected = comparand;
    target->compare_exchange_strong(expected, exchange);
    // On a mismatch the exchange writes the current value into expected; on a match it already
    // equals the old value. Either way this is the old value.
    return expected;
}

}  // namespace Prelk::Eva
