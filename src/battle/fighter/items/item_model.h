// The models the fighters' items write their bones into. Over an item's skeletal "#EMO" file it
// is a model instance the drawing draws: a bone the item places takes that world matrix and the
// bones below it follow at their bind offsets, and the item's node switches show and hide the
// meshes of those names. Over a record file alone it is a record pose, which nothing draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/fighter/items/item.h"
#include "engine/em_math.h"

namespace Prelk::Eva {
class EmRecordModel;
class EmMaterialSet;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Chara {

class ItemModel final : public IItemModel {
public:
    // Null without a model.
    static std::unique_ptr<ItemModel> Create(const Eva::EmRecordModel* model);
    ~ItemModel() override;
    ItemModel(const ItemModel&) = delete;
    ItemModel& operator=(const ItemModel&) = delete;

    int32_t FindBone(const char* name) const override;
    int32_t FindNode(const char* name) const override;
    // The bone's world matrix in the bind pose (the item's model stands at the origin).
    Eva::EmMatrix GetBindMatrix(int32_t bone) const override;
    void SetBoneWorldMatrix(int32_t bone, const Eva::EmMatrix& matrix) override;
    void SetNodeSwitch(int32_t node, int32_t value) override;
    void AdvancePose() override;
    Eva::EmModel* GetDrawModel() const override { return model_; }
    void CommitPose() override;

    // A copy of `set` the model keeps for as long as it lives (a loader's set is not the
    // drawing's to bind); null for a null set.
    Eva::EmMaterialSet* KeepMaterials(const Eva::EmMaterialSet* set);

private:
    explicit ItemModel(const Eva::EmRecordModel* model);

    struct RecordPart;
    std::unique_ptr<RecordPart> record_;  // the record pose of a model without a skeletal file
    Eva::EmModel* model_ = nullptr;
    // Per bone of the skeletal model: its parent, its local bind matrix and where it stands.
    std::vector<int32_t> parents_;
    std::vector<Eva::EmMatrix> locals_;
    std::vector<Eva::EmMatrix> world_;
    std::vector<uint8_t> moved_;  // scratch of SetBoneWorldMatrix, one entry per bone
    std::unique_ptr<Eva::EmMaterialSet> materials_;
};

}  // namespace Prelk::Game::Battle::Chara
