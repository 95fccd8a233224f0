// The pause-menu manager interface and what its base gives every manager: the result word, the
// option background movie shown behind full-screen panels with the fighter portrait on it, and
// the black veil over the battle while the plain menu is shown. The scene that runs a battle
// owns its mode's manager; the pause unit only opens, polls and closes it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/pause/pause_menu.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Game::Pause {

class MenuPortrait;

inline constexpr const char* kOptionBackgroundArchive = "ui\\option\\option_bg.emz";
inline constexpr const char* kOptionBackgroundMovie = "option_bg.gfx";
// The UI layer of the option background and its portrait.
inline constexpr uint32_t kBackgroundLayer = 2;
// The veil over the battle: black at alpha 168 of 255, sort layer 3 in the overlay group,
// sub-group 12, order 2.
inline constexpr uint32_t kVeilColour = 0xA8000000u;
inline constexpr uint32_t kVeilSortLayer = 3;
inline constexpr uint32_t kVeilSubGroup = 12;
inline constexpr uint32_t kVeilOrder = 2;
// The render state's pass kind whose group draws over the finished frame.
inline constexpr uint32_t kOverlayPassKind = 6;

class IPauseMenuManager : public IMenu, public PauseMenuObserver {
public:
    IPauseMenuManager();
    ~IPauseMenuManager() override;
    IPauseMenuManager(const IPauseMenuManager&) = delete;
    IPauseMenuManager& operator=(const IPauseMenuManager&) = delete;

    void Close() override {}
    int32_t GetResult() override { return result_; }
    bool IsFullScreen() override { return false; }
    // Starts loading the option background.
    virtual void LoadResources();
    // Creates the background movie once its file has loaded; true once it exists.
    virtual bool IsReady();
    virtual void Hook(int32_t) {}
    // Releases the movie, the file and the portrait (once).
    virtual void UnloadResources();
    // The further per-frame steps of the managers: the scene updates and draws its manager
    // once per frame (draw after the battle); the base has none.
    virtual void UpdateInput() {}
    virtual void Draw() {}
    virtual void Update() {}
    // The panel that owns the input (0 the main menu), -1 none: what the harness reads.
    virtual int32_t GetFocus() const { return -1; }

    void Notify(int32_t, int32_t) override {}

    // The managers' draws call it first: with a full-screen panel and a background movie, the
    // background at UI layer 2 and the fighter's portrait on it (-1: none); otherwise the veil.
    void DrawBackground(int32_t fighter);

    MenuPortrait* GetPortrait() const { return portrait_.get(); }
    const GFx::MovieHandle& GetBackgroundMovie() const { return background_; }

protected:
    int32_t result_ = kResultNone;

private:
    GFx::MovieHandle background_;
    FileUtil4GFx backgroundFile_;
    std::unique_ptr<MenuPortrait> portrait_;
};

}  // namespace Prelk::Game::Pause
