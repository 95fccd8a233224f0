// How an object or a particle turns each frame, by its record's orientation mode: 1 a quarter
// turn about z toward the owner's side, 2 the shortest turn that carries +y onto the effect's
// direction, 3 the owner's attachment orientation taken once, 4 that orientation every frame,
// anything else none. Shared by the objects and the particles, which differ only in whether
// mode 2 goes on to the mode-3 rule on the first frame.
#pragma once

#include "battle/world/vfx/vfx_effect.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Vfx {

enum class OrientResult {
    Set,        // `out` holds the new orientation (translation row cleared)
    Keep,       // the effect keeps its matrix
    OwnerGone,  // the VFX object the effect hangs on has ended
};

// `firstFrame`: the effect's first update. `modeTwoGoesOn`: mode 2 continues with the mode-3
// rule (particles); objects stop after the turn.
OrientResult ComputeOrientation(const Effect& effect, bool firstFrame, bool modeTwoGoesOn,
                                Eva::EmMatrix* out);

// The rotation about z by `angle` (row vectors).
Eva::EmMatrix RotationZ(float angle);
// The shortest rotation carrying (0, 1, 0) onto the normalised `direction`; a half turn about z
// when the direction points straight down.
Eva::EmMatrix RotationUpTo(const float* direction);
// Rows 0 to 2 multiplied by the scale's x, y and z.
void ScaleRows(Eva::EmMatrix* m, const float* scale);

}  // namespace Prelk::Game::Battle::Vfx
