// The battle camera: framing, shake, camera animations, the fixed camera and the snapshots.
#include "battle/view/camera_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "battle/action/action_actor.h"
#include "battle/base/system_link.h"
#include "battle/view/world_links.h"
#include "platform/afx_system.h"
#include "render/assets/em_animation.h"
#include "render/core/em_camera.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Camera {

using Eva::EmCamera;
using Eva::EmMatrix;
using Eva::EmVector4;

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kTaskFlagsHalting = 0x801;
constexpr uint32_t kTaskFlagsUnit = 0x800;
constexpr int32_t kDefaultShakeFrames = 8;
// The fixed camera of the single-player set-up.
constexpr float kFixedEyeHeight = 1.156f;
constexpr float kFixedEyeDistance = -4.5f;
constexpr float kFixedMinHeight = 1.406f;
constexpr float kFixedMaxHeight = 4.0f;

AreaLimits areaLimits;
// One value for the whole program, set through SetAspectRatioOverride and read by DisplayAspect.
// Zero or less means no override.
float aspectOverride = 0.0f;
Eva::EmTaskList* testLists[2] = {nullptr, nullptr};

// An override above 0 wins over the platform's value. Writing the test as !(aspect > 0) also sends
// a NaN override to the platform.
float DisplayAspect() {
    float aspect = aspectOverride;
    if (!(aspect > 0.0f)) aspect = Afx::System::GetInstance()->GetAspectRatio();
    // A display that has not reported its size yet is taken as 16:9 rather than dividing by 0.
    return aspect > 0.0f && std::isfinite(aspect) ? aspect : 16.0f / 9.0f;
}

// The battle's own list wins over the test list. The index is not checked, so it must be 0
// (update) or 1 (render). The result can be null, which the callers test before adding or killing
// tasks.
Eva::EmTaskList* TaskList(int32_t index) {
    if (Eva::EmTaskList* list = ISystem::GetInstance()->GetTaskList(index)) return list;
    return testLists[index];
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

EmVector4 FromArray(const float* v) {
    return EmVector4{v[0], v[1], v[2], v[3]};
}

void Identity(EmMatrix& m) {
    EmMatrixIdentity(m);
}

// Flow states 2 to 6 and 16 measure separation between focus points and damp the motion. In the
// others UpdateFraming uses ground positions and jumps straight to the result.
bool IsTrackingState(int32_t flowState) {
    return (flowState >= 2 && flowState <= 6) || flowState == 16;
}

// The shake arguments of a trigger: category, kind and four argument words.
struct Trigger {
    int32_t category = -1;
    int32_t kind = -1;
    int32_t argument[4] = {};
    // Stays false for a plain trigger, so one with category 0 and kind 2 passes the hit test in
    // Receive.
    bool hasSource = false;
};

// Brings both message forms to one shape. A script trigger is recognised by its dynamic type and
// supplies all four arguments from its record; any other trigger is unpacked from its words.
Trigger ReadTrigger(const TriggerMessage& message) {
    Trigger trigger;
    if (const auto* script = dynamic_cast<const Action::ScriptTriggerMessage*>(&message)) {
        const Action::ScriptEventRecord& record = script->GetRecord();
        trigger.category = record.category;
        trigger.kind = record.kind;
        for (int i = 0; i < 4; ++i) trigger.argument[i] = record.argument[i];
        trigger.hasSource = script->GetSource() != nullptr;
        return trigger;
    }
    // A plain trigger packs category and kind into its first word and carries three arguments.
    const auto head = static_cast<uint32_t>(message.GetWord(0));
    // The low half is sign-extended, so 0xFFFF reads as category -1, while the high half stays
    // unsigned. A first word of 0x00020007 gives category 7 and kind 2, which starts a shake.
    trigger.category = static_cast<int16_t>(head & 0xFFFF);
    trigger.kind = static_cast<int32_t>(head >> 16);
    // argument[3] keeps its 0 here, so a shake started by a plain trigger has no z amplitude.
    for (int i = 0; i < 3; ++i) trigger.argument[i] = message.GetWord(i + 1);
    return trigger;
}

}  // namespace

// Hands out the shared object itself. MainTask passes the same object to UpdateFraming, so a
// change made here affects the next framing step.
AreaLimits& GetAreaLimits() {
    return areaLimits;
}

void ResetAreaLimits() {
    areaLimits = AreaLimits{};
}

float FieldOfViewForAspect(float aspect) {
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 16.0f / 9.0f;
    // Keeps tan(fov / 2) * aspect constant, so the visible width at a given distance does not
    // change with the display. An aspect of 16:9 gives 40 degrees and 4:3 gives about 51.8
    // degrees.
    return 2.0f * EmAtan(EmTan(20.0f * kDegrees) * (16.0f / 9.0f) / aspect);
}

namespace {

// The key (null: none) onto the camera, then the camera placed by the world matrix and mirrored
// for facing 1.
void ApplyCameraKey(EmCamera* camera, const Eva::EmCameraKey* key, const EmMatrix& world,
                    int32_t facing) {
    if (key != nullptr)
        camera->LoadFromNode(Eva::EmAnimationNode{&Eva::kEmCameraNodeDefinition, *key});
    // Eye and target are points, so w is set to 1 before the transform; with w at 0 the matrix's
    // translation would drop out.
    const auto place = [&](const EmVector4& v) {
        EmVector4 p = v;
        p.w = 1.0f;
        return EmVector4Transform(p, world);
    };
    EmVector4 eye = place(camera->GetEye());
    EmVector4 target = place(camera->GetTarget());
    float roll = camera->GetRoll();
    // The mirror comes after the world transform, so it reflects through the world plane z = 0: an
    // eye at z -3 moves to 3. Roll changes sign as well because a reflection reverses the sense of
    // rotation.
    if (facing == 1) {
        eye.z = -eye.z;
        target.z = -target.z;
        roll = -roll;
    }
    camera->SetEye(eye);
    camera->SetTarget(target);
    camera->SetRoll(roll);
}

}  // namespace

void ApplyCameraAnimation(EmCamera* camera, const Eva::EmAnimation* animation,
                          const EmMatrix& world, int32_t facing) {
    // With no animation the camera keeps its pose. PlayCameraAnimation still records its request
    // in that case.
    if (camera == nullptr || animation == nullptr) return;
    Eva::EmAnimationNode node;
    animation->GetCameraNode(&node);
    ApplyCameraKey(camera, node.definition != nullptr ? &node.current : nullptr, world, facing);
}

FramingCamera UpdateFraming(const FramingInput& input, const FramingCamera& previous,
                            int32_t* snapNext, const AreaLimits& limits) {
    // The step first works out the wanted eye, target and field of view from the fighters'
    // separation, then either takes them as they are or moves part of the way from the previous
    // camera. Its one side effect is on snapNext.
    const bool tracking = IsTrackingState(input.flowState);
    if (!tracking) *snapNext = 1;
    const float halfRange = limits.CameraHalfRange;
    const float zoomOut = limits.ZoomOutDistance;

    // Separation over the pair of present fighters.
    float dx = halfRange;
    float dy = 0.0f;
    // Separation needs both fighters. With one or none, dx stays at halfRange and dy at 0, which
    // gives the closest framing.
    if (input.present[0] && input.present[1]) {
        const EmVector4& a = tracking ? input.focusPoint[0] : input.position[0];
        const EmVector4& b = tracking ? input.focusPoint[1] : input.position[1];
        dx = std::max(dx, std::fabs(a.x - b.x));
        dy = std::max(dy, std::fabs(a.y - b.y));
    }
    const float span = zoomOut - halfRange;
    // g runs from 0 (close) to 1 (fully pulled back) and drives nearly everything below. With the
    // default limits of 2.5 and 5, a separation of 3.75 gives 0.5 and 6 gives 1. Equal limits give
    // 0 instead of a division by zero.
    const float g = span != 0.0f ? (std::min(dx, zoomOut) - halfRange) / span : 0.0f;

    bool focus = false;
    for (int side = 0; side < 2; ++side)
        focus = focus || (input.present[side] && input.marked[side]);
    // A marked fighter shortens the distance by up to 30 percent, and the effect fades out as the
    // fighters separate. At g 0 the distance d drops from 4.0 to 2.8; at g 1 it is 4.5 either way.
    const float t = focus ? 0.7f + 0.3f * g : 1.0f;
    const float d = (4.0f + 0.5f * g) * t;
    const float fovY = FieldOfViewForAspect(input.aspect);

    EmVector4 p = input.cameraAnchor;
    if (focus) {
        float s = 0.0f;
        for (int side = 0; side < 2; ++side) {
            if (!input.present[side] || !input.marked[side]) continue;
            const EmVector4& c = input.focusPoint[side];
            // Each marked fighter pulls sideways in proportion to its offset from the anchor, so
            // two on opposite sides can cancel out. The sum is clamped after the loop.
            s += (c.x - p.x) / halfRange;
            // At g 0 the height becomes the marked fighter's own, and at g 1 it is unchanged. With
            // both marked, side 1 works on the height side 0 left, so at g 0 side 1 decides.
            p.y = c.y + (p.y - c.y) * g;
        }
        s = Clamp(s, -1.0f, 1.0f);
        // The shift is at most half of halfRange, scaled by t: 2.5 * 0.5 * 0.7 = 0.875 at g 0 with
        // the default limits.
        p.x += halfRange * 0.5f * s * t;
    }
    // The target sits above the anchor by an amount that grows with the distance. With d at 4.0 it
    // is 1.25 higher, and the eye below it is 1.0 higher.
    EmVector4 target{p.x, p.y + d / 3.2f, p.z, p.w};
    // A height difference pulls the eye back by up to half of dy. That share falls to 0 as g
    // reaches 1.
    EmVector4 eye{p.x, target.y - 0.25f, p.z - (d + 0.5f * dy * (1.0f - g)), p.w};

    if (focus) {
        // Keep the framed range inside the camera limits around the stage focus.
        const float half = (halfRange / 4.5f) * std::fabs(target.z - eye.z);
        const float j = target.x - input.stageFocus.x;
        if (half + std::fabs(j) > halfRange) {
            // Moves the edge that sticks out back onto its limit. With a distance of 2.8 and
            // halfRange 2.5, half is about 1.556; for j = 1.2 the right edge is at 2.756, so k is
            // -0.256 and the edge lands on 2.5. Eye and target move by the same k, which keeps the
            // viewing direction.
            const float k = j > 0.0f ? limits.CameraRightLimit - (half + j)
                                     : limits.CameraLeftLimit - (j - half);
            eye.x += k;
            target.x += k;
        }
    }

    FramingCamera result;
    // A snap ignores the previous camera altogether, so nothing glides in from an old pose.
    if (*snapNext != 0) {
        result.eye = eye;
        result.target = target;
        result.roll = 0.0f;
        result.fov = fovY;
        *snapNext = 0;
        return result;
    }
    // The share of the remaining way covered in one step. a1 goes from 0.1 at g 0 to 1 at g 1, and
    // a2 from 0.2 to 1, so the target follows more tightly the farther apart the fighters are.
    const float a1 = Clamp(1.0f - 0.9f * (1.0f - g), 0.0f, 1.0f);
    const float a2 = Clamp(1.0f - 0.8f * (1.0f - g), 0.0f, 1.0f);
    // The eye trails the target in x and z at 0.3 of its rate, from 0.03 to 0.3 per step. Roll and
    // field of view use the same factor.
    const float b = 0.3f * a1;
    const EmVector4& t0 = previous.target;
    const EmVector4& e0 = previous.eye;
    target.x = t0.x + (target.x - t0.x) * a1;
    target.y = t0.y + (target.y - t0.y) * a2;
    target.z = t0.z + (target.z - t0.z) * a1;
    eye.x = e0.x + (eye.x - e0.x) * b;
    eye.y = e0.y + (eye.y - e0.y) * (0.25f * a2);
    eye.z = e0.z + (eye.z - e0.z) * b;

    // A slight roll as the camera swings off the straight side view.
    float nx = target.x - eye.x;
    float nz = target.z - eye.z;
    const float length = EmSqrt(nx * nx + nz * nz);
    // With eye and target directly above one another there is no horizontal direction to
    // normalise, and dividing would give NaN.
    if (length != 0.0f) {
        nx /= length;
        nz /= length;
    } else {
        nx = nz = 0.0f;
    }
    // nz is the cosine of the swing away from the +z view, so looking straight ahead gives no
    // roll. A cosine of 0.98 gives 0.6 degrees, negative when the view turns towards +x.
    const float c = Clamp(nz, 0.0f, 1.0f);
    float rollTarget = (1.0f - c) * (30.0f * kDegrees);
    if (nx > 0.0f) rollTarget = -rollTarget;

    // Angles damp on 16-bit units, exactly as every peer computes them.
    const int32_t roll0 = Eva::EmAngleToUnits(previous.roll);
    const int32_t rollStep = Eva::EmAngleUnitsDifference(roll0, Eva::EmAngleToUnits(rollTarget));
    // The cast drops the fraction, so small differences stop moving: at b = 0.03 a step of 33
    // units gives 0 and 34 gives 1. The mask wraps a negative result into 0 to 65535.
    const int32_t roll = (roll0 + static_cast<int32_t>(static_cast<float>(rollStep) * b)) & 0xFFFF;
    const int32_t fov0 = Eva::EmAngleToUnits(previous.fov);
    const int32_t fovTarget = Eva::EmAngleToUnits(fovY);
    // The difference is a plain subtraction without the wrap used for roll, and is cut towards
    // zero in the same way.
    const int32_t fov = fov0 + static_cast<int32_t>(static_cast<float>(fovTarget - fov0) * b);

    result.eye = eye;
    result.target = target;
    result.roll = Eva::EmUnitsToAngle(roll);
    result.fov = Eva::EmUnitsToAngle(fov);
    return result;
}

// ---------------------------------------------------------------------------------------------
// The unit

class Unit::Memento final : public Game::Memento {
public:
    struct CameraRecord {
        EmVector4 eye;
        EmVector4 target;
        float roll = 0.0f;
        float fov = 0.0f;
        float aspect = 0.0f;
    };
    EmMatrix viewMatrix;
    EmMatrix previousViewMatrix;
    EmMatrix projectionMatrix;
    EmMatrix previousProjectionMatrix;
    // The offset waiting for the next Publish. The shake task and its work area are not part of
    // the record.
    EmVector4 shakeOffset;
    // Points at one of the saving unit's own cameras, so the record is of use only to that unit
    // while it lives.
    EmCamera* currentCamera = nullptr;
    int32_t snapNext = 0;
    int32_t flowState = 0;
    int32_t animationRequested = 0;
    int32_t animationRequestedLastFrame = 0;
    float animationWeight = 1.0f;
    // Order: main, animation, blend. SaveMemento and RestoreMemento must use the same order.
    CameraRecord cameras[3];
};

Battle::IUnit* Unit::Create() {
    Unit* unit = new (std::nothrow) Unit();
    // The constructor cannot report a camera that failed to be created, so the check is made here.
    // Deleting the unit runs the destructor, which gives back the cameras that do exist.
    if (unit != nullptr && (unit->mainCamera_ == nullptr || unit->animationCamera_ == nullptr ||
                            unit->blendCamera_ == nullptr)) {
        delete unit;
        return nullptr;
    }
    return unit;
}

// currentCamera_ stays null until RegisterTasks, which is why Publish and GetCurrentState test it.
Unit::Unit() {
    Identity(viewMatrix_);
    Identity(previousViewMatrix_);
    Identity(projectionMatrix_);
    Identity(previousProjectionMatrix_);
    mainCamera_ = EmCamera::Create();
    animationCamera_ = EmCamera::Create();
    blendCamera_ = EmCamera::Create();
}

Unit::~Unit() {
    // The shake task's functor holds this unit, so the task must end before the unit does. The
    // main and post tasks hold it too, and are ended by UnregisterTasks.
    KillShake();
    EmCamera::Destroy(mainCamera_);
    EmCamera::Destroy(animationCamera_);
    EmCamera::Destroy(blendCamera_);
    mementoStore_.Release();
}

void Unit::SetAspectRatioOverride(float aspect) {
    aspectOverride = aspect;
}

void Unit::SetTaskListsForTesting(Eva::EmTaskList* update, Eva::EmTaskList* render) {
    testLists[0] = update;
    testLists[1] = render;
}

void Unit::Receive(const Message& message) {
    if (message.GetKind() == kMessageFlow) {
        flowState_ = static_cast<const FlowMessage&>(message).GetState();
        // A restart drops a running shake; other flow states are just recorded for the next
        // framing step.
        if (flowState_ == kFlowRestart) KillShake();
        return;
    }
    if (message.GetKind() != kMessageTrigger) return;
    const Trigger trigger = ReadTrigger(static_cast<const TriggerMessage&>(message));
    // The hit's camera trigger (no source, category 0, kind 2) shakes like a camera event.
    const bool hitShake =
        trigger.category == 0 && trigger.kind == kCameraTriggerShake && !trigger.hasSource;
    const bool cameraEvent = trigger.category == kCameraTriggerCategory;
    // A script trigger of category 0 and kind 2 that has a source is no hit and is ignored. The
    // arguments are duration, x, y and z, in that order.
    if ((cameraEvent && trigger.kind == kCameraTriggerShake) || hitShake)
        StartShake(trigger.argument[0], trigger.argument[1], trigger.argument[2],
                   trigger.argument[3]);
}

// Used at registration and by the fixed camera. MainTask writes the aspect alone, because its
// field of view comes from the damped framing or the animation.
void Unit::WriteAspectAndFov() {
    const float aspect = DisplayAspect();
    const float fov = FieldOfViewForAspect(aspect);
    for (EmCamera* camera : {mainCamera_, animationCamera_, blendCamera_}) {
        camera->SetAspect(aspect);
        camera->SetFov(fov);
    }
}

void Unit::RegisterTasks() {
    Identity(viewMatrix_);
    Identity(previousViewMatrix_);
    Identity(projectionMatrix_);
    Identity(previousProjectionMatrix_);
    shakeOffset_ = EmVector4{};
    currentCamera_ = mainCamera_;
    WriteAspectAndFov();
    animationRequested_ = 0;
    animationRequestedLastFrame_ = 0;
    // Makes the first framed picture a snap, so it does not depend on the pose the cameras held
    // before.
    snapNext_ = 1;
    animationWeight_ = 1.0f;

    // Read once here to pick the task body, so a later change of variant takes effect at the next
    // registration.
    const bool fixed = ISystem::GetInstance()->GetSetup()->Block.Rule.Variant == 3;
    if (Eva::EmTaskList* list = TaskList(0)) {
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, kCameraTaskPriority, kCameraTaskGroup, kTaskFlagsHalting);
        if (!handle.IsNull()) {
            handle.SetName("CAM MAIN");
            handle.SetFunctor(
                new Eva::EmTaskFunctor<Unit>(this, fixed ? &Unit::FixedMainTask : &Unit::MainTask));
        }
    }
    if (Eva::EmTaskList* list = TaskList(1)) {
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, kCameraPostPriority, kCameraTaskGroup, kTaskFlagsUnit);
        if (!handle.IsNull()) {
            handle.SetName("CAM POST");
            handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::PostTask));
        }
    }
}

void Unit::UnregisterTasks() {
    // KillTasks below works by group and knows nothing of shakeTask_, so the handle is cleared
    // here.
    KillShake();
    for (int32_t i = 0; i < 2; ++i)
        if (Eva::EmTaskList* list = TaskList(i))
            list->KillTasks(kCameraTaskGroup, kTaskFlagsUnit, Eva::kEmTaskFilterAnyFlag);
}

// Does no harm when no shake runs, so callers need no test of their own.
void Unit::KillShake() {
    if (!shakeTask_.IsNull()) shakeTask_.Kill();
    shakeTask_.Clear();
}

void Unit::StartShake(int32_t duration, int32_t x, int32_t y, int32_t z) {
    // A new shake replaces the running one; the two are not added together.
    KillShake();
    Eva::EmTaskList* list = TaskList(0);
    if (list == nullptr) return;
    list->AddTask(&shakeTask_, kCameraTaskPriority, kCameraTaskGroup, kTaskFlagsHalting);
    if (shakeTask_.IsNull()) return;
    shakeTask_.SetName("CAM SHAKE");
    // Zeroed work means elapsed 0 and sign 0, so the first swing goes in the positive direction.
    ShakeWork work{};
    // Just the low 16 bits count, read as signed. A duration of 65535 becomes -1 and so falls back
    // to 8 frames, which also keeps ShakeTask from dividing by 0.
    int32_t frames = static_cast<int16_t>(duration & 0xFFFF);
    if (frames <= 0) frames = kDefaultShakeFrames;
    work.duration = IntToFixed(frames);
    if (x == 0 && y == 0 && z == 0) {
        work.amplitude[1] = 0.1f;
    } else {
        work.amplitude[0] = static_cast<float>(x) * 0.01f;
        work.amplitude[1] = static_cast<float>(y) * 0.01f;
        work.amplitude[2] = static_cast<float>(z) * 0.01f;
    }
    // The state travels by byte copy between the task's raw work area and a local ShakeWork, so
    // the struct must stay plain data.
    if (void* area = shakeTask_.GetWork()) std::memcpy(area, &work, sizeof(work));
    shakeTask_.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::ShakeTask));
}

void Unit::ShakeTask(Eva::EmTaskHandle* handle) {
    void* area = handle->GetWork();
    if (area == nullptr) return;
    ShakeWork work;
    std::memcpy(&work, area, sizeof(work));
    ISystem* system = ISystem::GetInstance();
    const int32_t step = system->GetFrameStep();
    bool focused = false;
    for (int32_t side = 0; side < 2; ++side)
        focused = focused || (GetWorldFighter(side) != nullptr && system->IsSlowMotionMarked(side));
    // While a present fighter is marked for slow motion the shake adds nothing, yet its time still
    // runs on below. A step of 0 leaves the sign alone too.
    if (!focused && step > 0) {
        const float progress = static_cast<float>(work.elapsed) / static_cast<float>(work.duration);
        // The swing fades along a quarter cosine and flips sign at each run. For 8 frames at one
        // frame per step the factors begin 1.0, -0.98, 0.92 and end at about -0.2. Time is
        // advanced afterwards, so the first swing has full amplitude.
        float factor = EmCos(progress * kHalfPi);
        if (work.sign != 0) factor = -factor;
        work.sign = work.sign != 0 ? 0 : 1;
        // Adds to the offset, which Publish later applies and clears.
        shakeOffset_.x += work.amplitude[0] * factor;
        shakeOffset_.y += work.amplitude[1] * factor;
        shakeOffset_.z += work.amplitude[2] * factor;
    }
    work.elapsed += step;
    std::memcpy(area, &work, sizeof(work));
    if (work.elapsed >= work.duration) {
        // Compared before Kill, while the handle still names this task. The member is cleared only
        // if it refers to the same task, so a newer shake's handle survives.
        const bool ours = handle->GetIdentity() == shakeTask_.GetIdentity();
        handle->Kill();
        if (ours) shakeTask_.Clear();
    }
}

FramingInput Unit::ReadFramingInput() const {
    ISystem* system = ISystem::GetInstance();
    FramingInput input;
    input.flowState = flowState_;
    for (int32_t side = 0; side < 2; ++side) {
        const IWorldFighter* fighter = GetWorldFighter(side);
        // A missing fighter leaves its present flag false, and UpdateFraming skips the positions
        // of such a side.
        if (fighter == nullptr) continue;
        input.present[side] = true;
        input.focusPoint[side] = fighter->GetCameraFocusPoint();
        input.position[side] = fighter->GetWorldPosition();
        input.marked[side] = system->IsSlowMotionMarked(side);
    }
    input.cameraAnchor = FromArray(system->GetCameraAnchor());
    input.stageFocus = FromArray(system->GetStageFocus());
    input.aspect = DisplayAspect();
    return input;
}

void Unit::MainTask(Eva::EmTaskHandle*) {
    // The main camera carries the damped state from frame to frame. It is framed even while an
    // animation plays, so the blend has a current pose to work with and the return to it starts
    // from there.
    FramingCamera previous{mainCamera_->GetEye(), mainCamera_->GetTarget(), mainCamera_->GetRoll(),
                           mainCamera_->GetFov()};
    const FramingCamera framed =
        UpdateFraming(ReadFramingInput(), previous, &snapNext_, areaLimits);
    mainCamera_->SetEye(framed.eye);
    mainCamera_->SetTarget(framed.target);
    mainCamera_->SetRoll(framed.roll);
    mainCamera_->SetFov(framed.fov);
    currentCamera_ = mainCamera_;

    float fade = 1.0f;
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    if (animationRequested_ != 0) {
        // In flow state 0 the animation's eye may go beyond 8 units to either side.
        if (flowState_ != 0) {
            EmVector4 eye = animationCamera_->GetEye();
            eye.x = Clamp(eye.x, -8.0f, 8.0f);
            animationCamera_->SetEye(eye);
        }
        currentCamera_ = blendCamera_;
        blendCamera_->Interpolate(*mainCamera_, *animationCamera_, animationWeight_);
        RenderPass::SetCameraAnimationFlag(1);
        // A close-up when the nearer fighter's head nearly fills the picture.
        int32_t closeUp = 0;
        const IWorldFighter* a = GetWorldFighter(0);
        const IWorldFighter* b = GetWorldFighter(1);
        const float fov = blendCamera_->GetFov();
        if (a != nullptr && b != nullptr && fov > 0.0f) {
            const EmVector4 eye = blendCamera_->GetEye();
            const auto distance = [&](const IWorldFighter* f) {
                const EmVector4 p = f->GetPartPosition(30);
                const float x = p.x - eye.x, y = p.y - eye.y, z = p.z - eye.z;
                return EmSqrt(x * x + y * y + z * z);
            };
            const float m = std::min(distance(a), distance(b));
            // tan(fov / 2) times the distance is half the visible height there, so the test passes
            // when 1.5 units or less fit the picture. At 40 degrees that means a distance of about
            // 2.06 or less.
            if (EmTan(fov / 2.0f) * m <= 0.75f) closeUp = 1;
        }
        RenderPass::SetCloseUpFlag(closeUp);
        RenderPass::SetCameraAnimationFactor(1.0f);
        // A nonzero radialSwitch leaves the blur settings as they are, in both branches.
        if (blur.radialSwitch == 0) {
            blur.enable = 0;
            blur.scales[0] = blur.scales[1] = 1.0f;
            RenderPass::SetMotionBlurParams(blur);
        }
        fade = 1.0f - animationWeight_;
    } else {
        RenderPass::SetCameraAnimationFlag(0);
        RenderPass::SetCloseUpFlag(0);
        RenderPass::SetCameraAnimationFactor(0.0f);
        if (blur.radialSwitch == 0) {
            blur.enable = 1;
            blur.scales[0] = blur.scales[1] = 1.0f;
            RenderPass::SetMotionBlurParams(blur);
        }
    }
    animationRequestedLastFrame_ = animationRequested_;
    // A request lasts for one main task, so PlayCameraAnimation must be called again for each
    // frame of the clip. The copy above has to be taken before this clear.
    animationRequested_ = 0;
    // Set before Publish so that the projection it reads is built with the current aspect.
    const float aspect = DisplayAspect();
    for (EmCamera* camera : {mainCamera_, animationCamera_, blendCamera_})
        camera->SetAspect(aspect);
    Publish(fade);
}

void Unit::Publish(float fadeFactor) {
    if (currentCamera_ == nullptr) return;
    if (shakeOffset_.x != 0.0f || shakeOffset_.y != 0.0f || shakeOffset_.z != 0.0f ||
        shakeOffset_.w != 0.0f) {
        EmVector4 eye = currentCamera_->GetEye();
        EmVector4 target = currentCamera_->GetTarget();
        eye.x += shakeOffset_.x;
        eye.y += shakeOffset_.y;
        eye.z += shakeOffset_.z;
        eye.w += shakeOffset_.w;
        target.x += shakeOffset_.x;
        target.y += shakeOffset_.y;
        target.z += shakeOffset_.z;
        target.w += shakeOffset_.w;
        // The offset goes into the camera itself. When that is the main camera, the next framing
        // step damps from the shifted pose.
        currentCamera_->SetEye(eye);
        currentCamera_->SetTarget(target);
    }
    // Cleared once applied; otherwise each swing would pile up on the earlier ones.
    shakeOffset_ = EmVector4{};
    ISystem::GetInstance()->SetFadeA(fadeFactor);
    // Must come before the matrices are read, or they would lack the eye and target just set.
    currentCamera_->RebuildIfDirty();
    viewMatrix_ = currentCamera_->GetView();
    projectionMatrix_ = currentCamera_->GetProjection();
}

void Unit::FixedMainTask(Eva::EmTaskHandle*) {
    currentCamera_ = mainCamera_;
    float height = kFixedMinHeight;
    bool any = false;
    for (int32_t side = 0; side < 2; ++side) {
        const IWorldFighter* fighter = GetWorldFighter(side);
        if (fighter == nullptr) continue;
        const float y = fighter->GetCameraFocusPoint().y;
        // The higher focus point wins, and the first fighter found replaces the starting value.
        // Heights of 1.2 and 1.8 give 1.8; with no fighter the minimum of 1.406 stays.
        height = any ? std::max(height, y) : y;
        any = true;
    }
    height = Clamp(height, kFixedMinHeight, kFixedMaxHeight);
    mainCamera_->SetEye(EmVector4{0.0f, kFixedEyeHeight, kFixedEyeDistance, 1.0f});
    mainCamera_->SetTarget(EmVector4{0.0f, height, 0.0f, 1.0f});
    mainCamera_->SetRoll(0.0f);
    // Rewritten on every run, so other values put into these four fields do not last while the
    // fixed camera is active. The stage edges are left alone.
    areaLimits.ZoomOutDistance = 5.0f;
    areaLimits.CameraHalfRange = 2.5f;
    areaLimits.CameraLeftLimit = -2.5f;
    areaLimits.CameraRightLimit = 2.5f;

    RenderPass::SetCameraAnimationFlag(0);
    RenderPass::SetCloseUpFlag(0);
    RenderPass::SetCameraAnimationFactor(0.0f);
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    // Unlike MainTask, this turns the blur on whatever radialSwitch says.
    blur.enable = 1;
    blur.scales[0] = blur.scales[1] = 1.0f;
    RenderPass::SetMotionBlurParams(blur);

    WriteAspectAndFov();
    ISystem::GetInstance()->SetFadeA(1.0f);
    mainCamera_->RebuildIfDirty();
    viewMatrix_ = mainCamera_->GetView();
    projectionMatrix_ = mainCamera_->GetProjection();
}

void Unit::PostTask(Eva::EmTaskHandle*) {
    // Has to run after the frame's matrices are published and before the next ones are. Any later,
    // and previous and current would be equal.
    previousViewMatrix_ = viewMatrix_;
    previousProjectionMatrix_ = projectionMatrix_;
}

void Unit::PlayCameraAnimation(const Eva::EmAnimation* animation, const EmMatrix& world,
                               int32_t facing, float weight) {
    ApplyCameraAnimation(animationCamera_, animation, world, facing);
    // The request, pose and weight wait for the next MainTask. A second call before then replaces
    // the weight.
    animationRequested_ = 1;
    animationWeight_ = weight;
}

const State* Unit::GetCurrentState() const {
    if (currentCamera_ == nullptr) return nullptr;
    const EmVector4& eye = currentCamera_->GetEye();
    const EmVector4& target = currentCamera_->GetTarget();
    // The result lives in a member that the next call overwrites, so a caller that needs the
    // values longer must copy them.
    state_ = State{{eye.x, eye.y, eye.z, eye.w}, {target.x, target.y, target.z, target.w}};
    return &state_;
}

// ---- Snapshots ----

int32_t Unit::StoreMemento(const GameMementoKey& key) {
    // The single slot is allocated at the first store. The store gets this unit, whose
    // IMementoable methods below give the size, build the record and fill it.
    if (mementoStore_.IsEmpty()) mementoStore_.Allocate(this, 1);
    return mementoStore_.Store(key);
}

int32_t Unit::RestoreMemento(const GameMementoKey& key) {
    return mementoStore_.Restore(key);
}

bool Unit::HasMemento(const GameMementoKey& key) const {
    return const_cast<MementoStore&>(mementoStore_).Find(key) != nullptr;
}

uint32_t Unit::GetMementoSize() {
    // Must be the size of the type ConstructMemento builds, which writes into memory of this size.
    return sizeof(Memento);
}

void Unit::ConstructMemento(void* memory) {
    // Builds the record in the caller's memory, which must be large enough and suitably aligned;
    // nothing is allocated here.
    new (memory) Memento();
}

int32_t Unit::SaveMemento(Game::Memento* memento, const GameMementoKey&) {
    auto* m = dynamic_cast<Memento*>(memento);
    // A record of another type, or a null one, is refused with 0 before anything is written.
    if (m == nullptr) return 0;
    m->viewMatrix = viewMatrix_;
    m->previousViewMatrix = previousViewMatrix_;
    m->projectionMatrix = projectionMatrix_;
    m->previousProjectionMatrix = previousProjectionMatrix_;
    m->shakeOffset = shakeOffset_;
    m->currentCamera = currentCamera_;
    m->snapNext = snapNext_;
    m->flowState = flowState_;
    m->animationRequested = animationRequested_;
    m->animationRequestedLastFrame = animationRequestedLastFrame_;
    m->animationWeight = animationWeight_;
    const EmCamera* cameras[3] = {mainCamera_, animationCamera_, blendCamera_};
    for (int i = 0; i < 3; ++i)
        m->cameras[i] = Memento::CameraRecord{cameras[i]->GetEye(), cameras[i]->GetTarget(),
                                              cameras[i]->GetRoll(), cameras[i]->GetFov(),
                                              cameras[i]->GetAspect()};
    return 1;
}

int32_t Unit::RestoreMemento(Game::Memento* memento, const GameMementoKey&) {
    const auto* m = dynamic_cast<const Memento*>(memento);
    if (m == nullptr) return 0;
    // The matrices are restored directly, so the getters give the saved view even before the next
    // main task runs.
    viewMatrix_ = m->viewMatrix;
    previousViewMatrix_ = m->previousViewMatrix;
    projectionMatrix_ = m->projectionMatrix;
    previousProjectionMatrix_ = m->previousProjectionMatrix;
    shakeOffset_ = m->shakeOffset;
    currentCamera_ = m->currentCamera;
    snapNext_ = m->snapNext;
    flowState_ = m->flowState;
    animationRequested_ = m->animationRequested;
    animationRequestedLastFrame_ = m->animationRequestedLastFrame;
    animationWeight_ = m->animationWeight;
    EmCamera* cameras[3] = {mainCamera_, animationCamera_, blendCamera_};
    for (int i = 0; i < 3; ++i) {
        cameras[i]->SetEye(m->cameras[i].eye);
        cameras[i]->SetTarget(m->cameras[i].target);
        cameras[i]->SetRoll(m->cameras[i].roll);
        cameras[i]->SetFov(m->cameras[i].fov);
        cameras[i]->SetAspect(m->cameras[i].aspect);
        // Forces the next RebuildIfDirty to compute the matrices afresh from the restored values.
        cameras[i]->MarkAllDirty();
    }
    return 1;
}

}  // namespace Prelk::Game::Battle::Camera
