// What the pause menus read and change of the running battle beyond the battle system's
// interface: the players' fighters, the training settings, the snapshot and its shortcut latch,
// the replay's rounds and the trial number. The battle system, which sits above the menus,
// installs the answers; without it every answer is neutral (no fighters, settings 0, nothing
// saved or restored).
#pragma once

#include <cstdint>

namespace Prelk::Game::Pause {

class IBattleHost {
public:
    virtual ~IBattleHost() = default;

    // The roster index of a player's fighter (the first word of its set-up block); -1 without.
    virtual int32_t GetPlayerFighter(int32_t /*player*/) const { return -1; }
    // The battle kind of the set-up and its training source (5: online training); -1 without.
    virtual int32_t GetBattleKind() const { return -1; }
    virtual int32_t GetTrainingSource() const { return -1; }
    // The trial number of a trial battle (the first word of the set-up's pair).
    virtual int32_t GetTrialNumber() const { return 0; }

    // ---- Training ----
    virtual int32_t GetTrainingSetting(int32_t /*index*/) const { return 0; }
    virtual void SetTrainingSetting(int32_t /*index*/, int32_t /*value*/) {}
    // The dummy recording's state (0 idle, 1 recording asked for, 4 a recording exists, 5 its
    // play-back asked for; the battle moves the others).
    virtual int32_t GetTrainingRecordState() const { return 0; }
    virtual void SetTrainingRecordState(int32_t /*state*/) {}
    // The battle snapshot.
    virtual void SaveState() {}
    virtual void RestoreState() {}
    // The latched save and restore shortcut buttons; 0 drops them.
    virtual void SetTrainingShortcutLatch(uint32_t /*latch*/) {}

    // ---- Replay playback ----
    virtual int32_t GetCurrentRound() const { return 0; }
    virtual int32_t GetRoundCount() const { return 0; }
};

// The installed host, or a neutral one; never null.
IBattleHost* GetBattleHost();
// Null restores the neutral host.
void SetBattleHost(IBattleHost* host);

}  // namespace Prelk::Game::Pause
