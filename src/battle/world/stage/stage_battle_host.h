// What the stage scripts ask of the running battle beyond the battle system's interface: the
// referee's round state, the fighters' vitality and the music's volume. The battle system, which
// sits above the stage, installs the answers; without it every answer is neutral.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Stage {

class IBattleHost {
public:
    virtual ~IBattleHost() = default;
    // The flow state before the current one (16 before the flow starts).
    virtual int32_t GetPreviousFlowState() const { return 16; }
    // The referee's round number (the round a new round start counts).
    virtual int32_t GetRoundNumber() const { return 0; }
    // Whether a referee exists; the answers below are neutral without one.
    virtual bool HasGameManager() const { return false; }
    // -3 or -2 while the round is a final one; 0 otherwise.
    virtual int32_t GetRoundEndState() const { return 0; }
    virtual int32_t GetRoundWinner() const { return -1; }
    // Non-zero once the round ended by a knock-out.
    virtual int32_t GetKnockOutWord() const { return 0; }
    // 16.16 frames.
    virtual int32_t GetAgglutinateTime() const { return 0; }
    // The product of the two music faders; 0 without the sound unit.
    virtual float GetBgmVolume() const { return 0.0f; }
    // A side's current vitality and the battle's maximum (whole points), and the current over
    // the maximum (16.16); -1 and 0x10000 without a fighter.
    virtual int32_t GetVitality(int32_t /*side*/) const { return -1; }
    virtual int32_t GetMaxVitality(int32_t /*side*/) const { return -1; }
    virtual int32_t GetVitalityRatio(int32_t /*side*/) const { return 0x10000; }
    // The fighter index of the side's fighter; -1 without one.
    virtual int32_t GetFighterIndex(int32_t /*side*/) const { return -1; }
    // What the stage's ambient sound follows: the round's finish kind (0 none), its flag word
    // and the referee's result value (-1 without a referee).
    virtual int32_t GetFinishKind() const { return 0; }
    virtual uint32_t GetRoundFlags() const { return 0; }
    virtual int32_t GetResultValue() const { return -1; }
};

// The installed host, or a neutral one; never null.
IBattleHost* GetBattleHost();
// Null restores the neutral host.
void SetBattleHost(IBattleHost* host);

}  // namespace Prelk::Game::Battle::Stage
