// The shape of the arcade, bonus-stage and versus managers: a main menu, and the button
// configuration (panel 1), the fighter-select window (2) and the command list (3).
#pragma once

#include <cstdint>

#include "battle/hud/pause/panel_pause_menu_manager.h"
#include "battle/hud/pause/pause_battle_host.h"

namespace Prelk::Game::Pause {

inline constexpr PanelLayout kBasicPanelLayout = {
    -1, -1, 1, 2, 3,
    (1u << kNotifyContinue) | (1u << kNotifyExit) | (1u << kNotifyCharacterChange) |
        (1u << kNotifyRestart)};

template <class MenuType>
class BasicPauseMenuManager : public PanelPauseMenuManager {
public:
    static constexpr int32_t kButtonConfig = 1;
    static constexpr int32_t kFighterSelect = 2;
    static constexpr int32_t kCommandList = 3;

    BasicPauseMenuManager() : PanelPauseMenuManager(kBasicPanelLayout) {}

    // Mode 1 ends the pause at once with "continue"; otherwise the menu of the player who
    // paused, listing that player's fighter.
    void Open(int32_t player, int32_t mode) override {
        if (mode == kOpenAlternative) {
            OpenAsContinue();
            return;
        }
        BeginOpen(player, GetBattleHost()->GetPlayerFighter(player));
        OpenMenu();
    }
    void LoadResources() override {
        IPauseMenuManager::LoadResources();
        menu_.LoadResources();
    }
    bool IsReady() override {
        const bool base = IPauseMenuManager::IsReady();
        const bool menu = menu_.IsReady();
        return base && menu;
    }

    MenuType& GetMenu() { return menu_; }

protected:
    MenuMovie& Menu() override { return menu_; }

    MenuType menu_;
};

}  // namespace Prelk::Game::Pause
