// Resources the menus share: the menu sound players and the fighter portraits.
#pragma once

namespace Prelk::Game::Menu {

class SoundPlayerManager {
public:
    void Update() { ++updates_; }
    // Stops and releases every sound player.
    void ReleaseAll() { released_ = true; }
    int GetUpdateCount() const { return updates_; }
    bool IsReleased() const { return released_; }

private:
    int updates_ = 0;
    bool released_ = false;
};

// The fighter portraits the menus draw.
class Character {};

}  // namespace Prelk::Game::Menu
