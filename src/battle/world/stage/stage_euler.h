// The Euler angles of a stage node's rotation matrix (the node rotation getters of the object
// library read them back in degrees).
#pragma once

#include "engine/em_math.h"

namespace Prelk::Game::Battle::Stage {

// Angles (x, y, z) in radians of a row-vector rotation matrix built as a turn about X, then Y,
// then Z. Both arcsine arguments are clamped, so rounding in a nearly straight matrix never
// gives NaN.
void MatrixToEuler(const Eva::EmMatrix& m, float angles[3]);

}  // namespace Prelk::Game::Battle::Stage
