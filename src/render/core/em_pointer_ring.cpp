// Growing pointer ring.
#include "render/core/em_pointer_ring.h"

#include <algorithm>

namespace Prelk::Eva {

EmPointerRing::EmPointerRing(uint32_t capacity) {
    capacity_ = std::max<uint32_t>(capacity, 1);
    buffer_.assign(capacity_, nullptr);
    powerOfTwo_ = (capacity_ & (capacity_ - 1)) == 0;
    // read_ sits one slot behind the oldest entry. Starting on the last slot makes the first Pop
    // advance to slot 0, where the first Push writes.
    read_ = capacity_ - 1;
    write_ = 0;
}

void EmPointerRing::Push(void* p) {
    EmScopedLock lock(&lock_);
    // Resize takes lock_ again on the same thread, so the lock must let its owner re-enter it.
    if (count_ == capacity_) Resize(capacity_ * 2);
    buffer_[write_] = p;
    write_ = Next(write_);
    ++count_;
}

void* EmPointerRing::Pop() {
    EmScopedLock lock(&lock_);
    if (count_ == 0) return nullptr;
    read_ = Next(read_);
    void* p = buffer_[read_];
    buffer_[read_] = nullptr;
    --count_;
    return p;
}

void EmPointerRing::Resize(uint32_t capacity) {
    EmScopedLock lock(&lock_);
    capacity = std::max(capacity, std::max<uint32_t>(count_, 1));
    std::vector<void*> next(capacity, nullptr);
    // Next still wraps by the old capacity here, so the entries must be copied before capacity_
    // and powerOfTwo_ change.
    uint32_t at = read_;
    for (uint32_t i = 0; i < count_; ++i) {
        at = Next(at);
        next[i] = buffer_[at];
    }
    buffer_.swap(next);
    capacity_ = capacity;
    powerOfTwo_ = (capacity_ & (capacity_ - 1)) == 0;
    read_ = capacity_ - 1;
    // With 4 entries in 4 slots this wraps to 0.
    write_ = count_ % capacity_;
}

uint32_t EmPointerRing::GetCount() {
    EmScopedLock lock(&lock_);
    return count_;
}

uint32_t EmPointerRing::GetCapacity() {
    EmScopedLock lock(&lock_);
    return capacity_;
}

}  // namespace Prelk::Eva
