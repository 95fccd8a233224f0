// A fighter's skeletal model: the model instance and the skeleton model over the costume's
// skeletal "#EMO" files, bound to the fighter's material sets, and one animation player per
// animator slot over the same animation files. Each frame the players take the animators'
// animation and frame (the animators' state is what snapshots and hashes hold, so the rig keeps
// nothing a later frame reads back), the frame's layers are mirrored, blended by region and
// joined by the face, and the result poses the model. Everything belongs to the fighter's model
// and effect jobs, which touch only their own fighter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/fighter/body/motion_blend.h"
#include "engine/em_math.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Eva {
class EmMaterialSet;
}

namespace Prelk::Game::Battle::Chara {

// The matrices a held fighter's pose takes from the hold: four, or six for fighters 13 and 14.
inline constexpr int32_t kHeldAttachmentCount = 6;
int32_t HeldAttachmentCount(int32_t charaId);

// One animation of the frame: the animator slot it plays in, the animator's state and the
// layer's blend word (bits 0 to 2 take the root's travel out along x, y, z; bit 3 mirrors the
// other way).
struct RigLayer {
    int32_t slot = -1;
    Eva::EmAnimator::State state;
    uint32_t blend = 0;
};

// What the body blend asks of the region blend, before the two roots' facing is known: the six
// region weights and groups, whether the weights are inverted, and the two reference vectors
// (Euler radians, blend-out first). The region parameters handed to the animation library are
// written to `result`.
struct RigBodyBlend {
    const float* blendWeights = nullptr;
    const int32_t* regionGroups = nullptr;
    bool invert = false;
    const float* outReference = nullptr;
    const float* inReference = nullptr;
    RegionBlendParams* result = nullptr;
};

struct RigMotion {
    RigLayer layers[2];
    int32_t layerCount = 0;
    bool mirrored = false;
    // The body blend: the blend-in layer (slot -1: none), mirrored by its blend word as a layer
    // is, and what the blend asks for (null: no blend). The weights take the difference between
    // the two players' root angles, as the poses stand after their mirroring.
    RigLayer blendIn;
    const RigBodyBlend* blend = nullptr;
    // The face layer (slot -1: none) and the weight it joins the body at.
    RigLayer face;
    float faceWeight = 0.0f;
    // The held fighter's waist fitted to its size in the thrower's animation.
    bool fitHeldWaist = false;
    int32_t ownId = 0;
    int32_t opponentId = 0;
    const char* waistBone = "WAIST";
};

class FighterRig {
public:
    static constexpr int32_t kSlotCount = 16;
    FighterRig();
    ~FighterRig();
    FighterRig(const FighterRig&) = delete;
    FighterRig& operator=(const FighterRig&) = delete;

    // The models from their skeletal files (a null or refused file leaves that model out), each
    // given its material set. False when there is no model.
    bool Bind(const void* model, std::size_t modelSize, const void* skeleton,
              std::size_t skeletonSize, const Eva::EmMaterialSet* materials,
              const Eva::EmMaterialSet* skeletonMaterials);
    // The shadow model from its skeletal file (a null or refused file leaves it out): it takes
    // the body's pose every frame, and the gimmick nodes show and hide in its mesh words.
    void BindShadow(const void* bytes, std::size_t size);
    // A player over a skeletal animation file for the slot; a record file leaves the slot empty.
    void BindPlayer(int32_t slot, const void* bytes, std::size_t size);
    Eva::EmModel* GetModel() const { return model_; }
    Eva::EmModel* GetSkeletonModel() const { return skeleton_; }
    Eva::EmModel* GetShadowModel() const { return shadow_; }
    Eva::EmAnimation* GetPlayer(int32_t slot) const;

    // The slot's player at the state's animation and frame, evaluated afresh; null without a
    // player or when the animation is outside its file.
    Eva::EmAnimation* Play(int32_t slot, const Eva::EmAnimator::State& state);
    // The frame's motion applied to the model (and the skeleton model): the first layer's
    // player, mirrored by its blend word, takes the blend-in layer by region and the face, poses
    // the bones, and loses its root travel along the axes its blend word selects. False when
    // nothing was applied (no model or no playing first layer).
    bool Pose(const RigMotion& motion);
    // The world matrix (and its inverse) of the frame being written, then, for a held fighter,
    // the frame's attachment matrices multiplied into the bones of its hands, feet and
    // (fighters 13 and 14) the two option parts.
    void Place(const Eva::EmMatrix& world, bool held);
    // The attachment matrices the last Pose computed (identity unless it fitted a held waist)
    // and how many of them a held fighter takes.
    const Eva::EmMatrix& GetHeldAttachment(int32_t index) const { return held_[index]; }
    int32_t GetHeldAttachmentCount() const { return heldCount_; }
    // Closes the frame being written.
    void Commit();

private:
    // The model-space matrices of the attachment bones as the bones stand now (identity for a
    // bone the model lacks).
    void ReadAttachmentBones(Eva::EmMatrix out[kHeldAttachmentCount]) const;
    Eva::EmModel* model_ = nullptr;
    Eva::EmModel* skeleton_ = nullptr;
    Eva::EmModel* shadow_ = nullptr;
    bool skeletonSharesBones_ = false;
    bool shadowSharesBones_ = false;
    Eva::EmAnimation* players_[kSlotCount] = {};
    // The frame's attachment matrices: computed by Pose, used by Place of the same frame.
    Eva::EmMatrix held_[kHeldAttachmentCount];
    int32_t heldCount_ = 4;
};

// The bones that take the held attachment matrices, in order: the hand and foot ends, then the
// two option parts.
extern const char* const kHeldAttachmentBones[kHeldAttachmentCount];

// The Euler angles (degrees) of the named bone in the player's evaluated pose; zeros without
// such a bone or record.
void ReadRootAngles(const Eva::EmAnimation& player, const char* bone, float out[3]);

// The region blend record of the animation library from the fighter's region parameters: one
// node-group entry per region whose group exists, in region order.
void MakeAnimationBlend(const RegionBlendParams& region, Eva::EmAnimationBlendEntry entries[6],
                        Eva::EmAnimationBlend* blend);

}  // namespace Prelk::Game::Battle::Chara
