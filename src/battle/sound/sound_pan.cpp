/*
 * Sets a player's pan from where a sound lies relative to the camera's view, ignoring height.
 */
#include "battle/sound/sound_pan.h"

#include <algorithm>
#include <cmath>

#include "battle/sound/sound_battle_host.h"
#include "sound/sound_manager.h"

namespace Prelk::Game::Battle::Sound {

namespace {

// x and z of a - b, made unit length unless it has none.
void FlatDirection(const float* a, const float* b, float* out) {
    out[0] = a[0] - b[0];
    out[1] = a[2] - b[2];
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1]);
    if (length > 0.0f) {
        out[0] /= length;
        out[1] /= length;
    }
}

}  // namespace

// Looking along +z, a sound ahead gives 0.5 and one towards +x gives 1.57 * 0.4 + 0.5, cut to 0.9.
float ComputePan(const float* eye, const float* target, const float* position) {
    float v[2];
    float w[2];
    FlatDirection(target, eye, v);
    FlatDirection(position, eye, w);
    // The lower bound treats sounds behind the camera as square to the side; the upper one keeps
    // rounding from pushing acos out of its domain.
    const float d = std::clamp(v[0] * w[0] + v[1] * w[1], 0.0f, 1.0f);
    const float c = w[0] * v[1] - w[1] * v[0];
    float angle = std::acos(d);
    if (c < 0.0f) angle = -angle;
    return std::clamp(angle * 0.4f + 0.5f, 0.1f, 0.9f);
}

void UpdatePan(int32_t player, const float* position) {
    if (position == nullptr) return;
    float eye[3];
    float target[3];
    // Without a camera the player keeps its last pan.
    if (!GetBattleHost()->GetCamera(eye, target)) return;
    Game::Sound::SetPlayerAisac(player, kPanControl, ComputePan(eye, target, position));
    Game::Sound::UpdatePlayer(player);
}

}  // namespace Prelk::Game::Battle::Sound
