// The main pause menus of training (offline and online), trials and the offline versus battle.
// The training menu also stores and restores the battle snapshot and takes care of fight
// requests: while it is open offline it keeps challengers from joining, and it can switch fight
// requests off.
#pragma once

#include <cstdint>
#include <string>

#include "battle/hud/pause/menu_movie.h"

namespace Prelk::Game::Pause {

inline constexpr const char* kTrainingMenuArchive = "ui\\pause_menu\\training.emz";
inline constexpr const char* kOnlineTrainingMenuArchive = "ui\\pause_menu\\online_training.emz";
inline constexpr const char* kTrialMenuArchive = "ui\\pause_menu\\trial.emz";
inline constexpr const char* kVersusMenuArchive = "ui\\pause_menu\\versus.emz";
// The last trial of a set: its menu offers no next level.
inline constexpr int32_t kLastTrialNumber = 23;

// Offline training, each frame of its menu: while nothing has suspended fight requests yet and
// a fight-request session waits alone, the detector goes off, the search stops and the shared
// word says the waiting is suspended.
void SuspendFightRequests();

// Items "continue", "restart" (confirmed), "training_options", "button_config",
// "command_list", "character_change" (confirmed), "store_memento", "restore_memento", "exit"
// (confirmed) and "off_fight_req" (asked).
class TrainingMenu final : public MenuMovie {
public:
    // The online training scene marks its menu right after making the manager.
    void SetOnline(bool online) { online_ = online; }
    bool IsOnline() const { return online_; }
    void Update(bool takeInput) override;
    void Draw() override;
    // The movie's items.
    void EnableItem(int32_t index, bool enabled);
    void HideItem(int32_t index, bool hidden);

    bool ReturnsToPlay() const { return returnsToPlay_; }
    bool IsRestorePending() const { return restorePending_; }
    bool HasSwitchedFightRequestsOff() const { return fightRequestsOff_; }

protected:
    const char* GetArchive() const override {
        return online_ ? kOnlineTrainingMenuArchive : kTrainingMenuArchive;
    }
    void CallStart() override;
    void AfterOpen() override { restorePending_ = false; }
    void Enter(const std::string& item) override;
    void OnCancelled() override { returnsToPlay_ = true; }
    void BeforeReport() override;

private:
    // The dialog's answer; false while it stays pending (asked again next frame).
    bool TakeAnswer(int32_t answer);

    bool online_ = false;
    bool returnsToPlay_ = false;
    bool restorePending_ = false;
    bool fightRequestsOff_ = false;
};

// Items "continue", "restart" and "next_level" (confirmed), "button_config", "command_list" and
// "exit" (confirmed); the pads of player 0.
class TrialMenu final : public MenuMovie {
protected:
    const char* GetArchive() const override { return kTrialMenuArchive; }
    void CallStart() override;
    void Enter(const std::string& item) override;
    int32_t GetInputPlayer() const override { return 0; }
};

// Items "continue", "button_config", "command_list", "character_change" and "exit" (both
// confirmed).
class VersusMenu final : public MenuMovie {
public:
    void Draw() override;

protected:
    const char* GetArchive() const override { return kVersusMenuArchive; }
    void CallStart() override;
    void Enter(const std::string& item) override;
};

}  // namespace Prelk::Game::Pause
