#include "battle/fighter/items/item_model.h"

#include <cstring>

#include "render/assets/em_material_set.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Game::Battle::Chara {

namespace {

Eva::EmMatrix FromFloats(const float* m) {
    Eva::EmMatrix out;
    std::memcpy(out.m, m, sizeof out.m);
    return out;
}

}  // namespace

// The record pose of a model without a skeletal file: it keeps the item's writes, nothing
// draws them.
struct ItemModel::RecordPart {
    explicit RecordPart(const Eva::EmRecordModel* model) : pose(model) {}
    Eva::EmRecordPose pose;
};

std::unique_ptr<ItemModel> ItemModel::Create(const Eva::EmRecordModel* model) {
    if (model == nullptr) return nullptr;
    return std::unique_ptr<ItemModel>(new ItemModel(model));
}

ItemModel::ItemModel(const Eva::EmRecordModel* model) {
    if (model->GetSkeletalBytes() != nullptr)
        model_ = Eva::EmModel::Create(model->GetSkeletalBytes(), model->GetSkeletalSize());
    if (model_ == nullptr) {
        record_ = std::make_unique<RecordPart>(model);
        return;
    }
    const Eva::EmSkeleton& skeleton = model_->GetSkeleton();
    const int32_t bones = model_->GetBoneCount();
    parents_.resize(static_cast<std::size_t>(bones));
    locals_.resize(static_cast<std::size_t>(bones));
    for (int32_t b = 0; b < bones; ++b) {
        parents_[b] = skeleton.GetParent(b);
        float local[16];
        skeleton.GetLocalMatrix(b, local);
        locals_[b] = FromFloats(local);
    }
    world_.resize(static_cast<std::size_t>(bones));
    for (int32_t b = 0; b < bones; ++b) world_[b] = GetBindMatrix(b);
    // The model stands at the origin: the bones carry the item's world placement. The bind
    // pose is the first frame (nothing draws it: a held item is not drawn).
    for (int32_t b = 0; b < bones; ++b) model_->SetBoneWorldMatrix(world_[b], b);
    model_->CommitPose();
}

ItemModel::~ItemModel() {
    if (model_ != nullptr) model_->Release();
}

int32_t ItemModel::FindBone(const char* name) const {
    if (model_ == nullptr) return record_->pose.GetModel()->FindBone(name);
    return model_->FindBone(name);
}

int32_t ItemModel::FindNode(const char* name) const {
    // The skeletal model's switchable nodes are its meshes.
    if (model_ == nullptr) return record_->pose.GetModel()->FindNode(name);
    return model_->FindNode(name);
}

Eva::EmMatrix ItemModel::GetBindMatrix(int32_t bone) const {
    if (model_ == nullptr) {
        const float* m = record_->pose.GetNodeMatrix(bone);
        if (m != nullptr) return FromFloats(m);
        Eva::EmMatrix identity;
        identity.SetIdentity();
        return identity;
    }
    Eva::EmMatrix out;
    out.SetIdentity();
    // Local matrices up the parent chain (at most one step per bone: a loop ends the walk).
    const int32_t bones = static_cast<int32_t>(parents_.size());
    for (int32_t b = bone, steps = 0; b >= 0 && b < bones && steps <= bones;
         b = parents_[b], ++steps)
        Eva::EmMatrixMultiply(out, out, locals_[b]);
    return out;
}

void ItemModel::SetBoneWorldMatrix(int32_t bone, const Eva::EmMatrix& matrix) {
    if (model_ == nullptr) {
        record_->pose.SetNodeMatrix(bone, &matrix.m[0][0]);
        return;
    }
    const int32_t bones = static_cast<int32_t>(world_.size());
    if (bone < 0 || bone >= bones) return;
    world_[bone] = matrix;
    model_->SetBoneWorldMatrix(matrix, bone);
    // The bones below it keep their bind offsets from it. A bone's depth is bounded by the bone
    // count, so passes in depth order reach every descendant whatever order the file lists them.
    moved_.assign(static_cast<std::size_t>(bones), 0);
    std::vector<uint8_t>& moved = moved_;
    moved[bone] = 1;
    for (int32_t pass = 0; pass < bones; ++pass) {
        bool changed = false;
        for (int32_t b = 0; b < bones; ++b) {
            const int32_t parent = parents_[b];
            if (moved[b] != 0 || parent < 0 || parent >= bones || moved[parent] == 0) continue;
            Eva::EmMatrixMultiply(world_[b], locals_[b], world_[parent]);
            model_->SetBoneWorldMatrix(world_[b], b);
            moved[b] = 1;
            changed = true;
        }
        if (!changed) break;
    }
}

void ItemModel::SetNodeSwitch(int32_t node, int32_t value) {
    if (model_ == nullptr) {
        record_->pose.SetVisibility(node, value);
        return;
    }
    if (node < 0 || node >= model_->GetMeshCount()) return;
    model_->AdvancePose(Eva::kEmPoseAll);
    if (int32_t* words = model_->GetCurrentPose()->GetMeshWords()) words[node] = value;
}

void ItemModel::AdvancePose() {
    if (model_ != nullptr) model_->AdvancePose(Eva::kEmPoseAll);
}

void ItemModel::CommitPose() {
    if (model_ != nullptr && !model_->IsCommitted()) model_->CommitPose();
}

Eva::EmMaterialSet* ItemModel::KeepMaterials(const Eva::EmMaterialSet* set) {
    materials_.reset(set != nullptr ? set->Duplicate() : nullptr);
    return materials_.get();
}

}  // namespace Prelk::Game::Battle::Chara
