// Stage object: resources, building and clearing, motions with their cross-fade, the per-frame
// update, the world transform and the hold tree.
#include "battle/world/stage/stage_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "battle/base/system_link.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_reaction.h"
#include "engine/em_lua_state.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Game::Battle::Stage {

namespace {
// A cross-fade lasts 15 frames.
constexpr float kBlendRate = 0.06666667f;
// RotateTrace turns at most 3 degrees a frame.
constexpr float kTraceTurnRate = 0.05235988f;

// Gives 0 when the system or its generator is missing, so seeding still works there. Otherwise one
// number is drawn from the shared generator, which shifts the draws that follow it.
uint32_t NextBattleSeed() {
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    return random != nullptr ? random->Next() : 0;
}

// Takes the pointer by reference so that the owner's member itself becomes null. Build reads a
// null member as a part still to be made, and a second call finds nothing to destroy.
void DestroyAnimation(Eva::EmAnimation*& animation) {
    if (animation != nullptr) Eva::EmAnimation::Destroy(animation);
    animation = nullptr;
}

void ReleaseModel(Eva::EmModel*& model) {
    if (model != nullptr) model->Release();
    model = nullptr;
}
}  // namespace

void ObjectColi::PushHandle(const Eva::EmLuaState& L) const {
    L.PushNil();
}

ObjectFrame::ObjectFrame() {
    EmMatrixIdentity(baseMatrix);
    EmMatrixIdentity(inverseBaseMatrix);
}

// The constructor and SetFrame fall back to this shared frame, which lets UpdateTransform()
// dereference frame_ without a test. The function-local static is built once, on first use.
const ObjectFrame& DefaultObjectFrame() {
    static const ObjectFrame frame;
    return frame;
}

// The whole name must match: "gallery" gives 2, while a joined name such as "BASE|OBJECT" matches
// no entry and gives 0.
uint32_t LayerFromName(const char* name) {
    if (name == nullptr) return 0;
    static constexpr struct {
        const char* name;
        uint32_t bit;
    } kLayers[] = {{"BASE", kLayerBase},
                   {"GALLERY", kLayerGallery},
                   {"OBJECT", kLayerObject},
                   {"EFFECT", kLayerEffect}};
    for (const auto& layer : kLayers)
        if (strcasecmp(layer.name, name) == 0) return layer.bit;
    return 0;
}

Object* Object::CreateDetached() {
    return new Object(NextBattleSeed());
}

// The three matrices have no default in the class, so they are set to identity here; the plain
// members take their values from the declaration.
Object::Object(uint32_t seed) : random_(seed), frame_(&DefaultObjectFrame()) {
    EmMatrixIdentity(parentWorld_);
    EmMatrixIdentity(neckRest_);
    EmMatrixIdentity(headRest_);
}

Object::~Object() {
    // Children outlive their parent in their own update lists, keeping their transforms.
    while (Object* child = firstChild_) {
        // The head moves on before the child's sibling link is cut on the next line; the other way
        // round, the rest of the children would be lost.
        firstChild_ = child->nextSibling_;
        child->nextSibling_ = nullptr;
        child->parent_ = nullptr;
        child->parentBone_ = -1;
        // A held child is updated through its parent and is not in the manager's update list, so
        // it has to be put there to keep running.
        if (child->manager_ != nullptr) child->manager_->AppendUpdate(child);
    }
    Clear();
}

// ---- resources ----

void Object::SetModelData(const uint8_t* data, size_t size) {
    // The built model is dropped only when the pointer differs, and the next Build makes a new
    // one. The object keeps the bare pointer, so the bytes must stay in place until they are
    // replaced or cleared.
    if (data != modelData_) ReleaseModel(model_);
    modelData_ = data;
    modelSize_ = data != nullptr ? size : 0;
}

void Object::SetMaterialData(const uint8_t* data, size_t size) {
    if (data != materialData_) {
        delete materialSet_;
        materialSet_ = nullptr;
    }
    materialData_ = data;
    materialSize_ = data != nullptr ? size : 0;
}

void Object::SetMotionData(const uint8_t* data, size_t size) {
    // The motion player and its fade partner read the same data and Build tests only motion_ for
    // both, so the two are dropped together.
    if (data != motionData_) {
        DestroyAnimation(motion_);
        DestroyAnimation(blendMotion_);
    }
    motionData_ = data;
    motionSize_ = data != nullptr ? size : 0;
}

void Object::SetMaterialMotionData(const uint8_t* data, size_t size) {
    if (data != materialMotionData_) DestroyAnimation(materialMotion_);
    materialMotionData_ = data;
    materialMotionSize_ = data != nullptr ? size : 0;
}

void Object::SetShadowModelData(const uint8_t* data, size_t size) {
    if (data != shadowModelData_) ReleaseModel(shadowModel_);
    shadowModelData_ = data;
    shadowModelSize_ = data != nullptr ? size : 0;
}

void Object::Create() {
    Build();
    BuildShadowModel();
}

// Each part is made only if its member is null and its data is set. Repeated calls are therefore
// cheap, and a call after one Set...Data rebuilds just the part which that setter dropped.
void Object::Build() {
    if (model_ == nullptr && modelData_ != nullptr) {
        model_ = Eva::EmModel::Create(modelData_, modelSize_);
        if (model_ != nullptr) {
            rootBone_ = model_->FindBone("TRS");
            chestBone_ = model_->FindBone("CHEST");
            neckBone_ = model_->FindBone("NECK");
            headBone_ = model_->FindBone("HEAD");
            eyeBone_ = model_->FindBone("EYE");
            // The swing joints and billboards name this model's bones: a model built again
            // after its data changed starts them afresh.
            FreeArrays();
            SetUpSwing();
            SetUpBillboards();
        }
    }
    if (materialSet_ == nullptr && materialData_ != nullptr) {
        materialSet_ = Eva::EmMaterialSet::Load(materialData_, materialSize_);
        if (materialSet_ != nullptr && model_ != nullptr) model_->UpdateMeshes(materialSet_);
    }
    if (motion_ == nullptr && motionData_ != nullptr) {
        Eva::EmAnimation* a = Eva::EmAnimation::Create(Eva::kEmAnimationSkeletal);
        Eva::EmAnimation* b = Eva::EmAnimation::Create(Eva::kEmAnimationSkeletal);
        // The && chain stops at a null player before SetData is called on it. Both players must
        // accept the data, since a cross-fade needs the pair; otherwise both are destroyed and the
        // object stays without motions.
        const bool bound = a != nullptr && b != nullptr &&
                           a->SetData(motionData_, motionSize_) == 0 &&
                           b->SetData(motionData_, motionSize_) == 0;
        if (bound) {
            motion_ = a;
            blendMotion_ = b;
        } else {
            DestroyAnimation(a);
            DestroyAnimation(b);
        }
    }
    if (materialMotion_ == nullptr && materialMotionData_ != nullptr) {
        Eva::EmAnimation* m = Eva::EmAnimation::Create(Eva::kEmAnimationMaterial);
        if (m != nullptr && m->SetData(materialMotionData_, materialMotionSize_) == 0)
            materialMotion_ = m;
        else
            DestroyAnimation(m);
    }
}

void Object::BuildShadowModel() {
    if (shadowModel_ == nullptr && shadowModelData_ != nullptr)
        shadowModel_ = Eva::EmModel::Create(shadowModelData_, shadowModelSize_);
}

void Object::FreeArrays() {
    delete[] swingJoints_;
    swingJoints_ = nullptr;
    swingCount_ = 0;
    delete[] billboardBones_;
    billboardBones_ = nullptr;
    billboardCount_ = 0;
}

void Object::Clear() {
    ReleaseModel(model_);
    delete materialSet_;
    materialSet_ = nullptr;
    DestroyAnimation(motion_);
    DestroyAnimation(materialMotion_);
    DestroyAnimation(blendMotion_);
    ReleaseModel(shadowModel_);
    textureList_ = shadowTextureList_ = nullptr;
    modelData_ = materialData_ = motionData_ = materialMotionData_ = shadowModelData_ = nullptr;
    modelSize_ = materialSize_ = motionSize_ = materialMotionSize_ = shadowModelSize_ = 0;
    EmMatrixIdentity(parentWorld_);
    std::fill(position_, position_ + 4, 0.0f);
    std::fill(rotation_, rotation_ + 4, 0.0f);
    state_ = 0;
    scale_ = 1.0f;
    motionIndex_ = -1;
    motionFrame_ = 0.0f;
    motionSpeed_ = 1.0f;
    materialMotionIndex_ = -1;
    materialMotionFrame_ = 0.0f;
    motionLastFrame_ = 0.0f;
    rootBone_ = chestBone_ = neckBone_ = headBone_ = eyeBone_ = -1;
    // Goes through Hold rather than just nulling parent_, so that the object is unlinked from the
    // parent's child list and returned to its manager's update list.
    if (parent_ != nullptr) Hold(nullptr, 0);
    while (coliHead_ != nullptr) {
        // The head is read afresh on each turn because a collision that leaves moves coliHead_.
        // After the release call coli is only compared as a pointer, and is used again only if it
        // is still the head.
        ObjectColi* coli = coliHead_;
        coli->ReleaseFromObject(*this);
        // A collision that did not leave is unhooked here, so the walk ends.
        if (coliHead_ == coli) DetachColi(coli);
    }
    FreeArrays();
    delete reaction_;
    reaction_ = nullptr;
}

// ---- motions ----

int32_t Object::GetMotionCount() const {
    return motion_ != nullptr ? motion_->GetAnimationCount() : 0;
}

int32_t Object::GetBlendSourceMotion() const {
    return blendMotion_ != nullptr ? blendMotion_->GetSelected() : -1;
}

int32_t Object::FindMotion(const char* name) const {
    if (name == nullptr || motionData_ == nullptr) return -1;
    if (motion_ != nullptr) return motion_->FindAnimation(name);
    // Not built yet: a player over the data answers.
    Eva::EmAnimation* probe = Eva::EmAnimation::Create(Eva::kEmAnimationSkeletal);
    // Stays -1 when the probe cannot be made or refuses the data, the same answer as for a null
    // name or no motion data.
    int32_t index = -1;
    if (probe != nullptr && probe->SetData(motionData_, motionSize_) == 0)
        index = probe->FindAnimation(name);
    DestroyAnimation(probe);
    return index;
}

// Opens no probe as FindMotion does, so it answers -1 until Build has made the material player.
int32_t Object::FindMaterialMotion(const char* name) const {
    if (name == nullptr || materialMotion_ == nullptr) return -1;
    return materialMotion_->FindAnimation(name);
}

// Freezes the outgoing pose in blendMotion_. It reads motionIndex_ and motionFrame_ as the old
// motion, so callers run it before they overwrite either. Without a selected motion there is
// nothing to fade from and no state changes.
void Object::TakeBlendSource() {
    if (motion_ == nullptr || blendMotion_ == nullptr || motionIndex_ < 0) return;
    blendMotion_->SelectAnimation(motionIndex_);
    // The player takes frames in 16.16 fixed point: frame 2.5 becomes 163840.
    blendMotion_->SetFrame(static_cast<uint32_t>(motionFrame_ * 65536.0f));
    blendMotion_->Evaluate(1);
    // The pose on show (itself perhaps mid-fade) is what fades out.
    if (motion_->IsEvaluated()) blendMotion_->BlendWith(*motion_, 1.0f);
    // The blending bit starts the weight ramp in Update, from 0. The taken bit keeps SetMotion and
    // SetMotionFrame from replacing the source while it is set.
    state_ |= kObjectBlending | kObjectBlendSourceTaken;
    blendWeight_ = 0.0f;
}

void Object::SetMotion(int32_t index, bool forceBlend) {
    // The pending placement is applied ahead of the index test below, so even a request for the
    // motion already selected moves the object. With index -1 it stays pending.
    if (index >= 0 && HasPendingTransform()) {
        if (pendingPositionSet_ != 0) SetPosition(pendingPosition_);
        if (pendingRotationSet_ != 0) SetRotation(pendingRotation_);
        pendingPositionSet_ = pendingRotationSet_ = 0;
        UpdateTransform();
    }
    if (motion_ == nullptr || index < -1 || index >= motion_->GetAnimationCount() ||
        index == motionIndex_)
        return;
    // With the merge flag or forceBlend, the old pose becomes the fade source. Without the merge
    // flag, or when going to -1, a running fade is cut. If the merge flag is set and a source is
    // already taken, neither branch runs and the fade goes on from that source towards the new
    // motion.
    const bool merge = (flags_ & kObjectMerge) != 0;
    if (motionIndex_ >= 0 && (merge || forceBlend) && (state_ & kObjectBlendSourceTaken) == 0 &&
        index >= 0) {
        TakeBlendSource();
    } else if (!merge || index < 0) {
        state_ &= ~kObjectBlending;
    }
    motionIndex_ = index;
    motionFrame_ = 0.0f;
    if (index >= 0) {
        motion_->SelectAnimation(index);
        motion_->SetFrame(0);
        // Frames count from 0, so a motion of 30 frames ends at 29.
        motionLastFrame_ = static_cast<float>(motion_->GetFrameCount() - 1);
    } else {
        motionLastFrame_ = 0.0f;
    }
    state_ |= kObjectFrameChanged;
}

void Object::SetMotionFrame(float frame, bool allowBlend) {
    // Jumping to another frame of the same motion can start a fade too. Update passes false for
    // ordinary playback, which would otherwise take a new source as the frame advances. The test
    // precedes the write to motionFrame_ because TakeBlendSource needs the old frame.
    if (allowBlend && (flags_ & kObjectMerge) != 0 && motionIndex_ >= 0 &&
        (state_ & kObjectBlendSourceTaken) == 0 && frame != motionFrame_)
        TakeBlendSource();
    if (!(frame >= 0.0f)) frame = 0.0f;  // NaN too
    // A motion with no frames has a last frame of -1; the inner max turns that into 0, so the
    // result is not negative when it is cast to unsigned.
    motionFrame_ = std::min(frame, std::max(motionLastFrame_, 0.0f));
    if (motion_ != nullptr && motionIndex_ >= 0)
        motion_->SetFrame(static_cast<uint32_t>(motionFrame_ * 65536.0f));
    state_ |= kObjectFrameChanged;
}

void Object::SetMaterialMotion(int32_t index) {
    if (materialMotion_ == nullptr || index >= materialMotion_->GetAnimationCount() ||
        index == materialMotionIndex_ || index < -1)
        return;
    // Index -1 is stored without touching the player: its last selection stays, but Update and
    // SetMaterialMotionFrame leave it alone while the index is negative.
    materialMotionIndex_ = index;
    materialMotionFrame_ = 0.0f;
    if (index >= 0) {
        materialMotion_->SelectAnimation(index);
        materialMotion_->SetFrame(0);
    }
}

float Object::GetMaterialMotionLastFrame() const {
    if (materialMotion_ == nullptr) return 0.0f;
    if (materialMotionIndex_ < 0) return -1.0f;
    return static_cast<float>(materialMotion_->GetFrameCount() - 1);
}

void Object::SetMaterialMotionFrame(float frame) {
    if (materialMotion_ == nullptr || materialMotionIndex_ < 0) return;
    const float last = static_cast<float>(std::max(materialMotion_->GetFrameCount() - 1, 0));
    if (!(frame >= 0.0f)) frame = 0.0f;
    materialMotionFrame_ = std::min(frame, last);
    materialMotion_->SetFrame(static_cast<uint32_t>(materialMotionFrame_ * 65536.0f));
}

// ---- the frame ----

namespace {
// The next frame of a motion: wrapped with Loop, else held at the ends.
float AdvanceFrame(float frame, float delta, float last, bool loop) {
    float f = frame + delta;
    // With last = 29, frame 1 and delta -3 give -2, which wraps to 27; going forward, 28.5 + 1 =
    // 29.5 wraps to 0.5. Exactly 29 is kept. One call wraps once, and the frame setters clamp
    // whatever still lies outside.
    if (f < 0.0f) f = loop ? last + f : 0.0f;
    if (f > last) f = loop ? f - last : last;
    return f;
}
}  // namespace

void Object::Update(const ObjectFrame& frame) {
    // A call that arrives while the object is already updating returns at once. An object without
    // a model returns before its children are reached, so they are not updated through it.
    if (model_ == nullptr || updating_ != 0) return;
    updating_ = 1;
    frame_ = &frame;
    // The parent may have moved or changed its pose since the last frame, so a held object
    // recomputes its world matrix on each update even if its own placement is unchanged.
    if (parent_ != nullptr) state_ |= kObjectTransformChanged;
    UpdateTransform(frame);
    // Runs before the motions advance, so a motion change made there is stepped and posed in this
    // same frame.
    if (reaction_ != nullptr && reactionEnabled_ != 0) reaction_->Run(*this, frame);
    const float step = frame.step;
    const bool loop = (flags_ & kObjectLoop) != 0;
    if (motion_ != nullptr && motionIndex_ >= 0 && (flags_ & kObjectUpdate) != 0)
        SetMotionFrame(AdvanceFrame(motionFrame_, motionSpeed_ * step, motionLastFrame_, loop),
                       false);
    if ((state_ & kObjectBlending) != 0) {
        // At step 1 the weight grows by about 0.0667 a frame and the fade takes some 15 frames; at
        // step 0.5 it takes about 30.
        blendWeight_ += step * kBlendRate;
        if (blendWeight_ > 1.0f) {
            blendWeight_ = 1.0f;
            state_ &= ~kObjectBlending;
        }
    }
    // The material motion shares the skeletal motion's speed and its Loop and Update switches; it
    // only keeps its own frame and length.
    if (materialMotion_ != nullptr && materialMotionIndex_ >= 0 &&
        (flags_ & kObjectUpdate) != 0) {
        const float last = static_cast<float>(materialMotion_->GetFrameCount() - 1);
        SetMaterialMotionFrame(
            AdvanceFrame(materialMotionFrame_, motionSpeed_ * step, last, loop));
    }
    // Must come before the collisions and children below: both follow this object, and children
    // read its bones through GetBoneWorld.
    UpdatePose();
    // coliNext_ is read after the refresh, so a collision must not detach itself inside
    // RefreshFromObject: its link would be null and the walk would end early.
    for (ObjectColi* coli = coliHead_; coli != nullptr; coli = coli->coliNext_)
        coli->RefreshFromObject(*this);
    // Held objects are not in the manager's update list; this recursion is what updates them,
    // parents before their children.
    for (Object* child = firstChild_; child != nullptr; child = child->nextSibling_)
        child->Update(frame);
    updating_ = 0;
}

void Object::UpdateTransform() {
    UpdateTransform(*frame_);
}

void Object::UpdateTransform(const ObjectFrame& frame) {
    // Billboard and RotateTrace objects depend on the frame's inputs and not only on their own
    // placement, so they go on even when nothing was marked changed.
    if ((state_ & kObjectTransformChanged) == 0 &&
        (flags_ & (kObjectBillboard | kObjectRotateTrace)) == 0)
        return;
    Eva::EmMatrix base;
    // Stays identity for an unheld object, and also when the parent has no model and therefore no
    // world matrix; such an object is placed as if it were unheld.
    EmMatrixIdentity(base);
    if (parent_ != nullptr) {
        if (parent_->GetBoneWorld(parentBone_, &parentWorld_)) {
            Eva::EmMatrixMultiply(base, parentWorld_, frame.inverseBaseMatrix);
        } else if (const Eva::EmMatrix* world = parent_->GetWorld()) {
            // A bone the parent's model lacks: the object hangs on the parent's origin.
            parentWorld_ = *world;
            Eva::EmMatrixMultiply(base, parentWorld_, frame.inverseBaseMatrix);
        }
    }
    // A parent's world matrix already contains the base matrix, which is why the inverse was
    // applied above. With the two cancelling, a held object's base is the parent's matrix, and an
    // unheld one's is baseMatrix itself.
    Eva::EmMatrixMultiply(base, base, frame.baseMatrix);
    // Has to run before the rotation matrix is built, because it changes rotation_[1].
    if ((flags_ & kObjectRotateTrace) != 0) RotateTrace(frame, base);
    Eva::EmMatrix world;
    EmMatrixRotationXYZ(world, rotation_[0], rotation_[1], rotation_[2]);
    world.m[3][0] = position_[0];
    world.m[3][1] = position_[1];
    world.m[3][2] = position_[2];
    world.m[3][3] = 1.0f;
    // Vectors are rows here, with the translation in row 3, so the left factor applies first: the
    // object's own rotation and position, then the base.
    Eva::EmMatrixMultiply(world, world, base);
    Eva::EmMatrix inverse;
    EmMatrixInverse(inverse, world);
    for (Eva::EmModel* model : {model_, shadowModel_}) {
        if (model == nullptr) continue;
        // The pose is advanced first and GetCurrentPose is called afterwards, so the matrices are
        // written to the pose that is current from then on. The shadow model gets the same
        // placement as the main one.
        model->AdvancePose(Eva::kEmPoseAll);
        *model->GetCurrentPose()->GetWorld() = world;
        *model->GetCurrentPose()->GetInverseWorld() = inverse;
    }
    // Cleared last because RotateTrace sets this bit again through SetRotation.
    state_ &= ~kObjectTransformChanged;
}

// Turns the yaw towards the direction that leads from the frame's base position to the object,
// both taken in the space of base. Yaw 0 is +Z and +X is a positive quarter turn. With the point
// at 0, an object at x 3, z 4 gives dz 0.8 and a target of 0.6435 radians; from yaw 0 at step 1
// that takes 13 updates.
void Object::RotateTrace(const ObjectFrame& frame, const Eva::EmMatrix& base) {
    Eva::EmMatrix inverseBase;
    EmMatrixInverse(inverseBase, base);
    const Eva::EmVector4 origin = EmVector4Transform(
        {frame.basePosition[0], frame.basePosition[1], frame.basePosition[2], 1.0f}, inverseBase);
    float dx = position_[0] - origin.x;
    float dz = position_[2] - origin.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // An object exactly on the point would divide by zero. Both parts then stay 0, and acos(0)
    // makes the target a quarter turn.
    if (length != 0.0f) {
        dx /= length;
        dz /= length;
    }
    // Rounding can push dz slightly past 1, where acos returns NaN; the clamp prevents that. acos
    // gives only 0 to pi, so the sign of dx picks the side.
    float target = std::acos(std::clamp(dz, -1.0f, 1.0f));
    if (dx < 0.0f) target = -target;
    const float diff = target - rotation_[1];
    // Scaled by the frame step, so that slow motion slows the turn as well.
    const float limit = frame.step * kTraceTurnRate;
    float turned[4] = {rotation_[0], rotation_[1], rotation_[2], rotation_[3]};
    if (std::fabs(diff) > limit)
        turned[1] += diff > 0.0f ? limit : -limit;
    else
        turned[1] = target;
    SetRotation(turned);
}

void Object::InvalidateTransform() {
    // Without this bit UpdateTransform would usually return early. The frame used is the last one
    // the object was given.
    state_ |= kObjectTransformChanged;
    UpdateTransform();
    UpdatePose();
}

// On false, out is left untouched; UpdateTransform relies on this and then falls back to the
// parent's origin.
bool Object::GetBoneWorld(int32_t bone, Eva::EmMatrix* out) const {
    if (model_ == nullptr || bone < 0 || bone >= model_->GetBoneCount()) return false;
    const Eva::EmPose* pose = model_->GetCurrentPose();
    Eva::EmMatrixMultiply(*out, pose->GetBones()[bone], *pose->GetWorld());
    return true;
}

// The pointer leads into the current pose, so fetch it again after UpdateTransform, which advances
// the pose.
const Eva::EmMatrix* Object::GetWorld() const {
    return model_ != nullptr ? model_->GetCurrentPose()->GetWorld() : nullptr;
}

// ---- placement and switches ----

void Object::SetName(const char* name) {
    // Clearing all 32 bytes and copying at most 31 keeps the name terminated; longer names are
    // cut, and null leaves an empty name.
    std::memset(name_, 0, sizeof name_);
    if (name != nullptr) std::strncpy(name_, name, sizeof name_ - 1);
}

void Object::GetPosition(float out[4]) const {
    std::copy(position_, position_ + 4, out);
}

void Object::GetRotation(float out[4]) const {
    std::copy(rotation_, rotation_ + 4, out);
}

void Object::SetPosition(const float v[4]) {
    // Only stores the values and marks the change; the world matrix follows at the next
    // UpdateTransform.
    std::copy(v, v + 4, position_);
    state_ |= kObjectTransformChanged;
}

void Object::SetRotation(const float v[4]) {
    std::copy(v, v + 4, rotation_);
    state_ |= kObjectTransformChanged;
}

void Object::SetScale(float scale) {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0f) || scale == scale_) return;
    scale_ = scale;
    state_ |= kObjectTransformChanged;
}

void Object::SetFlags(uint32_t flags) {
    // The XOR leaves the LookAt bit set only if it really changes: 0x3 to 0xB captures, 0xB to 0xA
    // does not. The capture comes before the assignment, so flags_ still holds the old value
    // during it.
    if (((flags ^ flags_) & kObjectLookAt) != 0) CaptureLookRest();
    flags_ = flags;
}

void Object::AddFlags(uint32_t bits) {
    if ((bits & kObjectLookAt) != 0 && (flags_ & kObjectLookAt) == 0) CaptureLookRest();
    flags_ |= bits;
}

void Object::RemoveFlags(uint32_t bits) {
    if ((bits & kObjectLookAt) != 0 && (flags_ & kObjectLookAt) != 0) CaptureLookRest();
    flags_ &= ~bits;
}

void Object::SetNeckLimits(float minPitch, float maxPitch, float maxYaw) {
    minPitch_ = minPitch;
    maxPitch_ = maxPitch;
    maxYaw_ = maxYaw;
}

void Object::GetNeckLimits(float out[3]) const {
    out[0] = minPitch_;
    out[1] = maxPitch_;
    out[2] = maxYaw_;
}

void Object::ResetNeck() {
    std::fill(lookAngles_, lookAngles_ + 4, 0.0f);
    lookWeight_ = 0.0f;
}

void Object::SetInterval(int32_t interval, int32_t phase) {
    // The interval is fixed first because the phase is clamped against it: interval 4 with phase 9
    // gives phase 3, and interval 0 with phase 5 gives 1 and 0.
    interval_ = std::max(interval, 1);
    intervalPhase_ = std::clamp(phase, 0, interval_ - 1);
}

void Object::SetTexOffset(int32_t slot, float u, float v) {
    // A slot out of range is ignored here, whereas GetTexOffset masks it, so reading slot 2
    // returns slot 0.
    if (slot < 0 || slot > 1) return;
    texOffset_[slot][0] = u;
    texOffset_[slot][1] = v;
    texOffset_[slot][2] = texOffset_[slot][3] = 0.0f;
}

void Object::SetColorOffset(int32_t slot, const float rgba[4]) {
    if (slot < 0 || slot > 3) return;
    std::copy(rgba, rgba + 4, colorOffset_[slot]);
}

void Object::SetPendingPosition(const float v[4]) {
    // Kept apart from position_, so the object stays where it is until SetMotion is called with an
    // index of 0 or more.
    std::copy(v, v + 4, pendingPosition_);
    pendingPositionSet_ = 1;
}

void Object::SetPendingRotation(const float v[4]) {
    std::copy(v, v + 4, pendingRotation_);
    pendingRotationSet_ = 1;
}

void Object::SetRadius(float radius) {
    // The radius lives in the model instance, not in the object: set before Build it has no
    // effect, and it goes when the model is released.
    if (model_ != nullptr) model_->SetCullingRadius(radius);
}

float Object::GetRadius() const {
    return model_ != nullptr ? model_->GetCullingRadius() : 0.0f;
}

// ---- the hold tree ----

bool Object::IsDescendantOf(const Object* other) const {
    // Starts at the parent, so an object is not its own descendant; Hold tests that case
    // separately.
    for (const Object* p = parent_; p != nullptr; p = p->parent_)
        if (p == other) return true;
    return false;
}

// Takes the object out of the list it is in: the manager's update list when it has no parent, else
// the parent's child list. parent_ itself is left for Hold to overwrite.
void Object::LeaveParent() {
    if (parent_ == nullptr) {
        if (manager_ != nullptr) manager_->UnlinkUpdate(this);
        return;
    }
    // Walks the links rather than the objects, so removing the first child needs no special case.
    Object** link = &parent_->firstChild_;
    while (*link != nullptr && *link != this) link = &(*link)->nextSibling_;
    if (*link == this) *link = nextSibling_;
    nextSibling_ = nullptr;
}

void Object::Hold(Object* parent, int32_t bone) {
    if (parent != nullptr && (parent == this || parent->IsDescendantOf(this))) return;
    if (parent != nullptr && parent != parent_) {
        LeaveParent();
        // Appends at the end, so children are updated in the order in which they were hung.
        Object** link = &parent->firstChild_;
        while (*link != nullptr) link = &(*link)->nextSibling_;
        *link = this;
        nextSibling_ = nullptr;
    } else if (parent == nullptr && parent_ != nullptr) {
        LeaveParent();
        if (manager_ != nullptr) manager_->AppendUpdate(this);
    }
    // Stored only now because LeaveParent needs the old parent. Holding the same parent at another
    // bone skips both branches above and only changes the bone, keeping the child order.
    parent_ = parent;
    parentBone_ = bone;
    state_ |= kObjectTransformChanged;
}

// ---- reactions and collisions ----

void Object::SetReaction(const int8_t counts[12]) {
    if (counts == nullptr) return;
    Reaction* next = Reaction::Create(counts);
    delete reaction_;
    reaction_ = next;
}

void Object::AttachColi(ObjectColi* coli) {
    // A collision that already has an owner, this object included, is refused; linking it twice
    // would break the chain.
    if (coli == nullptr || coli->coliOwner_ != nullptr) return;
    coli->coliOwner_ = this;
    coli->coliPrev_ = coliTail_;
    coli->coliNext_ = nullptr;
    if (coliTail_ != nullptr)
        coliTail_->coliNext_ = coli;
    else
        coliHead_ = coli;
    coliTail_ = coli;
}

void Object::DetachColi(ObjectColi* coli) {
    // The owner test makes a second detach harmless and protects the lists of other objects.
    if (coli == nullptr || coli->coliOwner_ != this) return;
    if (coli->coliPrev_ != nullptr)
        coli->coliPrev_->coliNext_ = coli->coliNext_;
    else
        coliHead_ = coli->coliNext_;
    if (coli->coliNext_ != nullptr)
        coli->coliNext_->coliPrev_ = coli->coliPrev_;
    else
        coliTail_ = coli->coliPrev_;
    // Clearing the owner is what lets AttachColi accept the collision again.
    coli->coliOwner_ = nullptr;
    coli->coliPrev_ = coli->coliNext_ = nullptr;
}

}  // namespace Prelk::Game::Battle::Stage
