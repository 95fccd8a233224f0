// Manual-reset event on a mutex and a condition variable.
#include "platform/event.h"

namespace Prelk::Afx {

int32_t Event::Create() {
    // Creating again replaces the old state, so no thread may still be waiting on it.
    state_ = std::make_unique<State>();
    return 1;
}

int32_t Event::Close() {
    if (!state_) return 0;
    state_.reset();
    return 1;
}

int32_t Event::Set() {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->set = true;
    state_->signalled.notify_all();
    return 1;
}

int32_t Event::Wait() {
    if (!state_) return -1;
    std::unique_lock<std::mutex> lock(state_->lock);
    // The predicate lets an earlier Set through at once and absorbs spurious wake-ups.
    state_->signalled.wait(lock, [this] { return state_->set; });
    // Cleared under the lock: two Sets before one Wait wake it once.
    state_->set = false;
    return 0;
}

bool Event::IsSet() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->set;
}

}  // namespace Prelk::Afx
