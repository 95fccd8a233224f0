// The game manual: a chapter menu over the options background and a page viewer whose pages a
// player turns, zooms and pans, each with its button guide, under the main menu's page title.
// The menu's "EIExit" ends the scene (exit 0) a frame later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"

namespace Prelk::Game {
class MainMenuTitle;
}

namespace Prelk::GameEvents {

using Game::MainMenuTitle;

inline constexpr int32_t kManualTitleId = 8;
inline constexpr int32_t kManualTitleSide = 56;
inline constexpr int32_t kManualTitlePageView = 3;
inline constexpr int32_t kManualTitleZoomed = 4;
inline constexpr const char* kManualTextFolder = "ui\\manual\\localize";
inline constexpr const char* kManualTextFile = "default.m4s";
inline constexpr const char* kManualBackground = "ui\\option\\option_bg.emz";
inline constexpr const char* kManualBackgroundMovie = "option_bg.gfx";
inline constexpr const char* kManualMenuMovie = "manual_menu.gfx";
inline constexpr const char* kManualPageMovie = "game_manual.gfx";
inline constexpr uint32_t kManualBackgroundLayer = 16;
inline constexpr uint32_t kManualMenuLayer = 26;
inline constexpr uint32_t kManualPageLayer = 36;
inline constexpr uint32_t kManualGuideRaise = 10;
// Page-turn guide kinds: L1 and R1.
inline constexpr int32_t kManualPrevPageIcon = 4;
inline constexpr int32_t kManualNextPageIcon = 6;
// Units a second a zoomed page pans.
inline constexpr float kManualPanSpeed = 400.0f;

// The manual's folder for a language index: its own, or "ENG" for languages without one and
// for indexes outside the table.
const char* ManualFolder(int32_t languageIndex);
// "ui\manual\<folder>\game_manual.emz".
std::string ManualArchive(int32_t languageIndex);
// The zoom factor "Initialize" is given: 2.0 on a wide screen, else 2.5.
float ManualZoomFactor(bool wideScreen);

// One frame's pan of a zoomed page from player 0's held buttons: against the pressed direction,
// LEFT winning over RIGHT and DOWN over UP.
struct ManualPan {
    float x = 0.0f;
    float y = 0.0f;
    bool moves = false;
};
ManualPan ManualPanFor(uint32_t held, float frameSeconds);

// What the manual asks of the running game; tests replace it.
class IManualHost {
public:
    virtual ~IManualHost() = default;
    virtual GFx::MovieHandle MakeMovie(const GFx::FileTableHandle& files,
                                       const GFx::TranslationHandle& texts, const char* name) = 0;
    virtual void AdvanceMovie(GFx::MovieHandle* movie) = 0;
    // The pads' input to a menu movie (every button, player 0, any layer).
    virtual void SendInput(GFx::MovieHandle* movie) = 0;
    virtual uint32_t HeldButtons() = 0;
    virtual float FrameSeconds() = 0;
    virtual bool IsWideScreen() = 0;
    virtual uint32_t GetDecideMask() = 0;
    virtual int32_t GetLanguageIndex() = 0;
};

class GameManual;

class GameManualMenu {
public:
    explicit GameManualMenu(GameManual* owner);
    virtual ~GameManualMenu();

    void Start(const GFx::FileTableHandle& files, const GFx::TranslationHandle& texts);
    void Update();
    void Render(uint32_t layer);
    // Back from the pages: the menu fades in again.
    void Return();
    void Finalize();

    GFx::Value OnDecide(const GFx::ValueArray& args);
    GFx::Value OnExit(const GFx::ValueArray& args);
    GFx::Value OnFadeOut(const GFx::ValueArray& args);
    GFx::MovieHandle* GetMovie() { return &movie_; }
    Navigation* GetGuide() { return guide_.get(); }

private:
    GFx::MovieHandle movie_;
    std::unique_ptr<Navigation> guide_;
    GameManual* owner_;
};

class GameManualUI {
public:
    explicit GameManualUI(GameManual* owner);
    virtual ~GameManualUI();

    void Start(const GFx::FileTableHandle& files, const GFx::TranslationHandle& texts);
    void Update();
    void Render(uint32_t layer);
    void Finalize();

    GFx::Value OnStateChanged(const GFx::ValueArray& args);
    GFx::Value OnExit(const GFx::ValueArray& args);
    // 0 page view, 1 zoomed (what the movie last reported).
    int32_t GetViewState() const { return viewState_; }
    // The page the movie shows (0 the first), -1 without the movie.
    int32_t GetPage() const;
    GFx::MovieHandle* GetMovie() { return &movie_; }
    Navigation* GetPageGuide() { return pageGuide_.get(); }
    Navigation* GetZoomGuide() { return zoomGuide_.get(); }

private:
    GFx::MovieHandle movie_;
    std::unique_ptr<Navigation> zoomGuide_;
    std::unique_ptr<Navigation> pageGuide_;
    int32_t viewState_ = 0;
    GameManual* owner_;
};

class GameManual final : public Event::EventBase {
public:
    // Null restores the running game.
    static void SetHost(IManualHost* host);
    static IManualHost* Host();
    // The running manual, null when none runs.
    static GameManual* GetRunning();

    explicit GameManual(const Event::EventCreateParam* param);
    ~GameManual() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    GameManualMenu* GetMenu() { return menu_.get(); }
    GameManualUI* GetPages() { return pages_.get(); }
    MainMenuTitle* GetTitle() { return title_.get(); }
    void RequestExit() { exitRequest_ = 1; }
    int32_t GetExitRequest() const { return exitRequest_; }
    bool HasFailed() const { return failed_; }

private:
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void Idle(Eva::EmTaskHandle*) {}
    void PostUpdate(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void Fail(const std::string& what);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    GFx::MovieHandle background_;
    Game::FlashResource resource_;
    std::unique_ptr<Game::FileUtil4GFx> backgroundFile_;
    int32_t exitRequest_ = 0;
    std::unique_ptr<MainMenuTitle> title_;
    std::unique_ptr<GameManualUI> pages_;
    std::unique_ptr<GameManualMenu> menu_;
    std::string archive_;
    int32_t postFrames_ = 0;
    bool failed_ = false;
    bool titleRequested_ = false;
};

}  // namespace Prelk::GameEvents
