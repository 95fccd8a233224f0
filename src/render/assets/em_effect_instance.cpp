#include "render/assets/em_effect_instance.h"

#include <cstring>

#include "engine/em_bytes.h"

namespace Prelk::Eva {

int32_t EmEffectInstance::Init(const void* data, EmEffectComponentAllocator* allocator,
                               uint32_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || allocator == nullptr) return -1;
    const uint32_t version = EmReadLe32(bytes + 4);
    if (version < 0x10000u || version > 0x1FFFFu) return -1;
    uint16_t smallWanted = 0, largeWanted = 0;
    std::memcpy(&smallWanted, bytes + 8, 2);
    std::memcpy(&largeWanted, bytes + 10, 2);
    if (smallWanted > kEmEffectMaxComponents || largeWanted > kEmEffectMaxComponents) return -1;
    state_ = EmEffectInstanceState{seed, 0, 0.0f, 0, 0, 0};
    for (; smallCount_ < smallWanted; ++smallCount_) {
        small_[smallCount_] = allocator->AllocSmall();
        if (small_[smallCount_] == nullptr) break;
    }
    for (; largeCount_ < largeWanted; ++largeCount_) {
        large_[largeCount_] = allocator->AllocLarge();
        if (large_[largeCount_] == nullptr) break;
    }
    if (smallCount_ < smallWanted || largeCount_ < largeWanted) {
        ReleaseComponents(allocator);
        return -1;
    }
    return 0;
}

void EmEffectInstance::ReleaseComponents(EmEffectComponentAllocator* allocator) {
    for (uint32_t i = 0; i < smallCount_; ++i) allocator->FreeSmall(small_[i]);
    for (uint32_t i = 0; i < largeCount_; ++i) allocator->FreeLarge(large_[i]);
    smallCount_ = largeCount_ = 0;
}

void EmEffectInstance::Update(float step) {
    ++state_.updates;
    if (state_.stopped == 0) state_.frame += step;
}

void EmEffectInstance::Stop() {
    state_.stopped = 1;
}

void EmEffectInstance::Draw(EmRenderView*, uint32_t mode, const float*, const EmEffectDrawParams&) {
    ++state_.draws;
    state_.lastDrawMode = mode;
}

}  // namespace Prelk::Eva
