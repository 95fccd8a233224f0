// Resources the menus share: the menu sound players and the fighter portraits.
#pragma once

#include "data/menu/menu_bgm.h"

namespace Prelk::Game::Menu {

// Least form: the menu music; the select and versus screens' players come with their screens.
class SoundPlayerManager {
public:
    // Every frame, from the root scene.
    void Update() {
        bgm_.Update();
        ++updates_;
    }
    // Stops and releases every sound player.
    void ReleaseAll() {
        bgm_.Unload();
        released_ = true;
    }
    MenuBgm* GetMenuBgm() { return &bgm_; }
    int GetUpdateCount() const { return updates_; }
    bool IsReleased() const { return released_; }

private:
    MenuBgm bgm_;
    int updates_ = 0;
    bool released_ = false;
};

// The fighter portraits the menus draw.
class Character {};

}  // namespace Prelk::Game::Menu
