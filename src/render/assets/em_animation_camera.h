// Camera animation in the animation-file format: a clip drives the camera through three bones
// that no model node carries, so the same file can hold body and camera clips. Each bone's offset
// is the track's value (the bones have no bind translation): the eye and the target in the
// animation's own space, and roll (x) and vertical field of view (y) in degrees. A file without
// one of the bones has no such track, and its key leaves that part of the camera alone.
#pragma once

#include "render/assets/em_model.h"
#include "render/core/em_camera.h"

namespace Prelk::Eva {

inline constexpr char kEmCameraEyeBone[] = "CAMERA_EYE";
inline constexpr char kEmCameraTargetBone[] = "CAMERA_TARGET";
inline constexpr char kEmCameraRollFovBone[] = "CAMERA_ROLL_FOV";

// The camera key of the animator's selected animation at its frame (linear between the clip's
// first and last frame, as every bone of the format). False, with `key` cleared, when no
// animation is selected or the file has none of the three bones.
bool EmGetCameraKey(const EmAnimator& animator, EmCameraKey* key);

}  // namespace Prelk::Eva
