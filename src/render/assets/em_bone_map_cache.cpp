/*
 * Translates the bone numbers of one skeleton into those of the animations that drive it. The
 * cache object and its maps, each followed by its track array, lie in one block, so lookups only
 * rewrite memory set aside by Create. Get answers with the shared identity map, a map found in the
 * ring, or a slot rebuilt by bone name. A returned map therefore keeps its contents only until its
 * slot is rebuilt, sixteen misses later.
 */
#include "render/assets/em_bone_map_cache.h"

#include <new>

#include "engine/em_heap.h"

namespace Prelk::Eva {
namespace {

// Rounds up to a multiple of 16: 20 gives 32, and 32 stays 32.
constexpr std::size_t Align16(std::size_t n) {
    return (n + 15) & ~std::size_t{15};
}

std::size_t MapStride(int32_t boneCount) {
    return Align16(sizeof(EmBoneMap)) + Align16(sizeof(int32_t) * static_cast<std::size_t>(boneCount));
}

}  // namespace

EmIdentityBoneMap* EmIdentityBoneMap::GetInstance() {
    static EmIdentityBoneMap instance;
    return &instance;
}

void EmBoneMap::Rebuild(const EmSkeleton& skeleton, const EmSkeleton& animation) {
    rebuild_ = true;
    identity_ = false;
    stamp_[0] = animation.GetIdentity()[0];
    stamp_[1] = animation.GetIdentity()[1];
    bool identity = true;
    for (int32_t i = 0; i < boneCount_; ++i) {
        tracks_[i] = animation.FindBone(skeleton.GetBoneName(i));
        // Only the model's bones are compared, so an animation with extra bones after them still
        // counts as identity.
        if (tracks_[i] != i) identity = false;
    }
    identity_ = identity;
    rebuild_ = false;
}

std::size_t EmBoneMapCache::GetSize(const EmSkeleton& skeleton) {
    return Align16(sizeof(EmBoneMapCache)) + kMapCount * MapStride(skeleton.GetBoneCount());
}

EmBoneMapCache::EmBoneMapCache(const EmSkeleton* skeleton, uint8_t* maps, bool owns)
    : skeleton_(skeleton), maps_(maps), mapStride_(MapStride(skeleton->GetBoneCount())), owns_(owns) {
    for (int32_t i = 0; i < kMapCount; ++i) {
        uint8_t* at = maps_ + i * mapStride_;
        new (at) EmBoneMap(reinterpret_cast<int32_t*>(at + Align16(sizeof(EmBoneMap))),
                           skeleton->GetBoneCount());
    }
}

EmBoneMapCache* EmBoneMapCache::Create(void* memory, const EmSkeleton* skeleton) {
    const bool owns = memory == nullptr;
    if (owns) memory = EmHeap::GetInstance()->Alloc(GetSize(*skeleton), "EmBoneMapCache", __LINE__);
    if (memory == nullptr) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(memory);
    return new (block) EmBoneMapCache(skeleton, block + Align16(sizeof(EmBoneMapCache)), owns);
}

void EmBoneMapCache::Release() {
    for (int32_t i = 0; i < kMapCount; ++i) Map(i)->Destroy();
    if (owns_) EmHeap::GetInstance()->Free(this);
}

EmBoneMap* EmBoneMapCache::Map(int32_t index) const {
    return std::launder(reinterpret_cast<EmBoneMap*>(maps_ + index * mapStride_));
}

const IEmBoneMap* EmBoneMapCache::Get(const EmSkeleton& animation) {
    // Equal words with a different bone count cannot be the same skeleton: mapping bone i to
    // itself would read past the animation's records, so such a pair is mapped by name.
    if (skeleton_->HasIdentity(animation.GetIdentity()) &&
        skeleton_->GetBoneCount() == animation.GetBoneCount())
        return EmIdentityBoneMap::GetInstance();
    // The tail slot itself is not searched, so at most fifteen maps can be found.
    for (int32_t i = head_; i != tail_; i = (i + 1) % kMapCount)
        if (Map(i)->Matches(animation.GetIdentity()) && !Map(i)->NeedsRebuild()) return Map(i);
    EmBoneMap* map = Map(tail_);
    map->Rebuild(*skeleton_, animation);
    tail_ = (tail_ + 1) % kMapCount;
    // Equal indices mean an empty ring, so the head must move on: the sixteenth miss wraps the
    // tail to 0 and pushes the head to 1, dropping the oldest map from the search.
    if (tail_ == head_) head_ = (head_ + 1) % kMapCount;
    return map;
}

}  // namespace Prelk::Eva
