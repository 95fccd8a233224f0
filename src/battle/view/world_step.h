// The battle's per-frame world step, run by the battle system's main task while the world is
// not halted: focus points saved, clocks and the slow-motion fade (the battle system's own),
// the cockpit timer, the highlight flag, the music tension, the focus tracker, the turn offset
// and the display mask. Also the display-mask apply of the battle render's first task and the
// shadow-map fitting that ends the battle's update. The fields these steps update belong to the
// battle system.
#pragma once

#include <array>
#include <cstdint>

#include "battle/view/world_links.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle {

class ISystem;
namespace Camera {
struct AreaLimits;
}

// ---- The steps the battle system runs, in this order ----
// Step 1: both focus points into their previous-frame copies.
void SaveFocusPoints(ISystem& system);
// Steps 3 (the stage's part) to 7: the stage hears the slow-motion fade level (16.16), the HUD
// the cockpit timer, then the highlight flag, the music tension and the focus tracker.
void StepWorldAfterClocks(ISystem& system, int32_t slowMotionFade);
// Step 8's second half: whether the fighter of the side the turn offset names is held in a
// throw, in which case the offset advances once more.
bool IsTurnSideHeldInThrow(ISystem& system);

// ---- Pieces of the step ----
// The cockpit timer message: type 0 with the game manager's remaining time.
void SendCockpitTimer(ISystem& system);
// 1 when a fighter's timed gauge B runs or its box attribute has bit 0x40, or any effect actor
// has that bit; else 0.
int32_t ComputeHighlight(ISystem& system);
// The music tension (0 calm... 2 tense) from the flow state, the remaining round time (16.16),
// the fighters and the highlight flag.
int32_t ComputeMusicTension(int32_t flowState, int32_t remainingTime,
                            const IWorldFighter* const fighters[2], int32_t highlight);

// The focus tracker's view of one frame.
struct FocusTrackerInput {
    int32_t flowState = 0;
    bool fixedCamera = false;  // the single-player set-up
    bool slowMotion = false;
    uint32_t flags = 0;  // bit 0 holds the points, bit 1 their heights
    float frameStep = 1.0f;
    const IWorldFighter* fighters[2] = {nullptr, nullptr};
};
inline constexpr uint32_t kFocusHoldPoints = 0x1;
inline constexpr uint32_t kFocusHoldHeights = 0x2;
// Moves stageFocus and cameraAnchor (4 floats each) towards the fighters.
void StepFocusPoints(const FocusTrackerInput& input, float* stageFocus, float* cameraAnchor,
                     const Camera::AreaLimits& limits);
// Step 7: the tracker with the battle's own state (reads and clears its flag word).
void UpdateFocusPoints(ISystem& system);

// ---- The battle render's part, and the fitting after the update ----
// The display mask ANDed with every present fighter's event flags, then handed to the
// fighters' drawing, the stage, the visual effects and the HUD.
void ApplyDisplayMask(ISystem& system);

// One shadow-map block's fit of a frame.
struct ShadowFitInput {
    int32_t block = 0;
    int32_t flowState = 0;
    Eva::EmVector4 lightDirection{0.0f, -1.0f, 0.0f, 0.0f};
    bool hasCamera = false;
    Eva::EmVector4 cameraEye;
    Eva::EmVector4 cameraTarget;
    float cameraFov = 0.0f;
    float cameraAspect = 1.0f;
    Eva::EmVector4 stageFocus;
    // Part position 2 of the visible fighters of the first two sides.
    int32_t pointCount = 0;
    Eva::EmVector4 points[2];
};
// Half the edge of the box around a fighter's centre (part position 2) that the fighters'
// shadow map is focused on; the box reaches down to the ground.
inline constexpr float kFocusReach = 1.5f;
// The eight corners of that box.
std::array<Eva::EmVector4, 8> FighterFocusCorners(const Eva::EmVector4& point);

struct ShadowFitResult {
    Eva::EmVector4 eye;
    Eva::EmVector4 target;
    Eva::EmVector4 up;
    float fov = 0.0f;
    float aspect = 1.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    Eva::EmMatrix lightView;
    Eva::EmMatrix lightProjection;
    Eva::EmMatrix matrix1;  // lightView x lightProjection
    // The perspective warp: skipped (identity) when the view runs along the light.
    bool warped = false;
    float warpNear = 0.0f;
    float warpFar = 0.0f;
    float widthScale = 0.0f;
    Eva::EmMatrix warp;
};
// Fits one block from its parameters in the render-parameter store.
ShadowFitResult FitShadowMap(const ShadowFitInput& input);
// Widens near and far so the fighters (or the origin) lie between them.
void FitToFighters(const Eva::EmVector4& eye, const Eva::EmVector4& target,
                   const Eva::EmVector4* points, int32_t pointCount, float* nearPlane,
                   float* farPlane);
// Both blocks with the battle's light, camera and fighters; the results go to the store and the
// renderer's shadow blocks. Nothing before the render parameters are committed.
void FitShadowMaps(ISystem& system);

}  // namespace Prelk::Game::Battle
