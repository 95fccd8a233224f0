// The voice's resampler, loop, gain ramps and timer.
#include "shim/audio/voice.h"

#include <algorithm>
#include <cmath>

namespace Prelk::AudioKit {

namespace {

constexpr double kFracOne = 4294967296.0;  // 2^32

}  // namespace

VoiceParams SaneVoiceParams(float volume, float pan, float pitchCents) {
    VoiceParams p;
    // NaN is tested first because std::clamp would hand it back: every ordering comparison with it
    // is false.
    p.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, kMaxVoiceVolume);
    p.pan = std::isnan(pan) ? 0.5f : std::clamp(pan, 0.0f, 1.0f);
    p.pitchCents = std::isnan(pitchCents) ? 0.0f
                                          : std::clamp(pitchCents, -kMaxPitchCents, kMaxPitchCents);
    return p;
}

// At pan 0.25 the left is min(1, 1.5) = 1 and the right 0.5.
void PanGains(float pan, float* left, float* right) {
    *left = std::min(1.0f, 2.0f * (1.0f - pan));
    *right = std::min(1.0f, 2.0f * pan);
}

Voice::Voice(std::unique_ptr<WaveReader> reader, bool loop, const VoiceParams& params)
    : reader_(std::move(reader)), loop_(loop), params_(params) {
    // The gains start at their target, so the first chunk does not fade in from silence.
    PanGains(params_.pan, &gain_[0], &gain_[1]);
    gain_[0] *= params_.volume;
    gain_[1] *= params_.volume;
    UpdateStep();
}

Voice::Voice(uint64_t frames, bool loop) : loop_(loop), timerFrames_(frames) {}

void Voice::SetParams(const VoiceParams& params) {
    // gain_ stays at the old level, and the next Mix ramps from it to the new one.
    params_ = params;
    UpdateStep();
}

void Voice::Release(uint32_t frames) {
    if (frames == 0) {
        ended_ = true;
        return;
    }
    // A second release does not restart the fade, though one of 0 frames still cuts it above.
    if (releasing_) return;
    releasing_ = true;
    releaseTotal_ = frames;
    releaseLeft_ = frames;
}

void Voice::UpdateStep() {
    if (reader_ == nullptr) return;
    // A 24000 Hz wave an octave up gives 0.5 * 2 = 1, a step of 2^32.
    const double ratio = static_cast<double>(reader_->GetInfo().rate) / kMixRate *
                         std::exp2(static_cast<double>(params_.pitchCents) / 1200.0);
    step_ = static_cast<uint64_t>(std::llround(ratio * kFracOne));
    // A step of 0 would hold the voice in place for ever, and BecomeTimer divides by it.
    if (step_ == 0) step_ = 1;
}

bool Voice::Refill(std::string* error) {
    const uint32_t loopEnd = reader_->GetLoopEnd();
    if (loop_ && readNext_ >= loopEnd) {
        if (!reader_->Seek(reader_->GetInfo().loopStart, error)) return false;
        readNext_ = reader_->GetInfo().loopStart;
    }
    int32_t want = kBufferFrames;
    // Reading stops at the loop end, so frames behind it never enter the buffer. With a loop of 40
    // to 100 the first read asks for 100 frames, the next ones for up to 60 from frame 40.
    if (loop_) want = static_cast<int32_t>(std::min<uint32_t>(want, loopEnd - readNext_));
    const int32_t got = reader_->Read(buffer_, want, error);
    if (got < 0) return false;
    readNext_ += static_cast<uint32_t>(got);
    bufferCount_ = got;
    bufferPos_ = 0;
    return true;
}

void Voice::Fetch(float* frame, std::string* error) {
    frame[0] = frame[1] = 0.0f;
    if (reader_ == nullptr || endAt_ != UINT64_MAX) return;
    if (bufferPos_ == bufferCount_) {
        if (!Refill(error)) {
            BecomeTimer();
            return;
        }
    }
    // Nothing after a refill means the end of the wave. With 100 frames, endAt_ becomes 100 while
    // frame 99 is still in cur_ and plays out against a silent next_.
    if (bufferPos_ == bufferCount_) {
        endAt_ = fetched_;
        return;
    }
    frame[0] = buffer_[2 * bufferPos_];
    frame[1] = buffer_[2 * bufferPos_ + 1];
    ++bufferPos_;
    ++fetched_;
}

void Voice::BecomeTimer() {
    if (reader_ != nullptr) {
        // What the wave had left to play, in output frames at the current step.
        const WaveInfo& info = reader_->GetInfo();
        // A loop gets the length of its whole region. 960 frames left at a step of 2 make 480
        // output frames.
        const uint64_t waveLeft =
            loop_ ? reader_->GetLoopEnd() - info.loopStart
                  : (index_ < info.frames ? info.frames - index_ : 0);
        timerFrames_ = static_cast<uint64_t>(static_cast<double>(waveLeft) * kFracOne /
                                             static_cast<double>(step_));
        timerPosition_ = 0;
        // The lines above still read from the reader, so it goes last; from here on the null
        // reader_ is what marks a timer.
        reader_.reset();
    }
    cur_[0] = cur_[1] = next_[0] = next_[1] = 0.0f;
}

bool Voice::Mix(float* mix, uint32_t frames, std::string* error) {
    if (ended_) return false;
    if (reader_ == nullptr) {
        timerPosition_ += frames;
        if (timerPosition_ >= timerFrames_) {
            if (loop_ && timerFrames_ > 0)
                timerPosition_ %= timerFrames_;
            else
                ended_ = true;
        }
        if (releasing_) {
            releaseLeft_ = releaseLeft_ > frames ? releaseLeft_ - frames : 0;
            if (releaseLeft_ == 0) ended_ = true;
        }
        return !ended_;
    }
    if (!primed_) {
        primed_ = true;
        Fetch(cur_, error);
        Fetch(next_, error);
        if (reader_ == nullptr) return Mix(mix, frames, error);
    }
    float target[2];
    PanGains(params_.pan, &target[0], &target[1]);
    target[0] *= params_.volume;
    target[1] *= params_.volume;
    const float start[2] = {gain_[0], gain_[1]};
    const float frameScale = 1.0f / static_cast<float>(frames == 0 ? 1 : frames);
    for (uint32_t n = 0; n < frames; ++n) {
        if (index_ >= endAt_) {
            ended_ = true;
            break;
        }
        const float along = static_cast<float>(n + 1) * frameScale;
        float release = 1.0f;
        if (releasing_) {
            if (releaseLeft_ == 0) {
                ended_ = true;
                break;
            }
            // Counted down first, so the fade ends on silence: a release of 4 frames scales by
            // 0.75, 0.5, 0.25 and 0.
            --releaseLeft_;
            release = static_cast<float>(releaseLeft_) / static_cast<float>(releaseTotal_);
        }
        const float t = static_cast<float>(static_cast<double>(frac_) / kFracOne);
        for (int c = 0; c < 2; ++c) {
            const float gain = (start[c] + (target[c] - start[c]) * along) * release;
            mix[2 * n + c] += (cur_[c] + (next_[c] - cur_[c]) * t) * gain;
        }
        // Added in 64 bits to keep the carry. A step of 1.5 from a fraction of 0.5 gives 2^32:
        // frac_ becomes 0 and advance 1 + 1 = 2.
        const uint64_t moved = uint64_t{frac_} + (step_ & 0xFFFFFFFFu);
        frac_ = static_cast<uint32_t>(moved);
        uint64_t advance = (step_ >> 32) + (moved >> 32);
        while (advance-- > 0) {
            cur_[0] = next_[0];
            cur_[1] = next_[1];
            ++index_;
            Fetch(next_, error);
            if (reader_ == nullptr) {
                // The wave stopped decoding: the rest of this voice is a silent timer.
                gain_[0] = gain_[1] = 0.0f;
                return Mix(mix, 0, error);
            }
        }
    }
    gain_[0] = target[0];
    gain_[1] = target[1];
    // Reports the end in the chunk that reaches it, not one call later.
    if (index_ >= endAt_) ended_ = true;
    return !ended_;
}

uint64_t Voice::GetPosition() const {
    if (reader_ == nullptr) return timerPosition_;
    const uint64_t loopEnd = reader_->GetLoopEnd();
    const uint64_t loopStart = reader_->GetInfo().loopStart;
    // index_ counts on through the loops. With a loop of 40 to 100, 1440 becomes 40 + 1340 % 60 =
    // 60.
    if (!loop_ || index_ < loopEnd) return index_;
    return loopStart + (index_ - loopEnd) % (loopEnd - loopStart);
}

}  // namespace Prelk::AudioKit
