// The fighter's look-at: the neck, head and eyes turn toward the opponent's head within angle
// windows, after the animation has posed the model. The turns work on a small view of the
// model's nodes (LookModel) so they can run on any pose; the fighter fills the view from its
// pose, turns, and writes the matrices back. Also the vector helpers the turns use.
//
// Conventions: vectors are (x, y, z, w); matrices are 16 floats, row-vector convention (a point
// p becomes p x M, row 3 the translation); quaternions are (x, y, z, w); Euler angles (x, y, z)
// in radians compose as Rz x Ry x Rx.
#pragma once

#include <cstdint>

#include "battle/fighter/actor/chara_actor_fields.h"

namespace Prelk::Game::Battle::Chara {

// One node of the model as the look-at sees it.
struct LookNode {
    float world[16];      // in the model's space
    float localEuler[3];  // the animated local rotation, degrees
    float rotation[4];    // the node record's rotation
    float scale[3];       // the node record's scale
    int32_t parent;       // -1: a root
};

// The nodes of one model; parents come before their children.
struct LookModel {
    LookNode* nodes = nullptr;
    int32_t count = 0;
};

// Look-selection bits.
inline constexpr int32_t kLookHead = 0x1;
inline constexpr int32_t kLookEyes = 0x2;
inline constexpr int32_t kLookHeadJump = 0x4;
inline constexpr int32_t kLookEyesJump = 0x8;

// Euler angles of a quaternion (normalised first; a zero quaternion is the identity). x stays
// exact near y = +-90 degrees.
void QuaternionToEuler(const float q[4], float euler[3]);
void EulerToQuaternion(const float euler[3], float q[4]);
// The rotation that takes unit vector a to unit vector b by the half-way vector.
void ShortestArc(const float a[4], const float b[4], float q[4]);
float Distance3(const float* a, const float* b);
// (RotateAboutY, the last of the fighter's vector helpers, lives with the bone tweaks.)

// Moves a (minimum, maximum) window, keeping its width, so that each angle lies inside it.
void SlideLimitWindow(float minimum[3], float maximum[3], const float angle[3]);
// The opponent part whose height the head aims at, by the looking fighter's id: 2 (chest),
// 1 (stomach), 24 (neck) or 3 (head).
int32_t GetLookHeightPart(int32_t charaId);
// One frame of the targets and weights: the opponent's parts come from `look.targetParts`,
// `timeStep` is the fighter's time step in frames and `ownHeadX` the x of its own head.
void StepLookTargets(LookFields& look, int32_t selection, float timeStep, int32_t charaId,
                     float ownHeadX);

// Turns the neck (part 24) and head (part 3) toward a model-space target: the neck takes a
// quarter of the look angle and the head 0.625 of it, each within its window (pairs 1 and 2 of
// the limits, slid to the animated angles); `weight` 0 leaves the animated pose.
void LookAtHead(LookModel& model, const LookAtLimits& limits, const float target[4], float weight);
// Turns both eyes (parts 26 and 27) toward a model-space target within pairs 3 and 4.
void LookAtEyes(LookModel& model, const LookAtLimits& limits, const float target[4], float weight);

}  // namespace Prelk::Game::Battle::Chara
