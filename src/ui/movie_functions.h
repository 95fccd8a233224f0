// The movie helpers every scene uses: pad input as named inputs, advancing by the frame time,
// display at a UI layer, translation and language, bound ActionScript functions, variables and
// images, and the game's one global ActionScript callback, "RequestSound". Every helper does
// nothing on an empty handle, so scenes call them every frame without testing.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gfx_movie.h"
#include "ui/gfx_value.h"

namespace Prelk::D3D9 {
class Texture;
}

namespace Prelk::Game {

// Every UI layer sorts above the 3D scene.
constexpr uint32_t kUiLayerKeyBase = 0xE1C00000;
constexpr uint32_t kTopUiLayer = 255;

// The name of the first input the player gave this frame, in the order DECIDE, CANCEL, X, Y,
// L1, L2, R1, R2, START, SELECT, UP, DOWN, LEFT, RIGHT; face and system buttons count when
// newly pressed, shoulders and directions while they repeat. Both words are masked with the
// filter first. Nothing while the platform overlay is shown. The name is added to `out`
// (callers pass it empty); true when `out` is not empty.
bool GetUiInputName(std::string* out, uint32_t filter, int32_t player, uint32_t level);
// The same, but a player with nothing triggered (or repeating) takes the partner's word.
bool GetUiInputNameEither(std::string* out, uint32_t filter, int32_t player, uint32_t level);
// The name, when there is one, goes to the movie's "Input".
void SendUiInput(GFx::MovieHandle* movie, uint32_t filter, int32_t player, uint32_t level);
void SendUiInputEither(GFx::MovieHandle* movie, uint32_t filter, int32_t player, uint32_t level);

// Advances a valid movie by the game timer's frame time unless the application is paused.
void AdvanceMovie(GFx::MovieHandle* movie);
// Queues a valid movie at the UI layer (layer & 0xFFFFF under the UI key base).
void DrawMovie(GFx::MovieHandle* movie, uint32_t layer);
void DrawMovieTop(GFx::MovieHandle* movie);
void DrawMovieWithKey(GFx::MovieHandle* movie, const uint32_t* sortKey);
void SetMovieTranslation(GFx::MovieHandle* movie, const GFx::TranslationHandle* translation);
// "onLanguage" with the selected language's index, or with its three-letter code.
void SendLanguageToMovie(GFx::MovieHandle* movie);
void SendLanguageCodeToMovie(GFx::MovieHandle* movie);
// "SetSignal" with the signal's name, for menus whose steps the movie plays out.
void SendUiSignal(GFx::MovieHandle* movie, const char* signal);

// A 64-bit player id as the movies carry it: its decimal text.
void SetUiIdValue(GFx::Value* value, uint64_t id);
// The id a movie hands back: a string of decimal digits only, at most 2^64 - 1; anything else
// (not a string, empty, a sign, other characters, a larger number) is 0, the id of nobody.
uint64_t GetUiIdValue(const GFx::Value& value);

// An ActionScript function of a movie the scene owns (the scene keeps the handle alive).
class FlashMethod {
public:
    void Bind(GFx::MovieHandle* movie, const char* path);
    void Call(const GFx::ValueArray& args) const;
    void CallWith(const GFx::Value& arg) const;

private:
    GFx::MovieHandle* movie_ = nullptr;
    std::string path_;
};

// An ActionScript variable; Get keeps the last value read.
class FlashVariable {
public:
    void Bind(GFx::MovieHandle* movie, const char* path);
    void Set(const GFx::Value& value) const;
    // Reads the variable when the movie is there; the value last read in every case.
    const GFx::Value& Get();

private:
    GFx::MovieHandle* movie_ = nullptr;
    std::string path_;
    GFx::Value cached_;
};

// An image a movie exports, shown with a texture of the game's.
class FlashTexture {
public:
    void Bind(GFx::MovieHandle* movie, const char* exportName);
    void Set(D3D9::Texture* texture) const;

private:
    GFx::MovieHandle* movie_ = nullptr;
    std::string exportName_;
};

// A movie's argument as a whole number: the number converted to a 32-bit float and truncated.
// False, and *out untouched, for a missing argument, one that is not a number, and a number that
// is NaN, infinite or beyond the int range (converting those would be undefined).
bool MovieArgToInt(const GFx::ValueArray& args, size_t index, int32_t* out);
// The argument as a float when it is a finite number within the int range; else false.
bool MovieArgToFloat(const GFx::ValueArray& args, size_t index, float* out);
// A setting a movie reports, which is always taken: the number truncated toward zero (through a
// 32-bit float first when `throughFloat`), brought into the int range (NaN, a missing argument
// and one that is not a number give 0; the infinities and numbers beyond the range the nearer
// end of it).
int32_t MovieArgToClampedInt(const GFx::ValueArray& args, size_t index, bool throughFloat);

// The global ActionScript callback "RequestSound" (cue number): plays that cue of the game
// sound effects on game sound player 0 and answers 1. Without a number it plays nothing.
// The cue a "RequestSound" call asks for: its first argument's number as a 32-bit float,
// truncated; -1 (nothing to play) without a number or for a value no cue can have.
int32_t RequestSoundCue(const GFx::ValueArray& args);
GFx::Value RequestSound(const GFx::MovieHandle& movie, const GFx::ValueArray& args);
// Registers "RequestSound" with the UI manager (once at game start).
void RegisterRequestSound();

}  // namespace Prelk::Game
