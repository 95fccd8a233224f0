// What the battle sound unit reads of the running battle beyond the battle system's interface:
// the frame steps, the referee's round, time and wins, the camera it pans against and the
// fighters its announcer watches. The battle system, which sits above the sound unit, installs
// the answers; without it every answer is neutral (no fighters, no camera, normal speed).
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmRandom;
}

namespace Prelk::Game::Battle::Sound {

class IBattleHost {
public:
    virtual ~IBattleHost() = default;

    // The battle's scaled frame step and its unscaled one, 1.0 at normal speed.
    virtual float GetScaledFrameStep() const { return 1.0f; }
    virtual float GetBaseFrameStep() const { return 1.0f; }
    // The battle flow state (16 before the flow starts).
    virtual int32_t GetFlowState() const { return 16; }
    // The battle's own generator, drawn in message order; null outside a battle.
    virtual Eva::EmRandom* GetRandom() const { return nullptr; }

    // ---- Referee ----
    virtual int32_t GetRoundNumber() const { return 0; }
    // Non-zero selects the music's alternative cue.
    virtual int32_t GetBgmVariant() const { return 0; }
    // The game manager's battle time (16.16 frames).
    virtual int32_t GetBattleTime() const { return 0; }
    // The rule's round count and a side's round wins.
    virtual int32_t GetRoundCount() const { return 0; }
    virtual int32_t GetWinCount(int32_t /*side*/) const { return 0; }

    // The active camera's eye and target (x, y, z); false without a camera.
    virtual bool GetCamera(float* /*eye*/, float* /*target*/) const { return false; }

    // ---- Fighters (side 0 or 1) ----
    // The side's set-up block steers it by a player (kind 0, 1 or 3), as the battle system
    // reports it.
    virtual bool IsPlayerControlled(int32_t side) const;
    virtual bool HasFighter(int32_t /*side*/) const { return false; }
    // The roster index of the side's fighter; -1 without one.
    virtual int32_t GetFighterId(int32_t /*side*/) const { return -1; }
    // In one of the reaction states (hit, guard, down, ...).
    virtual bool IsReacting(int32_t /*side*/) const { return false; }
    virtual bool IsDown(int32_t /*side*/) const { return false; }
    // The special-state timer runs or the status has bit 0x40.
    virtual bool IsInSpecialState(int32_t /*side*/) const { return false; }
    virtual int32_t GetStateKind(int32_t /*side*/) const { return 0; }
    virtual bool IsNeutral(int32_t /*side*/) const { return false; }
    // Current over maximum vitality (16.16).
    virtual int32_t GetVitalityRatio(int32_t /*side*/) const { return 0x10000; }
    // Node n of the fighter (x, y, z, w), stable while the battle runs; null without a fighter.
    virtual const float* GetPoint(int32_t /*side*/, int32_t /*n*/) const { return nullptr; }
    // The cue sheet of the fighter's own sounds; -1 without one.
    virtual int32_t GetFighterSoundSheet(int32_t /*side*/) const { return -1; }
};

// The installed host, or a neutral one; never null.
IBattleHost* GetBattleHost();
// Null restores the neutral host.
void SetBattleHost(IBattleHost* host);

}  // namespace Prelk::Game::Battle::Sound
