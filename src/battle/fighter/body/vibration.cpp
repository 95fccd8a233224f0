/*
 * Builds a linear strength ramp, samples it once per step, sends the sample to the pad and then
 * ages the ramp. Each setter overwrites all four fields, so a new hit replaces whatever was still
 * running. A zero duration is the idle state, which sampling reports as -1. The pause query is
 * separate state, held in an atomic function pointer.
 */
#include "battle/fighter/body/vibration.h"

#include <atomic>

#include "input/pad_list.h"

namespace Prelk::Game::Battle::Chara {
namespace {

float Strength(float v) {
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    // 0.5 becomes 32768; 1.0 becomes 65536, one past the range, hence the cap below.
    const int32_t s = static_cast<int32_t>(v * 65536.0f);
    return static_cast<float>(s > 65535 ? 65535 : s);
}

}  // namespace

void SetVibrationRamp(VibrationRamp& ramp, float from, float to, float frames) {
    ramp.vibrationFrom = Strength(from);
    ramp.vibrationTo = Strength(to);
    ramp.vibrationTime = 0.0f;
    ramp.vibrationDuration = frames;
}

void SetHitVibration(VibrationRamp& ramp, float damage) {
    float l = damage / 120.0f;
    l = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
    const float frames = 20.0f * l > 5.0f ? 20.0f * l : 5.0f;
    SetVibrationRamp(ramp, 0.5f + l / 2.0f, l / 2.0f, frames);
}

bool IsVibrationOutputAllowed(int32_t modeSetting, int32_t replayMode, bool localSide) {
    return modeSetting != 5 && replayMode != 2 && localSide;
}

int32_t GetVibrationOutput(const VibrationRamp& ramp) {
    // The negated test also rejects a NaN duration and keeps zero out of the division.
    if (!(ramp.vibrationDuration > 0.0f)) return -1;
    float r = ramp.vibrationTime / ramp.vibrationDuration;
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    return static_cast<int32_t>(ramp.vibrationFrom + (ramp.vibrationTo - ramp.vibrationFrom) * r);
}

namespace {
std::atomic<OnlineTrainingPauseQuery> onlineTrainingPauseQuery{nullptr};
}  // namespace

void SetOnlineTrainingPauseQuery(OnlineTrainingPauseQuery query) {
    onlineTrainingPauseQuery.store(query, std::memory_order_release);
}

bool IsOnlineTrainingPauseOpen() {
    // One load serves both the null test and the call, so a concurrent store cannot come between
    // them.
    const OnlineTrainingPauseQuery query = onlineTrainingPauseQuery.load(std::memory_order_acquire);
    return query != nullptr && query();
}

void StepVibration(VibrationRamp& ramp, Pad::IPad* pad, bool outputAllowed, float timeScale) {
    const int32_t s = GetVibrationOutput(ramp);
    if (s >= 0 && outputAllowed && pad != nullptr) {
        const uint32_t motors[2] = {static_cast<uint32_t>(s), static_cast<uint32_t>(s)};
        pad->SetVibration(motors);
    }
    if (ramp.vibrationDuration > 0.0f) {
        ramp.vibrationTime += timeScale;
        if (ramp.vibrationTime >= ramp.vibrationDuration) ramp = VibrationRamp{};
    }
}

}  // namespace Prelk::Game::Battle::Chara
