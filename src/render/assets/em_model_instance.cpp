/*
 * Builds one posed model and runs its frames. Construct lays the instance, its ring of poses and
 * its per-bone arrays into a single heap block, and Destroy takes that block down. In each frame
 * AdvancePose opens a ring slot, ApplyAnimation fills its bone matrices or material overrides, and
 * CommitPose derives the skinning matrices and closes it for GetPose to hand out. The flag
 * committed_ is the gate: AdvancePose does nothing while a frame is open and CommitPose nothing
 * once it is closed, so several animations applied in one frame share one slot.
 */
#include "render/assets/em_model_instance.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "engine/em_heap.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_material_set.h"

namespace Prelk::Eva {
namespace {

constexpr std::size_t Align16(std::size_t n) {
    // Adding 15 and clearing the low four bits rounds up: 20 becomes 35 and then 32, while 0 and
    // 32 stay as they are.
    return (n + 15) & ~std::size_t{15};
}

// destination = (a x b) transposed, the skinning matrix as the shader's registers take it. Each
// row's four products are summed left to right as EmMatrixMultiply sums them, so the floats are
// the same; the transpose happens in registers instead of a pass over the stored matrix.
void MultiplyTransposed(EmMatrix& destination, const EmMatrix& a, const EmMatrix& b) {
#if defined(__SSE2__)
    const __m128 b0 = _mm_loadu_ps(b.m[0]);
    const __m128 b1 = _mm_loadu_ps(b.m[1]);
    const __m128 b2 = _mm_loadu_ps(b.m[2]);
    const __m128 b3 = _mm_loadu_ps(b.m[3]);
    __m128 rows[4];
    for (int r = 0; r < 4; ++r) {
        // Element (r, c) of a is spread over four lanes and scales row c of b, so rows[r] ends as
        // row r of the product. Regrouping these additions could change the last bits of the
        // floats.
        __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[r][0]), b0),
                                _mm_mul_ps(_mm_set1_ps(a.m[r][1]), b1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a.m[r][2]), b2));
        rows[r] = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a.m[r][3]), b3));
    }
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
    for (int r = 0; r < 4; ++r) _mm_storeu_ps(destination.m[r], rows[r]);
#else
    EmMatrixMultiply(destination, a, b);
    destination.Transpose();
#endif
}

}  // namespace

EmModel* EmModel::Create(const void* data, std::size_t size, int32_t extraFrames) {
    return EmModelFactory::GetInstance()->CreateModel(data, size, extraFrames);
}

// Works in two passes: the first only adds up section offsets, so one allocation covers
// everything, and the second builds the objects at those offsets. A failed allocation returns null
// before anything has been constructed.
EmModel* EmModel::Construct(EmModelResource* resource, int32_t extraFrames) {
    // A negative count is taken as none, so the ring has at least three slots: -2 gives depth 3,
    // and 2 gives depth 5.
    if (extraFrames < 0) extraFrames = 0;
    const int32_t depth = extraFrames + 3;
    const int32_t bones = resource->GetBoneCount();
    const int32_t meshes = resource->GetMeshCount();
    const int32_t slots = resource->GetMaterialSlotCount();
    const int32_t lists = resource->GetTriangleListCount();
    const std::size_t poseBytes = Align16(EmPose::ComputeSize(bones, meshes, slots));
    const std::size_t b = static_cast<std::size_t>(bones);
    // The running offset stays a multiple of 16, because each section's size is rounded up before
    // it is added. A new section must be added here in the same way, before the allocation takes
    // the total.
    std::size_t at = Align16(sizeof(EmModel));
    const std::size_t ringAt = at;
    at += Align16(sizeof(EmPose*) * static_cast<std::size_t>(depth));
    const std::size_t posesAt = at;
    at += poseBytes * static_cast<std::size_t>(depth);
    const std::size_t transformsAt = at;
    at += Align16(sizeof(EmBoneTransform) * b);
    const std::size_t controlsAt = at;
    at += Align16(sizeof(EmBoneControl) * b);
    const std::size_t cacheAt = at;
    at += Align16(EmBoneMapCache::GetSize(resource->GetSkeleton()));
    const std::size_t bindsAt = at;
    at += Align16(sizeof(BindBone) * b);
    const std::size_t scratchAt = at;
    at += Align16(sizeof(int32_t) * b);
    const std::size_t materialsAt = at;
    at += Align16(sizeof(int32_t) * static_cast<std::size_t>(lists));
    auto* block = static_cast<uint8_t*>(EmHeap::GetInstance()->Alloc(at, "EmModel", __LINE__));
    if (block == nullptr) return nullptr;
    EmModel* model = new (block) EmModel(resource);
    model->depth_ = depth;
    model->boneCount_ = bones;
    model->meshCount_ = meshes;
    model->slotCount_ = slots;
    model->ring_ = reinterpret_cast<EmPose**>(block + ringAt);
    const EmMatrix* bind = resource->GetBindPose();
    const bool skinned = resource->GetSkeleton().GetInverseBinds() != nullptr;
    // Every slot starts in the bind pose, so bone matrices read before any animation has been
    // applied are already filled.
    for (int32_t i = 0; i < depth; ++i) {
        EmPose* pose = EmPose::Create(bones, meshes, slots, block + posesAt + poseBytes * i);
        for (int32_t k = 0; k < bones; ++k) {
            pose->GetBones()[k] = bind[k];
            if (skinned) pose->GetSkinning()[k] = bind[k];
        }
        model->ring_[i] = pose;
    }
    model->transforms_ = reinterpret_cast<EmBoneTransform*>(block + transformsAt);
    model->controls_ = reinterpret_cast<EmBoneControl*>(block + controlsAt);
    for (int32_t k = 0; k < bones; ++k) {
        new (&model->transforms_[k]) EmBoneTransform();
        new (&model->controls_[k]) EmBoneControl();
    }
    model->boneMaps_ = EmBoneMapCache::Create(block + cacheAt, &resource->GetSkeleton());
    auto* binds = reinterpret_cast<BindBone*>(block + bindsAt);
    for (int32_t k = 0; k < bones; ++k) {
        const EmSkeleton& skeleton = resource->GetSkeleton();
        EmMatrix local;
        skeleton.GetLocalMatrix(k, &local.m[0][0]);
        BindBone* bind = new (&binds[k]) BindBone();
        EmQuaternionFromMatrix(bind->rotation, local);
        // Takes all four floats of row 3, the fourth included, which makes 16 bytes.
        std::memcpy(bind->translation, local.m[3], 16);
        bind->parent = skeleton.GetParent(k);
        bind->fileFlags = skeleton.GetFileFlags(k);
    }
    model->binds_ = binds;
    model->scratch_ = reinterpret_cast<int32_t*>(block + scratchAt);
    model->materials_ = reinterpret_cast<int32_t*>(block + materialsAt);
    std::fill(model->materials_, model->materials_ + lists, -1);
    const EmSkeleton& skeleton = resource->GetSkeleton();
    // A bone named Waist wins over the culling bone the skeleton names. The range check below
    // turns an index outside the bones into -1, so later code has one value to test for no culling
    // bone.
    int32_t culling = skeleton.FindBone("Waist");
    if (culling < 0) culling = skeleton.GetCullingBone();
    model->cullingBone_ = culling >= 0 && culling < bones ? culling : -1;
    return model;
}

void EmModel::Destroy() {
    // The cache and the poses lie inside the block, so they are let go before the block is freed.
    // The model sits at the block's start, which is why its own address is the one to free.
    if (boneMaps_ != nullptr) boneMaps_->Release();
    for (int32_t i = 0; i < depth_; ++i) ring_[i]->Free();
    this->~EmModel();
    EmHeap::GetInstance()->Free(this);
}

void EmModel::Release() {
    EmModelFactory::GetInstance()->DestroyModel(this);
}

uint32_t EmModel::IsBoneAnimated(int32_t bone) const {
    return bone >= 0 && bone < boneCount_ ? controls_[bone].animated : 0;
}

void EmModel::AdvancePose(uint32_t mask) {
    if (!committed_) return;
    // The frame just closed becomes the source of the copy and the next slot, wrapping at the
    // depth, becomes the open one: at depth 3, slot 2 is followed by slot 0. Sections left out of
    // the mask keep what the slot held a lap ago, so the caller must write them.
    previous_ = committedIndex_;
    committedIndex_ = current_;
    current_ = (current_ + 1) % depth_;
    ring_[current_]->CopyFrom(*ring_[committedIndex_], mask & ~kEmPoseSkinning);
    committed_ = false;
}

void EmModel::CommitPose() {
    if (committed_) return;
    EmPose* pose = ring_[current_];
    const uint8_t* inverse = GetSkeleton().GetInverseBinds();
    int32_t skinned = 0;
    if (inverse != nullptr && pose->GetSkinning() != nullptr) {
        const EmMatrix* bones = pose->GetBones();
        EmMatrix* skinning = pose->GetSkinning();
        for (int32_t b = 0; b < boneCount_; ++b) {
            EmMatrix bindInverse;
            std::memcpy(&bindInverse, inverse + 64 * static_cast<std::size_t>(b), 64);
            MultiplyTransposed(skinning[b], bindInverse, bones[b]);
        }
        skinned = 1;
    }
    pose->SetSkinned(skinned);
    filled_ = std::min(filled_ + 1, depth_);
    committed_ = true;
    // On the first commit there is no earlier frame, so the previous index names the same slot as
    // the newest one instead of staying at -1.
    previous_ = committedIndex_ >= 0 ? committedIndex_ : current_;
    committedIndex_ = current_;
}

EmPose* EmModel::GetPose(int32_t framesBack) const {
    // The inner max keeps the upper bound at 0 when no frame is closed, since std::clamp needs a
    // lower bound no greater than the upper.
    const int32_t m = std::clamp(framesBack, 0, std::max(filled_ - 1, 0));
    const int32_t index = committedIndex_ >= 0 ? committedIndex_ : current_;
    if (filled_ < 2) return ring_[index];
    // Adding the depth keeps the dividend from going negative: depth 3, index 0 and one frame back
    // give 2.
    return ring_[(depth_ + index - m) % depth_];
}

void EmModel::ResetPoseRing() {
    committedIndex_ = previous_ = -1;
    filled_ = 0;
    // The current slot stays open and is not moved, so the next AdvancePose returns at once and
    // writing goes on in it.
    committed_ = false;
}

void EmModel::SetBoneWorldMatrix(const EmMatrix& world, int32_t bone) {
    // Opening comes before the range check, so a call with a bad bone index still opens the frame.
    AdvancePose(kEmPoseAll);
    if (bone < 0 || bone >= boneCount_) return;
    EmPose* pose = GetCurrentPose();
    EmMatrixMultiply(pose->GetBones()[bone], world, *pose->GetInverseWorld());
}

void EmModel::UpdateMeshes(const EmMaterialSet* set) {
    if (set != nullptr && static_cast<int64_t>(set->GetMaterialCount()) > slotCount_) return;
    int32_t list = 0;
    for (int32_t m = 0; m < meshCount_; ++m) {
        const EmMeshView mesh = resource_->GetMesh(m);
        for (int32_t v = 0; v < mesh.VariantCount(); ++v) {
            const EmVariantView variant = mesh.Variant(v);
            for (int32_t s = 0; s < variant.SubmeshCount(); ++s) {
                const EmSubmeshView sub = variant.Submesh(s);
                // The list counter runs on across meshes, variants and submeshes and is never
                // reset, since that flat order is the index GetListMaterial takes.
                for (int32_t l = 0; l < sub.ListCount(); ++l, ++list)
                    materials_[list] = set != nullptr ? set->FindMaterial(sub.List(l).Material()) : -1;
            }
        }
    }
}

int32_t EmModel::GetDrawnVariant(int32_t mesh, const EmPose& pose) const {
    if (mesh < 0 || mesh >= meshCount_ || pose.GetMeshWords() == nullptr) return -1;
    const int32_t word = pose.GetMeshWords()[mesh];
    if (word < 0) return -1;
    return word >= resource_->GetMesh(mesh).VariantCount() ? 0 : word;
}

int32_t EmModel::GetListMaterial(int32_t list) const {
    return list >= 0 && list < resource_->GetTriangleListCount() ? materials_[list] : -1;
}

int32_t EmModel::ApplyAnimation(const EmAnimation& animation, int32_t mode) {
    if (animation.GetSelected() < 0) return 0;
    const int32_t kind = animation.GetKind();
    if (kind == kEmAnimationSkeletal) {
        // Bones are left out of the copy because ApplySkeletalAnimation computes them afresh. The
        // material branch leaves out the overrides instead and so carries the bones forward.
        AdvancePose(kEmPoseAll & ~(kEmPoseBones | kEmPoseSkinning));
        return ApplySkeletalAnimation(animation, mode);
    }
    if (kind == kEmAnimationMaterial) {
        AdvancePose(kEmPoseAll & ~(kEmPoseOverrides | kEmPoseSkinning));
        const int32_t count = std::min(slotCount_, animation.GetRecordCount());
        EmMaterialOverride* overrides = GetCurrentPose()->WriteOverrides(count);
        // Limits the copy to the smaller of the override record and the animation's record. A
        // shorter source leaves the rest at the defaults set in the loop, and a longer one cannot
        // run past the record.
        const std::size_t bytes = std::min<std::size_t>(
            sizeof(EmMaterialOverride), static_cast<std::size_t>(animation.GetStride()) * 16);
        for (int32_t i = 0; i < count && overrides != nullptr; ++i) {
            overrides[i] = EmMaterialOverride{};
            std::memcpy(static_cast<void*>(&overrides[i]), animation.GetRecord(i), bytes);
        }
        return 1;
    }
    return kind;
}

int32_t EmModel::ApplySkeletalAnimation(const EmAnimation& animation, int32_t mode) {
    animated_ = true;
    const EmSkeleton* source = animation.GetSkeleton();
    const IEmBoneMap* map = source != nullptr ? boneMaps_->Get(*source) : nullptr;
    for (int32_t b = 0; b < boneCount_; ++b) {
        // Without a source skeleton there is no map and every bone gets track -1, so mode 1 then
        // keeps all control records and other modes clear them.
        const int32_t track = map != nullptr ? map->GetTrack(b) : -1;
        if (track >= 0 && track < animation.GetRecordCount()) {
            animation.ReadBoneRecord(track, &controls_[b]);
        } else if (mode != 1) {
            controls_[b].flags = 0;
            controls_[b].animated = 0;
        }
        // A record kept from the last frame is computed again: the frame's bone matrices were
        // not copied forward when it opened.
        controls_[b].flags &= ~kEmBoneComputed;
    }
    UpdateBones();
    ApplyIk();
    return 1;
}

void EmModel::FlushPose() {
    if (animated_) ApplyIk();
}

}  // namespace Prelk::Eva
