/*
 * Hands out fixed-size slots of raw storage from one aligned allocation. Create lays out the
 * elements, then a stack of free pointers, then one in-use byte per element. Take pops a pointer
 * and sets its byte; Return accepts a pointer only after IndexOf has placed it on a slot whose
 * byte is set. count_ is both the number of slots taken and the stack position: entries from
 * count_ upwards are free, those below it are stale.
 */
#include "ui/sprite/sprite_pool.h"

#include <cstring>

namespace Prelk::Eva {

namespace {
// Works for any nonzero alignment, not just powers of two: 20 rounded to 8 is 27 / 8 * 8 = 24.
size_t RoundUp(size_t value, size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}
}  // namespace

bool EmSpritePoolBlock::Create(uint32_t capacity, size_t elementSize, size_t alignment) {
    Destroy();
    // The block also holds the pointer stack, so it must be aligned for pointers at least.
    if (alignment < alignof(void*)) alignment = alignof(void*);
    const size_t stride = RoundUp(elementSize, alignment);
    const size_t pointers = RoundUp(static_cast<size_t>(capacity) * stride, alignof(void*));
    const size_t flags = pointers + static_cast<size_t>(capacity) * sizeof(void*);
    const size_t total = flags + capacity;
    // A pool of no elements is valid and owns no block; Take then gives null.
    if (capacity == 0) return true;
    block_ =
        static_cast<uint8_t*>(::operator new (total, std::align_val_t{alignment}, std::nothrow));
    if (block_ == nullptr) return false;
    alignment_ = alignment;
    elements_ = block_;
    free_ = reinterpret_cast<void**>(block_ + pointers);
    inUse_ = block_ + flags;
    elementSize_ = stride;
    capacity_ = capacity;
    for (uint32_t i = 0; i < capacity; ++i) free_[i] = elements_ + i * stride;
    std::memset(inUse_, 0, capacity);
    return true;
}

// Frees storage only: destructors of elements still taken don't run.
void EmSpritePoolBlock::Destroy() {
    if (block_ != nullptr) ::operator delete (block_, std::align_val_t{alignment_});
    block_ = elements_ = inUse_ = nullptr;
    free_ = nullptr;
    elementSize_ = alignment_ = 0;
    capacity_ = count_ = highWater_ = 0;
}

void* EmSpritePoolBlock::Take() {
    if (count_ >= capacity_) return nullptr;
    // The slot returned last is taken first; a fresh pool goes in storage order.
    void* element = free_[count_++];
    inUse_[IndexOf(element)] = 1;
    if (count_ > highWater_) highWater_ = count_;
    return element;
}

bool EmSpritePoolBlock::Return(void* element) {
    if (element == nullptr || count_ == 0) return false;
    const int64_t index = IndexOf(element);
    if (index < 0 || inUse_[index] == 0) return false;
    free_[--count_] = element;
    inUse_[index] = 0;
    return true;
}

int64_t EmSpritePoolBlock::IndexOf(const void* element) const {
    const auto* p = static_cast<const uint8_t*>(element);
    if (elements_ == nullptr || p < elements_ || p >= elements_ + capacity_ * elementSize_)
        return -1;
    const size_t offset = static_cast<size_t>(p - elements_);
    // Rejects a pointer into the middle of an element.
    if (offset % elementSize_ != 0) return -1;
    return static_cast<int64_t>(offset / elementSize_);
}

// The position is a slot number, not a rank among taken slots, so a walk covers the whole capacity
// and skips nulls.
void* EmSpritePoolBlock::GetInUse(uint32_t position) const {
    if (position >= capacity_ || inUse_[position] == 0) return nullptr;
    return elements_ + position * elementSize_;
}

bool EmSpritePoolBlock::IsInUse(const void* element) const {
    const int64_t index = IndexOf(element);
    return index >= 0 && inUse_[index] != 0;
}

}  // namespace Prelk::Eva
