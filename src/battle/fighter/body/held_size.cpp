/*
 * Two independent helpers for fitting motion to a fighter. AdjustHeldWaist scales a held fighter's
 * waist height by a per-id size factor, fading the change with sideways offset and tilt and
 * stopping it at a floor. HorizontalDistance measures root travel, which ComputeMatchedSpeed can
 * turn into a 16.16 playback speed, and MatchAnimationSpeed writes that speed to an engine.
 * Nothing here keeps state between calls.
 */
#include "battle/fighter/body/held_size.h"

#include "battle/action/action_file.h"
#include "battle/action/engine.h"
#include "battle/base/fixed16.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Chara {

// Indexed by the held fighter's id. A factor below 1 lowers the waist, above 1 raises it, and 1
// leaves it alone.
const float kHeldSizeTableA[kHeldSizeCount] = {
    1.0f,       1.0f,       0.9727937f, 0.9132333f, 1.093601f,  1.128891f,  1.012884f,  1.022307f,
    1.12164f,   1.093601f,  1.10224f,   1.029805f,  1.034854f,  0.8172224f, 0.887227f,  0.9042372f,
    0.9042372f, 1.0f,       0.9699669f, 1.181706f,  0.9561207f, 0.99999f,   1.022069f,  0.9534428f,
    0.9222095f, 0.9846661f, 1.0f,       0.865932f,  0.8488227f, 0.9020253f, 0.8365039f, 0.9751344f,
    0.8531075f, 0.9980164f, 0.9263653f, 0.8778739f, 0.8778739f, 1.0f,       1.0f,       0.9422547f,
    0.9472139f, 0.9472139f, 0.9720101f, 0.9174585f};

const float kHeldSizeTableB[kHeldSizeCount] = {
    1.152251f, 1.152251f, 1.022857f, 1.052274f,  1.131429f, 1.285714f, 1.167097f, 1.177954f,
    1.2f,      1.140571f, 1.270057f, 1.186594f,  1.154286f, 1.0f,      1.062857f, 1.041909f,
    1.041909f, 1.152251f, 1.169143f, 1.302857f,  1.12f,     1.15224f,  1.17768f,  1.114286f,
    1.097143f, 1.177143f, 1.152251f, 0.9977714f, 1.091429f, 1.058286f, 1.0f,      1.1236f,
    1.012571f, 1.165714f, 1.067406f, 1.04f,      1.034286f, 1.152251f, 1.152251f, 1.043956f,
    1.049451f, 1.049451f, 1.076923f, 1.016484f};

float AdjustHeldWaist(int32_t ownId, int32_t opponentId, float x, float y,
                      const float eulerDegrees[3]) {
    // Only ownId indexes the tables, so it needs both bounds; opponentId merely picks a table and
    // has no upper limit.
    if (ownId < 0 || ownId >= kHeldSizeCount || opponentId < 0) return y;
    float s;
    float c;
    if (opponentId < 39) {
        s = kHeldSizeTableA[ownId];
        c = 1.00822f;
    } else {
        s = kHeldSizeTableB[ownId];
        c = ownId >= 39 ? 0.91f : 0.875f;
    }
    constexpr float kRadians = 3.14159265f / 180.0f;
    Eva::EmQuaternion q;
    EmQuaternionRotationXYZ(q, eulerDegrees[0] * kRadians, eulerDegrees[1] * kRadians,
                            eulerDegrees[2] * kRadians);
    // The rotated up vector's y is the cosine of the tilt: 1 standing, 0 lying flat. Turning about
    // y leaves it at 1, and an upside-down body is clamped to 0.
    Eva::EmVector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    EmQuaternionRotateVector(up, q);
    float upright = up.y < 0.0f ? 0.0f : (up.y > 1.0f ? 1.0f : up.y);
    const float ax = x < 0.0f ? -x : x;
    // The x factor falls linearly from 1 at x = 0 to 0 at |x| = 2. With s = 0.8, y = 1, x = 1 and
    // an upright body, dy is 0.2 * 0.5 = 0.1.
    float dy = (1.0f - s) * y * (1.0f - (ax < 2.0f ? ax : 2.0f) * 0.5f) * upright;
    const float g = s * c * 0.5f;
    // This must come before the clamp below, which would otherwise lift a waist that is already
    // under the floor up to g.
    if (y < g) return y;
    if (g > y - dy) dy = y - g;
    return y - dy;
}

float HorizontalDistance(const float from[3], const float to[3]) {
    const float dx = to[0] - from[0];
    const float dz = to[2] - from[2];
    return EmSqrt(dx * dx + dz * dz);
}

bool ComputeMatchedSpeed(float distance, int32_t endFrame, const Action::PhysicsRecord* physics,
                         int32_t* speed) {
    if (endFrame <= 0 || physics == nullptr) return false;
    const float v = distance / FixedToFloat(endFrame);
    // Written as a negation so that a NaN is refused along with zero and negative travel; the
    // division below needs v above 0.
    if (!(v > 0.0f)) return false;
    const float vx = physics->velocity[0] < 0.0f ? -physics->velocity[0] : physics->velocity[0];
    *speed = FloatToFixed(vx / v);
    return true;
}

bool MatchAnimationSpeed(Action::IEngine* engine, float distance,
                         const Action::PhysicsRecord* physics) {
    if (engine == nullptr) return false;
    int32_t speed = 0;
    if (!ComputeMatchedSpeed(distance, engine->GetEndFrame(), physics, &speed)) return false;
    engine->SetSpeed(speed);
    return true;
}

}  // namespace Prelk::Game::Battle::Chara
