// The player data scene: the player's records over the main menu's page decorations. A menu
// leads to the player record (three windows of totals), to a fighter chosen in the small
// fighter-select window and its character record (three windows with the fighter's picture and
// replay icon), to the replay channel and the local battle log; X and Y lead to the icon and
// title settings. Every part of the screen is a window in a fixed slot; a page change builds
// the incoming windows while the outgoing main window plays its closing, and one transition
// step swaps them once it has finished, after one frame drawn without the outgoing windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/menu/player_data_windows.h"
#include "ui/flash_resource.h"
#include "ui/navigation.h"

namespace Prelk::GameEvents {

class SimpleCharaSelectWindow;

inline constexpr const char* kPlayerDataArchive = "ui\\player_data\\player_data_vrim.emz";
inline constexpr const char* kPlayerDataTextFolder = "ui\\player_data\\localize";
inline constexpr int32_t kPlayerDataVfxKind = 3;
inline constexpr int32_t kPlayerDataTitle = 7;
inline constexpr int32_t kPlayerDataLayerValue = 36;
inline constexpr uint32_t kPlayerDataSubGuideDepth = 36;

// Which windows the one masked frame leaves out.
enum PlayerDataSkip : uint32_t {
    kSkipMain = 1u << 0,
    kSkipWndTitle = 1u << 1,
    kSkipPageTitle = 1u << 2,
    kSkipCharaImage = 1u << 3,
    kSkipReplayIcon = 1u << 4,
    kSkipSubGuide = 1u << 5,
    kSkipAll = 0x3Fu,
};

class PlayerData final : public Event::EventBase, public Game::MainMenuVfxObserver {
public:
    // What the state task runs.
    enum Step : int32_t {
        kStepNone = -1,
        kStepMenu = 0,
        kStepPlayerRecord = 1,
        kStepSelect = 2,
        kStepCharacterRecord = 3,
        kStepOpening = 4,
        kStepTransition = 5,
    };

    explicit PlayerData(const Event::EventCreateParam* param);
    // Whether the transition work fades the menu music out (the replay channel and the battle
    // log leave the menus' music behind; the main menu keeps it).
    static bool FadesMusic(int32_t pending) { return pending == 3 || pending == 13; }
    ~PlayerData() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    // The page effect's action 1 ended: the page has appeared.
    void OnActionInEnd() override;
    void OnActionOutEnd() override {}

    // One frame's post-update work in task order, and the render (tests and the fuzz target
    // drive a scene without a controller this way).
    void StepMainWindow();
    void StepState();
    void StepSubWindows();
    void RenderFrame();

    int32_t GetStep() const { return step_; }
    // The page shown: 0 menu, 1 player record, 2 select, 3 character record (the harness's).
    int32_t GetPageState() const { return page_; }
    int32_t GetPendingTransition() const { return pending_; }
    uint32_t GetRenderSkipMask() const { return skipMask_; }
    bool IsMaskedRender() const { return masked_; }
    int32_t GetExitCode() const { return exitCode_; }
    bool HasLeft() const { return left_; }
    int32_t GetLastResult() const { return lastResult_; }
    bool IsPanelActive() const;
    IPlayerDataUI* GetMainWindow() { return main_.get(); }
    IPlayerDataUI* GetPendingMainWindow() { return pendingMain_.get(); }
    IPlayerDataUI* GetWindowTitle() { return wndTitle_.get(); }
    IPlayerDataUI* GetNextWindowTitle() { return nextWndTitle_.get(); }
    IPlayerDataUI* GetPageTitle() { return pageTitle_.get(); }
    IPlayerDataUI* GetCharaImage() { return charaImage_.get(); }
    IPlayerDataUI* GetNextCharaImage() { return nextCharaImage_.get(); }
    IPlayerDataUI* GetReplayIcon() { return replayIcon_.get(); }
    IPlayerDataUI* GetNextReplayIcon() { return nextReplayIcon_.get(); }
    IPlayerDataUI* GetBackground() { return background_.get(); }
    Navigation* GetSubGuide() { return subGuide_.get(); }
    Navigation* GetNextSubGuide() { return nextSubGuide_.get(); }
    Navigation* GetMainGuide(int index) { return index == 0 ? &guideA_ : &guideB_; }
    SimpleCharaSelectWindow* GetSelectWindow() { return select_.get(); }
    Game::MainMenuPlayerStatus* GetStatus() { return &status_; }
    // The windows drawn by the last RenderFrame, as bits of PlayerDataSkip (the pending main
    // window and the next-slot windows are not among them).
    uint32_t GetLastDrawn() const { return lastDrawn_; }
    // The fighter (sort key) the character record shows, -1 off that page.
    int32_t GetShownSortKey() const;
    // The page text of the main window when it is a record window; empty otherwise.
    std::string GetShownText() const;

private:
    void RunUpdate(Eva::EmTaskHandle*) {}
    void RunRender(Eva::EmTaskHandle*) { RenderFrame(); }
    void RunMainWindow(Eva::EmTaskHandle*) { StepMainWindow(); }
    void RunState(Eva::EmTaskHandle*) { StepState(); }
    void RunSubWindows(Eva::EmTaskHandle*) { StepSubWindows(); }

    void OpeningStep();
    void MenuState();
    void PageState();
    void TransitionStep();
    void StartTransition();
    void Leave(intptr_t word1);
    void SetPanelActive(bool active);
    bool PanelShown() const;
    Navigation* MainGuide();

    // The openers: each fills empty slots and stops at the first occupied one.
    void OpenPlayerRecordFromMenu();
    void OpenSelectFromMenu();
    void OpenMenuFromPage();
    void OpenCharacterRecord();
    void BackToSelect();
    void OpenNextRecordWindow(bool characterRecord);
    void OpenNextFighter();

    void SwapMain();
    std::unique_ptr<Navigation> BuildSubGuide(int32_t page);
    template <class W>
    std::unique_ptr<IPlayerDataUI> MakeWindow(const PlayerDataPageParam* param);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle mainTask_;
    Eva::EmTaskHandle stateTask_;
    Eva::EmTaskHandle subTask_;

    Game::FlashResource resource_;
    std::unique_ptr<SimpleCharaSelectWindow> select_;
    Game::MainMenuVfx vfx_;
    Game::MainMenuTitle title_;
    Game::MainMenuPlayerStatus status_;

    int32_t exitCode_ = 0;
    int32_t pending_ = 0;
    int32_t step_ = kStepNone;
    int32_t page_ = kStepMenu;
    int32_t lastResult_ = 0;
    uint32_t skipMask_ = 0;
    uint32_t lastDrawn_ = 0;
    bool masked_ = false;
    bool mainRunning_ = false;
    bool subRunning_ = false;
    bool left_ = false;
    bool started_ = false;

    std::unique_ptr<IPlayerDataUI> main_;
    std::unique_ptr<IPlayerDataUI> pendingMain_;
    std::unique_ptr<IPlayerDataUI> pageTitle_;
    std::unique_ptr<IPlayerDataUI> wndTitle_;
    std::unique_ptr<IPlayerDataUI> nextWndTitle_;
    std::unique_ptr<IPlayerDataUI> charaImage_;
    std::unique_ptr<IPlayerDataUI> nextCharaImage_;
    std::unique_ptr<IPlayerDataUI> replayIcon_;
    std::unique_ptr<IPlayerDataUI> nextReplayIcon_;
    std::unique_ptr<Navigation> subGuide_;
    std::unique_ptr<Navigation> nextSubGuide_;
    Navigation guideA_;
    Navigation guideB_;
    std::unique_ptr<IPlayerDataUI> background_;
};

}  // namespace Prelk::GameEvents
