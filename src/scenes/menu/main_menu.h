// The main menu: the way into every mode. The item movie shows the mode lists and settings pages
// and reports the player's choices; the scene keeps the page state, asks its questions through
// the dialog service, saves what the settings changed when it starts, and leaves by the exit
// code of the chosen mode with the mode's music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "online/online_services.h"
#include "scene/event_base.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/menu/main_menu_item.h"
#include "ui/navigation.h"

namespace Prelk::GameEvents {

inline constexpr uint32_t kMainMenuPriority = 0x1000000;
// The depth its guide bars are drawn at.
inline constexpr uint32_t kMainMenuGuideDepth = 255;
inline constexpr int32_t kMainMenuItemLayer = 19;
inline constexpr float kMainMenuMusicFrames = 30.0f;
inline constexpr uint32_t kMainMenuFontWatchPriority = 0x900001;
// Player 1's buttons that open the title and icon settings while the status panel shows.
inline constexpr uint32_t kMainMenuTitleSettingButton = 0x20;  // Y
inline constexpr uint32_t kMainMenuIconSettingButton = 0x10;   // X
// Frames the match validator may take before the menu says it is waiting for it.
inline constexpr int32_t kMainMenuValidateWaitFrames = 90;
// Below this measured system speed the network modes warn first.
inline constexpr float kMainMenuMinSystemSpeed = 1.0f;

// Mode kinds the item movie reports.
enum MainMenuMode : int32_t {
    kModeArcade = 0,
    kModeVersus = 1,
    kModeNetwork = 2,
    kModeChallenge = 3,
    kModeTraining = 4,
    kModePlayerData = 5,
    kModeOptions = 6,
    kModeBenchmark = 8,
    kModeQuit = 10,
    kModeBackToTop = 11,
    kModeReturnToTitle = 12,
    kModeManual = 13,
};

// What happens to the menu music as the scene leaves with an exit code.
enum class MainMenuMusic { kUnchanged, kFadeOut, kToSubMenuTrack };
MainMenuMusic MainMenuExitMusic(int32_t exitCode);

class IMainMenu : public Event::EventBase {
public:
    explicit IMainMenu(const Event::EventCreateParam* param) : EventBase(param) {}
};

inline constexpr int32_t kMainMenuBGLayer = 16;
inline constexpr int32_t kMainMenuVfxLayer = 17;
inline constexpr int32_t kMainMenuTitleLayer = 18;
inline constexpr int32_t kMainMenuStatusLayer = 20;

// What the online checks do once they pass: start arcade or training with fight requests, or
// go to the network menu.
enum MainMenuStartKind : int32_t {
    kStartNone = -1,
    kStartArcade = 1,
    kStartNetwork = 4,
    kStartTraining = 6,
};

// The measured system speed ("SYSTEM/SystemSpeed" of the settings; -1 when never measured).
float MainMenuSystemSpeed();

// A page change runs as a chain through the decorations: the old page's effect plays out, the
// background moves, the new page's effect plays in, then the page shows. The network menu and
// fight requests pass the online checks first: sign-in, being online and, for fight requests,
// the validated match record.
class MainMenu final : public IMainMenu,
                       public Game::MainMenuBGObserver,
                       public Game::MainMenuVfxObserver,
                       public Game::MainMenuItemObserver,
                       public Comsys::IOnlineStateListener {
public:
    explicit MainMenu(const Event::EventCreateParam* param);
    ~MainMenu() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    // ---- the item movie's observer ----
    void OnModeSelected(int32_t kind) override;
    void OnFightRequestDecided() override;
    void StartTraining() override;
    void StartVersus() override;
    void OnChallengeSelected(int32_t kind) override;
    int32_t GetMenuState() override { return menuState_; }

    // ---- the transition chain: the outgoing page's effect finished, the background arrived,
    // the incoming page's effect finished ----
    void OnActionOutEnd() override;
    void OnMoveEnd() override;
    void OnActionInEnd() override;

    // ---- the online state: lobby invitations are taken again once online ----
    void OnOnline() override;
    void OnOffline() override {}
    void OnStateChanged(int32_t) override {}

    int32_t GetCurrentPage() const { return currentPage_; }
    Game::MainMenuBG* GetBG() { return &bg_; }
    Game::MainMenuVfx* GetVfx() { return &vfx_; }
    Game::MainMenuTitle* GetTitle() { return &title_; }
    Game::MainMenuPlayerStatus* GetPlayerStatus() { return &status_; }
    int32_t GetCurrentList() const { return currentList_; }
    Navigation* GetGuide(int index) { return &guides_[index & 1]; }
    Game::MainMenuItem* GetItem() { return &item_; }
    // The exit code the scene left with, -1 while it runs.
    int32_t GetExitCode() const { return exitCode_; }
    // What the Flash UI's missing-font callback does: it only notes the missing font in the
    // progress data; the scene's own task later takes the callback away and tells the player.
    static void OnFontMissing();
    bool IsFontNoticeArmed() const { return fontNoticeArmed_; }
    int32_t GetStartKind() const { return startKind_; }
    // The dialogs the scene opened, in order (text id and flags).
    struct Asked {
        std::string textId;
        uint32_t flags;
    };
    const std::vector<Asked>& GetAsked() const { return asked_; }
    // Without a dialog service a question is answered by this source (tests); without one, as
    // the second button.
    using AnswerSource = int32_t (*)(const std::string& textId);
    static void SetAnswerSource(AnswerSource source);

private:
    void UpdateFirst(Eva::EmTaskHandle* handle);
    void UpdateEntry(Eva::EmTaskHandle* handle);
    void UpdateIdle(Eva::EmTaskHandle* handle);
    void WatchMissingFont(Eva::EmTaskHandle* handle);
    void UpdateDialog(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);
    void SetStep(void (MainMenu::*step)(Eva::EmTaskHandle*));
    void ChangePage();
    void StartArcadeOrTraining(bool training);
    void Leave(int32_t exitCode);
    // A question on the main dialog service; the answer goes to `then` with the menu state 1
    // meanwhile.
    void Ask(const char* textId, uint32_t flags, int32_t cursor, void (MainMenu::*then)(int32_t));
    void AnswerQuit(int32_t answer);
    void AnswerReturnToTitle(int32_t answer);
    void AnswerFightRequestRefusal(int32_t answer);
    void AnswerBackToMenu(int32_t answer);
    void AnswerBenchmarkWarning(int32_t answer);
    // The online checks before the network menu or a fight request.
    void RunNetworkChecks(bool skipBenchmarkWarning);
    void UpdateSignIn(Eva::EmTaskHandle* handle);
    void AfterSignIn();
    void ProceedOnline();
    void StartValidation();
    void UpdateValidation(Eva::EmTaskHandle* handle);
    void RefuseFightRequest();
    void Offline(const char* textId);
    // Opens a notice that needs no answer; its handle, 0 without a dialog service.
    int32_t Notify(const char* textId, uint32_t flags);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle fontWatchTask_;
    Game::MainMenuBG bg_;
    Game::MainMenuVfx vfx_;
    Game::MainMenuTitle title_;
    Game::MainMenuItem item_;
    Game::MainMenuPlayerStatus status_;
    Navigation guides_[2];
    int32_t currentPage_ = 0;
    int32_t currentList_ = 0;
    int32_t targetPage_ = -1;
    int32_t targetList_ = -1;
    int32_t menuState_ = 2;
    int32_t guideIndex_ = 0;
    int32_t dialog_ = 0;
    void (MainMenu::*answer_)(int32_t) = nullptr;
    // The dialog asked has one button but closes on the cancel buttons too (answer 1).
    bool cancelCloses_ = false;
    bool training_ = false;
    int32_t startKind_ = kStartNone;
    int32_t validateFrames_ = 0;
    int32_t waitDialog_ = 0;
    bool waitShown_ = false;
    // The refusal after a failed validation that showed no wait notice opens with its sound.
    bool refusalWithSound_ = false;
    bool listening_ = false;
    std::vector<Asked> asked_;
    bool fontNoticeArmed_ = false;
    int32_t exitCode_ = -1;
};

}  // namespace Prelk::GameEvents
