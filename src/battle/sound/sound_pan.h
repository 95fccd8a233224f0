// Stereo panning of battle sounds against the camera: how far a source turns away from the
// camera's line of sight, seen from above.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Sound {

inline constexpr const char* kPanControl = "Pan";

// The pan value of a source at `position` (x, y, z) for a camera at `eye` looking at `target`:
// 0.5 straight ahead, 0.5 +- 0.4 per radian of turn (the sign from the side), clamped to
// 0.1..0.9. Sources behind the camera count as 90 degrees off.
float ComputePan(const float* eye, const float* target, const float* position);

// Sets the "Pan" control of a game sound player from `position` and the battle's camera, then
// hands it to the playing cue; nothing without a position or a camera.
void UpdatePan(int32_t player, const float* position);

}  // namespace Prelk::Game::Battle::Sound
