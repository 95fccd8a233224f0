// The sample data's sounds, made from numbers at build time: effects from tone and noise
// envelopes, and music loops from chords. Everything is deterministic (the noise comes from a
// generator seeded by the sound's name), so a build makes the same bytes every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::SoundTools {

inline constexpr int32_t kSynthRate = 48000;

// One layer of an effect: a tone (sine, square, saw) or filtered noise, with a glide from
// freqStart to freqEnd, a linear attack, a hold at full level and a decay that falls 60 dB.
struct SynthLayer {
    enum Kind { Sine, Square, Saw, Noise } kind = Sine;
    float freqStart = 440.0f;
    float freqEnd = 440.0f;
    float amp = 0.5f;
    float delayMs = 0.0f;
    float attackMs = 2.0f;
    float holdMs = 0.0f;
    float decayMs = 200.0f;
    float color = 1.0f;  // noise: 1 white, towards 0 darker (a one-pole low pass)
};

// An effect's recipe, as a cue-sheet text writes it after the wave's name: layers separated by
// ';', each "<sine|square|saw|noise> key=value..." with the keys freq (Hz, or A>B for a glide),
// amp, delay, attack, hold, decay (ms) and color. "loop=<ms>" anywhere makes a wave of exactly
// that length whose layers hold to its end (a bed that loops).
struct SynthRecipe {
    std::vector<SynthLayer> layers;
    float loopMs = 0.0f;  // 0: the wave ends with its last layer
};

// False (and *error says why) for a recipe that does not read.
bool ParseSynthRecipe(const std::string& text, SynthRecipe* recipe, std::string* error);
// Mono samples at kSynthRate, peaks below full scale; `seed` picks the noise.
std::vector<float> Synthesize(const SynthRecipe& recipe, uint32_t seed);

// A music loop: chords one a bar, at a tempo, played by the named layers (pad, bass, drums,
// arp), "key=value" words: tempo (beats a minute), bars, chords (comma list such as Am,F,C,G
// played in turn), layers (comma list), seed. The loop is exactly bars x 4 beats long and
// notes that ring past its end come back in at its start, so it repeats without a seam.
struct MusicRecipe {
    float tempo = 120.0f;
    int32_t bars = 8;
    std::vector<std::string> chords;
    std::vector<std::string> layers;
    uint32_t seed = 1;
};

bool ParseMusicRecipe(const std::string& text, MusicRecipe* recipe, std::string* error);
// Interleaved stereo samples at kSynthRate.
std::vector<float> MakeMusic(const MusicRecipe& recipe);

// A stable number from a name, for seeds.
uint32_t NameSeed(const std::string& name);

}  // namespace Prelk::SoundTools
