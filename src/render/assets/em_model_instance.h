// A model instance over a shared "#EMO" resource: everything that changes per frame. The bone
// transform and control records, the ring of pose frames (the current and the previous frames
// feed motion blur), the bone map cache for the animations applied to it and the material
// bindings of its triangle lists all live in one engine-heap block. Per frame its owner applies
// animations (the first one opens the frame), sets the world matrix, may flush the IK, commits
// the pose, and draws it. Posing allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"
#include "render/assets/em_bone_map_cache.h"
#include "render/assets/em_model_resource.h"
#include "render/assets/em_pose.h"

namespace Prelk::Eva {

class EmAnimation;
class EmMaterialSet;

class EmModel {
public:
    static constexpr float kCullingRadius = 1.5f;
    // The factory's CreateModel (the heap arguments of the engine's call are not needed here).
    static EmModel* Create(const void* data, std::size_t size, int32_t extraFrames = 0);
    // Destroys the instance and drops its reference to the resource.
    virtual void Release();
    // The animated word of bone n's control record; 0 outside the bones.
    virtual uint32_t IsBoneAnimated(int32_t bone) const;
    virtual ~EmModel() = default;
    EmModel(const EmModel&) = delete;
    EmModel& operator=(const EmModel&) = delete;

    EmModelResource* GetResource() const { return resource_; }
    const EmSkeleton& GetSkeleton() const { return resource_->GetSkeleton(); }
    int32_t GetBoneCount() const { return boneCount_; }
    int32_t GetMeshCount() const { return meshCount_; }
    int32_t GetMaterialSlotCount() const { return slotCount_; }
    // Lookups by name (case-insensitive), -1 when absent: bones, meshes, node groups.
    int32_t FindBone(const char* name) const { return GetSkeleton().FindBone(name); }
    int32_t FindNode(const char* name) const { return resource_->FindMesh(name); }
    int32_t FindNodeGroup(const char* name) const { return GetSkeleton().FindNodeGroup(name); }
    int32_t GetCullingBone() const { return cullingBone_; }
    // The culling radius and its square, which the instance's owner may change.
    void SetCullingRadius(float radius) {
        cullingRadius_ = radius;
        cullingRadiusSquared_ = radius * radius;
    }
    float GetCullingRadius() const { return cullingRadius_; }
    float GetCullingRadiusSquared() const { return cullingRadiusSquared_; }

    // The pose ring (depth extra + 3). AdvancePose opens a new frame when the last one was
    // committed, copying the sections of `mask` (never the skinning) from the committed frame.
    void AdvancePose(uint32_t mask);
    // Closes the frame: skinning matrices computed, the frame counted. Nothing when closed.
    void CommitPose();
    // The closed frame `framesBack` before the newest (clamped to the frames there are).
    EmPose* GetPose(int32_t framesBack) const;
    // The frame being written.
    EmPose* GetCurrentPose() const { return ring_[current_]; }
    void ResetPoseRing();
    int32_t GetRingDepth() const { return depth_; }
    int32_t GetFilledCount() const { return filled_; }
    bool IsCommitted() const { return committed_; }

    // Applies an evaluated animation: skeletal animations pose the bones (mode 1 keeps the
    // control records of bones the animation lacks), material animations write the override
    // records. 0 without a selected animation; the kind for kinds other than 0 and 3; else the
    // posing's result (1).
    int32_t ApplyAnimation(const EmAnimation& animation, int32_t mode = 0);
    int32_t ApplySkeletalAnimation(const EmAnimation& animation, int32_t mode);
    // Runs the IK records again when a skeletal animation was applied.
    void FlushPose();
    // 1 when bone b is computed (now or before), 0 when its parent is not computed yet.
    int32_t UpdateBone(int32_t bone);
    // Computes the parent chain first when needed.
    int32_t UpdateBoneChain(int32_t bone);
    void UpdateBones();
    // Recomputes the sibling chain from `first` and the subtrees below it (IK bones and their
    // subtrees skipped).
    void UpdateDescendants(int32_t first);
    void ApplyIk();
    // Opens the current frame and stores world x inverse world as the bone's matrix.
    void SetBoneWorldMatrix(const EmMatrix& world, int32_t bone);
    // Binds every triangle list's material name to its index in the set (-1 when absent, or for
    // every list without a set); a set larger than the model's slot count changes nothing.
    void UpdateMeshes(const EmMaterialSet* set);
    // The variant a pose's mesh word draws: -1 (hidden) for a negative word, variant 0 for a
    // word at or beyond the variant count.
    int32_t GetDrawnVariant(int32_t mesh, const EmPose& pose) const;
    // The material index bound to triangle list `list` (counted over meshes, variants and
    // submeshes in order); -1 when unbound.
    int32_t GetListMaterial(int32_t list) const;
    // The material set (and its size then) the model's drawing last bound with UpdateMeshes;
    // the drawing binds again when either changes.
    bool IsBoundTo(const EmMaterialSet* set, uint32_t count) const {
        return boundSet_ == set && boundCount_ == count && bound_;
    }
    void NoteBound(const EmMaterialSet* set, uint32_t count) {
        boundSet_ = set;
        boundCount_ = count;
        bound_ = true;
    }

    // The two pose handlers models draw through, called with the poses to draw and the render
    // system's view: 0 DrawPose (the meshes, with the view's override material set and texture
    // list), 1 DrawPoseSimple (the same under the program "SimpleDif_W" and without the override
    // material set). Each answers the triangle lists drawn.
    static constexpr int32_t kPoseHandlerCount = 2;
    // Handler n with the frame's newest and previous closed poses, the frame closed first; 0
    // for n outside the table.
    int32_t ApplyPoseHandler(int32_t n);
    // Handler n with `pose` as both poses (a pose its owner keeps, made for at least this
    // model's counts); 0 for n outside the table.
    int32_t CallPoseHandler(const EmPose* pose, int32_t n);
    // A skinned pose is left out when its culling sphere (the culling bone's place in the
    // world, the culling radius) lies outside the view's culling volume; a rigid pose always
    // draws (its meshes may reach far beyond one bone's sphere).
    int32_t DrawPose(const EmPose* current, const EmPose* previous);
    int32_t DrawPoseSimple(const EmPose* current, const EmPose* previous);

    EmBoneControl* GetBoneControl(int32_t bone) { return &controls_[bone]; }
    const EmBoneControl* GetBoneControl(int32_t bone) const { return &controls_[bone]; }
    const EmBoneTransform* GetBoneTransform(int32_t bone) const { return &transforms_[bone]; }
    // The bone matrices and world matrices of the frame being written.
    EmMatrix* GetBoneMatrices() const { return GetCurrentPose()->GetBones(); }
    bool IsAnimated() const { return animated_; }

private:
    friend class EmModelFactory;
    explicit EmModel(EmModelResource* resource) : resource_(resource) {}
    static EmModel* Construct(EmModelResource* resource, int32_t extraFrames);
    void Destroy();
    void ComputeBone(int32_t bone);
    void StoreBone(int32_t bone, const float t[4], const EmQuaternion& r, const float s[4]);
    void SolveAim(const uint8_t* record);
    void SolveTwoBone(const uint8_t* record);
    void SolveBlend(const uint8_t* record);
    void TakeMatrix(int32_t bone);

    // What posing reads of a bone's skeleton record every frame, taken once when the instance
    // is made: the bind turn is decomposed then instead of once per bone per frame.
    struct alignas(16) BindBone {
        EmQuaternion rotation;  // of the local matrix, as EmQuaternionFromMatrix gives it
        float translation[4];   // the local matrix's row 3
        int32_t parent;
        uint32_t fileFlags;
    };

    EmModelResource* resource_;
    const BindBone* binds_ = nullptr;  // one entry per bone
    EmPose** ring_ = nullptr;
    EmBoneTransform* transforms_ = nullptr;
    EmBoneControl* controls_ = nullptr;
    EmBoneMapCache* boneMaps_ = nullptr;
    int32_t* scratch_ = nullptr;    // one entry per bone: walks of the hierarchy
    int32_t* materials_ = nullptr;  // one entry per triangle list
    int32_t boneCount_ = 0;
    int32_t meshCount_ = 0;
    int32_t slotCount_ = 0;
    int32_t current_ = 0;
    int32_t committedIndex_ = -1;
    int32_t previous_ = -1;
    int32_t depth_ = 3;
    int32_t filled_ = 0;
    int32_t cullingBone_ = -1;
    float cullingRadius_ = kCullingRadius;
    float cullingRadiusSquared_ = kCullingRadius * kCullingRadius;
    bool committed_ = false;
    bool animated_ = false;
    bool bound_ = false;
    const EmMaterialSet* boundSet_ = nullptr;
    uint32_t boundCount_ = 0;
};

}  // namespace Prelk::Eva
