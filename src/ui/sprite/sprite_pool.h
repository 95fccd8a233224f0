// The fixed pools sprite objects come from: one block per pool holding the elements, a stack of
// free element pointers and an in-use byte per element, so taking and returning never touch the
// heap during play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Prelk::Eva {

class EmSpritePoolBlock {
public:
    EmSpritePoolBlock() = default;
    ~EmSpritePoolBlock() { Destroy(); }
    EmSpritePoolBlock(const EmSpritePoolBlock&) = delete;
    EmSpritePoolBlock& operator=(const EmSpritePoolBlock&) = delete;

    // One block for everything; false when the memory cannot be had (the pool stays empty).
    bool Create(uint32_t capacity, size_t elementSize, size_t alignment);
    void Destroy();
    // Raw element storage; null when every element is taken.
    void* Take();
    // Ignored for null, for an empty count, for storage outside the pool and for an element
    // already returned (a second Release must not hand one element to two owners).
    bool Return(void* element);
    // The element at that position of the storage when it is in use, else null.
    void* GetInUse(uint32_t position) const;
    bool IsInUse(const void* element) const;
    // The element's position in the storage, -1 outside the pool.
    int64_t GetPosition(const void* element) const { return IndexOf(element); }

    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetCount() const { return count_; }
    uint32_t GetHighWater() const { return highWater_; }

private:
    int64_t IndexOf(const void* element) const;

    uint8_t* block_ = nullptr;
    uint8_t* elements_ = nullptr;
    void** free_ = nullptr;
    uint8_t* inUse_ = nullptr;
    size_t elementSize_ = 0;
    size_t alignment_ = 0;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t highWater_ = 0;
};

// A typed pool: objects are constructed in place on New and destroyed (never freed) on Delete.
template <typename T>
class EmSpritePool {
public:
    bool Create(uint32_t capacity) { return block_.Create(capacity, sizeof(T), alignof(T)); }
    void Destroy() { block_.Destroy(); }
    template <typename... Args>
    T* New(Args&&... args) {
        void* memory = block_.Take();
        return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
    }
    // False (nothing done) when the object is not an element in use. The returned object is
    // destroyed and a blank one left in its slot, so a stray second Release still calls into an
    // object, finds it out of use and does nothing.
    bool Delete(T* object) {
        if (object == nullptr || !block_.IsInUse(object)) return false;
        object->~T();
        new (object) T();
        return block_.Return(object);
    }
    T* GetInUse(uint32_t position) const { return static_cast<T*>(block_.GetInUse(position)); }
    bool IsInUse(const T* object) const { return block_.IsInUse(object); }
    int64_t GetPosition(const T* object) const { return block_.GetPosition(object); }
    uint32_t GetCapacity() const { return block_.GetCapacity(); }
    uint32_t GetCount() const { return block_.GetCount(); }
    uint32_t GetHighWater() const { return block_.GetHighWater(); }

private:
    EmSpritePoolBlock block_;
};

}  // namespace Prelk::Eva
