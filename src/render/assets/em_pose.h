// The per-bone records of skeletal posing and the pose block: one frame of a model instance's
// matrices (world, inverse world, bones, skinning), mesh words and material override records.
// A bone control record has exactly the layout of the records an animation evaluates, so
// applying an animation to a model is a copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Eva {

// Bits of a control record's flags word (and of an animation output record's).
inline constexpr uint32_t kEmBoneTranslation = 0x1;
inline constexpr uint32_t kEmBoneRotation = 0x2;
inline constexpr uint32_t kEmBoneScale = 0x4;
inline constexpr uint32_t kEmBoneTranslationAbsolute = 0x10000;
inline constexpr uint32_t kEmBoneRotationAbsolute = 0x20000;
inline constexpr uint32_t kEmBoneScaleAbsolute = 0x40000;
inline constexpr uint32_t kEmBoneIkControlled = 0x10000000;
inline constexpr uint32_t kEmBoneIkPole = 0x20000000;
inline constexpr uint32_t kEmBoneIkSolved = 0x40000000;
inline constexpr uint32_t kEmBoneComputed = 0x80000000;

// 64 bytes: flags, the animated word (bit 0 the applied animation drove the bone, bit 1 a
// blended-in one did), translation, rotation as Euler degrees about X, Y, Z, and scale.
struct alignas(16) EmBoneControl {
    uint32_t flags = 0;
    uint32_t animated = 0;
    uint32_t unused[2] = {};
    float translation[4] = {};
    float rotation[4] = {};
    float scale[4] = {};
};
static_assert(sizeof(EmBoneControl) == 64);

// 48 bytes: a bone's model-space translation, rotation quaternion (x, y, z, w) and scale.
struct alignas(16) EmBoneTransform {
    float translation[4] = {};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(EmBoneTransform) == 48);

// One material slot's overrides in a pose: when mask bit n is set, value n replaces the
// material's default for that value.
struct alignas(16) EmMaterialOverride {
    uint32_t mask = 0;
    uint32_t unused[3] = {};
    float values[8][4] = {};
};
static_assert(sizeof(EmMaterialOverride) == 144);

// Sections of a pose, for CopyFrom and the pose ring.
inline constexpr uint32_t kEmPoseWorld = 0x1;
inline constexpr uint32_t kEmPoseInverseWorld = 0x2;
inline constexpr uint32_t kEmPoseBones = 0x4;
inline constexpr uint32_t kEmPoseSkinning = 0x8;
inline constexpr uint32_t kEmPoseMeshWords = 0x10;
inline constexpr uint32_t kEmPoseOverrides = 0x20;
inline constexpr uint32_t kEmPoseAll = 0x3F;

// A self-describing block: this 48-byte header of byte offsets and counts, then the world matrix
// at 48, the inverse world matrix at 112, the bone matrices at 176, the skinning matrices after
// them, the mesh words, and the override records on a 16-byte boundary; the whole block is a
// multiple of 128 bytes.
class EmPose {
public:
    static constexpr uint32_t kWorldOffset = 48;
    static constexpr uint32_t kInverseWorldOffset = 112;
    static constexpr uint32_t kBonesOffset = 176;
    // Block bytes for these counts.
    static std::size_t ComputeSize(int32_t bones, int32_t meshes, int32_t slots);
    // Lays the block out in `storage` (ComputeSize bytes, 16-byte aligned; borrowed) or in a new
    // engine-heap block (owned); identity matrices, zero mesh words and overrides, skinning flag
    // clear. Null when the heap has no room.
    static EmPose* Create(int32_t bones, int32_t meshes, int32_t slots, void* storage = nullptr);
    // Frees an owned block; a borrowed one is left alone.
    void Free();
    // Copies the sections named by mask (the smaller of the two counts of each).
    void CopyFrom(const EmPose& source, uint32_t mask);

    EmMatrix* GetWorld() { return At<EmMatrix>(worldOffset_); }
    const EmMatrix* GetWorld() const { return At<EmMatrix>(worldOffset_); }
    EmMatrix* GetInverseWorld() { return At<EmMatrix>(inverseOffset_); }
    const EmMatrix* GetInverseWorld() const { return At<EmMatrix>(inverseOffset_); }
    // Null for a pose without bones.
    EmMatrix* GetBones() { return bonesOffset_ != 0 ? At<EmMatrix>(bonesOffset_) : nullptr; }
    const EmMatrix* GetBones() const { return bonesOffset_ != 0 ? At<EmMatrix>(bonesOffset_) : nullptr; }
    EmMatrix* GetSkinning() { return skinOffset_ != 0 ? At<EmMatrix>(skinOffset_) : nullptr; }
    const EmMatrix* GetSkinning() const { return skinOffset_ != 0 ? At<EmMatrix>(skinOffset_) : nullptr; }
    // Null without meshes / slots.
    int32_t* GetMeshWords() { return meshOffset_ != 0 ? At<int32_t>(meshOffset_) : nullptr; }
    const int32_t* GetMeshWords() const { return meshOffset_ != 0 ? At<int32_t>(meshOffset_) : nullptr; }
    // The writable records: the caller may write any of them.
    EmMaterialOverride* GetOverrides() {
        overrideExtent_ = slotCount_;
        return overrideOffset_ != 0 ? At<EmMaterialOverride>(overrideOffset_) : nullptr;
    }
    // The writable records for a caller that writes only the first `count` of them.
    EmMaterialOverride* WriteOverrides(int32_t count) {
        if (count > overrideExtent_) overrideExtent_ = count < slotCount_ ? count : slotCount_;
        return overrideOffset_ != 0 ? At<EmMaterialOverride>(overrideOffset_) : nullptr;
    }
    const EmMaterialOverride* GetOverrides() const {
        return overrideOffset_ != 0 ? At<EmMaterialOverride>(overrideOffset_) : nullptr;
    }
    int32_t GetBoneCount() const { return boneCount_; }
    int32_t GetMeshCount() const { return meshCount_; }
    int32_t GetSlotCount() const { return slotCount_; }
    int32_t IsSkinned() const { return skinned_; }
    void SetSkinned(int32_t skinned) { skinned_ = skinned; }
    bool OwnsStorage() const { return owns_ != 0; }

private:
    EmPose() = default;
    template <typename T>
    T* At(uint32_t offset) const {
        return reinterpret_cast<T*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + offset);
    }
    uint32_t worldOffset_ = kWorldOffset;
    uint32_t inverseOffset_ = kInverseWorldOffset;
    uint32_t bonesOffset_ = 0;
    uint32_t skinOffset_ = 0;
    uint32_t meshOffset_ = 0;
    uint32_t overrideOffset_ = 0;
    int32_t boneCount_ = 0;
    int32_t meshCount_ = 0;
    int32_t slotCount_ = 0;
    int32_t skinned_ = 0;
    int32_t owns_ = 0;
    // Every override record from this one on is all zero bytes. A model has room for hundreds of
    // slots and animates a few, so copying a frame forward copies only the records in use.
    int32_t overrideExtent_ = 0;
};
static_assert(sizeof(EmPose) == EmPose::kWorldOffset);

}  // namespace Prelk::Eva
