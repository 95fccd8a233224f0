// The controller options page (key configuration) as the character select and the pause menus
// host it. Least form: it loads and opens at once, draws nothing and edits no layout; it takes
// its player's pad and leaves with the cancel button (back to the calling menu, state 13) or the
// start button (leave the pause menu too, state 14), and reports itself closed (8) one second
// step after that.
#pragma once

#include <cstdint>

namespace Prelk::Game {
class OptionData;
}

namespace Prelk::GameEvents {

class OptionUIController {
public:
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateOpen = 1;
    static constexpr int32_t kStateClosed = 8;
    static constexpr int32_t kStateBack = 13;
    static constexpr int32_t kStateLeave = 14;

    // With null options the page would work on its own copy of the option data.
    OptionUIController(Game::OptionData* options, int32_t player)
        : options_(options), player_(player) {}
    virtual ~OptionUIController() = default;
    OptionUIController(const OptionUIController&) = delete;
    OptionUIController& operator=(const OptionUIController&) = delete;

    virtual void LoadResources() { loaded_ = true; }
    // True once the movie exists: the hosts' ready test.
    virtual bool CreateMovie() { return loaded_; }
    virtual void Open();
    // The per-frame input step: the player's pad.
    virtual void ProcessInput();
    virtual void Render(int32_t /*layer*/) {}
    // The second per-frame step: runs the page's own states.
    virtual void Step();
    virtual void UnloadResources() { loaded_ = false; }

    // Set by the training pause menu while an online training session runs (what it changes
    // belongs to the page).
    void SetOnlineSession(bool on) { onlineSession_ = on; }
    bool IsOnlineSession() const { return onlineSession_; }

    int32_t GetState() const { return state_; }
    int32_t GetPlayer() const { return player_; }
    Game::OptionData* GetOptions() const { return options_; }

private:
    Game::OptionData* options_;
    int32_t player_;
    int32_t state_ = kStateIdle;
    bool loaded_ = false;
    bool closing_ = false;
    bool onlineSession_ = false;
};

}  // namespace Prelk::GameEvents
