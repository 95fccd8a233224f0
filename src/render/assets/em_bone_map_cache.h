// Bone maps: for each bone of a model's skeleton, the bone of the same name in an animation's
// skeleton, so one animation drives any model whose bones share its names. Each model instance
// (and each animation player, for blending) keeps a cache of sixteen maps in a ring so that
// switching between animations does not rebuild a map every frame; a lookup never allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/assets/em_model_skeleton.h"

namespace Prelk::Eva {

class IEmBoneMap {
public:
    virtual void Destroy() = 0;
    // The animation bone that drives model bone `bone`; -1 when none does.
    virtual int32_t GetTrack(int32_t bone) const = 0;
    virtual bool IsIdentity() const = 0;

protected:
    ~IEmBoneMap() = default;
};

// The one map shared by every skeleton and animation made for the same bones.
class EmIdentityBoneMap final : public IEmBoneMap {
public:
    static EmIdentityBoneMap* GetInstance();
    void Destroy() override {}
    int32_t GetTrack(int32_t bone) const override { return bone; }
    bool IsIdentity() const override { return true; }
};

class EmBoneMap final : public IEmBoneMap {
public:
    EmBoneMap(int32_t* tracks, int32_t boneCount) : tracks_(tracks), boneCount_(boneCount) {}
    void Destroy() override { identity_ = false; }
    int32_t GetTrack(int32_t bone) const override {
        return bone >= 0 && bone < boneCount_ ? tracks_[bone] : -1;
    }
    bool IsIdentity() const override { return identity_; }
    bool Matches(const uint32_t stamp[2]) const {
        return stamp_[0] == stamp[0] && stamp_[1] == stamp[1];
    }
    void Rebuild(const EmSkeleton& skeleton, const EmSkeleton& animation);
    bool NeedsRebuild() const { return rebuild_; }

private:
    int32_t* tracks_;
    int32_t boneCount_;
    uint32_t stamp_[2] = {};
    bool identity_ = false;
    bool rebuild_ = true;
};

class EmBoneMapCache {
public:
    static constexpr int32_t kMapCount = 16;
    // Bytes the cache needs when built inside its owner's block.
    static std::size_t GetSize(const EmSkeleton& skeleton);
    // Builds the cache in `memory` (GetSize bytes, 16-byte aligned; not owned) or, when memory is
    // null, in a block of the engine heap that the cache owns. The skeleton must outlive it.
    // Null when the heap has no room.
    static EmBoneMapCache* Create(void* memory, const EmSkeleton* skeleton);
    // Destroys the maps and frees the block when the cache owns it.
    void Release();

    // The map for an animation skeleton. The same identity words and bone count give the shared
    // identity map; otherwise the ring is searched from head to tail, and a miss rebuilds the
    // map at the tail (the oldest one once the ring is full).
    const IEmBoneMap* Get(const EmSkeleton& animation);
    int32_t GetHead() const { return head_; }
    int32_t GetTail() const { return tail_; }

private:
    EmBoneMapCache(const EmSkeleton* skeleton, uint8_t* maps, bool owns);
    EmBoneMap* Map(int32_t index) const;
    const EmSkeleton* skeleton_;
    uint8_t* maps_;
    std::size_t mapStride_;
    int32_t head_ = 0;
    int32_t tail_ = 0;
    bool owns_;
};

}  // namespace Prelk::Eva
