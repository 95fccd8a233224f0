// The secondary-motion resource: a costume's ".bsr" file, bound to the costume's model resource.
// Once the file has arrived and the model is built, the resource thread builds the simulation
// over the model's bind pose through the factory; the fighter then points the simulation at its
// own pose of the model and steps it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "battle/fighter/extras/secondary.h"
#include "battle/resource/battle_resource.h"

namespace Prelk::Eva {
class EmModel;
class EmRecordPose;
}

namespace Prelk::Game::Chara {

// A pose's 4x4 float block as a matrix; a missing block (null) is the identity.
Eva::EmMatrix MatrixFromFloats(const float* m);

// The costume model as the simulation sees it: the model's bind pose with no world placement
// until a fighter attaches its own pose and world matrix. Bone matrices are the pose's node
// matrices (model space); the world matrix goes on top.
class SecondaryModelView final : public ISecondaryModel {
public:
    explicit SecondaryModelView(const Eva::EmRecordModel* model);
    ~SecondaryModelView() override;
    // Null `pose` goes back to the bind pose. The pose and the matrix must outlive the
    // attachment.
    void Attach(Eva::EmRecordPose* pose, const float* world);
    // The fighter's posed skeletal model instead (its bones are the record model's, read from
    // the same file): the simulation reads and writes the bones of the frame being written, so
    // what it moves is drawn. Null `model` goes back to the bind pose.
    void AttachModel(Eva::EmModel* model, const float* world);
    const Eva::EmModel* GetAttachedModel() const { return posed_; }
    const Eva::EmRecordPose* GetPose() const { return pose_; }

    int32_t FindBone(const char* name) const override;
    int32_t GetParent(int32_t bone) const override;
    int32_t GetFirstChild(int32_t bone) const override;
    Eva::EmMatrix GetBoneWorldMatrix(int32_t bone) const override;
    Eva::EmMatrix GetInverseWorldMatrix() const override;
    void SetBoneMatrix(int32_t bone, const Eva::EmMatrix& matrix) override;

private:
    Eva::EmMatrix World() const;
    const Eva::EmRecordModel* model_;
    std::unique_ptr<Eva::EmRecordPose> bindPose_;
    Eva::EmRecordPose* pose_;
    Eva::EmModel* posed_ = nullptr;
    const float* world_ = nullptr;
    // The last inverse of the world matrix and the world it inverts.
    mutable Eva::EmMatrix keptWorld_;
    mutable Eva::EmMatrix keptInverse_;
    mutable bool inverseKept_ = false;
};

// The factory kind the fighters' costumes are built with.
inline constexpr int32_t kSecondaryKindOld = 1;

class SecondaryResource final : public Battle::FileRequestResource {
public:
    using ModelHandle = std::shared_ptr<Battle::ObjectResource>;
    static SecondaryResource* Create(const char* path, uint32_t flags = Battle::kBattleFileFlags);
    ~SecondaryResource() override;

    // Tells the resource its costume model (once, before the build): the build waits for the
    // model to be built. Publishes through the build flag, so the resource thread reads the
    // handle only after it is set.
    void SetModel(ModelHandle model);
    bool IsEnabled() const { return IsBuildEnabled(); }

    // State 1: waits for the file; 2: once enabled and the model is built, checks the file and
    // builds the simulation (kind 1), then 3. A refused file or a failed model fails it.
    void Update() override;
    bool CanProgress() const override;
    // Also while enabled with its file arrived and the model still waiting for its own file.
    bool IsWaitingForFile() const override;

    // The built simulation and the view it reads and writes (null before state 3).
    ISecondary* GetSecondary() const;
    SecondaryModelView* GetModelView() const;
    const uint8_t* GetData() const;
    std::size_t GetSize() const;

private:
    SecondaryResource() = default;
    ModelHandle model_;
    std::unique_ptr<SecondaryModelView> view_;
    std::unique_ptr<ISecondary> secondary_;
};

}  // namespace Prelk::Game::Chara
