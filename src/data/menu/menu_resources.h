// Resources the menus share: the menu sound players and the fighter portraits.
#pragma once

#include <cstdint>

#include "data/menu/menu_bgm.h"

namespace Prelk::Game::Menu {

// Least form: a sound player of the select and versus screens, loaded from the start and
// silent; the screens count their uses so the player is released only once nobody holds it.
class SoundPlayer {
public:
    bool IsLoaded() const { return true; }
    void Acquire() { ++uses_; }
    void Release() {
        if (uses_ > 0) --uses_;
    }
    int32_t GetUses() const { return uses_; }
    // Plays nothing yet; answers the cue so callers can log it.
    int32_t PlaySe(int32_t cue) { return cue; }

private:
    int32_t uses_ = 0;
};

// Least form: the menu music; the select and versus screens' players come with their screens.
class SoundPlayerManager {
public:
    static constexpr int32_t kPlayers = 2;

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
    // Player 0 serves the select screens, player 1 the versus screen; null for other indices.
    SoundPlayer* GetPlayer(int32_t index) {
        return index >= 0 && index < kPlayers ? &players_[index] : nullptr;
    }
    int GetUpdateCount() const { return updates_; }
    bool IsReleased() const { return released_; }

private:
    MenuBgm bgm_;
    SoundPlayer players_[kPlayers];
    int updates_ = 0;
    bool released_ = false;
};

// What the select and versus screens ask of the fighter portraits.
class ICharacter {
public:
    virtual ~ICharacter() = default;
    // Drops the portraits still loading and empties the four display slots.
    virtual void Cancel() = 0;
};

// The fighter portraits the menus draw. Least form: nothing is drawn; the slots only count
// how often they were emptied.
class Character final : public ICharacter {
public:
    void Cancel() override { ++cancels_; }
    int32_t GetCancelCount() const { return cancels_; }

private:
    int32_t cancels_ = 0;
};

}  // namespace Prelk::Game::Menu
