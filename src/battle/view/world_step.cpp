// The battle's world step, the display-mask apply and the shadow-map fitting.
#include "battle/view/world_step.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "battle/base/flow_state.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/base/unit.h"
#include "battle/view/camera_unit.h"
#include "battle/view/light_unit.h"
#include "battle/view/render_param.h"
#include "engine/em_vector3.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle {

using Eva::EmMatrix;
using Eva::EmVector4;

namespace {

// Tests' and tools' own fighters; the battle's, which the battle system installs.
WorldFighterSource fighterSource = nullptr;
WorldFighterSource battleFighterSource = nullptr;

// The cast decides whether the unit offers the link, so callers must test the result for null.
template <class T>
T* FindLink(int32_t index) {
    return CachedCast<T>(ISystem::GetInstance()->GetUnit(index));
}

constexpr uint32_t kHighlightAttribute = 0x40;
// The bits ApplyDisplayMask clears before it stores the new mask. Of these it tests bits 0 and 1
// for the fighters, 8 for the stage, 12 for the effects and 16 for the HUD.
constexpr uint32_t kDisplayBits = 0x1110F;
constexpr int32_t kSettingDraw = 41;
constexpr int32_t kTenseSeconds = 15;
// The furthest a focus point moves sideways per unit of frame step, unless a fighter is held in a
// throw.
constexpr float kPushCap = 0.0625f;
// How far past the stage's half width a focus point may go.
constexpr float kFocusMargin = 0.375f;

float Separation(float a, float b) {
    return std::fabs(a - b);
}

// 0 when the fighters are close, 1 when they are at least the zoom-out distance apart.
float Normalised(float separation, const Camera::AreaLimits& limits) {
    // With a half range of 2 and a zoom-out distance of 6, a separation of 4 gives (4 - 2) / 4 =
    // 0.5. StepFocusPoints passes separations no smaller than the half range, which keeps the
    // result from falling below 0. Equal limits give 0 instead of a division by zero.
    const float span = limits.ZoomOutDistance - limits.CameraHalfRange;
    if (span == 0.0f) return 0.0f;
    return (std::min(separation, limits.ZoomOutDistance) - limits.CameraHalfRange) / span;
}

EmVector4 Normalise3(const EmVector4& v) {
    const float length = EmVec3Length(v);
    // A zero vector comes back unchanged, so callers that need a real direction must test its
    // length themselves.
    if (length == 0.0f) return v;
    return EmVector4{v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Links

void SetWorldFighterSource(WorldFighterSource source) {
    fighterSource = source;
}

void SetBattleWorldFighterSource(WorldFighterSource source) {
    battleFighterSource = source;
}

IWorldFighter* GetWorldFighter(int32_t side) {
    if (side != 0 && side != 1) return nullptr;
    // An installed source wins outright: if it returns null for a side, the battle's own source is
    // not asked.
    if (fighterSource != nullptr) return fighterSource(side);
    return battleFighterSource != nullptr ? battleFighterSource(side) : nullptr;
}

IStageWorldLink* FindStageLink() {
    return FindLink<IStageWorldLink>(kUnitStage);
}
IVfxWorldLink* FindVfxLink() {
    return FindLink<IVfxWorldLink>(kUnitVfx);
}
IHudWorldLink* FindHudLink() {
    return FindLink<IHudWorldLink>(kUnitHud);
}
ISoundWorldLink* FindSoundLink() {
    return FindLink<ISoundWorldLink>(kUnitSound);
}

// ---------------------------------------------------------------------------------------------
// The step

void SaveFocusPoints(ISystem& system) {
    // Has to run before UpdateFocusPoints moves the points, or the previous values would equal the
    // current ones.
    std::copy_n(system.GetStageFocus(), 4, system.GetPreviousStageFocus());
    std::copy_n(system.GetCameraAnchor(), 4, system.GetPreviousCameraAnchor());
}

void StepWorldAfterClocks(ISystem& system, int32_t slowMotionFade) {
    if (IStageWorldLink* stage = FindStageLink())
        stage->SetSlowMotionFade(FixedToFloat(slowMotionFade));
    SendCockpitTimer(system);
    // The highlight must be stored before the music step, which reads it back through
    // IsHighlighted.
    system.SetHighlighted(ComputeHighlight(system));
    if (ISoundWorldLink* sound = FindSoundLink()) {
        const IWorldFighter* fighters[2] = {GetWorldFighter(0), GetWorldFighter(1)};
        const IGameManager* manager = system.GetGameManager();
        // Without a manager the time counts as 0, which ComputeMusicTension treats as the closing
        // seconds of a fight.
        const int32_t remaining = manager != nullptr ? manager->GetRemainingTime() : 0;
        sound->SetMusicTension(ComputeMusicTension(system.GetFlowState(), remaining, fighters,
                                                   system.IsHighlighted()));
    }
    UpdateFocusPoints(system);
}

bool IsTurnSideHeldInThrow(ISystem& system) {
    // With no players there is no first side in the order to ask for.
    if (system.GetPlayerCount() <= 0) return false;
    const IWorldFighter* fighter = GetWorldFighter(system.GetSideInOrder(0));
    return fighter != nullptr && fighter->IsHeldInThrow();
}

void SendCockpitTimer(ISystem& system) {
    const IGameManager* manager = system.GetGameManager();
    // The record after its type: the timer, a zero word, six ratios (the first 1.0), the
    // count, the regulation word 5 and zeros.
    int32_t words[Hud::kHudWordCount] = {};
    words[0] = manager != nullptr ? manager->GetRemainingTime() : 0;
    // The record is an array of integers, so the ratio travels as the bit pattern of 1.0f; a plain
    // conversion would store the integer 1. Words 2 to 7 are the ratios, 8 is the count and 9 the
    // regulation word.
    words[2] = std::bit_cast<int32_t>(1.0f);
    words[9] = 5;
    system.Broadcast(Hud::CockpitMessage(0, words, Hud::kHudWordCount));
}

int32_t ComputeHighlight(ISystem&) {
    // The fighters are asked first, and the effects unit is searched only when neither fighter has
    // a running gauge or the attribute bit.
    for (int32_t side = 0; side < 2; ++side) {
        const IWorldFighter* fighter = GetWorldFighter(side);
        if (fighter == nullptr) continue;
        if (fighter->GetTimedGaugeB() > 0 ||
            (fighter->GetBoxAttribute() & kHighlightAttribute) != 0)
            return 1;
    }
    if (const IVfxWorldLink* vfx = FindVfxLink())
        if (vfx->HasEffectWithBoxAttribute(kHighlightAttribute)) return 1;
    return 0;
}

int32_t ComputeMusicTension(int32_t flowState, int32_t remainingTime,
                            const IWorldFighter* const fighters[2], int32_t highlight) {
    if (flowState != kFlowFight && flowState != 3) return 0;
    // The time is 16.16 fixed point and the shift drops the fraction, so 15.9 seconds already
    // counts as 15. This test comes before the fighters' state and the highlight, so neither can
    // lower the tension in the last seconds.
    if ((remainingTime >> 16) <= kTenseSeconds) return 2;
    // Calm lasts while each present fighter has at least half its level gauge and more than 0.15
    // vitality. With no fighters it stays true and the result is 1.
    bool calm = true;
    bool danger = false;
    for (int32_t side = 0; side < 2; ++side) {
        const IWorldFighter* fighter = fighters[side];
        if (fighter == nullptr) continue;
        if (fighter->GetLevelGaugeFraction() < 0.5f) calm = false;
        if (fighter->GetRecoverableVitalityFraction() <= 0.15f) {
            calm = false;
            danger = true;
        }
    }
    // The highlight outranks danger. A fighter at 0.1 vitality gives 2 without a highlight and 1
    // with one; a gauge of 0.4 with healthy vitality and no highlight gives 0.
    if (calm || highlight != 0) return 1;
    return danger ? 2 : 0;
}

// Moves both points towards the fighters. Sideways, each point has a dead zone and moves by the
// average distance the fighters stand outside it; the heights come from the fighters' average
// height, lowered as they part. With a fixed camera, in slow motion or outside the listed flow
// states the points stay as they are.
void StepFocusPoints(const FocusTrackerInput& input, float* stageFocus, float* cameraAnchor,
                     const Camera::AreaLimits& limits) {
    if (input.fixedCamera) return;
    const bool tracking = (input.flowState >= 1 && input.flowState <= 6) || input.flowState == 16;
    if (!tracking || input.slowMotion) return;

    float* points[2] = {stageFocus, cameraAnchor};
    // The dead zone reaches a quarter of the camera's half range to each side. With a half range
    // of 4 and a point at 0, fighters at 3 and -1.5 push by 2 and -0.5, an average of 0.75;
    // fighters at 3 and -3 cancel out.
    const float zone = limits.CameraHalfRange * 0.25f;
    float heightSum = 0.0f;
    int32_t fighterCount = 0;
    float push[2] = {0.0f, 0.0f};
    int32_t pushCount[2] = {0, 0};
    bool held = false;
    EmVector4 focus[2];
    EmVector4 hips[2];
    for (int32_t side = 0; side < 2; ++side) {
        const IWorldFighter* fighter = input.fighters[side];
        if (fighter == nullptr) continue;
        const EmVector4 c = fighter->GetCameraFocusPoint();
        // Filled in order of presence, not by side, so the entries are packed from index 0. Both
        // are read only when two fighters were found.
        focus[fighterCount] = c;
        hips[fighterCount] = fighter->GetPartPosition(25);
        ++fighterCount;
        heightSum += std::max(c.y, 0.0f);
        for (int k = 0; k < 2; ++k) {
            const float low = points[k][0] - zone;
            const float high = points[k][0] + zone;
            if (c.x < low) {
                push[k] += c.x - low;
                ++pushCount[k];
            } else if (c.x > high) {
                push[k] += c.x - high;
                ++pushCount[k];
            }
        }
        held = held || fighter->IsHeldInThrow();
    }

    // Starting at the half range makes Normalised return 0 for a lone fighter or a close pair,
    // which keeps the full height. The stage focus goes by the distance between the hips, the
    // camera anchor by that between the focus points.
    float u = limits.CameraHalfRange;
    float v = limits.CameraHalfRange;
    if (fighterCount == 2) {
        u = std::max(u, Separation(hips[0].x, hips[1].x));
        v = std::max(v, Separation(focus[0].x, focus[1].x));
    }
    // Without fighters the heights stay where they are (no 0/0).
    if ((input.flags & kFocusHoldHeights) == 0 && fighterCount > 0) {
        const float height = heightSum / static_cast<float>(fighterCount);
        // The height falls to half at the zoom-out distance: an average of 1.2 gives 1.2 for close
        // fighters and 0.6 for fighters that far apart.
        stageFocus[1] = std::max(0.0f, (1.0f - 0.5f * Normalised(u, limits)) * height);
        cameraAnchor[1] = std::max(0.0f, (1.0f - 0.5f * Normalised(v, limits)) * height);
    }

    for (int k = 0; k < 2; ++k) {
        const float average = pushCount[k] != 0 ? push[k] / static_cast<float>(pushCount[k]) : 0.0f;
        // A throw lifts the cap, so the points can follow a held fighter at once. Otherwise an
        // average of 0.75 is cut to 0.0625 before the frame step scales it.
        float step = held ? average : std::clamp(average, -kPushCap, kPushCap);
        step *= input.frameStep;
        // A frame step above 1 could carry the point past where the fighters pull it. An average
        // of 0.03 with a frame step of 2 gives 0.06, which is cut back to 0.03.
        if (std::fabs(step) > std::fabs(average)) step = average;
        if ((input.flags & kFocusHoldPoints) != 0) continue;
        const float bound = limits.StageHalfWidth + kFocusMargin;
        points[k][0] = std::clamp(points[k][0] + step, -bound, bound);
    }
}

void UpdateFocusPoints(ISystem& system) {
    FocusTrackerInput input;
    input.fixedCamera = system.GetSetup()->Block.Rule.Variant == 3;
    // Returns before the tracker flags are taken, so a fixed camera leaves them with the system.
    if (input.fixedCamera) return;
    input.flags = system.TakeFocusTrackerFlags();
    input.flowState = system.GetFlowState();
    input.slowMotion = system.IsSlowMotion();
    input.frameStep = FixedToFloat(system.GetFrameStep());
    input.fighters[0] = GetWorldFighter(0);
    input.fighters[1] = GetWorldFighter(1);
    StepFocusPoints(input, system.GetStageFocus(), system.GetCameraAnchor(),
                    Camera::GetAreaLimits());
}

// ---------------------------------------------------------------------------------------------
// The render's part

void ApplyDisplayMask(ISystem& system) {
    uint32_t m = system.GetDisplayMask();
    // Each present fighter can remove bits but not add them, so something is drawn only if the
    // mask and both fighters allow it.
    for (int32_t side = 0; side < 2; ++side)
        if (const IWorldFighter* fighter = GetWorldFighter(side)) m &= fighter->GetEventFlags();
    system.ClearDisplayMask(kDisplayBits);
    system.SetDisplayMask(m);
    // Read back after the store, so the switches below follow the mask the system now holds.
    const uint32_t word = system.GetDisplayMask();
    if (system.GetUnit(kUnitChara) != nullptr) {
        // Side 0 is governed by bit 0 and side 1 by bit 1. A set bit passes on the player's own
        // draw setting, which may itself be 0; a clear bit forces 0.
        uint32_t bit = 1;
        for (int32_t side = 0; side < system.GetPlayerCount() && side < 2; ++side) {
            if (IWorldFighter* fighter = GetWorldFighter(side))
                fighter->SetDrawEnabled(
                    (word & bit) != 0 ? system.GetPlayerSetting(side, kSettingDraw) : 0);
            bit = (bit << 1) | (bit >> 31);
        }
    }
    if (IStageWorldLink* stage = FindStageLink())
        stage->SetDrawSwitch((word & 0x100) != 0 ? 15 : 0);
    if (IVfxWorldLink* vfx = FindVfxLink()) vfx->SetDrawSwitch(7, (word & 0x1000) != 0);
    if (IHudWorldLink* hud = FindHudLink()) hud->SetDrawSwitch((word & 0x10000) != 0);
}

// Bounds the fighters with a sphere and sets the planes around it. Fighters at x -1 and 1 give a
// radius of 2 / 2 + 1 = 2; seen from 5 away, near becomes 3 and far at least 7. The far plane can
// only grow from the value passed in, while the near plane is replaced.
void FitToFighters(const EmVector4& eye, const EmVector4& target, const EmVector4* points,
                   int32_t pointCount, float* nearPlane, float* farPlane) {
    EmVector4 centre{};
    float radius = 1.0f;
    // If eye and target coincide, this stays a zero vector and neither of two points counts as in
    // front. The centre then stays at the origin with radius 1.
    const EmVector4 view = Normalise3(EmVec3Sub(target, eye));
    const auto inFront = [&](const EmVector4& p) {
        return EmVec3Dot(EmVec3Sub(p, eye), view) > 0.0f;
    };
    if (pointCount >= 2) {
        const bool front0 = inFront(points[0]);
        const bool front1 = inFront(points[1]);
        if (front0 && front1) {
            centre =
                EmVector4{(points[0].x + points[1].x) / 2.0f, (points[0].y + points[1].y) / 2.0f,
                          (points[0].z + points[1].z) / 2.0f, 0.0f};
            radius = EmVec3Length(EmVec3Sub(points[0], points[1])) / 2.0f + 1.0f;
        } else if (front0 || front1) {
            centre = front0 ? points[0] : points[1];
        }
    } else if (pointCount == 1) {
        centre = points[0];
    }
    const float d = EmVec3Length(EmVec3Sub(centre, eye));
    *farPlane = std::max(*farPlane, d + radius);
    *nearPlane = std::max(d - radius, 0.1f);
}

std::array<EmVector4, 8> FighterFocusCorners(const EmVector4& point) {
    // Around the fighter's centre: its reach across, its height above and the ground below it,
    // with room for a shadow cast by a light well off the vertical.
    const float x0 = point.x - kFocusReach, x1 = point.x + kFocusReach;
    const float z0 = point.z - kFocusReach, z1 = point.z + kFocusReach;
    // The box reaches down to y 0 even under a fighter in the air, so the ground that catches the
    // shadow stays on the map.
    const float y0 = std::min(point.y - kFocusReach, 0.0f), y1 = point.y + kFocusReach;
    std::array<EmVector4, 8> out;
    for (int c = 0; c < 8; ++c)
        out[c] = EmVector4{(c & 1) != 0 ? x1 : x0, (c & 2) != 0 ? y1 : y0, (c & 4) != 0 ? z1 : z0,
                           1.0f};
    return out;
}

namespace {

// The matrix that follows `placing` and fits the placed points to the map: x and y to -1..1,
// the depth along the light to 0..1. Points behind the placing's eye are left out.
EmMatrix FitToMap(const EmVector4* points, size_t count, const EmMatrix& placing) {
    // Starting from infinities makes the first point set both bounds. If no point is kept, the
    // span is negative and the matrix stays the identity.
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t k = 0; k < count; ++k) {
        const EmVector4 q = EmVector4Transform(points[k], placing);
        if (q.w <= 0.0f) continue;
        const float values[3] = {q.x / q.w, q.y / q.w, q.z / q.w};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], values[i]);
            hi[i] = std::max(hi[i], values[i]);
        }
    }
    EmMatrix out;
    EmMatrixIdentity(out);
    for (int i = 0; i < 3; ++i) {
        const float span = hi[i] - lo[i];
        // An axis without extent keeps its identity entries, which avoids a division by zero.
        if (!(span > 0.0f) || !std::isfinite(span)) continue;
        const float scale = i < 2 ? 2.0f / span : 1.0f / span;
        out.m[i][i] = scale;
        // For bounds 2 and 6, x and y get scale 0.5 and offset -2, mapping them to -1 and 1; depth
        // gets 0.25 and -0.5, mapping them to 0 and 1. The offset sits in the translation row and
        // is multiplied by w, so it still holds after the perspective divide.
        out.m[3][i] = i < 2 ? -(hi[i] + lo[i]) / span : -lo[i] * scale;
    }
    return out;
}

// The map fitted to the fighters' boxes: the depth as tightly as the rest, so that a caster
// lies well apart from the ground it shadows, past the depth bias the casters are drawn with.
EmMatrix FocusOnFighters(const ShadowFitInput& input, const EmMatrix& placing) {
    std::array<EmVector4, 16> corners;
    size_t count = 0;
    // Two points give the 16 corners the array holds, hence the limit on k.
    for (int32_t k = 0; k < input.pointCount && k < 2; ++k)
        for (const EmVector4& corner : FighterFocusCorners(input.points[k]))
            corners[count++] = corner;
    return FitToMap(corners.data(), count, placing);
}

}  // namespace

// Builds the light camera's view and projection as matrix 1, then a warp that is applied after it.
// The warp is worked out in world space and then rebased onto matrix 1's clip space. Nothing is
// stored here; FitShadowMaps does that with the result.
ShadowFitResult FitShadowMap(const ShadowFitInput& input) {
    RenderParam::ShadowMapParam param{};
    RenderParam::GetShadowMapParam(input.block, &param);
    ShadowFitResult r;
    // Defaults, then the block's values.
    EmVector4 direction{0.0f, -1.0f, 0.0f, 0.0f};
    EmVector4 eyeBase{0.0f, 0.0f, -5.0f, 1.0f};
    EmVector4 targetBase{0.0f, 0.0f, 0.0f, 1.0f};
    r.fov = param.Fov;
    r.nearPlane = param.Near;
    r.farPlane = param.Far;
    const float fit1 = param.Fit1;
    const float fit2 = param.Fit2;
    r.aspect = input.hasCamera ? input.cameraAspect : 1.0f;

    // A light direction of zero length leaves the default, straight down.
    if (EmVec3Length(input.lightDirection) != 0.0f) direction = Normalise3(input.lightDirection);
    switch (param.Mode) {
        case 0:
            // Eye and target share one base here, so the block's offsets alone decide the viewing
            // direction.
            eyeBase = targetBase =
                EmVector4{input.stageFocus.x, input.stageFocus.y - 0.1f, input.stageFocus.z, 1.0f};
            break;
        case 1:
            // Without a camera the default base stays, an eye 5 behind the origin. A camera field
            // of view of 0 or less keeps the block's own.
            if (input.hasCamera) {
                eyeBase = input.cameraEye;
                targetBase = input.cameraTarget;
                if (input.cameraFov > 0.0f) r.fov = input.cameraFov;
            }
            break;
        case 2:
            eyeBase = targetBase = EmVector4{0.0f, -0.1f, 0.0f, 1.0f};
            break;
        default:
            break;
    }
    r.eye = EmVector4{eyeBase.x + param.EyeOffset[0], eyeBase.y + param.EyeOffset[1],
                      eyeBase.z + param.EyeOffset[2], 1.0f};
    r.target = EmVector4{targetBase.x + param.TargetOffset[0], targetBase.y + param.TargetOffset[1],
                         targetBase.z + param.TargetOffset[2], 1.0f};

    // Outside flow state 0, block 0 wraps its range around the target: at a distance of 8, near
    // becomes 7 and far at least 9. In flow state 0 it wraps the fighters instead.
    if (input.block == 0) {
        if (input.flowState != 0) {
            const float d = EmVec3Length(EmVec3Sub(r.target, r.eye));
            r.farPlane = std::max(r.farPlane, d + 1.0f);
            r.nearPlane = std::max(d - 1.0f, 0.1f);
        } else {
            FitToFighters(r.eye, r.target, input.points, input.pointCount, &r.nearPlane,
                          &r.farPlane);
        }
    }

    // A light running along the up vector would make the look-at degenerate.
    const EmVector4 worldUp{0.0f, 1.0f, 0.0f, 0.0f};
    r.up = std::fabs(EmVec3Dot(direction, worldUp)) > 0.99f ? EmVector4{0.0f, 0.0f, 1.0f, 0.0f}
                                                            : worldUp;
    EmMatrixLookAtLH(r.lightView, r.eye, r.target, r.up);
    EmMatrixPerspectiveFovLH(r.lightProjection, r.fov, r.aspect, r.nearPlane, r.farPlane);
    // Points are row vectors, so the view comes first and the projection second.
    EmMatrixMultiply(r.matrix1, r.lightView, r.lightProjection);

    // The perspective warp of light space: looking along the light, its y axis the viewing
    // direction projected off the light, its near distance the published optimum.
    EmMatrixIdentity(r.warp);
    const EmVector4 view = Normalise3(EmVec3Sub(r.target, r.eye));
    const float cosGamma = EmVec3Dot(view, direction);
    const float sinGamma = EmSqrt(std::max(0.0f, 1.0f - cosGamma * cosGamma));
    r.widthScale = fit2 != 0.0f ? 2.0f / fit2 : 1.0f;
    const bool focused = input.block == 0 && input.pointCount > 0;
    // Must return before the steps below, which divide by sinGamma and need a view component
    // across the light to build the y axis.
    if (sinGamma < 1e-3f || EmVec3Length(view) == 0.0f) {
        // No warp along the light: the light camera's own picture, focused on the fighters.
        if (focused) r.warp = FocusOnFighters(input, r.matrix1);
        return r;
    }

    // Taking out the part along the light leaves a y axis at right angles to it, so the cross
    // product completes a unit basis. A view of (0, 0, 1) under a light of (0, -1, 0) gives y (0,
    // 0, 1) and x (1, 0, 0).
    const EmVector4 yAxis =
        Normalise3(EmVector4{view.x - direction.x * cosGamma, view.y - direction.y * cosGamma,
                             view.z - direction.z * cosGamma, 0.0f});
    const EmVector4 xAxis = EmVec3Cross(yAxis, direction);
    EmMatrix lightSpace;
    EmMatrixIdentity(lightSpace);
    const EmVector4 axes[3] = {xAxis, yAxis, direction};
    for (int c = 0; c < 3; ++c) {
        lightSpace.m[0][c] = (&axes[c].x)[0];
        lightSpace.m[1][c] = (&axes[c].x)[1];
        lightSpace.m[2][c] = (&axes[c].x)[2];
        // Puts the light camera's eye at the origin of light space.
        lightSpace.m[3][c] = -EmVec3Dot(axes[c], r.eye);
    }
    // The eight corners of the light camera's frustum, bounded in light space.
    EmMatrix inverse;
    EmMatrixInverse(inverse, r.matrix1);
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    EmVector4 corners[8];
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of the index pick the corner: x and y at -1 or 1 and depth at 0 or 1, the clip
        // volume of the projection above.
        EmVector4 p{(corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                    (corner & 4) != 0 ? 1.0f : 0.0f, 1.0f};
        p = EmVector4Transform(p, inverse);
        if (p.w != 0.0f) p = EmVector4{p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
        corners[corner] = p;
        const EmVector4 q = EmVector4Transform(p, lightSpace);
        const float values[3] = {q.x, q.y, q.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], values[i]);
            hi[i] = std::max(hi[i], values[i]);
        }
    }
    const float n = r.nearPlane;
    const float f = r.farPlane;
    // A smaller angle between view and light pushes the near distance out and so weakens the warp.
    // With n = 1, f = 4 and fit1 = 1 it is 3.1 at a sine of 1 and 6.1 at a sine of 0.5.
    r.warpNear = (n + EmSqrt(n * f)) / sinGamma * fit1 + 0.1f;
    r.warpFar = r.warpNear + (hi[1] - lo[1]);
    r.warped = true;
    // Projection centre behind the near face along -y, then a perspective along y whose depth
    // runs from -0.5 at the warp's near distance to 1.5 at its far one.
    EmMatrix toCentre;
    EmMatrixIdentity(toCentre);
    toCentre.m[3][0] = -(lo[0] + hi[0]) / 2.0f;
    // Moves the frustum's lowest y to warpNear, so its highest lands on warpFar and the divide by
    // y below stays clear of 0.
    toCentre.m[3][1] = -(lo[1] - r.warpNear);
    toCentre.m[3][2] = -(lo[2] + hi[2]) / 2.0f;
    const float wn = r.warpNear, wf = r.warpFar;
    // With wn = 1 and wf = 3, a is 2.5 and b is -3: y = 1 gives -0.5 / 1 = -0.5 and y = 3 gives
    // 4.5 / 3 = 1.5.
    const float a = (1.5f * wf + 0.5f * wn) / (wf - wn);
    const float b = -0.5f * wn - a * wn;
    EmMatrix perspective{};
    perspective.m[0][0] = r.widthScale;
    perspective.m[1][1] = a;
    perspective.m[3][1] = b;
    // Makes w equal to y, so the divide shrinks x and z with distance along the view, not along
    // the light.
    perspective.m[1][3] = 1.0f;
    perspective.m[2][2] = r.widthScale;
    EmMatrix worldWarp;
    EmMatrixMultiply(worldWarp, lightSpace, toCentre);
    EmMatrixMultiply(worldWarp, worldWarp, perspective);
    // The warped frustum fitted to the map: its corners bound x and y to -1..1 and the depth
    // along the light to 0..1, so that everything the light camera sees lands on the map. The
    // fighters' map is focused instead on what casts and receives near the fighters: their
    // bodies and the ground their shadows fall on (the whole frustum spread over the map would
    // leave them a few dozen texels).
    const EmMatrix toMap =
        focused ? FocusOnFighters(input, worldWarp) : FitToMap(corners, 8, worldWarp);
    EmMatrixMultiply(worldWarp, worldWarp, toMap);
    // The renderer places a shadow caster through matrix 1 and then the warp, so the warp starts
    // where matrix 1 ends: in the light camera's clip space.
    EmMatrix fromClip;
    // If matrix 1 has no inverse, the warp stays the identity set above.
    if (!EmMatrixInverse(fromClip, r.matrix1)) return r;
    // Matrix 1 followed by this product cancels to the world-space warp, which is what the fit was
    // computed for.
    EmMatrixMultiply(r.warp, fromClip, worldWarp);
    return r;
}

void FitShadowMaps(ISystem& system) {
    // Storing a fit writes straight to the renderer, so nothing is fitted while the store is still
    // staging.
    if (!RenderParam::IsCommitted()) return;
    ShadowFitInput input;
    input.flowState = system.GetFlowState();
    if (Light::Unit* lights = Light::GetLightUnit())
        if (Light::Instance* main = lights->FindInstance("MAIN"))
            main->GetWorldDirection(&input.lightDirection);
    if (auto* camera = dynamic_cast<Camera::Unit*>(system.GetUnit(kUnitCamera)))
        if (const Eva::EmCamera* current = camera->GetCurrentCamera()) {
            input.hasCamera = true;
            input.cameraEye = current->GetEye();
            input.cameraTarget = current->GetTarget();
            input.cameraFov = current->GetFov();
            input.cameraAspect = current->GetAspect();
        }
    const float* focus = system.GetStageFocus();
    input.stageFocus = EmVector4{focus[0], focus[1], focus[2], focus[3]};
    for (int32_t side = 0; side < std::min(system.GetPlayerCount(), 2); ++side) {
        // Hidden or absent fighters add no point, so the points are packed and the count may be
        // lower than the number of players. With none, block 0 is fitted to the whole frustum
        // instead of the fighters.
        const IWorldFighter* fighter = GetWorldFighter(side);
        if (fighter == nullptr || fighter->IsHidden()) continue;
        input.points[input.pointCount++] = fighter->GetPartPosition(2);
    }
    // The gathered input is shared by the blocks; the index alone changes, and FitShadowMap reads
    // that block's own parameters.
    for (int32_t block = 0; block < RenderParam::kShadowMapBlocks; ++block) {
        input.block = block;
        const ShadowFitResult r = FitShadowMap(input);
        RenderParam::StoreShadowMapFit(block, r.matrix1, r.warp, r.nearPlane, r.farPlane);
    }
}

}  // namespace Prelk::Game::Battle
