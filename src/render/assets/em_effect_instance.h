// A particle-effect instance: one compiled effect ("#EME" data) playing. This is the least form
// of the instance: it checks the data's version word, takes its component objects from the
// effect manager's small and large pools, and records its updates, stops and draws in a state
// that saves and restores; emitters and particles are not simulated yet.
//
// "#EME" data as read here (little-endian): "#EME", u32 version (0x10000 to 0x1FFFF), u16 small
// component count, u16 large component count (each at most kEmEffectMaxComponents).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Eva {

class EmRenderView;

inline constexpr uint32_t kEmEffectMaxComponents = 8;
inline constexpr std::size_t kEmEffectHeaderSize = 12;

// Hands out the component objects of the manager's pools 1 (small) and 2 (large); null when the
// pool is exhausted.
class EmEffectComponentAllocator {
public:
    virtual ~EmEffectComponentAllocator() = default;
    virtual void* AllocSmall() = 0;
    virtual void* AllocLarge() = 0;
    virtual void FreeSmall(void* item) = 0;
    virtual void FreeLarge(void* item) = 0;
};

// The draw parameter block: a flags word, three words, nine ARGB colours.
struct EmEffectDrawParams {
    uint32_t words[13];
};
static_assert(sizeof(EmEffectDrawParams) == 52);

// The part of an instance's state that a save copies.
struct EmEffectInstanceState {
    uint32_t seed;
    uint32_t updates;
    float frame;
    uint32_t stopped;
    uint32_t draws;
    uint32_t lastDrawMode;
};
static_assert(sizeof(EmEffectInstanceState) == 24);

class EmEffectInstance {
public:
    EmEffectInstance() = default;
    ~EmEffectInstance() = default;
    EmEffectInstance(const EmEffectInstance&) = delete;
    EmEffectInstance& operator=(const EmEffectInstance&) = delete;

    // 0, or -1 when the version word is out of range or a component cannot be had (whatever was
    // taken is given back).
    int32_t Init(const void* data, EmEffectComponentAllocator* allocator, uint32_t seed);
    void ReleaseComponents(EmEffectComponentAllocator* allocator);
    void Update(float step);
    void Stop();
    void Draw(EmRenderView* view, uint32_t mode, const float* vector,
              const EmEffectDrawParams& params);

    uint32_t GetStateSize() const { return sizeof(EmEffectInstanceState); }
    void SaveState(EmEffectInstanceState* out) const { *out = state_; }
    void LoadState(const EmEffectInstanceState& in) { state_ = in; }
    const EmEffectInstanceState& GetState() const { return state_; }
    uint32_t GetSmallCount() const { return smallCount_; }
    uint32_t GetLargeCount() const { return largeCount_; }

    // Set and read by the manager.
    EmEffectInstance* prev = nullptr;
    EmEffectInstance* next = nullptr;
    uint32_t typeWord = 0;
    int32_t priority = 0;

private:
    EmEffectInstanceState state_{};
    void* small_[kEmEffectMaxComponents] = {};
    void* large_[kEmEffectMaxComponents] = {};
    uint32_t smallCount_ = 0;
    uint32_t largeCount_ = 0;
};

}  // namespace Prelk::Eva
