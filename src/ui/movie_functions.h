// The movie helpers scenes use: advance by the frame time, queue for display at a UI layer, and
// the game's one global ActionScript callback, "RequestSound".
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

// The global ActionScript callback "RequestSound" (cue number): plays that cue of the game
// sound effects on game sound player 0 and answers 1. Without a number it plays nothing.
// The cue a "RequestSound" call asks for: its first argument's number as a 32-bit float,
// truncated; -1 (nothing to play) without a number or for a value no cue can have.
int32_t RequestSoundCue(const GFx::ValueArray& args);
GFx::Value RequestSound(const GFx::MovieHandle& movie, const GFx::ValueArray& args);
// Registers "RequestSound" with the UI manager (once at game start).
void RegisterRequestSound();

}  // namespace Prelk::Game
