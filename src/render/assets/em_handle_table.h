// The fixed handle table: a power-of-two number of slots handed out through a ring of free
// slot numbers, addressed by checked handles (pool identity in bits 24-31, the slot's check
// byte in bits 16-23, the slot number in bits 0-15). Freeing a slot bumps its check byte, so
// handles kept from before stop matching. Alloc and Free take the table's own lock.
#pragma once

#include <array>
#include <cstdint>

#include "engine/em_sync.h"

namespace Prelk::Eva {

inline constexpr uint32_t kEmInvalidHandle = 0xFFFFFFFFu;

template <typename T, uint32_t Capacity>
class EmHandleTable {
    static_assert(Capacity > 0 && Capacity <= 0x10000 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity is a power of two that fits the 16-bit slot number");

public:
    explicit EmHandleTable(uint8_t identity) : identity_(identity) { Reset(); }
    EmHandleTable(const EmHandleTable&) = delete;
    EmHandleTable& operator=(const EmHandleTable&) = delete;

    // Every slot free, in slot order; all check and in-use bytes 0.
    void Reset() {
        EmScopedLock lock(&lock_);
        for (uint32_t i = 0; i < Capacity; ++i) {
            ring_[i] = static_cast<uint16_t>(i);
            check_[i] = 0;
            inUse_[i] = 0;
            prev_[i] = kNoSlot;
            next_[i] = kNoSlot;
        }
        read_ = 0;
        write_ = 0;
        used_ = 0;
        head_ = kNoSlot;
        tail_ = kNoSlot;
        cursor_ = kNoSlot;
        visits_ = 0;
    }

    // A handle, or kEmInvalidHandle when every slot is used.
    uint32_t Alloc() { return Take(false); }
    // The same, also linking the slot at the tail of the list of used slots.
    uint32_t AllocLinked() { return Take(true); }
    // Ignored unless the handle's identity matches, a slot is used and its check byte matches.
    void Free(uint32_t handle) { Give(handle, false); }
    void FreeLinked(uint32_t handle) { Give(handle, true); }

    // The slot of a handle that passes the checks, else null (also for handle 0).
    T* Get(uint32_t handle) {
        const uint32_t slot = SlotOf(handle);
        return slot == kNoSlot ? nullptr : &slots_[slot];
    }
    bool IsValid(uint32_t handle) const { return SlotOf(handle) != kNoSlot; }

    // The used slots in the order they were taken with AllocLinked.
    template <typename F>
    void ForEachLinked(F&& f) {
        for (uint32_t s = head_; s != kNoSlot; s = next_[s]) f(slots_[s], MakeHandle(s));
    }

    // A walk over the slots in slot order: every slot, or only the used ones. One walk at a time
    // per table, on one thread; it takes no lock. Null ends the walk.
    T* First(bool usedOnly) {
        EndWalk();
        if (!usedOnly) {
            cursor_ = 0;
            visits_ = 1;
            return &slots_[0];
        }
        if (used_ == 0) return nullptr;
        uint32_t s = 0;
        while (s < Capacity && inUse_[s] == 0) ++s;
        if (s >= Capacity) return nullptr;
        cursor_ = s;
        visits_ = 1;
        return &slots_[s];
    }
    T* Next(bool usedOnly) {
        if (cursor_ == kNoSlot) return nullptr;
        uint32_t s = cursor_ + 1;
        if (usedOnly) {
            if (visits_ >= used_) return EndWalk();
            while (s < Capacity && inUse_[s] == 0) ++s;
        }
        if (s >= Capacity) return EndWalk();
        cursor_ = s;
        ++visits_;
        return &slots_[s];
    }
    // The handle of the slot the walk stands on; kEmInvalidHandle outside a walk.
    uint32_t GetWalkHandle() const {
        return cursor_ == kNoSlot ? kEmInvalidHandle : MakeHandle(cursor_);
    }
    bool IsInUse(uint32_t handle) const {
        const uint32_t slot = SlotOf(handle);
        return slot != kNoSlot && inUse_[slot] != 0;
    }

    uint32_t GetUsedCount() const { return used_; }
    static constexpr uint32_t GetCapacity() { return Capacity; }
    uint8_t GetIdentity() const { return identity_; }

private:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

    T* EndWalk() {
        cursor_ = kNoSlot;
        visits_ = 0;
        return nullptr;
    }

    uint32_t MakeHandle(uint32_t slot) const {
        return uint32_t{identity_} << 24 | uint32_t{check_[slot]} << 16 | slot;
    }

    // Slot numbers beyond the capacity are refused too: a handle may come from anywhere.
    uint32_t SlotOf(uint32_t handle) const {
        const uint32_t slot = handle & 0xFFFFu;
        if (handle >> 24 != identity_ || slot >= Capacity) return kNoSlot;
        if (((handle >> 16) & 0xFFu) != check_[slot]) return kNoSlot;
        return slot;
    }

    uint32_t Take(bool link) {
        EmScopedLock lock(&lock_);
        if (used_ >= Capacity) return kEmInvalidHandle;
        const uint32_t slot = ring_[read_];
        read_ = (read_ + 1) & (Capacity - 1);
        ++used_;
        inUse_[slot] = 1;
        if (link) {
            prev_[slot] = tail_;
            next_[slot] = kNoSlot;
            if (tail_ != kNoSlot)
                next_[tail_] = slot;
            else
                head_ = slot;
            tail_ = slot;
        }
        return MakeHandle(slot);
    }

    void Give(uint32_t handle, bool unlink) {
        EmScopedLock lock(&lock_);
        const uint32_t slot = handle & 0xFFFFu;
        if (handle >> 24 != identity_ || used_ == 0 || slot >= Capacity) return;
        // A slot not in use is never given back: it would reach the free ring twice.
        if (((handle >> 16) & 0xFFu) != check_[slot] || inUse_[slot] == 0) return;
        if (unlink) {
            if (prev_[slot] != kNoSlot)
                next_[prev_[slot]] = next_[slot];
            else
                head_ = next_[slot];
            if (next_[slot] != kNoSlot)
                prev_[next_[slot]] = prev_[slot];
            else
                tail_ = prev_[slot];
            prev_[slot] = kNoSlot;
            next_[slot] = kNoSlot;
        }
        check_[slot] = static_cast<uint8_t>(check_[slot] + 1);
        inUse_[slot] = 0;
        ring_[write_] = static_cast<uint16_t>(slot);
        write_ = (write_ + 1) & (Capacity - 1);
        --used_;
    }

    std::array<T, Capacity> slots_{};
    std::array<uint16_t, Capacity> ring_{};
    std::array<uint8_t, Capacity> check_{};
    std::array<uint8_t, Capacity> inUse_{};
    std::array<uint32_t, Capacity> prev_{};
    std::array<uint32_t, Capacity> next_{};
    uint32_t read_ = 0;
    uint32_t write_ = 0;
    uint32_t used_ = 0;
    uint32_t head_ = kNoSlot;
    uint32_t tail_ = kNoSlot;
    uint32_t cursor_ = kNoSlot;
    uint32_t visits_ = 0;
    uint8_t identity_;
    EmCriticalSection lock_;
};

}  // namespace Prelk::Eva
