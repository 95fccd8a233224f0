// VFX objects and the object container.
#include "battle/world/vfx/vfx_object.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "battle/base/fixed16.h"
#include "battle/world/vfx/vfx_loader.h"
#include "battle/world/vfx/vfx_orientation.h"
#include "battle/world/vfx/vfx_signal_system.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_pose.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Vfx {

namespace {

// The bit of the view's flags that Draw raises around its draw call and then puts back to its
// earlier value.
constexpr uint32_t kViewLit = 0x4;
// Pose sections a new frame takes over from the last one: all but the world matrices.
constexpr uint32_t kPoseCarry = 0xFFFFFFFCu;
// One frame in 16.16 fixed point, the unit of the animation frame and life clocks. Frame 1.5 is
// 0x18000, and a frame count shifted left by 16 compares directly with a clock.
constexpr int32_t kFixedOne = 0x10000;

// Null while there is no render system, in which case Draw records nothing.
Eva::EmRenderView* View() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    return system != nullptr ? system->GetRenderView() : nullptr;
}

// The frame count belongs to the selected clip, so the wanted clip is selected for the query and
// the earlier selection is put back. When none was selected before, the queried clip stays
// selected. A null animation or an index out of range counts as 0 frames.
int32_t FrameCountOf(const Eva::EmAnimation* animation, int32_t index) {
    if (animation == nullptr || index < 0 || index >= animation->GetAnimationCount()) return 0;
    auto* shared = const_cast<Eva::EmAnimation*>(animation);
    const int32_t selected = shared->GetSelected();
    shared->SelectAnimation(index);
    const int32_t count = shared->GetFrameCount();
    if (selected >= 0) shared->SelectAnimation(selected);
    return count;
}

// A zero vector stays as it is, which avoids a division by zero; callers cannot rely on unit
// length in that case.
void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int32_t i = 0; i < 3; ++i) v[i] /= length;
}

// The output must not be one of the inputs, because its components are written while the inputs
// are still being read.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// ---- Object ----

Object::Object() {
    // Nodes without a bone are skipped by UpdateNodes, so the identity set here is what
    // GetPartMatrix combines with the object matrix for them.
    partMatrix_.SetIdentity();
    for (Node& node : nodes_) {
        node.local.SetIdentity();
        node.previousLocal.SetIdentity();
    }
}

// The pose belongs to this object alone and is released through its own Free.
Object::~Object() {
    if (pose_ != nullptr) pose_->Free();
}

// A node out of range gives the origin and never null, so the result can be read without a test.
// GetObjectAttachmentPoint answers the same case with null.
const float* Object::GetPartPosition(int32_t node) const {
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return node >= 0 && node < kObjectNodeCount ? nodes_[node].world : kOrigin;
}

// The result points into one scratch matrix per object, which the next call overwrites: copy it
// before asking for a second node. A node out of range gives the identity, without the object's
// matrix.
const float* Object::GetPartMatrix(int32_t node) const {
    partMatrix_.SetIdentity();
    if (node >= 0 && node < kObjectNodeCount)
        Eva::EmMatrixMultiply(partMatrix_, nodes_[node].local, GetMatrix());
    return &partMatrix_.m[0][0];
}

const float* Object::GetObjectAttachmentPoint(int32_t attachment) const {
    return attachment >= 0 && attachment < kObjectNodeCount ? nodes_[attachment].world : nullptr;
}

int32_t Object::GetObjectAnimation(float* frame) const {
    if (frame != nullptr) *frame = FixedToFloat(animationFrame_);
    return animationIndex_;
}

// The old pose is freed first in every case. If one of the sizes is not positive, all three are
// taken from the bound model; without a model the object is left with no pose, which Draw and
// UpdateNodes both test for.
void Object::CreatePose(int32_t bones, int32_t meshes, int32_t slots) {
    if (pose_ != nullptr) pose_->Free();
    pose_ = nullptr;
    const Eva::EmModel* model = element_ != nullptr ? element_->Model.get() : nullptr;
    if (bones <= 0 || meshes <= 0 || slots <= 0) {
        if (model == nullptr) return;
        bones = model->GetBoneCount();
        meshes = model->GetMeshCount();
        slots = model->GetMaterialSlotCount();
    }
    pose_ = Eva::EmPose::Create(std::max(bones, 1), std::max(meshes, 1), std::max(slots, 1));
}

// Needs a bound element with a model. Looks the bones up by name once per binding, so that
// UpdateNodes can work with indices.
void Object::FindNodes() {
    const Eva::EmModel* model = element_->Model.get();
    nodes_[0].bone = model->FindBone(kVfxRootNode);
    for (int32_t n = 0; n < 4; ++n) nodes_[n + 1].bone = model->FindBone(kVfxNodeNames[n]);
}

// Points the object at shared element data and rewinds its clocks. The pose is kept when it is
// large enough in all three counts, so a slot allocates again only for a larger model. With a null
// element, or one without a model, only the pointer changes: pose, nodes and clocks stay as they
// were.
void Object::Bind(const ObjectElement* element) {
    element_ = element;
    if (element == nullptr || element->Model == nullptr) return;
    const Eva::EmModel* model = element->Model.get();
    if (pose_ == nullptr || pose_->GetBoneCount() < model->GetBoneCount() ||
        pose_->GetMeshCount() < model->GetMeshCount() ||
        pose_->GetSlotCount() < model->GetMaterialSlotCount())
        CreatePose(model->GetBoneCount(), model->GetMeshCount(), model->GetMaterialSlotCount());
    FindNodes();
    ComputeLength();
    lifeClock_ = 0;
    animationIndex_ = 0;
    animationFrame_ = 0;
}

// Adds up the clips of the first animation, or of the second if there is no first. Clips of 10 and
// 20 frames give 30 << 16. The sum is kept in 64 bits and clamped, since 32768 frames no longer
// fit a signed 16.16 value. Draw divides the life clock by this length.
void Object::ComputeLength() {
    lifeLength_ = 0;
    const Eva::EmAnimation* first = element_->Animations[0] != nullptr
                                        ? element_->Animations[0].get()
                                        : element_->Animations[1].get();
    if (first == nullptr) return;
    int64_t total = 0;
    for (int32_t i = 0; i < first->GetAnimationCount(); ++i)
        total += static_cast<int64_t>(FrameCountOf(first, i)) << 16;
    lifeLength_ = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// Returns the slot to its idle state. The pose is kept for the next Bind, and only this object's
// own links are cleared: the neighbours in a chain are not relinked here.
void Object::Kill(int32_t flag) {
    element_ = nullptr;
    lifeLength_ = 0;
    lifeClock_ = 0;
    animationIndex_ = 0;
    animationFrame_ = 0;
    prevObject = nextObject = nullptr;
    Reset(flag);
}

// Time since the start of clip 0: the lengths of the clips already played plus the frame in the
// current one. With clips of 10 and 20 frames, clip 1 at frame 5.0 gives 15.0. Without a first
// animation the frame itself is the time.
int32_t Object::GetSequenceTime() const {
    const Eva::EmAnimation* a = element_ != nullptr ? element_->Animations[0].get() : nullptr;
    if (a == nullptr) return animationFrame_;
    int64_t total = animationFrame_;
    for (int32_t i = 0; i < animationIndex_; ++i)
        total += static_cast<int64_t>(FrameCountOf(a, i)) << 16;
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// Moves through the clips of the first animation until the frame lies inside one, carrying the
// surplus over: with clips of 10 and 20 frames, frame 12.0 of clip 0 becomes frame 2.0 of clip 1.
// Returns 0 once the sequence has run out, which Update passes on as the end of the object.
int32_t Object::AdvanceObjectAnimation() {
    Eva::EmAnimation* a = element_->Animations[0].get();
    Eva::EmAnimation* b = element_->Animations[1].get();
    const EffectRecord* record = GetRecord();
    // Requiring a record here is what allows HoldAnimation to be read below without another null
    // test.
    const bool holds = TestFlags(kEffectHoldAnimation) != 0 && record != nullptr;
    if (a != nullptr) {
        // Without data the count is -1, so the loop ends the sequence on its first pass.
        const int32_t count = a->GetData() != nullptr ? a->GetAnimationCount() : -1;
        for (;;) {
            if (animationIndex_ >= count) return 0;
            a->SelectAnimation(animationIndex_);
            const int64_t length = static_cast<int64_t>(a->GetFrameCount()) << 16;
            if (animationFrame_ < length) break;
            // A held clip gives up its length but keeps its index, and so repeats: frame 21.0 of a
            // 20-frame held clip becomes 1.0. Each pass through a clip with frames makes the frame
            // smaller, so the loop comes to an end.
            const bool held = holds && animationIndex_ == record->HoldAnimation;
            // A held clip without frames cannot be played through: it stands at its start.
            if (length <= 0 && held) {
                animationFrame_ = 0;
                break;
            }
            animationFrame_ = static_cast<int32_t>(animationFrame_ - length);
            if (!held) ++animationIndex_;
        }
        // A negative frame would turn into a huge value in the unsigned cast, hence the lower
        // bound of 0.
        a->SetFrame(static_cast<uint32_t>(std::max(animationFrame_, 0)));
    }
    if (b == nullptr) return 1;
    if (b->GetSelected() < 0) b->SelectAnimation(0);
    // The start of the last frame, so 20 frames give 19.0 in fixed point.
    const int32_t last = (b->GetFrameCount() << 16) - kFixedOne;
    // Beside a first animation, the second one follows the whole sequence time and stands on its
    // last frame when it is shorter; it has no say in when the object ends.
    if (a != nullptr) {
        b->SetFrame(static_cast<uint32_t>(std::max(std::min(GetSequenceTime(), last), 0)));
    } else {
        // On its own, the second animation decides the end: the object is finished as soon as the
        // last frame is reached.
        if (animationFrame_ >= last) return 0;
        b->SetFrame(static_cast<uint32_t>(std::max(animationFrame_, 0)));
    }
    return 1;
}

// An object that is frozen with its owner takes over the owner's clip and frame instead of
// counting by itself. A stopping object counts for itself again, so that it can play to its end.
void Object::AdvanceClock() {
    const EffectRecord* record = GetRecord();
    const bool follows = record != nullptr && record->AttachKind == kAttachObject &&
                         TestFlags(kEffectFollowPosition | kEffectFollowOrientation) != 0 &&
                         TestFlags(kEffectFreezeWithOwner) != 0 &&
                         TestFlags(kEffectStopping) == 0;
    // The cast gives null for no owner and for an owner that is not an Object; both fall back to
    // the object's own clock.
    const auto* owner = dynamic_cast<const Object*>(GetRequest().owner);
    if (follows && owner != nullptr && owner->IsActive()) {
        animationIndex_ = owner->GetAnimationIndex();
        animationFrame_ = owner->GetAnimationFrame();
        // The owner may already be past the clip to hold. With the owner in clip 3 and clip 1
        // held, this object stays in clip 1 and keeps the owner's frame, which
        // AdvanceObjectAnimation then wraps into the clip's length.
        if (TestFlags(kEffectHoldAnimation) != 0)
            animationIndex_ = std::min<int32_t>(animationIndex_, record->HoldAnimation);
    } else {
        // Added in 64 bits and capped, so that a long-lived object stops at the largest time
        // instead of wrapping to a negative one.
        animationFrame_ = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(animationFrame_) + GetSpeed(), INT32_MAX));
    }
    // With this flag set the life clock stands still while the animation goes on.
    if (TestFlags(0x2000) == 0)
        lifeClock_ = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(lifeClock_) + GetSpeed(), INT32_MAX));
}

// Returns 0 when the owner needed for the orientation is gone, leaving matrix and translation
// untouched. Otherwise the matrix is stepped, to the new orientation if there is one and else to
// the current one.
int32_t Object::UpdateOrientation(const Eva::EmCamera* camera) {
    Eva::EmMatrix m = GetMatrix();
    const OrientResult r = ComputeOrientation(*this, IsFirstFrame(), false, &m);
    if (r == OrientResult::OwnerGone) return 0;
    StepMatrix(r == OrientResult::Set ? m : GetMatrix());
    if (TestFlags(kEffectScreenDepth) != 0 && camera != nullptr) {
        // The object's own translation is written only at the end of this method, so the
        // projection uses a copy that already stands at the requested position.
        Eva::EmMatrix reference = GetMatrix();
        const float* p = GetRequest().position;
        for (int32_t i = 0; i < 3; ++i) reference.m[3][i] = p[i];
        ProjectScreenOffset(reference, camera);
    }
    SetTranslation(GetRequest().position);
    return 1;
}

// Poses the model shared through the element and copies the result into this object's own pose.
// The copy is needed because the next object posed with the same element overwrites the model. The
// order is world matrix, first animation, second animation, commit, copy.
void Object::PoseModel(const Eva::EmCamera* camera) {
    Eva::EmModel* model = element_->Model.get();
    if (model == nullptr) return;
    Eva::EmMatrix w = GetMatrix();
    // Applied to the local copy, so that the screen offset does not add up in the object's matrix
    // from frame to frame.
    w.m[3][0] += GetScreenOffset();
    const float* p = GetRequest().position;
    if (camera != nullptr && TestFlags(kEffectFaceCamera) != 0) {
        const Eva::EmVector4& eye = camera->GetEye();
        float d[3] = {p[0] - eye.x, p[1] - eye.y, p[2] - eye.z};
        Normalise(d);
        const float dot = w.m[1][0] * d[0] + w.m[1][1] * d[1] + w.m[1][2] * d[2];
        // Row 1 is turned along the line from eye to object. For unit vectors 0.99 is about 8
        // degrees: a row that is already closer than that is left alone. Row 0 comes from the old
        // row 2, and row 2 is then rebuilt so that the three rows are perpendicular.
        if (dot < 0.99f) {
            float row0[3];
            float row2[3];
            Cross(d, w.m[2], row0);
            Normalise(row0);
            Cross(row0, d, row2);
            Normalise(row2);
            for (int32_t i = 0; i < 3; ++i) {
                w.m[0][i] = row0[i];
                w.m[1][i] = d[i];
                w.m[2][i] = row2[i];
            }
        }
    }
    const EffectRecord* record = GetRecord();
    // A positive offset pulls the model towards the eye by that distance: 2 leaves an object 10
    // units away at 8. Values close to zero skip the work.
    if (camera != nullptr && record != nullptr && std::fabs(record->DepthOffset) > 0.001f) {
        const Eva::EmVector4& eye = camera->GetEye();
        float d[3] = {eye.x - p[0], eye.y - p[1], eye.z - p[2]};
        Normalise(d);
        for (int32_t i = 0; i < 3; ++i) w.m[3][i] += record->DepthOffset * d[i];
    }
    // Scaling comes after the camera facing, which replaces the rows with unit vectors and would
    // drop a scale applied earlier.
    ScaleRows(&w, GetScale());
    model->AdvancePose(kPoseCarry);
    Eva::EmPose* current = model->GetCurrentPose();
    if (current != nullptr) {
        *current->GetWorld() = w;
        current->GetInverseWorld()->SetInverse(w);
    }
    // The animation is shared through the element and may stand at another object's clip, so clip
    // and frame are set again before it is evaluated.
    if (Eva::EmAnimation* a = element_->Animations[0].get()) {
        a->SelectAnimation(animationIndex_);
        a->SetFrame(static_cast<uint32_t>(std::max(animationFrame_, 0)));
        a->Evaluate();
        model->ApplyAnimation(*a);
    }
    // Evaluated at the frame that AdvanceObjectAnimation has just set, so that call has to come
    // directly before this method. Applied after the first animation.
    if (Eva::EmAnimation* b = element_->Animations[1].get()) {
        // The setting stays on the shared animation.
        if (TestFlags(kEffectStepSecondAnimation) != 0) b->SetInterpolation(4);
        b->Evaluate();
        model->ApplyAnimation(*b);
    }
    model->CommitPose();
    if (pose_ != nullptr && model->GetPose(0) != nullptr)
        pose_->CopyFrom(*model->GetPose(0), Eva::kEmPoseAll);
}

// Takes the bone matrices from the object's pose, so PoseModel has to run first. A node's world
// position is its bone's translation put through the object matrix as a row vector: (1, 0, 0)
// under an unrotated matrix at (5, 2, 0) gives (6, 2, 0).
void Object::UpdateNodes() {
    const Eva::EmMatrix* bones = pose_ != nullptr ? pose_->GetBones() : nullptr;
    for (Node& node : nodes_) {
        if (node.bone < 0) continue;
        // Kept before the new value is read. If the bone lies outside the pose, the local matrix
        // does not change and both are equal.
        node.previousLocal = node.local;
        if (bones != nullptr && node.bone < pose_->GetBoneCount()) node.local = bones[node.bone];
        std::copy(node.world, node.world + 4, node.previousWorld);
        const float* t = node.local.m[3];
        const Eva::EmMatrix& m = GetMatrix();
        for (int32_t c = 0; c < 3; ++c)
            node.world[c] = t[0] * m.m[0][c] + t[1] * m.m[1][c] + t[2] * m.m[2][c] + m.m[3][c];
        node.world[3] = 1.0f;
    }
}

// One step of a pooled object: owner, orientation, clock, clips, pose, nodes, then events, so that
// events start with the nodes of the current frame. Returns 0 when the object is finished and 1
// while it goes on, also when the orientation's owner is gone and the rest of the step is skipped.
int32_t Object::Update(const Eva::EmCamera* camera) {
    // When the followed owner is lost, end kind 1 finishes the object at once; the other kinds are
    // stopped and play out.
    if (TestFlags(kEffectFollowPosition) != 0 && TrackOwner(camera) == 0) {
        if (GetRecord() != nullptr && GetRecord()->EndKind == 1) return 0;
        Stop();
    }
    // An object that follows nothing is oriented on its first frame only.
    if (IsFirstFrame() || TestFlags(kEffectFollowPosition | kEffectFollowOrientation) != 0)
        if (UpdateOrientation(camera) == 0) return 1;
    AdvanceClock();
    if (AdvanceObjectAnimation() == 0) return 0;
    PoseModel(camera);
    UpdateNodes();
    AdvanceAnimation();
    // The sequence time keeps growing across clips, where the frame alone would fall back at each
    // change of clip.
    const int32_t t = element_->Animations[0] != nullptr ? GetSequenceTime() : animationFrame_;
    UpdateTimeline(FixedToFloat(t));
    // At speed 0 the time does not move, and firing would present the same moment again on each
    // update.
    if (GetSpeed() == 0) return 1;
    FireEvents(FixedToFloat(t), this);
    return 1;
}

// The counterpart of Update for actor objects: the actor dictates position, direction, clip and
// frame, so AdvanceClock is not used. The end of the sequence does not end the object here, since
// the result of AdvanceObjectAnimation is not looked at. At speed 0 nothing changes.
void Object::UpdateActorTransform(const ActorObjectTransform& transform,
                                  const Eva::EmCamera* camera) {
    if (UpdateSpeed() == 0) return;
    // The request is altered in place because UpdateOrientation and PoseModel read the position
    // from it.
    SpawnRequest& request = const_cast<SpawnRequest&>(GetRequest());
    std::copy(transform.position, transform.position + 4, request.position);
    const float* d = transform.direction;
    // A direction of almost no length says nothing, so the last usable one is kept.
    if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > 0.005f) {
        std::copy(d, d + 4, request.direction);
        Normalise(request.direction);
    }
    // The life clock follows the dictated frames: within one clip, going from 3.0 to 4.5 adds 1.5
    // and a jump back adds 0. A change of clip counts as one frame, since the two frame values
    // cannot be compared.
    int32_t step = kFixedOne;
    if (transform.animation == animationIndex_)
        step = std::max(transform.frame - animationFrame_, 0);
    lifeClock_ = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(lifeClock_) + step, INT32_MAX));
    animationIndex_ = transform.animation;
    animationFrame_ = transform.frame;
    if (UpdateOrientation(camera) == 0) return;
    AdvanceObjectAnimation();
    PoseModel(camera);
    UpdateNodes();
    const int32_t t = element_->Animations[0] != nullptr ? GetSequenceTime() : animationFrame_;
    UpdateTimeline(FixedToFloat(t));
    FireEvents(FixedToFloat(t), this);
    AdvanceAnimation();
}

// Sets up state shared by the whole view, draws the shared model with this object's pose, and puts
// the lit bit, elapsed vector and first user flag back. An object still on its first frame is not
// drawn.
void Object::Draw(const Eva::EmCamera* camera) {
    if (!IsActive() || IsFirstFrame() || IsVisible() == 0 || pose_ == nullptr) return;
    Eva::EmRenderView* view = View();
    if (view == nullptr || !view->GetRenderState()->CanRecord()) return;
    Eva::EmRenderState* state = view->GetRenderState();
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    const EffectRecord* record = GetRecord();
    state->SetSortGroup(ChooseObjectGroup(record));
    state->SetSortSubGroup(record != nullptr && record->SortSubGroup == 1 ? 2 : 0);
    state->SetSortOrder(1);
    state->ApplySortKey();
    // The projected point is the owner's part 0 for objects attached to the owner or a fighter,
    // and the object's own position otherwise or when there is no owner. With screen depth the
    // point is switched off.
    if (TestFlags(kEffectScreenDepth) == 0) {
        const int32_t attach = record != nullptr ? record->AttachKind : 0;
        const Action::Actor* owner = GetRequest().owner;
        const float* at = (attach == kAttachOwner || attach == kAttachFighter) && owner != nullptr
                              ? owner->GetPartPosition(0)
                              : GetRequest().position;
        const Eva::EmVector4 point{at[0], at[1], at[2], SceneFactor()};
        globals->SetProjectedPoint(1, &point, 1);
    } else {
        globals->SetProjectedPoint(0, nullptr, 1);
    }
    // The world matrix of the object is already in its pose, so the global one must be neutral.
    Eva::EmMatrix identity;
    identity.SetIdentity();
    globals->SetWorld(identity);
    Eva::EmMaterialSet* materials = element_->Materials.get();
    Eva::EmTextureList* textures = element_->Textures.get();
    // The overrides are tied to this scope object, which therefore has to live until after the
    // draw call below.
    Eva::EmViewOverrideScope overrides(view);
    overrides.Set(materials, textures);
    // Lit by every battle light that reaches its position, folded into one; the vertex program
    // takes its plain path (the switch is off for the effects from here on).
    SelectLights(GetRequest().position, true, globals);
    globals->SetVertexSwitch(0, nullptr, 0);
    const uint32_t savedLit = view->viewFlags & kViewLit;
    view->viewFlags |= kViewLit;
    // The share of the life that has passed: 15 of 60 frames gives 0.25. Objects without a length
    // get 0 instead of a division by zero. It is not clamped and can pass 1 when a held clip
    // repeats.
    globals->elapsedVector = {
        lifeLength_ > 0 ? static_cast<float>(lifeClock_) / static_cast<float>(lifeLength_) : 0.0f,
        0.0f, 0.0f, 0.0f};
    globals->userFlags[0] = GetRequest().ownerSide == 1 ? 1u : 0u;
    if (GetResourceId() == kScreenPlaneId && camera != nullptr) {
        // Just in front of the eye, facing it with the camera's roll, covering the view.
        const Eva::EmVector4& eye = camera->GetEye();
        const Eva::EmVector4& target = camera->GetTarget();
        float d[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
        Normalise(d);
        // The extent of the view at distance 1: a field of view of 90 degrees gives 2.
        const float s = 2.0f * std::tan(camera->GetFov() * 0.5f);
        Eva::EmMatrix plane = RotationZ(camera->GetRoll());
        float up[3] = {0.0f, 1.0f, 0.0f};
        float right[3];
        Cross(up, d, right);
        Normalise(right);
        Cross(d, right, up);
        for (int32_t i = 0; i < 3; ++i) {
            plane.m[0][i] = right[i] * s;
            plane.m[1][i] = up[i] * s;
            plane.m[2][i] = -d[i];
            plane.m[3][i] = (i == 0 ? eye.x : i == 1 ? eye.y : eye.z) + 0.1005f * d[i];
        }
        *pose_->GetWorld() = plane;
        pose_->GetInverseWorld()->SetInverse(plane);
    }
    // The shared model draws the object's own pose, as current and as previous frame.
    element_->Model->CallPoseHandler(pose_, 0);
    // Only the lit bit is put back, so other flags changed during the draw keep their new values.
    view->viewFlags = (view->viewFlags & ~kViewLit) | savedLit;
    globals->elapsedVector = {0.0f, 0.0f, 0.0f, 0.0f};
    globals->userFlags[0] = 0;
}

// Lets the object run out instead of removing it. Without the hold flag a repeating clip gives way
// to the next one, and the sequence reaches its end. The stop events fire only on the first call,
// because the stopping flag is set afterwards. End kind 3 goes on following its owner.
void Object::Stop() {
    EndLightGracefully();
    if (TestFlags(kEffectStopping) == 0) FireEvents(kEventTimeStop, this);
    uint32_t flags = GetFlags() & ~(kEffectHoldAnimation | kEffectFreezeWithOwner);
    if (GetRecord() == nullptr || GetRecord()->EndKind != 3)
        flags &= ~(kEffectFollowPosition | kEffectFollowOrientation);
    SetFlags(flags | kEffectStopping);
}

// Stores the element as a plain pointer, so the element has to outlive the snapshot. Neither the
// pose nor the bone indices are stored.
void Object::Save(Saved* out) const {
    out->element = element_;
    for (int32_t n = 0; n < kObjectNodeCount; ++n) {
        out->nodes[n].local = nodes_[n].local;
        out->nodes[n].previousLocal = nodes_[n].previousLocal;
        std::copy(nodes_[n].world, nodes_[n].world + 4, out->nodes[n].world);
        std::copy(nodes_[n].previousWorld, nodes_[n].previousWorld + 4,
                  out->nodes[n].previousWorld);
    }
    out->lifeLength = lifeLength_;
    out->animationIndex = animationIndex_;
    out->animationFrame = animationFrame_;
    out->lifeClock = lifeClock_;
    Effect::SaveMemento(&out->effect);
}

// Bind comes first because it rewinds the clocks and recomputes the length, which the saved values
// then replace. It also looks up the bone indices again. The pose keeps its old content until the
// object is next posed.
void Object::Restore(const Saved& in) {
    Bind(in.element);
    for (int32_t n = 0; n < kObjectNodeCount; ++n) {
        nodes_[n].local = in.nodes[n].local;
        nodes_[n].previousLocal = in.nodes[n].previousLocal;
        std::copy(in.nodes[n].world, in.nodes[n].world + 4, nodes_[n].world);
        std::copy(in.nodes[n].previousWorld, in.nodes[n].previousWorld + 4,
                  nodes_[n].previousWorld);
    }
    lifeLength_ = in.lifeLength;
    animationIndex_ = in.animationIndex;
    animationFrame_ = in.animationFrame;
    lifeClock_ = in.lifeClock;
    Effect::RestoreMemento(&in.effect);
}

// ---- ObjectContainer ----

namespace {

using ActorChain = EffectChain<Object, &Object::nextObject, &Object::prevObject>;

// The outer links of the two end markers point back at themselves. Real objects sit between them,
// so loops run from the head's next object until they meet the tail.
void LinkEmpty(Object* head, Object* tail) {
    head->prevObject = head;
    tail->nextObject = tail;
    ActorChain::Reset(head, tail);
}

}  // namespace

ObjectContainer::ObjectContainer() : EffectContainer(/*clearTransientRewinds=*/false) {
    LinkEmpty(&actorHead_, &actorTail_);
}

ObjectContainer::~ObjectContainer() {
    Shutdown();
}

// Starts with Shutdown so that a second Init does not add to the old pools. The objects are
// allocated one by one because the chains hold raw pointers to them, which must stay valid.
void ObjectContainer::Init(int32_t capacity) {
    Shutdown();
    BuildPool(capacity, kObjectCapacity);
    for (uint32_t i = 0; i < kActorObjectCapacity; ++i)
        actors_.push_back(std::make_unique<Object>());
    LinkEmpty(&actorHead_, &actorTail_);
}

// Gives each slot of both pools a pose large enough for the largest loaded model, so that Bind
// need not allocate for those models during battle. Without usable maxima this is left to Bind.
void ObjectContainer::SetBattleSetup(const BattleSetup* setup) {
    EffectContainer::SetBattleSetup(setup);
    int32_t bones = 0;
    int32_t meshes = 0;
    int32_t slots = 0;
    Loader::GetInstance()->GetMaxima(&bones, &meshes, &slots);
    if (bones <= 0 || meshes <= 0 || slots <= 0) return;
    for (auto* pool : {&pool_, &actors_})
        for (auto& object : *pool) object->CreatePose(bones, meshes, slots);
}

// The chains are emptied before the pools are freed, because they point at objects the pools own.
void ObjectContainer::Shutdown() {
    ClearAll();
    ClearActorObjects();
    FreePool();
    actors_.clear();
}

uint32_t ObjectContainer::GetActorActiveCount() const {
    return ActorChain::Count(&actorHead_, &actorTail_);
}

// Drops the snapshot as well, but leaves the actor objects alone; those have their own
// ClearActorObjects.
void ObjectContainer::ClearAll() {
    EffectContainer::ClearAll();
    saved_ = false;
    savedObjects_.clear();
}

void ObjectContainer::ClearActorObjects() {
    ActorChain::KillAll(&actorHead_, &actorTail_);
    actorCursor_ = 0;
}

void ObjectContainer::DrawAll(const Eva::EmCamera* camera) {
    for (Object* p = head_.nextObject; p != &tail_; p = p->nextObject) p->Draw(camera);
    for (Object* p = actorHead_.nextObject; p != &actorTail_; p = p->nextObject) p->Draw(camera);
}

// Starts a pooled effect and returns its slot as the handle, or -1. Admission, a free slot, the
// element and its model are all checked before an object is touched, so a refusal leaves nothing
// half set up.
int32_t ObjectContainer::Emit(uint32_t resourceId, const SpawnRequest& request,
                              const EffectRecord* record, const Eva::EmCamera* camera) {
    if (record == nullptr || pool_.empty()) return -1;
    const int32_t owner = OwnerIndex(resourceId, request.resourcePlayer);
    if (!Admit(resourceId, request, *record) || FindFreeSlot() == nullptr) return -1;
    const ObjectElement* element = FindElement(resourceId, owner);
    if (element == nullptr || element->Model == nullptr) return -1;
    std::size_t lightSize = 0;
    const uint8_t* lights = Loader::GetInstance()->GetLightData(
        static_cast<int32_t>(GetIdBank(resourceId)), owner, &lightSize);
    Object* p = FindFreeSlot();
    // Read directly after the search, which leaves the position of the found slot in the cursor.
    // Effects started by the update below may move the cursor, hence the local copy.
    const uint32_t slot = cursor_;
    p->Bind(element);
    p->Setup(request, record, lights, lightSize);
    // Linked before its first update, so that the effects its time-0 events start (which may
    // look for a free slot) never take this one.
    Append(p);
    AdvanceCursor(slot);
    p->Update(camera);
    p->FireEvents(0.0f, p);
    return static_cast<int32_t>(slot);
}

// Bits 24 to 27 of a handle must be 0, the value 4 in bits 16 to 23 selects the actor objects, and
// the low 16 bits are the slot: 0x40003 is actor slot 3 and 0x3 is pool slot 3. An idle slot gives
// null.
Object* ObjectContainer::GetObject(int32_t handle) {
    const uint32_t h = static_cast<uint32_t>(handle);
    if (((h >> 24) & 0xF) != 0) return nullptr;
    const uint32_t slot = h & 0xFFFF;
    Object* p = nullptr;
    if (((h >> 16) & 0xFF) == 4) {
        if (slot < actors_.size()) p = actors_[slot].get();
    } else if (slot < pool_.size()) {
        p = pool_[slot].get();
    }
    return p != nullptr && p->IsActive() ? p : nullptr;
}

Effect* ObjectContainer::Get(int32_t handle) {
    return GetObject(handle);
}

void ObjectContainer::KillByHandle(int32_t handle, int32_t flag) {
    const uint32_t h = static_cast<uint32_t>(handle);
    if (((h >> 24) & 0xF) != 0) return;
    const uint32_t slot = h & 0xFFFF;
    if (slot >= pool_.size() || !pool_[slot]->IsActive()) return;
    Remove(pool_[slot].get(), flag);
}

// A source that has been set replaces the loader completely: when it finds nothing, the loader is
// not asked.
const ObjectElement* ObjectContainer::FindElement(uint32_t id, int32_t owner) const {
    return sources_.element ? sources_.element(id, owner)
                            : Loader::GetInstance()->FindEntryType0(id, owner);
}

const EffectRow* ObjectContainer::FighterRow(int32_t player, uint32_t id) const {
    if (player < 0 || player >= static_cast<int32_t>(kSideCount)) return nullptr;
    const int32_t fighter = setup_.Players[player].Fighter;
    const auto* table =
        sources_.fighterTable
            ? sources_.fighterTable(fighter)
            : reinterpret_cast<const BVS_HEADER*>(
                  Loader::GetInstance()->GetBehaviourData(kBankFighter, fighter));
    return FindEffectRow(table, id);
}

// Actor objects are the elements of holder 4 in the fighter's bank, the same 4 that goes into
// their resource ids. An unknown player, a missing bank or too few holders count as 0, which makes
// the callers refuse any number.
int32_t ObjectContainer::GetActorObjectCount(int32_t player) const {
    if (player < 0 || player >= setup_.Block.PlayerCount ||
        player >= static_cast<int32_t>(kSideCount))
        return 0;
    if (sources_.actorObjectCount) return sources_.actorObjectCount(setup_.Players[player].Fighter);
    const VfxResource* bank =
        Loader::GetInstance()->GetVfxResource(kBankFighter, setup_.Players[player].Fighter);
    if (bank == nullptr || bank->GetObjectHolders().size() <= 4) return 0;
    return static_cast<int32_t>(bank->GetObjectHolders()[4].Elements().size());
}

// Actor objects live in a pool of their own and stay until KillActorObject or ClearActorObjects.
// The handle is the actor marker combined with the slot; -1 means that a number, player, record,
// model or free slot was lacking.
int32_t ObjectContainer::CreateActorObject(int32_t n, const SpawnRequest& request) {
    if (request.ownerPlayer < 0 || request.ownerPlayer >= 2 || n < 0 ||
        n >= GetActorObjectCount(request.resourcePlayer) || actors_.empty())
        return -1;
    const uint32_t id = MakeResourceId(kBankFighter, kElementObject, 4, static_cast<uint32_t>(n));
    const EffectRecord* record = GetRecord(FighterRow(request.resourcePlayer, id), 0);
    if (record == nullptr) return -1;
    const int32_t owner = OwnerIndex(id, request.resourcePlayer);
    const ObjectElement* element = FindElement(id, owner);
    if (element == nullptr || element->Model == nullptr) return -1;
    std::size_t lightSize = 0;
    const uint8_t* lights = Loader::GetInstance()->GetLightData(kBankFighter, owner, &lightSize);
    Object* p = EffectSlots<Object>::FindFree(actors_, &actorCursor_);
    if (p == nullptr) return -1;
    const uint32_t slot = actorCursor_;
    p->Bind(element);
    p->Setup(request, record, lights, lightSize);
    p->Update(CurrentBattleCamera());
    ActorChain::Append(&actorTail_, p);
    // The next search begins behind the slot just taken and wraps at the end of the pool.
    actorCursor_ = (actorCursor_ + 1) % kActorObjectCapacity;
    return kActorObjectHandle | static_cast<int32_t>(slot);
}

// Only the low 16 bits of the handle are looked at, so it has to come from CreateActorObject. A
// handle for an idle slot is ignored.
void ObjectContainer::UpdateActorObject(int32_t handle, const ActorObjectTransform& transform,
                                        const Eva::EmCamera* camera) {
    const uint32_t slot = static_cast<uint32_t>(handle) & 0xFFFF;
    if (slot >= actors_.size() || !actors_[slot]->IsActive()) return;
    actors_[slot]->UpdateActorTransform(transform, camera);
}

// End kind 4 plays a landing signal before the object goes. The request is copied and used before
// Remove, because removal resets the object it is read from.
void ObjectContainer::KillActorObject(int32_t handle, int32_t endKind, int32_t signalBase) {
    const uint32_t slot = static_cast<uint32_t>(handle) & 0xFFFF;
    if (slot >= actors_.size()) return;
    Object* p = actors_[slot].get();
    if (!p->IsActive()) return;
    if (endKind == 4)
        if (IEffectHost* host = Effect::FindHost()) {
            SpawnRequest landing = p->GetRequest();
            // Example for the crossing below: a move from (0, 1) to (2, -1) gives 2 + (-1) * 2 / 2
            // = 1.
            const float x = p->GetPosition()[0];
            const float y = p->GetPosition()[1];
            const float px = p->GetPreviousPosition()[0];
            const float py = p->GetPreviousPosition()[1];
            // Where the last motion crossed y = 0; an object that did not move in y lands
            // where it is.
            landing.position[0] = py != y ? x + y * (x - px) / (py - y) : x;
            // The vertical part is mirrored in the copy, so an object that came down hands on a
            // direction pointing up.
            landing.direction[1] = -landing.direction[1];
            host->PlayVariantSignal(signalBase + kLandingVariantOffset, landing);
        }
    Remove(p, 0);
}

// The pointer leads into the animation's own data and is not a copy. The size is written only when
// data is returned.
const uint8_t* ObjectContainer::GetActorObjectAnimation(int32_t n, int32_t player,
                                                        std::size_t* size) const {
    if (n < 0 || n >= GetActorObjectCount(player)) return nullptr;
    const uint32_t id = MakeResourceId(kBankFighter, kElementObject, 4, static_cast<uint32_t>(n));
    const ObjectElement* element =
        FindElement(id, setup_.Players[player].Fighter);
    const Eva::EmAnimation* a = element != nullptr ? element->Animations[0].get() : nullptr;
    if (a == nullptr || a->GetData() == nullptr) return nullptr;
    if (size != nullptr) *size = a->GetDataSize();
    return static_cast<const uint8_t*>(a->GetData());
}

// The text belongs to the element and is valid only as long as the element is.
const char* ObjectContainer::GetActorObjectName(int32_t n, int32_t player) const {
    if (player < 0 || player >= 2 || n < 0 || n >= GetActorObjectCount(player)) return nullptr;
    const uint32_t id = MakeResourceId(kBankFighter, kElementObject, 4, static_cast<uint32_t>(n));
    const ObjectElement* element =
        FindElement(id, setup_.Players[player].Fighter);
    return element != nullptr ? element->Name.c_str() : nullptr;
}

int32_t ObjectContainer::CreateActorObject(int32_t number,
                                           const Battle::Effect::ActorObjectSpawn& spawn) {
    SpawnRequest request;
    std::copy(spawn.position, spawn.position + 4, request.position);
    std::copy(spawn.direction, spawn.direction + 4, request.direction);
    request.ownerPlayer = spawn.ownerPlayer;
    request.resourcePlayer = spawn.resourcePlayer;
    request.ownerSide = spawn.ownerSide;
    request.ownerFighter = spawn.ownerFighter;
    request.attachment = spawn.attachment;
    request.owner = spawn.owner;
    return CreateActorObject(number, request);
}

void ObjectContainer::UpdateActorObject(int32_t handle, const Battle::Effect::ActorObjectPose& pose,
                                        const Eva::EmCamera* camera) {
    ActorObjectTransform transform;
    std::copy(pose.position, pose.position + 4, transform.position);
    std::copy(pose.direction, pose.direction + 4, transform.direction);
    transform.animation = pose.animation;
    transform.frame = pose.frame;
    UpdateActorObject(handle, transform, camera);
}

// Unlike the update and kill calls, this one also checks the upper half of the handle. A null
// output turns it into a plain test for a live object; on false the output is not written.
bool ObjectContainer::GetActorObjectMatrix(int32_t handle, Eva::EmMatrix* out) const {
    const uint32_t slot = static_cast<uint32_t>(handle) & 0xFFFF;
    if ((static_cast<uint32_t>(handle) & 0xFFFF0000u) != kActorObjectHandle ||
        slot >= actors_.size() || !actors_[slot]->IsActive())
        return false;
    if (out != nullptr) *out = actors_[slot]->GetMatrix();
    return true;
}

const void* ObjectContainer::GetActorObjectAnimation(int32_t number, int32_t player) const {
    return GetActorObjectAnimation(number, player, nullptr);
}

// Keeps a single snapshot, replacing the last one. Objects are stored in chain order together with
// their slots, so a restore can rebuild the same order and leave the handles valid.
void ObjectContainer::SaveSnapshot(const GameMementoKey& key) {
    saved_ = true;
    savedKey_ = key;
    savedSetup_ = setup_;
    savedCursor_ = cursor_;
    savedActorCursor_ = actorCursor_;
    savedObjects_.clear();
    auto save = [&](Object* head, Object* tail, std::vector<std::unique_ptr<Object>>& pool,
                    bool actor) {
        for (Object* p = head->nextObject; p != tail; p = p->nextObject) {
            SavedSlot s;
            s.actor = actor;
            // An object does not know its own position, so the pool is searched for its address.
            for (std::size_t i = 0; i < pool.size(); ++i)
                if (pool[i].get() == p) s.slot = static_cast<uint32_t>(i);
            p->Save(&s.object);
            savedObjects_.push_back(s);
        }
    };
    save(&actorHead_, &actorTail_, actors_, true);
    save(&head_, &tail_, pool_, false);
}

// A snapshot with another key leaves everything as it is. Otherwise both chains are emptied first,
// so that saved objects return to free slots.
void ObjectContainer::RestoreSnapshot(const GameMementoKey& key) {
    if (!saved_ || !(savedKey_ == key)) return;
    // ClearAll forgets the snapshot: keep it across the clear.
    std::vector<SavedSlot> objects = savedObjects_;
    const BattleSetup setup = savedSetup_;
    const uint32_t cursor = savedCursor_;
    const uint32_t actorCursor = savedActorCursor_;
    ClearAll();
    ClearActorObjects();
    // Put back after the clear so that the same snapshot can be restored more than once.
    saved_ = true;
    savedKey_ = key;
    savedObjects_ = objects;
    setup_ = setup;
    // With the old cursors, later spawns search from the same slot as they did when the snapshot
    // was taken.
    cursor_ = cursor;
    actorCursor_ = actorCursor;
    for (const SavedSlot& s : objects) {
        auto& pool = s.actor ? actors_ : pool_;
        if (s.slot >= pool.size()) continue;
        Object* p = pool[s.slot].get();
        p->Restore(s.object);
        // Whether an object is live is known only after its saved state is back; one that is not
        // live must not enter the chain.
        if (!p->IsActive()) continue;
        ActorChain::Append(s.actor ? &actorTail_ : &tail_, p);
    }
}

}  // namespace Prelk::Game::Battle::Vfx
