// What screens ask of the display: whether it is wide.
#pragma once

#include <cstdint>

namespace Prelk::Game {

// True for a 16:9 or 16:10 aspect mode, or in automatic mode (0) when the display is at least
// 14:9; false for 4:3 and every other mode.
bool IsWideScreenFor(int32_t aspectMode, float aspectRatio);
// The same for the running platform's display settings (wide when there is no platform).
bool IsWideScreen();

}  // namespace Prelk::Game
