// The movie helpers scenes use: advance by the frame time, queue for display at a UI layer.
#pragma once

#include <cstdint>

#include "ui/gfx_movie.h"

namespace Prelk::Game {

// Every UI layer sorts above the 3D scene.
constexpr uint32_t kUiLayerKeyBase = 0xE1C00000;

// Advances a valid movie by the game timer's frame time unless the application is paused.
void AdvanceMovie(GFx::MovieHandle* movie);
// Queues a valid movie at the UI layer (layer & 0xFFFFF under the UI key base).
void DrawMovie(GFx::MovieHandle* movie, uint32_t layer);
void DrawMovieWithKey(GFx::MovieHandle* movie, const uint32_t* sortKey);

}  // namespace Prelk::Game
