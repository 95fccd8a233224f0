// Euler angles of a rotation matrix.
#include "battle/world/stage/stage_euler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Prelk::Game::Battle::Stage {

void MatrixToEuler(const Eva::EmMatrix& matrix, float angles[3]) {
    const auto& m = matrix.m;
    constexpr float kPi = std::numbers::pi_v<float>;
    float y = std::asin(std::clamp(-m[0][2], -1.0f, 1.0f));
    // A negative m2.z means the turn about Y went past a quarter: the other solution.
    if (m[2][2] < 0.0f) y = y >= 0.0f ? kPi - y : -kPi - y;
    const float c = std::cos(y);
    float x = 0.0f;
    float z = 0.0f;
    if (c == 0.0f) {
        x = std::acos(std::clamp(m[2][0], -1.0f, 1.0f));
        if (m[2][1] < 0.0f) x = -x;
    } else {
        x = std::asin(std::clamp(m[1][2] / c, -1.0f, 1.0f));
        z = std::acos(std::clamp(m[0][0] / c, -1.0f, 1.0f));
        if (m[0][1] < 0.0f) z = -z;
    }
    angles[0] = x;
    angles[1] = y;
    angles[2] = z;
}

}  // namespace Prelk::Game::Battle::Stage
