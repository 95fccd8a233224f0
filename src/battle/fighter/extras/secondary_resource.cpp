/*
 * Turns a loaded secondary-motion file into a simulation that moves a costume model's bones. Once
 * the file has arrived, Update waits until SetModel has opened the build and the model itself is
 * built; it then checks the bytes, makes a view over the model and hands both to the factory. The
 * view takes its bones from a record pose or from a posed skeletal model, one at a time, and puts
 * the attached world matrix on top. The resource's getters give null or zero until the state is
 * built.
 */
#include "battle/fighter/extras/secondary_resource.h"

#include <cstring>
#include <string>
#include <utility>

#include "battle/fighter/extras/secondary_file.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Game::Chara {

// Copies sizeof out.m bytes, so a non-null `m` must point at a full 4x4 block.
Eva::EmMatrix MatrixFromFloats(const float* m) {
    Eva::EmMatrix out;
    if (m != nullptr)
        std::memcpy(&out.m[0][0], m, sizeof out.m);
    else
        EmMatrixIdentity(out);
    return out;
}

// ---- The model view ----

SecondaryModelView::SecondaryModelView(const Eva::EmRecordModel* model)
    : model_(model), bindPose_(std::make_unique<Eva::EmRecordPose>(model)), pose_(bindPose_.get()) {}

SecondaryModelView::~SecondaryModelView() = default;

// The world pointer is kept, not its floats, so later changes to that matrix show in the next
// read. With a null pose the world pointer is dropped too, whatever was passed.
void SecondaryModelView::Attach(Eva::EmRecordPose* pose, const float* world) {
    pose_ = pose != nullptr ? pose : bindPose_.get();
    posed_ = nullptr;
    world_ = pose != nullptr ? world : nullptr;
}

void SecondaryModelView::AttachModel(Eva::EmModel* model, const float* world) {
    // A model with other bones than the record model's would be read by the wrong indices.
    const bool fits = model != nullptr && model->GetBoneCount() == model_->GetNodeCount();
    // An earlier attached pose is let go here even when the model does not fit, so its owner may
    // then destroy it.
    pose_ = bindPose_.get();
    posed_ = fits ? model : nullptr;
    world_ = fits ? world : nullptr;
}

int32_t SecondaryModelView::FindBone(const char* name) const {
    return model_->FindNode(name);
}

int32_t SecondaryModelView::GetParent(int32_t bone) const {
    return model_->GetParent(bone);
}

int32_t SecondaryModelView::GetFirstChild(int32_t bone) const {
    // Without this test a negative index would match nodes whose own parent is negative, and a
    // root would come back as a child.
    if (bone < 0) return -1;
    for (int32_t n = 0; n < model_->GetNodeCount(); ++n)
        if (model_->GetParent(n) == bone) return n;
    return -1;
}

Eva::EmMatrix SecondaryModelView::World() const {
    return MatrixFromFloats(world_);
}

Eva::EmMatrix SecondaryModelView::GetBoneWorldMatrix(int32_t bone) const {
    Eva::EmMatrix out;
    if (posed_ != nullptr) {
        const Eva::EmMatrix* bones = posed_->GetBoneMatrices();
        const bool inside = bones != nullptr && bone >= 0 && bone < posed_->GetBoneCount();
        // The bone matrix comes first and the world second, as translations sit in row 3. An index
        // outside the model counts as the identity, so the result is the world matrix alone.
        return EmMatrixMultiply(out, inside ? bones[bone] : MatrixFromFloats(nullptr), World());
    }
    return EmMatrixMultiply(out, MatrixFromFloats(pose_->GetNodeMatrix(bone)), World());
}

Eva::EmMatrix SecondaryModelView::GetInverseWorldMatrix() const {
    // Asked once per simulated part while the world stands still: the inverse is kept for the
    // world it was made from (compared bit for bit, so what it returns never changes).
    const Eva::EmMatrix world = World();
    // The flag covers the first call, when there is no kept world to compare with.
    if (!inverseKept_ || std::memcmp(&keptWorld_, &world, sizeof world) != 0) {
        keptWorld_ = world;
        EmMatrixInverse(keptInverse_, world);
        inverseKept_ = true;
    }
    return keptInverse_;
}

// The matrix is stored as given, in model space: a caller that holds a world-space matrix must
// first take the world off with GetInverseWorldMatrix.
void SecondaryModelView::SetBoneMatrix(int32_t bone, const Eva::EmMatrix& matrix) {
    if (posed_ != nullptr) {
        Eva::EmMatrix* bones = posed_->GetBoneMatrices();
        if (bones != nullptr && bone >= 0 && bone < posed_->GetBoneCount()) bones[bone] = matrix;
        return;
    }
    pose_->SetNodeMatrix(bone, &matrix.m[0][0]);
}

// ---- The resource ----

SecondaryResource* SecondaryResource::Create(const char* path, uint32_t flags) {
    auto* resource = new SecondaryResource();
    resource->Request(path, flags);
    return resource;
}

SecondaryResource::~SecondaryResource() = default;

void SecondaryResource::SetModel(ModelHandle model) {
    // The build flag doubles as the mark that a model was given. A null model leaves it unset, so
    // a real one can still follow.
    if (IsBuildEnabled() || !model) return;  // told once
    model_ = std::move(model);
    EnableBuild(0);
}

void SecondaryResource::Update() {
    switch (GetState()) {
        case Battle::kResourceLoading:
            Poll();
            break;
        case Battle::kResourceLoaded: {
            // The flag must be tested first: model_ is null until SetModel has run.
            if (!IsBuildEnabled() || model_->GetState() != Battle::kResourceBuilt) break;
            std::string error;
            if (!CheckSecondaryFile(GetBytes(), GetByteSize(), &error)) {
                Fail(Battle::kResourceErrorBadFile, "\"" + GetPath() + "\" is refused: " + error);
                break;
            }
            view_ = std::make_unique<SecondaryModelView>(model_->GetModel());
            // The simulation goes on using the view, so view_ is declared before secondary_ and is
            // destroyed after it.
            secondary_ = CreateSecondary(kSecondaryKindOld, GetBytes(), GetByteSize(), view_.get());
            // Comes last because the getters hand out the view and the simulation on this state.
            SetState(Battle::kResourceBuilt);
            break;
        }
        default:
            break;
    }
}

// Waiting for the model counts as progress only while the model itself can still get built, so
// the resource thread never spins on a model that waits or has failed (the costume then fails its
// load through the model).
bool SecondaryResource::CanProgress() const {
    if (GetState() != Battle::kResourceLoaded) return FileRequestResource::CanProgress();
    if (!IsBuildEnabled()) return false;
    return model_->GetState() == Battle::kResourceBuilt || model_->CanProgress();
}

bool SecondaryResource::IsWaitingForFile() const {
    if (GetState() != Battle::kResourceLoaded) return FileRequestResource::IsWaitingForFile();
    return IsBuildEnabled() && model_->IsWaitingForFile();
}

ISecondary* SecondaryResource::GetSecondary() const {
    return GetState() == Battle::kResourceBuilt ? secondary_.get() : nullptr;
}

SecondaryModelView* SecondaryResource::GetModelView() const {
    return GetState() == Battle::kResourceBuilt ? view_.get() : nullptr;
}

const uint8_t* SecondaryResource::GetData() const {
    return GetState() == Battle::kResourceBuilt ? GetBytes() : nullptr;
}

std::size_t SecondaryResource::GetSize() const {
    return GetState() == Battle::kResourceBuilt ? GetByteSize() : 0;
}

}  // namespace Prelk::Game::Chara
