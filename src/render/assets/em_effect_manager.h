// The effect instance manager: particle-effect instances, their nodes and their particles come
// from three fixed pools (instances; pool 1 nodes; pool 2 particles), not from the heap. Live
// instances are kept in one list ordered by priority; update, stop, draw and destroy reach one
// instance or every instance whose type word matches a mask (bits 16-31 groups, 0-15 types).
// Instances may be made on the resource thread (stage set-up scripts run there), so every list
// operation takes the manager's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/em_random.h"
#include "engine/em_sync.h"
#include "render/assets/em_effect_instance.h"

namespace Prelk::Eva {

// A fixed pool: `capacity` items of one size and a stack of free item numbers after them.
class EmFixedPool {
public:
    EmFixedPool() = default;
    ~EmFixedPool() { Free(); }
    EmFixedPool(const EmFixedPool&) = delete;
    EmFixedPool& operator=(const EmFixedPool&) = delete;

    // Bytes a pool of that many items needs: the items and a 32-bit stack entry each.
    static std::size_t GetMemorySize(uint32_t itemSize, uint32_t capacity) {
        return static_cast<std::size_t>(itemSize + 4) * capacity;
    }
    // Frees the pool, then lays it out in `storage` (kept by the caller) or in a block of its
    // own; false when no block can be had.
    bool Setup(uint32_t itemSize, uint32_t capacity, void* storage);
    void Free();
    // Null when every item is used.
    void* Take();
    // Ignored for null, an item outside the pool or one not taken.
    void Give(void* item);
    bool IsTaken(const void* item) const;
    // Capacity, used and peak to zero (nothing can be taken until the next Setup).
    void Reset() { capacity_ = used_ = peak_ = 0; }
    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetUsed() const { return used_; }
    uint32_t GetPeak() const { return peak_; }

private:
    // Item number of a pointer inside the pool at an item's start, else -1.
    int64_t IndexOf(const void* item) const;

    uint8_t* owned_ = nullptr;
    uint8_t* items_ = nullptr;
    std::unique_ptr<uint8_t[]> taken_;
    uint32_t* stack_ = nullptr;
    uint32_t itemSize_ = 0;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;
    uint32_t peak_ = 0;
};

struct EmEffectCapacities {
    uint32_t instances;
    uint32_t small;
    uint32_t large;
};

// Items sized to the objects they hold, 16-byte aligned (particles in whole cache lines).
inline constexpr uint32_t kEmEffectInstanceSize =
    static_cast<uint32_t>(sizeof(EmEffectInstance) + 15) & ~15u;
inline constexpr uint32_t kEmEffectSmallSize = EmEffectNodePools::kNodeItemSize;
inline constexpr uint32_t kEmEffectLargeSize = EmEffectNodePools::kParticleItemSize;
static_assert(sizeof(EmEffectInstance) <= kEmEffectInstanceSize);
static_assert(kEmEffectInstanceSize % 16 == 0 && kEmEffectSmallSize % 16 == 0 &&
              kEmEffectLargeSize % 64 == 0);

// Mask modes: 0 any selected type, 1 every selected type.
inline constexpr int32_t kEmMaskAny = 0;
inline constexpr int32_t kEmMaskAll = 1;

class EmEffectManager {
public:
    static EmEffectManager* GetInstance();
    EmEffectManager();
    ~EmEffectManager();
    EmEffectManager(const EmEffectManager&) = delete;
    EmEffectManager& operator=(const EmEffectManager&) = delete;

    // 0 when any capacity is 0; otherwise the three pools (in `storage`, laid out pool 0, 1, 2,
    // when given) and 1.
    int32_t Init(const EmEffectCapacities& capacities, void* storage);
    static std::size_t GetMemorySize(const EmEffectCapacities& capacities);
    void Shutdown();
    // Unlinks every instance (without destroying it) and empties the pools' counts.
    void Reset();
    bool IsInitialized() const { return pools_[0].GetCapacity() != 0; }

    // Null for null data, a full instance pool or data the instance refuses (the nodes it made
    // go back). The data is a block that passed EmeValidate (render/assets/em_effect_format.h).
    EmEffectInstance* CreateInstance(const void* data, uint32_t typeWord, int32_t priority);
    void DestroyInstance(EmEffectInstance* instance);
    void StopInstance(EmEffectInstance* instance);
    // The matrix the caller passes (a base or world matrix) is the instance's view matrix.
    void UpdateInstance(EmEffectInstance* instance, const EmMatrix& view);
    void DrawInstance(EmRenderView* view, EmEffectInstance* instance);
    void DestroyByMask(uint32_t mask, int32_t mode);
    void StopByMask(uint32_t mask, int32_t mode);
    void UpdateByMask(uint32_t mask, int32_t mode, const EmMatrix& view);
    void DrawByMask(uint32_t mask, int32_t mode, EmRenderView* view);
    // Older callers without a matrix: the identity.
    void UpdateInstance(EmEffectInstance* instance, float) { UpdateInstance(instance, Identity()); }
    void UpdateByMask(uint32_t mask, int32_t mode, float) { UpdateByMask(mask, mode, Identity()); }
    EmEffectNodePools* GetNodePools() { return &nodePools_; }
    // Whether a type word is selected by the mask in that mode (other modes select nothing).
    static bool Matches(uint32_t typeWord, uint32_t mask, int32_t mode);

    void SetDrawMode(uint32_t mode, const float* vector);
    void SetDrawParams(const EmEffectDrawParams& params);
    const EmEffectDrawParams& GetDrawParams() const { return drawParams_; }
    uint32_t GetDrawMode() const { return drawMode_; }
    // The reference point of draw mode 1.
    const float* GetDrawVector() const { return drawVector_; }
    void GetCapacities(uint32_t out[3]) const;
    void GetUsedCounts(uint32_t out[3]) const;
    void GetPeakCounts(uint32_t out[3]) const;

    // The live list in order (for tests and walkers outside the lock: the list may change).
    EmEffectInstance* GetFirst() const { return first_; }
    uint32_t GetCount() const { return count_; }

private:
    static const EmMatrix& Identity();
    void Unlink(EmEffectInstance* instance);
    void DestroyLocked(EmEffectInstance* instance);
    template <typename F>
    void ForEachMatching(uint32_t mask, int32_t mode, F&& f);

    EmEffectCapacities capacities_{};
    EmFixedPool pools_[3];
    EmEffectInstance* first_ = nullptr;
    uint32_t count_ = 0;
    EmEffectNodePools nodePools_;
    // Visual only: outside the battle's state, so it never reaches a replay or a state hash.
    EmRandom random_{0};
    uint32_t drawMode_ = 0;
    float drawVector_[4] = {};
    EmEffectDrawParams drawParams_;
    EmCriticalSection lock_;
};

}  // namespace Prelk::Eva
