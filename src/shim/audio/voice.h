// One sounding cue in the audio kit stand-in's mix: a wave read in order and resampled to the
// output rate by its pitch (linear interpolation over a 32.32 fixed-point position, so the same
// calls always give the same samples), looped over the wave's loop region, with a left and right
// gain that ramps to a new value over one mixed chunk so that volume steps and fades make no
// clicks. A cue without a wave, or whose wave stops decoding, is a silent timer of the cue's
// length instead. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shim/audio/wave_reader.h"

namespace Prelk::AudioKit {

inline constexpr int32_t kMixRate = 48000;

// What a voice is told to sound like; the kit brings every value into range before.
struct VoiceParams {
    float volume = 1.0f;      // 0..kMaxVoiceVolume
    float pan = 0.5f;         // 0 left, 0.5 centre, 1 right
    float pitchCents = 0.0f;  // -kMaxPitchCents..kMaxPitchCents
};

inline constexpr float kMaxVoiceVolume = 4.0f;
inline constexpr float kMaxPitchCents = 2400.0f;

// Any value in, a value the mix can use out: NaN volume is silence, NaN pan the centre, NaN
// pitch no shift; everything else is clamped to its range.
VoiceParams SaneVoiceParams(float volume, float pan, float pitchCents);

// Left and right gains of a pan: unity at the centre, the far side falling to 0 at the edge.
void PanGains(float pan, float* left, float* right);

class Voice {
public:
    // A wave voice; `loop` repeats the wave's loop region until stopped.
    Voice(std::unique_ptr<WaveReader> reader, bool loop, const VoiceParams& params);
    // A silent timer of `frames` output frames (a loop of 0 frames ends at once, as a cue of
    // no length does).
    Voice(uint64_t frames, bool loop);

    // New parameters: the gains reach them at the end of the next mixed chunk; the pitch
    // changes at once.
    void SetParams(const VoiceParams& params);
    // Fades to silence over `frames` output frames, then ends (0: ends at once).
    void Release(uint32_t frames);

    // Adds `frames` output frames to mix[2 * frames]. False once the voice has ended (during
    // this chunk or before). A wave that stops decoding sets *error once and goes on as a silent
    // timer of the wave's remaining length.
    bool Mix(float* mix, uint32_t frames, std::string* error);

    bool IsWave() const { return reader_ != nullptr; }
    bool HasEnded() const { return ended_; }
    // Wave voices: the wave frame now playing; timers: output frames since the start (within
    // the loop).
    uint64_t GetPosition() const;

private:
    void UpdateStep();
    void Fetch(float* frame, std::string* error);
    bool Refill(std::string* error);
    void BecomeTimer();

    std::unique_ptr<WaveReader> reader_;
    bool loop_ = false;
    bool ended_ = false;
    VoiceParams params_;
    float gain_[2] = {0.0f, 0.0f};  // reached at the end of the last chunk
    uint32_t releaseTotal_ = 0;
    uint32_t releaseLeft_ = 0;
    bool releasing_ = false;
    bool primed_ = false;  // cur_ and next_ hold the first two frames

    // Wave position: index_ is the frame in cur_, next_ the one after; frac_ the way between.
    uint64_t index_ = 0;
    uint32_t frac_ = 0;
    uint64_t step_ = uint64_t{1} << 32;
    uint64_t endAt_ = UINT64_MAX;  // the first index with no frame (the wave's end)
    uint64_t fetched_ = 0;         // frames taken from the reader, loops unrolled
    float cur_[2] = {0.0f, 0.0f};
    float next_[2] = {0.0f, 0.0f};
    static constexpr int32_t kBufferFrames = 512;
    float buffer_[2 * kBufferFrames] = {};
    int32_t bufferCount_ = 0;
    int32_t bufferPos_ = 0;
    uint32_t readNext_ = 0;  // the wave frame the reader gives next

    // Timer
    uint64_t timerFrames_ = 0;
    uint64_t timerPosition_ = 0;
};

}  // namespace Prelk::AudioKit
