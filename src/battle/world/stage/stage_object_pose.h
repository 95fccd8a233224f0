// Matrix helpers of the stage objects' posing.
#pragma once

#include "engine/em_math.h"

namespace Prelk::Game::Battle::Stage {

// Blends rotation-and-translation matrix a toward b by t: rows 0, 1 and 3 interpolated, then
// rows 0 to 2 made orthonormal again (row 2 = row 0 x row 1, row 1 = row 2 x row 0); a row of
// zero length is left as it is.
void BlendMatrix(const Eva::EmMatrix& a, const Eva::EmMatrix& b, float t, Eva::EmMatrix* out);

}  // namespace Prelk::Game::Battle::Stage
