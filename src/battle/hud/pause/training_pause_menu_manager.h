// The pause-menu manager of offline and online training: the training menu, and the training
// options (panel 1), the button configuration (2), the fighter-select window (3) and the command
// list (4). Online without full control the local player may change little: the command list
// shows the other player's fighter and the menu and options hide or switch off what would change
// the session.
#pragma once

#include <cstdint>

#include "battle/hud/pause/mode_menus.h"
#include "battle/hud/pause/panel_pause_menu_manager.h"
#include "battle/hud/pause/training_options_menu.h"

namespace Prelk::Game::Pause {

class TrainingPauseMenuManager final : public PanelPauseMenuManager {
public:
    static constexpr int32_t kTrainingOptions = 1;
    static constexpr int32_t kButtonConfig = 2;
    static constexpr int32_t kFighterSelect = 3;
    static constexpr int32_t kCommandList = 4;

    TrainingPauseMenuManager();

    // The offline training scene, before loading.
    void SetOffline() { online_ = false; }
    // The online training scene, after the battle's set-up: full control when the session has
    // the local player in role 0.
    void SetOnline(bool fullControl) {
        online_ = true;
        fullControl_ = fullControl;
    }
    void Open(int32_t player, int32_t mode) override;
    void Close() override;
    void LoadResources() override;
    bool IsReady() override;
    void UnloadResources() override;
    // The result, which is forgotten (-1) after.
    int32_t TakeResult();

    TrainingMenu& GetMenu() { return menu_; }
    TrainingOptionsMenu& GetTrainingOptions() { return options_; }
    bool IsOnline() const { return online_; }
    bool HasFullControl() const { return fullControl_; }

protected:
    MenuMovie& Menu() override { return menu_; }
    void StepOwnPanel() override;
    void DrawOwnPanel() override { options_.Draw(); }
    void PrepareButtonConfig(GameEvents::OptionUIController& page) override;

private:
    // Online without full control: what changes the session is not the local player's.
    bool MayChangeEverything() const { return !online_ || fullControl_; }

    bool online_ = false;
    bool fullControl_ = false;
    TrainingMenu menu_;
    TrainingOptionsMenu options_;
};

}  // namespace Prelk::Game::Pause
