// The decisions and numbers of a fighter's body-animation blend: which animator blends in for
// a blend value, how far apart the two roots face, the region-blend record handed to the
// animation library, the idle posture's action, and the small facing and camera-animation
// choices of the motion step.
#pragma once

#include <cstdint>

#include "engine/em_math.h"
#include "render/assets/em_model.h"

namespace Prelk::Game::Battle::Chara {

enum class BlendIn : int32_t {
    kNone,          // no blend this frame
    kSecondLayer,   // the frame's second animation layer
    kPreviousBody,  // the body animator that played before (`previousBodyAnimatorIndex`)
    kIdlePosture,   // the next body animator set to the stand or crouch idle
};

struct BodyBlendInput {
    int32_t blendValue = -1;
    bool transitionMark = false;
    int32_t layerCount = 0;
    int32_t loopCount = 0;  // the current engine's
    int32_t previousBodyAnimatorIndex = -1;
    int32_t bodyAnimatorIndex = 0;
    int32_t endPosture = 0;
    bool slowMotion = false;
    bool sideSlowMotion = false;  // slow motion holds for the fighter's player
};

struct BodyBlendChoice {
    BlendIn blendIn = BlendIn::kNone;
    bool invert = false;
    int32_t animator = -1;  // the body animator index for kPreviousBody and kIdlePosture
    // Blend value 3 stores the facing as this body animator's reference even when the posture
    // then rules the blend out; -1 when nothing is stored.
    int32_t storedReference = -1;
};

BodyBlendChoice ChooseBodyBlend(const BodyBlendInput& input);

// The idle action of a posture (0 stand, 1 crouch): + 1000 with the default variant set, +
// 1000 more with the extra table entry, the posture itself when the script has no such action.
int32_t PostureActionId(int32_t posture, bool variantDefault, bool extraEntry,
                        bool (*hasAction)(int32_t id, const void* context), const void* context);

// H = 1 - clamp(forward(qa) . forward(qb), 0, 1): 0 when both roots face the same way, 1 at a
// right angle or more. Root angles in degrees; `referenceYDelta` (radians, blend-out less
// blend-in reference y) turns the blend-in root about y when not 0.
float ComputeFacingDifference(const float outRootDegrees[3], const float inRootDegrees[3],
                              float referenceYDelta);

// What the animation library's region blend receives.
struct RegionBlendParams {
    float offsetTranslation[4] = {};
    Eva::EmQuaternion offsetRotation;
    int32_t regionGroups[6] = {};
    float regionWeights[6] = {};
    float rootWeight = 0.0f;
    uint32_t flags = 0;  // bit 1 per region; bits 2 to 4 keep the blend-out root's x, y, z
};
inline constexpr uint32_t kRegionBlendFlags = 30;

RegionBlendParams MakeRegionBlendParams(const float blendWeights[6], float h, bool invert,
                                        const int32_t regionGroups[6], const float outReference[3],
                                        const float inReference[3]);

// 0 or 1: the side toward the opponent by the body centres' x, the input facing when they
// nearly coincide (|dx| <= 2^-23) or when the stage has an object at the body centre.
int32_t FacingTowardOpponent(bool stageObjectAtCentre, int32_t inputFacing, float ownX,
                             const float* opponentX);

// Whether the fighter's camera animation plays this frame: not when the opponent also has one,
// runs (time scale above 0) and steps at least as fast.
bool ShouldPlayCameraAnimation(bool ownAnimation, bool opponentAnimation, int32_t opponentTimeScale,
                               int32_t opponentStep, int32_t ownStep);

// The eleven actions in which fighter 39's "LHOption" bone keeps its animation; in every other
// action its pose flags are cleared.
bool KeepsOptionBoneAnimation(int32_t action);
inline constexpr int32_t kOptionBoneFighter = 39;
// Found without regard to case: the tools write the node "LHOPTION".
inline constexpr const char* kOptionBoneName = "LHOption";

// Takes a layer's root motion out of an evaluated pose along the axes that bits 0, 1 and 2 of
// its blend word select (x, y, z): the root's selected translation components become 0 and
// their negation is added to every later bone whose pose flags have bit 16 set. Nothing for a
// root outside the pose.
void RemoveRootMotion(uint32_t blendWord, int32_t rootBone, Eva::EmBonePose* poses,
                      int32_t boneCount);
inline constexpr uint32_t kPoseFlagFollowsRoot = Eva::kEmPoseFollowsRoot;
static_assert(kPoseFlagFollowsRoot == 0x10000);

// A layer's animator made ready for the body: its pose evaluated (when stale), the root motion
// taken out by the layer's blend word, and, for fighter 39 in an action other than the eleven,
// the pose flags of its "LHOption" bone cleared so the bone keeps its bind placement (nothing
// when the file has no such bone). The pose is left current, so applying it keeps the changes.
void PrepareLayerPose(Eva::EmAnimator& animator, uint32_t blendWord, int32_t charaId,
                      int32_t action);

// Whether the animator's pose (evaluated when stale) animates any of the four face bones
// (indices into its file; -1 or outside the pose: not animated).
bool AnimatesFaceBone(Eva::EmAnimator& body, const int32_t faceBones[4]);

// The weight at which the face animation joins the body: 1 - x, x being 1 while stopped, the
// slow-motion time (16.16) x 0.05 when the fighter acts during the opponent's freeze, else the
// side time scale x 0.25.
float FaceBlendWeight(bool stopped, bool actsDuringFreeze, int32_t slowMotionElapsed,
                      float sideTimeScale);

// The camera animation's weight by the camera blend's value: 0 or 1 the rate, 2 the weight, 3
// one less the weight, others leave `current`.
float CameraAnimationWeight(int32_t value, float weight, float rate, float current);

}  // namespace Prelk::Game::Battle::Chara
