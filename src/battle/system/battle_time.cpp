// Battle time control: the global, flow and side time scales, per-side slow motion, the time
// stop with its depth-of-field focus, and the two fade levels. Scales are 16.16; products go
// through 32-bit floats and back by truncation, the same way on every peer.
#include <cmath>
#include <cstring>

#include "battle/base/battle_hooks.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/view/camera_unit.h"
#include "engine/em_task.h"
#include "platform/debug_print.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle {

namespace {

constexpr int32_t kDefaultSlowStep = 0x444;  // 1/60
constexpr int32_t kTimeStopSound = 173;
constexpr uint32_t kPriorityTimeStop = 0x1300000;

// Going through a float keeps 24 significant bits, so large products lose their low bits; an
// integer shortcut would give other values and break agreement between peers.
int32_t Multiply(int32_t a, int32_t b) {
    return FloatToFixed(FixedToFloat(a) * FixedToFloat(b));
}

// The divisor must not be zero; the slow motion code tests each ratio before it divides.
int32_t Divide(int32_t a, int32_t b) {
    return FloatToFixed(FixedToFloat(a) / FixedToFloat(b));
}

bool IsSide(int32_t side) {
    return side == 0 || side == 1;
}

float Clamp01(float value) {
    // Written as a negated comparison because every ordered comparison with NaN is false; value <
    // 0.0f would let NaN through.
    if (!(value >= 0.0f)) return 0.0f;  // NaN included
    return value > 1.0f ? 1.0f : value;
}

// The work of a pending "SYS TIMESTOP" task: the request and the flow time it has waited.
struct TimeStopWork {
    // Zero or one. The struct is copied bytewise into and out of the task's work area, so it must
    // stay plain data.
    int32_t focus;
    int32_t side;
    int32_t waited;  // 16.16
};

// A pose that never ends gives the time stop up after this much flow time, as the flow's own
// waits do.
constexpr int32_t kTimeStopWaitBound = 1200;

}  // namespace

int32_t System::GetFlowTimeScale() const {
    const int32_t state = flow_.GetState();
    // The speed factor applies only in flow states 1 to 3; any other state runs at the global
    // scale alone.
    if (state >= 1 && state <= 3) return Multiply(globalScale_, speedFactor_);
    return globalScale_;
}

int32_t System::GetSideTimeScale(int32_t side) const {
    if (timeStopped_) return 0;
    int32_t scale = worldScale_;
    // Side -1 asks for the world's own scale. Any other value outside 0 and 1 starts from one, so
    // slow motion does not touch it, though the flow and finish factors still do.
    if (side != -1) scale = IsSide(side) ? relativeScale_[side] : kFixedOne;
    return Multiply(Multiply(scale, GetFlowTimeScale()), finishFactor_);
}

// Keeps relativeScale_ at worldScale_ divided by the side's ratio, with the world at the smaller
// ratio. From rest, numerator 4 and denominator 1 give a ratio of 0.25: the world drops to 0.25,
// this side stays at 1.0, and the other side, whose ratio is one, drops to 0.25. Returns false
// without changing anything if the side is already slow.
bool System::BeginSlowMotion(int32_t side, int32_t numerator, int32_t denominator) {
    if (!IsSide(side) || (slowSides_ & (1u << side)) != 0) return false;
    slowSides_ |= 1u << side;
    if (numerator > 0 && denominator > 0) {
        slowRatio_[side] =
            FloatToFixed(static_cast<float>(denominator) / static_cast<float>(numerator));
        // The step is shared by both sides, so the latest call sets it.
        slowStep_ = FloatToFixed(1.0f / static_cast<float>(numerator));
    } else {
        // A ratio of zero brings the world to a standstill: this side keeps a scale of one if the
        // world was still moving, and a side with a positive ratio gets zero.
        slowRatio_[side] = 0;
        slowStep_ = kDefaultSlowStep;
    }
    slowRamp_ = 0;
    const int32_t oldWorld = worldScale_;
    const int32_t ratio = slowRatio_[side];
    const int32_t world = ratio < oldWorld ? ratio : oldWorld;
    // The zero cases come first because the division needs a nonzero ratio. If the world already
    // stands still, the newcomer gets zero even when its own ratio is zero too.
    if (oldWorld == 0)
        relativeScale_[side] = 0;
    else if (ratio == 0)
        relativeScale_[side] = kFixedOne;
    else
        relativeScale_[side] = Divide(world, ratio);
    worldScale_ = world;
    const int32_t other = 1 - side;
    // A zero ratio on the other side is skipped, so that side keeps the scale it already had.
    if (slowRatio_[other] > 0) relativeScale_[other] = Divide(worldScale_, slowRatio_[other]);
    return true;
}

bool System::EndSlowMotion(int32_t side) {
    if (!IsSide(side) || (slowSides_ & (1u << side)) == 0) return false;
    slowSides_ &= ~(1u << side);
    // Ramp and step belong to both sides, so they are cleared only when the last one ends.
    if (slowSides_ == 0) {
        slowRamp_ = 0;
        slowStep_ = 0;
    }
    slowRatio_[side] = kFixedOne;
    relativeScale_[side] = kFixedOne;
    // The world is rebuilt from the ratios, since the ending side may have been the one holding it
    // down. If the other side still has 0.5, the world becomes 0.5, that side 1.0 and this one
    // 0.5.
    worldScale_ = kFixedOne;
    for (int32_t s = 0; s < kSideCount; ++s)
        if (slowRatio_[s] < worldScale_) worldScale_ = slowRatio_[s];
    for (int32_t s = 0; s < kSideCount; ++s)
        relativeScale_[s] = slowRatio_[s] > 0 ? Divide(worldScale_, slowRatio_[s]) : kFixedOne;
    return true;
}

bool System::IsSideSlowMotion(int32_t side) const {
    return IsSide(side) && (slowSides_ & (1u << side)) != 0;
}

// Marks are bits apart from slowSides_; setting one changes no scale. The result tells whether the
// bit changed, so a second mark returns false.
bool System::MarkSlowMotion(int32_t side) {
    if (!IsSide(side) || (slowMarks_ & (1u << side)) != 0) return false;
    slowMarks_ |= 1u << side;
    return true;
}

bool System::UnmarkSlowMotion(int32_t side) {
    if (!IsSide(side) || (slowMarks_ & (1u << side)) == 0) return false;
    slowMarks_ &= ~(1u << side);
    return true;
}

bool System::IsSlowMotionMarked(int32_t side) const {
    return IsSide(side) && (slowMarks_ & (1u << side)) != 0;
}

void System::BeginTimeStop(bool focus) {
    timeStopped_ = true;
    // Clearing this also retires a request still waiting, because its task ends itself once the
    // flag is down.
    timeStopPending_ = false;
    if (!focus) return;
    if (const Camera::State* camera = GetCameraState()) {
        const float dx = camera->eye[0] - camera->target[0];
        const float dy = camera->eye[1] - camera->target[1];
        const float dz = camera->eye[2] - camera->target[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The range reaches one unit either side of the target, with the near plane held at 0.1 or
        // more: a distance of 5 gives 4 to 6, and 0.8 gives 0.1 to 1.8.
        const float nearPlane = d - 1.0f > 0.1f ? d - 1.0f : 0.1f;
        RenderPass::SetDepthOfFieldRange(nearPlane, d + 1.0f);
        if (HookIsDepthOfFieldAllowed()) RenderPass::SetDepthOfFieldEnabled(true);
    }
    // Read first and then written back, so the fields not set here keep their values.
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    blur.mode = 0;
    blur.weights[0] = blur.weights[1] = 2.0f;
    RenderPass::SetMotionBlurParams(blur);
    RenderPass::SetExtraTouchColorParams(RenderPass::ExtraTouchColorParams{{0.0f, 1.0f}});
    RenderPass::SetTimeStopFlag(true);
    RenderPass::SetExtraTouchParams(RenderPass::ExtraTouchParams{1});
}

// Also cancels a request that has not started yet. The render values are fixed defaults, not a
// saved state, and are written even if the stop began without focus.
void System::EndTimeStop() {
    timeStopped_ = false;
    timeStopPending_ = false;
    RenderPass::SetDepthOfFieldRange(0.1f, 20.0f);
    RenderPass::SetDepthOfFieldEnabled(false);
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    blur.mode = 1;
    blur.weights[0] = blur.weights[1] = 1.0f;
    RenderPass::SetMotionBlurParams(blur);
    RenderPass::SetExtraTouchColorParams(RenderPass::ExtraTouchColorParams{{1.0f, 0.0f}});
    RenderPass::SetTimeStopFlag(false);
    RenderPass::SetExtraTouchParams(RenderPass::ExtraTouchParams{0});
}

void System::RequestTimeStop(bool focus, int32_t side) {
    // One request at a time: a second one is dropped while the first waits, whatever its side or
    // focus.
    if (timeStopPending_ || lists_[0] == nullptr) return;
    timeStopPending_ = true;
    Eva::EmTaskHandle handle;
    lists_[0]->AddTask(&handle, kPriorityTimeStop, kSystemTaskGroup, kTaskFlagSystem);
    if (handle.IsNull()) return;
    handle.SetName("SYS TIMESTOP");
    const TimeStopWork work{focus ? 1 : 0, side, 0};
    if (void* area = handle.GetWork()) std::memcpy(area, &work, sizeof(work));
    handle.SetFunctor(new Eva::EmTaskFunctor<System>(this, &System::TimeStopTask));
}

// Polls until the fighter's scripted action is finished, then starts the stop and ends itself.
void System::TimeStopTask(Eva::EmTaskHandle* handle) {
    TimeStopWork work{0, -1, 0};
    void* area = handle->GetWork();
    if (area != nullptr) std::memcpy(&work, area, sizeof(work));
    const Chara::IActor* actor = GetActor(work.side);
    // Cancelled meanwhile (EndTimeStop), or no fighter to wait for.
    if (!timeStopPending_ || actor == nullptr) {
        handle->Kill();
        return;
    }
    if (!actor->IsScriptedActionFinished()) {
        // Flow time: it stands still while the battle is halted.
        if (!TestStopFlags(kStopHaltMask)) work.waited += GetTimeScale();
        // The bound is compared with whole units of flow time, so at a scale of 0.5 it takes 2400
        // runs to reach 1200.
        if ((work.waited >> 16) < kTimeStopWaitBound) {
            // work is a local copy; without writing it back the wait would never add up.
            if (area != nullptr) std::memcpy(area, &work, sizeof(work));
            return;
        }
        // Reaching the bound does not cancel the request: control falls through and the time stop
        // begins with the action unfinished.
        ++boundedWaits_;
        Afx::DebugPrint(0, "battle time stop: side %d gave up waiting after %d frames\n", work.side,
                        kTimeStopWaitBound);
    }
    BeginTimeStop(work.focus != 0);
    PlaySystemSound(kTimeStopSound);
    handle->Kill();
}

// Points at distances 4 and 6 give a near plane of 2 (4 less 1, capped at 2) and a far plane of 6
// + 1 + (6 - 2) / 2 = 9. With the near plane at 2, a farthest point beyond about 13.3 passes the
// limit of 20 and turns the effect off.
FocusRange IntroductionFocusRange(const float* eye, const float* target, const float (*points)[3],
                                  int32_t count) {
    float view[3];
    // Points from the target to the eye, so a visible point has a negative dot product with it. If
    // eye and target coincide the product is zero and every point is skipped.
    for (int i = 0; i < 3; ++i) view[i] = eye[i] - target[i];
    const float eyeToTarget = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
    bool counted = false;
    float nearest = 0.0f;
    float farthest = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        float d[3];
        for (int k = 0; k < 3; ++k) d[k] = points[i][k] - eye[k];
        // In front of the eye: on the target's side of it.
        if (d[0] * view[0] + d[1] * view[1] + d[2] * view[2] >= 0.0f) continue;
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        nearest = counted ? std::fmin(nearest, distance) : distance;
        farthest = counted ? std::fmax(farthest, distance) : distance;
        counted = true;
    }
    if (counted) {
        farthest = std::fmax(farthest, 1.0f);
        nearest = std::fmax(nearest, 0.1f);
    } else {
        nearest = farthest = eyeToTarget;
    }
    nearest = std::fmin(std::fmax(nearest - 1.0f, 0.1f), 2.0f);
    // Matters when no point counted and the eye is closer than 0.1 to the target; the far plane
    // would otherwise start below the near one.
    farthest = std::fmax(farthest, nearest);
    farthest = farthest + 1.0f + std::fmax((farthest - nearest) / 2.0f, 0.0f);
    // Too deep a range blurs nothing worth it: the default range without depth of field.
    if (farthest > 20.0f) return FocusRange{0.1f, 20.0f, false};
    return FocusRange{nearest, farthest, true};
}

void System::ApplyIntroductionFocus() {
    const Camera::State* camera = GetCameraState();
    if (camera == nullptr) return;
    float points[kSideCount][3];
    int32_t count = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        const Chara::IActor* actor = GetActor(side);
        // The index advances only on success, so a failed slot is reused and the points stay
        // packed.
        if (actor != nullptr && actor->GetReferencePoint(points[count])) ++count;
    }
    const FocusRange range = IntroductionFocusRange(camera->eye, camera->target, points, count);
    RenderPass::SetDepthOfFieldRange(range.nearPlane, range.farPlane);
    // Set either way, so a refused or too deep range also switches off an effect left on earlier.
    RenderPass::SetDepthOfFieldEnabled(range.enabled && HookIsDepthOfFieldAllowed());
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    blur.mode = 0;
    blur.weights[0] = blur.weights[1] = 2.0f;
    RenderPass::SetMotionBlurParams(blur);
}

void System::SetFadeA(float level) {
    fadeA_ = Clamp01(level);
}

void System::SetFadeB(float level) {
    fadeB_ = Clamp01(level);
}

}  // namespace Prelk::Game::Battle
