// The pose the fight reads: bones for the part matrices, the look-at and the held items, and the
// nodes that the gimmick, switch and tweak steps show or hide. A fighter with a skeletal model
// reads and writes the frame being written of that model (bones in model space, visibility in
// its mesh words); a fighter bound from record files alone keeps its record pose.
#include <algorithm>

#include "battle/fighter/actor/chara_actor.h"

namespace Prelk::Game::Battle::Chara {

const float* Actor::PoseBoneMatrix(int32_t bone) const {
    if (const Eva::EmModel* model = GetSkeletalModel()) {
        const Eva::EmMatrix* bones = model->GetBoneMatrices();
        if (bones == nullptr || bone < 0 || bone >= model->GetBoneCount()) return nullptr;
        return &bones[bone].m[0][0];
    }
    return modelPose_ ? modelPose_->GetBoneMatrix(bone) : nullptr;
}

const float* Actor::PoseNodeMatrix(int32_t node) const {
    // The skeletal model's part nodes are its bones.
    if (GetSkeletalModel() != nullptr) return PoseBoneMatrix(node);
    return modelPose_ && node >= 0 ? modelPose_->GetNodeMatrix(node) : nullptr;
}

namespace {

// A skeletal model keeps its nodes' visibility in its pose's mesh words; a node outside them is
// ignored, as the record pose ignores one.
void SetMeshWord(const Eva::EmModel& model, int32_t node, int32_t value) {
    int32_t* words = model.GetCurrentPose()->GetMeshWords();
    if (words != nullptr && node >= 0 && node < model.GetMeshCount()) words[node] = value;
}

}  // namespace

void Actor::SetPoseVisibility(int32_t node, int32_t value) {
    if (const Eva::EmModel* model = GetSkeletalModel()) return SetMeshWord(*model, node, value);
    if (modelPose_) modelPose_->SetVisibility(node, value);
}

void Actor::SetShadowVisibility(int32_t node, int32_t value) {
    if (const Eva::EmModel* shadow = GetSkeletalShadowModel())
        return SetMeshWord(*shadow, node, value);
    if (shadowPose_) shadowPose_->SetVisibility(node, value);
}

void Actor::ResetPoseVisibility() {
    for (const Eva::EmModel* model : {GetSkeletalModel(), GetSkeletalShadowModel()}) {
        if (model == nullptr) continue;
        // The frame being written and the last one closed, which the next frame opens from.
        for (Eva::EmPose* pose : {model->GetCurrentPose(), model->GetPose(0)})
            if (int32_t* words = pose->GetMeshWords())
                std::fill(words, words + model->GetMeshCount(), 0);
    }
    if (modelPose_) modelPose_->Reset();
    if (shadowPose_) shadowPose_->Reset();
}

void Actor::PoseRigWithAnimator(const Eva::EmAnimator* animator) {
    if (!rig_ || rig_->GetModel() == nullptr || animator == nullptr) return;
    RigMotion motion;
    motion.layers[0] = RigLayer{AnimatorSlot(animator), animator->GetState(), 0};
    motion.layerCount = 1;
    motion.mirrored = fields_.mirrored != 0;
    motion.ownId = fields_.charaId;
    rig_->Pose(motion);
}

}  // namespace Prelk::Game::Battle::Chara
