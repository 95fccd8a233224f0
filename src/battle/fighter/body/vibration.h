// The fighter's pad vibration ramp: two motor strengths (0 to 65535) and the frames between
// them. Script events and hits set a ramp; the fighter unit's vibration task steps it once a
// frame and sends the strength of the moment to both motors of the fighter's pad.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Prelk::Pad {
class IPad;
}

namespace Prelk::Game::Battle::Chara {

// The fighter's block keeps the four fields as floats in this order; the strengths are whole
// numbers.
struct VibrationRamp {
    float vibrationFrom = 0.0f;  // motor strength 0 to 65535
    float vibrationTo = 0.0f;
    float vibrationTime = 0.0f;  // frames
    float vibrationDuration = 0.0f;
};
static_assert(sizeof(VibrationRamp) == 16 && std::is_trivially_copyable_v<VibrationRamp>);

// A ramp from strength `from` to `to` (0 to 1; x 65536 truncated, at most 65535) over `frames`.
void SetVibrationRamp(VibrationRamp& ramp, float from, float to, float frames);
// A hit's ramp from its damage points d: L = clamp(d / 120, 0, 1), from 0.5 + L / 2 to L / 2
// over max(20 L, 5) frames.
void SetHitVibration(VibrationRamp& ramp, float damage);

// Whether the battle lets a fighter's ramp reach its pad: not under mode setting 5, not while a
// replay plays, and only for players of the local side group.
bool IsVibrationOutputAllowed(int32_t modeSetting, int32_t replayMode, bool localSide);

// Whether the online training mode has its pause menu open; the online layer installs the
// query (null: never open). Its pads stop shaking while the menu is up.
using OnlineTrainingPauseQuery = bool (*)();
void SetOnlineTrainingPauseQuery(OnlineTrainingPauseQuery query);
bool IsOnlineTrainingPauseOpen();
// The training source of a battle of the online training mode.
inline constexpr int32_t kTrainingSourceOnline = 5;

// The strength of the moment (truncated), or -1 while the ramp has no duration.
int32_t GetVibrationOutput(const VibrationRamp& ramp);

// One frame: the strength of the moment to both motors of `pad` (when allowed and the pad is
// there), then the time advances by the battle's time scale; a ramp that reaches its duration
// ends (all four fields 0).
void StepVibration(VibrationRamp& ramp, Pad::IPad* pad, bool outputAllowed, float timeScale);

}  // namespace Prelk::Game::Battle::Chara
