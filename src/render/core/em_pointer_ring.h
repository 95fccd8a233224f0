// A ring of pointers that grows when full, guarded by its own lock: the queues through which
// objects that die while the render thread may still use them reach the point where their
// device objects can be released.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/em_sync.h"

namespace Prelk::Eva {

class EmPointerRing {
public:
    explicit EmPointerRing(uint32_t capacity);
    EmPointerRing(const EmPointerRing&) = delete;
    EmPointerRing& operator=(const EmPointerRing&) = delete;

    // A full ring doubles its capacity first.
    void Push(void* p);
    // The oldest entry, or null when the ring is empty.
    void* Pop();
    // Keeps the live entries in queue order.
    void Resize(uint32_t capacity);

    uint32_t GetCount();
    uint32_t GetCapacity();

private:
    uint32_t Next(uint32_t i) const {
        return powerOfTwo_ ? (i + 1) & (capacity_ - 1) : (i + 1) % capacity_;
    }

    std::vector<void*> buffer_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t read_ = 0;  // the slot before the first entry
    uint32_t write_ = 0;
    bool powerOfTwo_ = false;
    EmCriticalSection lock_;
};

}  // namespace Prelk::Eva
