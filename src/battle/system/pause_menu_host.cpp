// What the running battle answers the pause menus: the battle system's set-up, training
// settings, snapshot and shortcut latch, and the replay's rounds.
#include "battle/hud/pause/pause_battle_host.h"
#include "battle/input/replay_system.h"
#include "battle/system/battle_system.h"
#include "battle/system/training_manager.h"
#include "battle/system/unit_hosts.h"

namespace Prelk::Game::Battle {

namespace {

// Forwards each question of the pause menus to one of three singletons: the battle system for
// set-up values, state snapshots and the shortcut latch, the training manager for settings and the
// record state, and the replay system for rounds. It has no fields and fetches the singleton anew
// on each call, so an answer reflects the battle at that moment. GetPauseMenuHost hands out the
// one shared instance.
class PauseMenuHost final : public Game::Pause::IBattleHost {
public:
    int32_t GetPlayerFighter(int32_t player) const override {
        const BattlePlayerSetup* setup = System::GetInstance()->GetPlayerSetup(player);
        // A player without a set-up reads as fighter -1, so callers must test for it before using
        // the value as an index.
        return setup != nullptr ? setup->Fighter : -1;
    }
    int32_t GetBattleKind() const override {
        return System::GetInstance()->GetSetup()->Block.Rule.BattleKind;
    }
    int32_t GetTrainingSource() const override {
        return System::GetInstance()->GetSetup()->Block.Rule.TrainingSource;
    }
    int32_t GetTrialNumber() const override {
        // The trial number travels in the first value of the set-up's pair, the one
        // Request::SetPair takes as first.
        return System::GetInstance()->GetSetup()->Block.Pair[0];
    }
    int32_t GetTrainingSetting(int32_t index) const override {
        return Training::Manager::GetInstance()->GetSetting(index);
    }
    void SetTrainingSetting(int32_t index, int32_t value) override {
        Training::Manager::GetInstance()->SetSetting(index, value);
    }
    int32_t GetTrainingRecordState() const override {
        return Training::Manager::GetInstance()->GetRecordState();
    }
    void SetTrainingRecordState(int32_t state) override {
        Training::Manager::GetInstance()->SetRecordState(state);
    }
    void SaveState() override { System::GetInstance()->SaveState(); }
    void RestoreState() override { System::GetInstance()->RestoreState(); }
    void SetTrainingShortcutLatch(uint32_t latch) override {
        System::GetInstance()->SetTrainingShortcutLatch(static_cast<int32_t>(latch));
    }
    int32_t GetCurrentRound() const override {
        return ReplaySystem::GetInstance()->GetCurrentRound();
    }
    int32_t GetRoundCount() const override { return ReplaySystem::GetInstance()->GetRoundCount(); }
};

}  // namespace

// The static is built on the first call and stays owned here, so callers must not delete the
// pointer.
Game::Pause::IBattleHost* GetPauseMenuHost() {
    static PauseMenuHost host;
    return &host;
}

}  // namespace Prelk::Game::Battle
