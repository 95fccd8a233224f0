// The game speed and the frame pacing derived from it, the system speed, the speeds agreed for an
// online battle and written into replays, and the per-peer speed list. Main thread only.
#pragma once

#include <cstdint>

#include "app/system_settings.h"

namespace Prelk {

// Stores the speed and applies frame pacing: the effective speed is the game speed when positive,
// 1.0 when negative, 0.0 for 0, at most 2.0; the platform's target frame rate becomes 60 for an
// effective speed below 1, else 60 / effective speed.
void SetGameSpeed(float speed);
float GetGameSpeed();
// -1.0 for a value up to 0, 1.0 for a value below 1, else the value; then frame pacing.
void SetSystemSpeed(float speed);
float GetSystemSpeed();
bool IsSystemSpeedSet();
// The fixed game step when not 0.
float GetEffectiveSpeed();

void SetSessionGameSpeed(float speed);
float GetSessionGameSpeed();
void SetReplayGameSpeed(float speed);
float GetReplayGameSpeed();

// Peers are 64-bit platform user identifiers.
void SetPeerGameSpeed(uint64_t peer, float speed);
// 100.0 for a peer not in the list.
float GetPeerGameSpeed(uint64_t peer);
// 0.0 for an empty list.
float GetMaxPeerGameSpeed();
void RemovePeerGameSpeed(uint64_t peer);
void ClearPeerGameSpeeds();
int32_t GetPeerGameSpeedCount();

// The system settings' view of these globals.
class GameSpeedControl final : public ISystemSpeed {
public:
    void SetSystemSpeed(float speed) override { Prelk::SetSystemSpeed(speed); }
    float GetSystemSpeed() const override { return Prelk::GetSystemSpeed(); }
    void SetGameSpeed(float speed) override { Prelk::SetGameSpeed(speed); }
};
GameSpeedControl& GetGameSpeedControl();

// For tests: the start values (game 0, system -1, effective 1, sessions 0, no peers).
void ResetGameSpeedForTest();

}  // namespace Prelk
