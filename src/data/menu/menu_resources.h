// Resources the menus share: the menu sound players and the fighter portraits.
#pragma once

#include <cstdint>

#include "data/menu/menu_bgm.h"

namespace Prelk::Game::Menu {

// Least form: a sound player of the select and versus screens, loaded from the start and
// silent; the screens count their uses so the player is released only once nobody holds it.
class SoundPlayer {
public:
    bool Acquire() {
        ++uses_;
        return true;
    }
    bool IsLoaded() const { return true; }
    // Plays nothing yet; false when the player is not in use.
    bool PlayBgm(int32_t /*cue*/) { return uses_ > 0; }
    bool PlaySe(int32_t /*cue*/) { return uses_ > 0; }
    bool PlayVoice(int32_t /*cue*/) { return uses_ > 0; }
    void StopBgm(int32_t /*parameter*/) {}
    void StopAll(int32_t /*parameter*/) {}
    bool IsBgmPlaying() const { return false; }
    bool IsVoicePlaying() const { return false; }
    // Releases at once; answers the fade state a real fade would take (0 when not in use).
    int32_t ReleaseWithFade(float /*length*/, int32_t mode) {
        if (uses_ == 0) return 0;
        Release(false);
        return mode == 1 ? 2 : 1;
    }
    void Release(bool force = false) {
        if (force) uses_ = 0;
        else if (uses_ > 0) --uses_;
    }
    int32_t GetUses() const { return uses_; }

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

// What the select and versus screens ask of the fighter portraits: two sides (0 left, 1 right)
// of two layers each (1 the current portrait, 0 the one before); slots 0-43 are the fighters,
// 44 the random choice, 45 the hidden opponent.
class ICharacter {
public:
    virtual ~ICharacter() = default;
    virtual void Initialize() = 0;
    virtual void ReleaseAll() = 0;
    virtual bool IsReady() = 0;
    virtual void Stop() = 0;
    virtual void Render() = 0;
    virtual void Reset() = 0;
    // Drops the portraits still loading and empties the four display slots.
    virtual void Cancel() = 0;
    virtual void Update() = 0;
    virtual void RequestPortrait(int32_t slot) = 0;
    virtual void PreloadAll() = 0;
    virtual void SetFighter(int32_t slot, int32_t side, bool dim) = 0;
    virtual void SetDim(int32_t side, int32_t layer, bool dim) = 0;
    virtual void SetVisible(bool visible, int32_t side) = 0;
    virtual void SetRect(const float rect[4], int32_t side, int32_t layer) = 0;
    virtual void SetColor(uint32_t argb, int32_t side, int32_t layer) = 0;
};

// The fighter portraits the menus draw. Least form: nothing is loaded or drawn; the slots only
// count how often they were emptied.
class Character final : public ICharacter {
public:
    void Initialize() override {}
    void ReleaseAll() override {}
    bool IsReady() override { return true; }
    void Stop() override {}
    void Render() override {}
    void Reset() override {}
    void Cancel() override { ++cancels_; }
    void Update() override {}
    void RequestPortrait(int32_t /*slot*/) override {}
    void PreloadAll() override {}
    void SetFighter(int32_t /*slot*/, int32_t /*side*/, bool /*dim*/) override {}
    void SetDim(int32_t /*side*/, int32_t /*layer*/, bool /*dim*/) override {}
    void SetVisible(bool /*visible*/, int32_t /*side*/) override {}
    void SetRect(const float /*rect*/[4], int32_t /*side*/, int32_t /*layer*/) override {}
    void SetColor(uint32_t /*argb*/, int32_t /*side*/, int32_t /*layer*/) override {}
    int32_t GetCancelCount() const { return cancels_; }

private:
    int32_t cancels_ = 0;
};

}  // namespace Prelk::Game::Menu
