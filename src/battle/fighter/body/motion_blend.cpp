/*
 * Stateless decisions and arithmetic for blending a fighter's body animation. ChooseBodyBlend
 * picks the source to blend in, ComputeFacingDifference gives a 0 to 1 measure of how far two
 * roots diverge, and MakeRegionBlendParams adds such an amount to six region weights.
 * PrepareLayerPose evaluates a layer and then edits its pose in place, through RemoveRootMotion
 * and the option bone rule. The remaining functions settle idle action ids, facing, and when or
 * how strongly face and camera animations count.
 */
#include "battle/fighter/body/motion_blend.h"

#include "battle/base/fixed16.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr float kRadians = 3.14159265f / 180.0f;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

Eva::EmVector4 Forward(const Eva::EmQuaternion& q) {
    Eva::EmVector4 v{0.0f, 0.0f, 1.0f, 0.0f};
    EmQuaternionRotateVector(v, q);
    return v;
}

}  // namespace

// Each early return hands back what has been set so far, so the order of the tests matters: invert
// or storedReference can be set while blendIn stays kNone.
BodyBlendChoice ChooseBodyBlend(const BodyBlendInput& in) {
    BodyBlendChoice c;
    if (in.blendValue == -1) return c;
    if (in.slowMotion && !in.sideSlowMotion) return c;
    switch (in.blendValue) {
        case 0:
        case 1:
            if (in.blendValue == 0) {
                if (in.transitionMark) return c;
                c.invert = true;
            }
            if (in.layerCount == 2) c.blendIn = BlendIn::kSecondLayer;
            return c;
        case 2:
            if (in.transitionMark || in.layerCount != 1) return c;
            // Set before the loop and index test, so value 2 reports an inverted blend even when
            // there is no previous body to blend in.
            c.invert = true;
            if (in.loopCount < 1 && in.previousBodyAnimatorIndex >= 0) {
                c.blendIn = BlendIn::kPreviousBody;
                c.animator = in.previousBodyAnimatorIndex;
            }
            return c;
        case 3: {
            if (in.layerCount != 1) return c;
            // Steps to the next of three animators, wrapping 2 to 0. The added 3 keeps the result
            // in 0 to 2 for negative indices too: -2 gives -1, then 2.
            const int32_t k = ((in.bodyAnimatorIndex + 1) % 3 + 3) % 3;
            c.storedReference = k;
            if (in.endPosture != 0 && in.endPosture != 1) return c;
            c.blendIn = BlendIn::kIdlePosture;
            c.animator = k;
            return c;
        }
        default:
            return c;
    }
}

int32_t PostureActionId(int32_t posture, bool variantDefault, bool extraEntry,
                        bool (*hasAction)(int32_t id, const void* context), const void* context) {
    int32_t id = posture;
    if (variantDefault) id += 1000;
    if (extraEntry) id += 1000;
    // The fallback goes straight to the bare posture. With both flags set and no action 2001,
    // posture 1 yields 1, without trying 1001.
    if (hasAction == nullptr || !hasAction(id, context)) return posture;
    return id;
}

float ComputeFacingDifference(const float outRoot[3], const float inRoot[3],
                              float referenceYDelta) {
    Eva::EmQuaternion qa;
    EmQuaternionRotationXYZ(qa, outRoot[0] * kRadians, outRoot[1] * kRadians,
                            outRoot[2] * kRadians);
    Eva::EmQuaternion qb;
    EmQuaternionRotationXYZ(qb, inRoot[0] * kRadians, inRoot[1] * kRadians, inRoot[2] * kRadians);
    if (referenceYDelta != 0.0f) {
        Eva::EmQuaternion ry;
        EmQuaternionRotationXYZ(ry, 0.0f, referenceYDelta, 0.0f);
        // The reference turn is already in radians, unlike the root angles, and is applied to the
        // blend-in root only.
        EmQuaternionMultiply(qb, qb, ry);
    }
    const Eva::EmVector4 a = Forward(qa);
    const Eva::EmVector4 b = Forward(qb);
    // The dot product of two unit forward vectors is the cosine of the angle between them: 60
    // degrees apart gives 1 - 0.5 = 0.5. Negative cosines clamp to 0, so anything past a right
    // angle stays at 1.
    return 1.0f - Clamp01(a.x * b.x + a.y * b.y + a.z * b.z);
}

RegionBlendParams MakeRegionBlendParams(const float blendWeights[6], float h, bool invert,
                                        const int32_t regionGroups[6], const float outReference[3],
                                        const float inReference[3]) {
    RegionBlendParams p;
    for (int k = 0; k < 6; ++k) {
        const float w = Clamp01(blendWeights[k] + h);
        p.regionGroups[k] = regionGroups[k];
        // Inverting after the clamp keeps the weight within 0 to 1. A weight of 0.9 with h = 0.3
        // clamps to 1 and inverts to 0.
        p.regionWeights[k] = invert ? 1.0f - w : w;
    }
    // The reference angles go in unconverted, so they must be in radians. The offset is built from
    // per-axis differences, blend-out less blend-in.
    EmQuaternionRotationXYZ(p.offsetRotation, outReference[0] - inReference[0],
                            outReference[1] - inReference[1], outReference[2] - inReference[2]);
    // Read after the loop so the root follows region 0 with the clamp and inversion included.
    p.rootWeight = p.regionWeights[0];
    p.flags = kRegionBlendFlags;
    return p;
}

int32_t FacingTowardOpponent(bool stageObjectAtCentre, int32_t inputFacing, float ownX,
                             const float* opponentX) {
    if (stageObjectAtCentre) return inputFacing;
    // Without an opponent the sign of ownX decides, as if the opponent stood at x = 0.
    const float dx = opponentX != nullptr ? ownX - *opponentX : ownX;
    const float adx = dx < 0.0f ? -dx : dx;
    if (adx <= 1.0f / 8388608.0f) return inputFacing;
    return dx < 0.0f ? 0 : 1;
}

bool ShouldPlayCameraAnimation(bool ownAnimation, bool opponentAnimation, int32_t opponentTimeScale,
                               int32_t opponentStep, int32_t ownStep) {
    if (!ownAnimation) return false;
    // On equal steps the opponent's animation takes precedence and this one does not play.
    return !(opponentAnimation && opponentTimeScale > 0 && opponentStep >= ownStep);
}

bool KeepsOptionBoneAnimation(int32_t action) {
    static const int32_t kActions[] = {293, 295, 439, 462, 510, 511, 513, 516, 518, 600, 650};
    for (int32_t a : kActions)
        if (a == action) return true;
    return false;
}

void RemoveRootMotion(uint32_t blendWord, int32_t rootBone, Eva::EmBonePose* poses,
                      int32_t boneCount) {
    if (poses == nullptr || rootBone < 0 || rootBone >= boneCount || (blendWord & 7u) == 0) return;
    float o[3] = {};
    for (int c = 0; c < 3; ++c) {
        if ((blendWord & (1u << c)) == 0) continue;
        // The offset has to be saved before the component is zeroed, since the later bones carry
        // the same travel and need it subtracted.
        o[c] = -poses[rootBone].translation[c];
        poses[rootBone].translation[c] = 0.0f;
    }
    for (int32_t b = rootBone + 1; b < boneCount; ++b) {
        if ((poses[b].flags & kPoseFlagFollowsRoot) == 0) continue;
        // Adding all three components is harmless for unselected axes, whose offset is still 0. A
        // root at x = 2 with bit 0 set takes 2 off each following bone's x.
        for (int c = 0; c < 3; ++c) poses[b].translation[c] += o[c];
    }
}

void PrepareLayerPose(Eva::EmAnimator& animator, uint32_t blendWord, int32_t charaId,
                      int32_t action) {
    // Evaluation comes first because the edits below act on the evaluated pose; a fresh evaluation
    // afterwards could overwrite them.
    animator.Evaluate();
    const Eva::EmAnimationFile* file = animator.GetAnimation();
    if (file == nullptr) return;
    RemoveRootMotion(blendWord, file->GetRootBone(), animator.GetBonePoses(),
                     animator.GetBonePoseCount());
    if (charaId != kOptionBoneFighter || KeepsOptionBoneAnimation(action)) return;
    // A file without the bone yields no pose here, and the step is skipped.
    if (Eva::EmBonePose* option = animator.GetBonePose(file->FindBoneIgnoringCase(kOptionBoneName)))
        option->flags = 0;
}

bool AnimatesFaceBone(Eva::EmAnimator& body, const int32_t faceBones[4]) {
    body.Evaluate();
    for (int k = 0; k < 4; ++k) {
        const Eva::EmBonePose* pose = body.GetBonePose(faceBones[k]);
        if (pose != nullptr && (pose->flags & Eva::kEmPoseAnimated) != 0) return true;
    }
    return false;
}

float FaceBlendWeight(bool stopped, bool actsDuringFreeze, int32_t slowMotionElapsed,
                      float sideTimeScale) {
    float x;
    if (stopped)
        x = 1.0f;
    else if (actsDuringFreeze)
        x = FixedToFloat(slowMotionElapsed) * 0.05f;
    else
        x = sideTimeScale * 0.25f;
    return 1.0f - x;
}

// Values 2 and 3 are complements: a weight of 0.25 gives 0.25 and 0.75.
float CameraAnimationWeight(int32_t value, float weight, float rate, float current) {
    switch (value) {
        case 0:
        case 1:
            return rate;
        case 2:
            return weight;
        case 3:
            return 1.0f - weight;
        default:
            return current;
    }
}

}  // namespace Prelk::Game::Battle::Chara
