// The battle light unit and its light instances.
#include "battle/view/light_unit.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "render/assets/em_animation.h"
#include "render/core/em_light_pool.h"

namespace Prelk::Game::Battle::Light {

using Eva::EmMatrix;
using Eva::EmVector4;

namespace {

// Contains the 0x200 bit of kTaskFlagsUnit, so the any-flag filter in UnregisterTasks also finds
// the task added with this value.
constexpr uint32_t kTaskFlagsHalting = 0x201;
constexpr uint32_t kTaskFlagsUnit = 0x200;
// Flow state 17 kills both the script and the effect lights, while state 14 below kills the script
// lights alone.
constexpr int32_t kFlowTeardown = 17;
constexpr int32_t kFlowScriptLightsEnd = 14;

// Negative means no override. Zero is a real override and holds every animation and timer still.
float frameStepOverride = -1.0f;
Eva::EmTaskList* testLists[2] = {nullptr, nullptr};

float BattleFrameStep() {
    if (frameStepOverride >= 0.0f) return frameStepOverride;
    return FixedToFloat(ISystem::GetInstance()->GetFrameStep());
}

// The system's list wins and the test list is only a fallback. The index must be 0 or 1, the size
// of testLists.
Eva::EmTaskList* TaskList(int32_t index) {
    if (Eva::EmTaskList* list = ISystem::GetInstance()->GetTaskList(index)) return list;
    return testLists[index];
}

void CopyVector(float* out, const EmVector4& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

EmVector4 ReadVector(const float* v) {
    return EmVector4{v[0], v[1], v[2], v[3]};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instances

InstanceImpl::InstanceImpl(Unit* unit, Eva::EmLight* node, int32_t attach, int32_t group)
    : unit_(unit), node_(node), attach_(attach), group_(group) {
    // Create may yield null, which is why the methods below test animation_ before using it.
    animation_ = Eva::EmAnimation::Create();
    // Keeps the node's own values as the untransformed base, because Place later overwrites the
    // node with the transformed result.
    if (node_ != nullptr) {
        position_ = node_->position;
        direction_ = node_->direction;
    }
}

// Hands the node back through the unit's manager, so the manager has to outlive every instance.
// The list links are not touched here; DestroyInstance unlinks first.
InstanceImpl::~InstanceImpl() {
    if (unit_ != nullptr && unit_->GetLightManager() != nullptr && node_ != nullptr)
        unit_->GetLightManager()->ReleaseLight(node_);
    Eva::EmAnimation::Destroy(animation_);
}

// Deletes this object through the unit, so the pointer must not be used afterwards.
void InstanceImpl::Release() {
    if (unit_ != nullptr) unit_->DestroyInstance(this);
}

// Saves the base position and direction, not the node's transformed ones, since Place can rebuild
// those from offset, rotation and stage matrix.
int32_t InstanceImpl::SaveState(StateRecord* record) const {
    if (record == nullptr) return 0;
    // Clears the whole record first, so padding and unused bytes do not vary between two saves of
    // the same state.
    std::memset(record, 0, sizeof(*record));
    std::memcpy(record->name, name_, sizeof(name_));
    record->attach = attach_;
    record->mode = mode_;
    record->group = group_;
    CopyVector(record->position, position_);
    CopyVector(record->direction, direction_);
    CopyVector(record->offset, offset_);
    CopyVector(record->rotation, rotation_);
    record->currentAnimation = currentAnimation_;
    record->speed = speed_;
    record->frame = frame_;
    record->lastFrame = lastFrame_;
    record->flags = flags_;
    record->pendingAnimation = pendingAnimation_;
    record->timeLeft = timeLeft_;
    return 1;
}

// Only the instance's fields change here; the node shows the loaded position and direction after
// the next Place.
int32_t InstanceImpl::LoadState(const StateRecord* record) {
    if (record == nullptr) return 0;
    std::memcpy(name_, record->name, sizeof(name_));
    // Forces a terminator, because the name is later read as a C string whatever the record held.
    name_[kNameCapacity - 1] = '\0';
    attach_ = record->attach;
    mode_ = record->mode;
    group_ = record->group;
    position_ = ReadVector(record->position);
    direction_ = ReadVector(record->direction);
    offset_ = ReadVector(record->offset);
    rotation_ = ReadVector(record->rotation);
    currentAnimation_ = record->currentAnimation;
    speed_ = record->speed;
    frame_ = record->frame;
    lastFrame_ = record->lastFrame;
    flags_ = record->flags;
    pendingAnimation_ = record->pendingAnimation;
    timeLeft_ = record->timeLeft;
    return 1;
}

// Null data unbinds the animation. Otherwise SetData reports success as 0, and a file with no
// animations is not bound.
void InstanceImpl::BindAnimation(const void* data, std::size_t size) {
    if (animation_ == nullptr) return;
    if (data == nullptr) {
        animation_->SetData(nullptr, 0);
        flags_ &= ~kFlagBound;
        currentAnimation_ = -1;
        frame_ = 0.0f;
        return;
    }
    if (animation_->SetData(data, size) != 0 || animation_->GetAnimationCount() == 0) return;
    // The flag has to be set before SetAnimation, which returns at once for an unbound light.
    flags_ |= kFlagBound;
    SetAnimation(0);
}

// An index that SelectAnimation refuses leaves the current animation and frame as they were.
void InstanceImpl::SetAnimation(int32_t index) {
    if ((flags_ & kFlagBound) == 0 || animation_ == nullptr) return;
    if (!animation_->SelectAnimation(index)) return;
    currentAnimation_ = index;
    frame_ = 0.0f;
    // Frames count from 0, so an animation of 30 frames ends at frame 29.
    lastFrame_ = static_cast<float>(animation_->GetFrameCount() - 1);
}

void InstanceImpl::SetAnimationByName(const char* name) {
    if (animation_ == nullptr || animation_->GetData() == nullptr) return;
    SetAnimation(animation_->FindAnimation(name));
}

void InstanceImpl::SetLoop(bool loop) {
    flags_ = loop ? flags_ | kFlagLoop : flags_ & ~kFlagLoop;
}

// The request waits until Step sees the current animation end. Its loop choice sits in a separate
// bit meanwhile, so the running animation keeps its own.
void InstanceImpl::SetPendingAnimation(int32_t index, bool loop) {
    if ((flags_ & kFlagBound) == 0) return;
    pendingAnimation_ = index;
    flags_ = loop ? flags_ | kFlagPendingLoop : flags_ & ~kFlagPendingLoop;
}

int32_t InstanceImpl::GetAnimationCount() const {
    return animation_ != nullptr ? animation_->GetAnimationCount() : 0;
}

float InstanceImpl::GetLastFrame() const {
    return animation_ != nullptr ? lastFrame_ : 0.0f;
}

int32_t InstanceImpl::GetMode(float* timeLeft) const {
    // The time field can hold a value in other modes too, but it counts down only in the timed
    // mode, so the others report 0.
    if (timeLeft != nullptr) *timeLeft = mode_ == kModeTimed ? timeLeft_ : 0.0f;
    return mode_;
}

void InstanceImpl::GetWorldPosition(EmVector4* out) const {
    // The node holds the result of the last Place; position_ is the value before offset, rotation
    // and stage.
    if (out != nullptr) *out = node_ != nullptr ? node_->position : EmVector4{};
}

void InstanceImpl::GetWorldDirection(EmVector4* out) const {
    if (out != nullptr) *out = node_ != nullptr ? node_->direction : EmVector4{};
}

void InstanceImpl::SetName(const char* name) {
    std::memset(name_, 0, sizeof(name_));
    // Copies at most kNameCapacity - 1 characters into the cleared buffer, so a long name is cut
    // but still terminated.
    if (name != nullptr) std::strncpy(name_, name, kNameCapacity - 1);
}

void InstanceImpl::SetMode(int32_t mode, float time) {
    mode_ = mode;
    timeLeft_ = time;
}

// Playing backwards ends at frame 0, playing forwards at the last frame, and a speed of 0 counts
// as forwards. A one-frame animation has ended from the start. The animation is read without a
// null test, so callers check that it is bound first.
bool InstanceImpl::HasEnded() const {
    if (speed_ < 0.0f) return frame_ <= 0.0f;
    return frame_ >= static_cast<float>(animation_->GetFrameCount() - 1);
}

float InstanceImpl::WrapFrame(float frame) const {
    // One remainder instead of repeated subtraction: a one-frame animation (last frame 0) or a
    // huge overshoot must not spin.
    if (!(lastFrame_ > 0.0f)) return 0.0f;
    // With a last frame of 29, frame 31.5 wraps to 2.5 and frame -1 wraps to 28.
    float wrapped = EmFmod(frame, lastFrame_);
    if (wrapped < 0.0f) wrapped += lastFrame_;
    // Adding the last frame to a tiny negative remainder can round to the last frame itself, which
    // would count as ended again.
    if (wrapped >= lastFrame_) wrapped = 0.0f;
    return wrapped;
}

// Advances one light by a frame step. Kill only marks it: the rest of the step still runs, and
// MainTask destroys it afterwards.
void InstanceImpl::Step(float frameStep) {
    if (mode_ == kModeTimed) {
        timeLeft_ -= frameStep;
        if (timeLeft_ <= 0.0f) Kill();
    }
    const bool bound = (flags_ & kFlagBound) != 0 && animation_ != nullptr;
    // Tested before the frame advances, so the last frame is shown for one update before the light
    // dies. An unbound light dies at once, as it has no end to wait for.
    if (mode_ == kModeOneAnimation) {
        if (!bound || (pendingAnimation_ < 0 && HasEnded())) Kill();
    } else if (mode_ == kModeAllAnimations) {
        // Only the end of the last animation counts; earlier ones lead on to their successor
        // below.
        if (!bound || (currentAnimation_ >= animation_->GetAnimationCount() - 1 && HasEnded()))
            Kill();
    }
    if (bound) {
        // Skips one advance so that the starting frame itself gets shown.
        if ((flags_ & kFlagFirstFrame) != 0)
            flags_ &= ~kFlagFirstFrame;
        else
            frame_ += frameStep * speed_;

        // The order sets the priority: a pending animation first, then the next in sequence, then
        // looping, then holding the end frame. A pending animation therefore replaces even a
        // looping one.
        if (HasEnded()) {
            if (pendingAnimation_ >= 0) {
                // Taken before SetAnimation, which resets frame_ and replaces lastFrame_. With a
                // last frame of 29, frame 30.5 carries 1.5 into the next animation.
                const float wrapped = WrapFrame(frame_);
                SetAnimation(pendingAnimation_);
                frame_ = mode_ == kModeOneAnimation ? 0.0f : wrapped;
                flags_ =
                    (flags_ & kFlagPendingLoop) != 0 ? flags_ | kFlagLoop : flags_ & ~kFlagLoop;
                flags_ &= ~kFlagPendingLoop;
                // Clears the request so that the next end does not start it again.
                pendingAnimation_ = -1;
            } else if (mode_ == kModeAllAnimations &&
                       currentAnimation_ < animation_->GetAnimationCount() - 1) {
                const float wrapped = WrapFrame(frame_);
                SetAnimation(currentAnimation_ + 1);
                SetFrame(wrapped);
            } else if ((flags_ & kFlagLoop) != 0) {
                frame_ = WrapFrame(frame_);
            } else {
                // The inner max keeps the upper bound from falling below 0, since std::clamp is
                // undefined for reversed bounds.
                frame_ = std::clamp(frame_, 0.0f, std::max(lastFrame_, 0.0f));
            }
        }
        animation_->SetFrame(FloatToFixed(frame_));
    }
    Place();
}

// Rebuilds the node from the base values each time, so repeated calls do not pile up offsets or
// rotations.
void InstanceImpl::Place() {
    if ((flags_ & kFlagBound) != 0 && animation_ != nullptr && node_ != nullptr) {
        animation_->Evaluate();
        Eva::EmLightAnimationNode values;
        animation_->GetLightNode(&values);
        // The animation overwrites the node with untransformed values, which become the new base
        // before the transform below.
        node_->LoadFromNode(values);
        position_ = node_->position;
        direction_ = node_->direction;
    }
    EmMatrix m;
    // Rotation comes first and the offset second, so the offset itself is not turned. With no
    // rotation, base (1, 0, 0) and offset (0, 2, 0) give (1, 2, 0).
    EmMatrixRotationXYZ(m, rotation_);
    EmMatrix translation;
    EmMatrixIdentity(translation);
    translation.m[3][0] = offset_.x;
    translation.m[3][1] = offset_.y;
    translation.m[3][2] = offset_.z;
    EmMatrixMultiply(m, m, translation);
    // Only attach value 1 follows the stage; lights with other values skip its matrix.
    if (attach_ == 1 && unit_ != nullptr) EmMatrixMultiply(m, m, *unit_->GetStageMatrix());
    if (node_ == nullptr) return;
    node_->position = EmVector4Transform(position_, m);
    // With w at 0 the translation leaves the direction alone: (0, -1, 0) under offset (0, 2, 0)
    // stays (0, -1, 0). The original w is put back after the transform.
    const EmVector4 direction{direction_.x, direction_.y, direction_.z, 0.0f};
    EmVector4 turned = EmVector4Transform(direction, m);
    turned.w = direction_.w;
    node_->direction = turned;
}

void PlaceLight(InstanceImpl* light) {
    if (light != nullptr) light->Place();
}

// ---------------------------------------------------------------------------------------------
// The unit

Battle::IUnit* Unit::Create() {
    // A unit without a light manager is not handed out; the caller gets null, as when the
    // allocation fails.
    Unit* unit = new (std::nothrow) Unit();
    if (unit != nullptr && unit->lightManager_ == nullptr) {
        delete unit;
        return nullptr;
    }
    return unit;
}

Unit::Unit() {
    EmMatrixIdentity(stageMatrix_);
    EmMatrixIdentity(stageMatrixInverse_);
    lightManager_ = Eva::EmLightManager::Create();
}

Unit::~Unit() {
    // Must come before the manager is destroyed, because each instance releases its node into it.
    DestroyAll();
    Eva::EmLightManager::Destroy(lightManager_);
    lightManager_ = nullptr;
}

void Unit::SetFrameStepForTesting(float step) {
    frameStepOverride = step;
}

void Unit::SetTaskListsForTesting(Eva::EmTaskList* update, Eva::EmTaskList* render) {
    testLists[0] = update;
    testLists[1] = render;
}

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    // The downcast relies on the kind test above.
    const int32_t state = static_cast<const FlowMessage&>(message).GetState();
    if (state == kFlowTeardown) KillGroups(true, true);
    if (state == kFlowScriptLightsEnd) KillGroups(true, false);
}

void Unit::Init(const BattleSetup&) {
    // The main light is made only when a stage unit exists, and a repeated call finds the existing
    // one.
    if (ISystem::GetInstance()->GetUnit(kUnitStage) != nullptr) CreateStageMainLight();
}

// Marks lights without unlinking them, so the list stays intact during the walk. Permanent lights
// are spared.
void Unit::KillGroups(bool group1, bool group2) {
    for (InstanceImpl* light = first_; light != nullptr; light = light->next_)
        if ((group1 && light->group_ == kGroupScript) || (group2 && light->group_ == kGroupEffect))
            light->Kill();
}

// Clears out script and effect lights left from before, then adds the update task. The sweep
// destroys the marked lights here instead of waiting for MainTask, and places the surviving ones.
void Unit::RegisterTasks() {
    KillGroups(true, true);
    for (InstanceImpl* light = first_; light != nullptr;) {
        InstanceImpl* next = light->next_;
        light->Place();
        if (!light->IsAlive()) DestroyInstance(light);
        light = next;
    }
    Eva::EmTaskList* list = TaskList(0);
    if (list == nullptr) return;
    Eva::EmTaskHandle handle;
    list->AddTask(&handle, kLightTaskPriority, kLightTaskGroup, kTaskFlagsHalting);
    if (handle.IsNull()) return;
    handle.SetName("LIGHT MAIN");
    handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::MainTask));
}

void Unit::UnregisterTasks() {
    // Covers both lists, although RegisterTasks adds to list 0 only.
    for (int32_t i = 0; i < 2; ++i)
        if (Eva::EmTaskList* list = TaskList(i))
            list->KillTasks(kLightTaskGroup, kTaskFlagsUnit, Eva::kEmTaskFilterAnyFlag);
    // The lights are only marked; with the task gone they stay linked until RegisterTasks or
    // DestroyAll removes them.
    KillGroups(true, true);
}

void Unit::Terminate() {
    DestroyAll();
}

// Each call unlinks the head, so first_ moves on until the list is empty. Permanent lights go too.
void Unit::DestroyAll() {
    while (first_ != nullptr) DestroyInstance(first_);
}

void Unit::MainTask(Eva::EmTaskHandle*) {
    // Read once, so all lights advance by the same amount in this pass.
    const float step = BattleFrameStep();
    for (InstanceImpl* light = first_; light != nullptr;) {
        // Saved first, since the light may be deleted before the loop moves on.
        InstanceImpl* next = light->next_;
        if (!light->IsAlive()) {
            DestroyInstance(light);
        } else {
            light->Step(step);
            if (!light->IsAlive()) DestroyInstance(light);
        }
        light = next;
    }
}

// Returns null when no node is free or the allocation fails. The light joins the script group, so
// a flow message can end it unless the group is changed.
Instance* Unit::CreateInstance(int32_t attach) {
    if (lightManager_ == nullptr) return nullptr;
    Eva::EmLight* node = lightManager_->AcquireLight();
    if (node == nullptr) return nullptr;
    node->Reset();  // a node keeps what its previous user left in it
    auto* light = new (std::nothrow) InstanceImpl(this, node, attach, kGroupScript);
    if (light == nullptr) {
        // No instance owns the node yet, so it has to be given back by hand.
        lightManager_->ReleaseLight(node);
        return nullptr;
    }
    // Appends at the tail, which keeps the list in creation order.
    light->prev_ = last_;
    if (last_ != nullptr)
        last_->next_ = light;
    else
        first_ = light;
    last_ = light;
    ++count_;
    return light;
}

// Expects a light that is in this list; a missing neighbour means the head or tail pointer moves
// instead.
void Unit::Unlink(InstanceImpl* light) {
    if (light->prev_ != nullptr)
        light->prev_->next_ = light->next_;
    else
        first_ = light->next_;
    if (light->next_ != nullptr)
        light->next_->prev_ = light->prev_;
    else
        last_ = light->prev_;
    light->prev_ = light->next_ = nullptr;
    --count_;
}

void Unit::DestroyInstance(Instance* instance) {
    auto* light = static_cast<InstanceImpl*>(instance);
    // Null and lights of another unit are ignored, which protects this unit's links and count.
    if (light == nullptr || light->unit_ != this) return;
    Unlink(light);
    delete light;
}

Instance* Unit::FindInstance(const char* name) const {
    if (name == nullptr) return nullptr;
    // Compares only the length of the given name, ignoring case, so "ma" finds "MAIN"; the oldest
    // match wins. The cap matches the cut made by SetName.
    const size_t length = std::min<size_t>(std::strlen(name), kNameCapacity - 1);
    for (InstanceImpl* light = first_; light != nullptr; light = light->next_)
        if (strncasecmp(light->name_, name, length) == 0) return light;
    return nullptr;
}

void Unit::SetStageMatrix(const EmMatrix& matrix) {
    stageMatrix_ = matrix;
    // Computed together with the matrix so that the pair always agrees.
    EmMatrixInverse(stageMatrixInverse_, matrix);
}

void Unit::SetSharedValue(int32_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    // The release store lets a reader that loads with acquire see everything written before it.
    sharedValue_.store(value, std::memory_order_release);
}

Instance* Unit::CreateStageMainLight() {
    // Needs the exact name and the permanent group, so a script light called "MAIN" is not
    // mistaken for it.
    for (InstanceImpl* light = first_; light != nullptr; light = light->next_)
        if (light->group_ == kGroupPermanent && std::strcmp(light->name_, "MAIN") == 0)
            return light;
    auto* light = static_cast<InstanceImpl*>(CreateInstance(1));
    if (light == nullptr) return nullptr;
    light->SetName("MAIN");
    // Replaces the script group given by CreateInstance; otherwise KillGroups would end this light
    // with the script ones.
    light->group_ = kGroupPermanent;
    return light;
}

Unit* GetLightUnit() {
    // Gives null when the unit is absent or of another type, so callers must test the result.
    return dynamic_cast<Unit*>(ISystem::GetInstance()->GetUnit(kUnitLight));
}

Eva::EmLightManager* GetLightManager() {
    Unit* unit = GetLightUnit();
    return unit != nullptr ? unit->GetLightManager() : nullptr;
}

}  // namespace Prelk::Game::Battle::Light
