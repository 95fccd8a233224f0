// What the training display reads of the running battle: the training settings, the dummy
// recording's state and clock, each side's attack figures and recent inputs. The battle system,
// which sits above the HUD, installs the answers; without it every answer is neutral (nothing
// shown, no recording).
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Hud::Training {

// The most input words a history gives.
inline constexpr int32_t kHistoryWords = 32;

class IBattleHost {
public:
    virtual ~IBattleHost() = default;
    // Training setting n; 0 outside the settings.
    virtual int32_t GetSetting(int32_t /*n*/) const { return 0; }
    // The recording's state (2 recording, 4 a recording exists) and its seconds left (16.16).
    virtual int32_t GetRecordState() const { return 0; }
    virtual int32_t GetRecordTime() const { return 0; }
    // The side's damage, damage revision, combo damage, maximum damage, maximum combo, stun and
    // stun limit; untouched when the side has no fighter.
    virtual void GetAttackData(int32_t /*side*/, int32_t /*out*/[7]) const {}
    // The side's latest input words, newest first, into words; their count.
    virtual int32_t GetInputHistory(int32_t /*side*/, int32_t /*words*/[kHistoryWords]) const {
        return 0;
    }
};

// The installed host, else a neutral one; never null.
IBattleHost* GetBattleHost();
// Null restores the neutral host.
void SetBattleHost(IBattleHost* host);

}  // namespace Prelk::Game::Battle::Hud::Training
