// The pause-menu manager of local replay playback: the replay menu alone. It tells the replay
// scene when its menu opens and when the player continues or restarts, and remembers whether
// "exit" or "replay_save_exit" ended the pause.
#pragma once

#include <cstdint>

#include "battle/hud/pause/offline_menus.h"
#include "battle/hud/pause/panel_pause_menu_manager.h"

namespace Prelk::Game::Pause {

class IReplayOffLinePauseMenuListener {
public:
    virtual ~IReplayOffLinePauseMenuListener() = default;
    // (1, 0) when the menu opens, (0, 0) on "continue", (0, 1) on "restart".
    virtual void Notify(int32_t opened, int32_t restart) = 0;
};

class ReplayOffLinePauseMenuManager final : public PanelPauseMenuManager {
public:
    ReplayOffLinePauseMenuManager();

    void Open(int32_t player, int32_t mode) override;
    void Close() override {}
    // Flag 0 the player's own list, 1 the replay channel.
    void LoadResources(int32_t flag);
    void LoadResources() override { LoadResources(0); }
    bool IsReady() override;

    void SetListener(IReplayOffLinePauseMenuListener* listener) { listener_ = listener; }
    // 1 after "exit", 0 after "replay_save_exit", -1 before either.
    int32_t GetExitWord() const { return exitWord_; }
    ReplayOffLineMenu& GetMenu() { return menu_; }

protected:
    MenuMovie& Menu() override { return menu_; }
    void OnResult(int32_t kind) override;
    int32_t MapResult(int32_t kind) const override {
        return kind == kNotifySaveAndExit ? kResultExit : kind;
    }

private:
    ReplayOffLineMenu menu_;
    int32_t exitWord_ = -1;
    IReplayOffLinePauseMenuListener* listener_ = nullptr;
};

}  // namespace Prelk::Game::Pause
