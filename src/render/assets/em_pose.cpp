/*
 * Lays out, fills and copies a pose held in one contiguous block, whose sections are found by byte
 * offsets from its start. ComputeSize and Create must agree on the order and size of the sections,
 * so a change to one needs the same change in the other. Create zeroes the block first, which is
 * what lets overrideExtent_ start at 0. CopyFrom relies on that extent to touch only the override
 * records in use.
 */
#include "render/assets/em_pose.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/em_heap.h"

namespace Prelk::Eva {
namespace {

// Rounds up to a multiple of `to`: 20 to 16 gives 32, while 0 and exact multiples stay as they
// are.
constexpr std::size_t Round(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// One 4-byte word per mesh, padded so that the override records behind them keep their 16-byte
// alignment: 5 meshes take 32 bytes, not 20.
std::size_t MeshWordBytes(int32_t meshes) {
    return Round(4 * static_cast<std::size_t>(meshes), 16);
}

}  // namespace

std::size_t EmPose::ComputeSize(int32_t bones, int32_t meshes, int32_t slots) {
    // Each bone takes two 64-byte matrices. With 2 bones, 3 meshes and 1 slot: 176 + 256 + 16 +
    // 144 = 592, rounded up to 640.
    return Round(kBonesOffset + 128 * static_cast<std::size_t>(bones) + MeshWordBytes(meshes) +
                     sizeof(EmMaterialOverride) * static_cast<std::size_t>(slots),
                 128);
}

EmPose* EmPose::Create(int32_t bones, int32_t meshes, int32_t slots, void* storage) {
    const std::size_t size = ComputeSize(bones, meshes, slots);
    const bool owns = storage == nullptr;
    if (owns) storage = EmHeap::GetInstance()->Alloc(size, "EmPose", __LINE__);
    if (storage == nullptr) return nullptr;
    std::memset(storage, 0, size);
    EmPose* pose = new (storage) EmPose();
    pose->boneCount_ = bones;
    pose->meshCount_ = meshes;
    pose->slotCount_ = slots;
    pose->owns_ = owns ? 1 : 0;
    const uint32_t bonesEnd = kBonesOffset + 128u * static_cast<uint32_t>(bones);
    if (bones > 0) {
        pose->bonesOffset_ = kBonesOffset;
        pose->skinOffset_ = kBonesOffset + 64u * static_cast<uint32_t>(bones);
    }
    if (meshes > 0) pose->meshOffset_ = bonesEnd;
    if (slots > 0) pose->overrideOffset_ = bonesEnd + static_cast<uint32_t>(MeshWordBytes(meshes));
    EmMatrixIdentity(*pose->GetWorld());
    EmMatrixIdentity(*pose->GetInverseWorld());
    // GetBones and GetSkinning return null until their offsets are set, so this loop has to follow
    // the assignments above.
    for (int32_t b = 0; b < bones; ++b) {
        EmMatrixIdentity(pose->GetBones()[b]);
        EmMatrixIdentity(pose->GetSkinning()[b]);
    }
    return pose;
}

void EmPose::Free() {
    if (owns_ != 0) {
        this->~EmPose();
        EmHeap::GetInstance()->Free(this);
    }
}

void EmPose::CopyFrom(const EmPose& source, uint32_t mask) {
    if (&source == this) return;
    if ((mask & kEmPoseWorld) != 0) *GetWorld() = *source.GetWorld();
    if ((mask & kEmPoseInverseWorld) != 0) *GetInverseWorld() = *source.GetInverseWorld();
    const int32_t bones = std::min(boneCount_, source.boneCount_);
    if ((mask & kEmPoseBones) != 0 && bones > 0)
        std::memcpy(GetBones(), source.GetBones(), 64 * static_cast<std::size_t>(bones));
    if ((mask & kEmPoseSkinning) != 0) {
        if (bones > 0)
            std::memcpy(GetSkinning(), source.GetSkinning(), 64 * static_cast<std::size_t>(bones));
        // The flag goes with the skinning section even when there are no bones to copy.
        skinned_ = source.skinned_;
    }
    if ((mask & kEmPoseMeshWords) != 0 && meshOffset_ != 0 && source.meshOffset_ != 0)
        std::memcpy(GetMeshWords(), source.GetMeshWords(),
                    std::min(MeshWordBytes(meshCount_), MeshWordBytes(source.meshCount_)));
    const int32_t slots = std::min(slotCount_, source.slotCount_);
    if ((mask & kEmPoseOverrides) != 0 && slots > 0) {
        // Records past both extents are zero on both sides already; past the source's extent
        // the source is zero, so those of ours in use are cleared.
        const int32_t copied = std::min(source.overrideExtent_, slots);
        // With 8 slots on both sides, our extent 5 and the source's 2, records 0 and 1 are copied,
        // 2 to 4 are zeroed and the extent becomes 2.
        const int32_t cleared = std::max(std::min(overrideExtent_, slots), copied);
        // Not through GetOverrides(), whose writable form would raise overrideExtent_ to the full
        // slot count.
        auto* records = At<EmMaterialOverride>(overrideOffset_);
        std::memcpy(static_cast<void*>(records), source.GetOverrides(),
                    sizeof(EmMaterialOverride) * static_cast<std::size_t>(copied));
        std::memset(static_cast<void*>(records + copied), 0,
                    sizeof(EmMaterialOverride) * static_cast<std::size_t>(cleared - copied));
        // Records past `slots` are left as they were.
        overrideExtent_ = overrideExtent_ > slots ? overrideExtent_ : copied;
    }
}

}  // namespace Prelk::Eva
