// A fighter's words for the per-frame members and steps: the hit shake, the secondary-motion
// step, the moved test and facing lock of the execution phase, the body
// animator ring and the frame's animation layers, the colour fade, the item regain delay and
// the script-driven facing words. Part of the fighter's memento block.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmAnimator;
}

namespace Prelk::Game::Battle::Chara {

// One animation layer of the frame: the animator, the reference vector (the record's channel)
// and the record's blend word, with the frame the animator was given. The spare word takes the
// place of tail padding: a layer is written as a whole record, a temporary's padding would come
// with it, and the fields are saved and compared as bytes (snapshots, the determinism hash).
struct AnimationLayer {
    Eva::EmAnimator* animator;
    int32_t target;
    int32_t blend;
    float frame;
    int32_t spare;
};
static_assert(sizeof(AnimationLayer) == sizeof(void*) + 4 * sizeof(int32_t), "no padding");
inline constexpr int32_t kAnimationLayerCount = 2;

struct MemberFields {
    // Hit shake: the model's x offset of the frame and the side it goes to next.
    int32_t shakeToggle;
    float shakeOffset;
    int32_t quiver;  // shakes by half a step while no shake timer runs
    // Secondary motion: the 16.16 step it is given and whether a settle is pending.
    int32_t secondaryStep;
    int32_t secondaryReset;
    // The execution phase: the position before the separation, whether the fighter moved, and
    // the desired side at the start of the phase.
    float previousPosition[4];
    int32_t movedThisFrame;
    int32_t desiredSideAtFrameStart;
    // Set at each action selection: a fighter held in a throw plays the thrower's script.
    int32_t playsThrowerScript;
    // The body animator ring (animators 0 to 2) and the index of the animator the body plays.
    int32_t bodyAnimatorIndex;
    int32_t previousBodyAnimatorIndex;
    // The frame's animation layers and the weight the camera animation is played with.
    int32_t layerCount;
    AnimationLayer layers[kAnimationLayerCount];
    float cameraAnimationWeight;
    // The flags words of the frame's face and camera animation records (bit 3: mirrored the
    // other way).
    int32_t faceFlags;
    int32_t cameraFlags;
    // Whether the colour-fade record holds an active fade.
    int32_t colourFadeActive;
    // Frames before the item values regain (16.16).
    int32_t itemRegainDelay;
    // The yaw the model shows: (0, +-pi/2, 0, 0) by the facing and the pending turn.
    float facingEuler[4];
    // Per body animator, the facing its pose was blended in under (the idle blend stores the
    // facing of the frame it starts in; the blend back to the previous animator reads it).
    float storedReference[3][4];
    // The special look's third angle rate (the rest of the look is the script events' block
    // and `lookValue`).
    float lookAngle;
};

}  // namespace Prelk::Game::Battle::Chara
