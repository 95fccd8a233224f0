// The player data scene.
#include "scenes/menu/player_data.h"

#include <new>
#include <string>

#include "data/menu/menu_resources.h"
#include "data/menu/simple_chara_select_window.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"
#include "input/pad_types.h"
#include "scene/event_controller.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {

// The update, render and main window tasks use this value as it is; the state task adds 1 and the
// sub window task adds 2.
constexpr uint32_t kTaskPriority = 0x1000000;
constexpr uint32_t kMainGuideDepth = 255;
constexpr int32_t kSelectMode = 2;
constexpr int32_t kSubMenuTrack = 1;
constexpr float kMusicFrames = 30.0f;
constexpr int32_t kTitleBackIn = 3;
constexpr int32_t kTitleBackOut = 4;
constexpr uint32_t kButtonX = 0x10;
constexpr uint32_t kButtonY = 0x20;
constexpr int32_t kSettingSe = 8;

// The pages a sub guide is built for.
enum GuidePage : int32_t { kGuidePlayerRecord, kGuideSelect, kGuideCharacterRecord };

// Sets the member function a task runs, or takes it away when step is null, which leaves the task
// registered but idle. A null handle is left alone. Callers passing nullptr must name T
// explicitly, because it cannot be deduced from a null member pointer.
template <class T>
void Install(Eva::EmTaskHandle* handle, T* owner, void (T::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull())
        handle->SetFunctor(step != nullptr ? new (std::nothrow) Eva::EmTaskFunctor<T>(owner, step)
                                           : nullptr);
}

// Gives null when the root services or the menu sounds are absent, so callers test the result and
// the scene can run without music.
Game::Menu::MenuBgm* Music() {
    IRootServices* root = GetRootServices();
    Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr;
    return sounds != nullptr ? sounds->GetMenuBgm() : nullptr;
}

// Release comes before the delete, and an empty slot is accepted, so slots can be dropped without
// asking whether the page ever filled them.
void Drop(std::unique_ptr<IPlayerDataUI>& slot) {
    if (slot != nullptr) slot->Release();
    slot.reset();
}

// The next one takes the current one's place, when there is a next one.
void SwapPair(std::unique_ptr<IPlayerDataUI>& current, std::unique_ptr<IPlayerDataUI>& next) {
    if (next == nullptr) return;
    Drop(current);
    current = std::move(next);
}

// The same exchange for guide bars, which are unloaded instead of released. An empty next leaves
// the current bar in place.
void SwapPair(std::unique_ptr<Navigation>& current, std::unique_ptr<Navigation>& next) {
    if (next == nullptr) return;
    if (current != nullptr) current->Unload();
    current = std::move(next);
}

void DropGuide(std::unique_ptr<Navigation>& guide) {
    if (guide != nullptr) guide->Unload();
    guide.reset();
}

void Tell(IPlayerDataUI* window, const char* text) {
    if (window != nullptr) window->Signal(PlayerDataSignal::Text(text));
}

void UpdateWindow(IPlayerDataUI* window) {
    if (window != nullptr) window->Update();
}

// A window whose bit is in skip is not drawn. The bit is reported in drawn just when the window
// also has a movie, so drawing a window without one leaves no trace there.
void DrawWindow(IPlayerDataUI* window, uint32_t bit, uint32_t skip, uint32_t* drawn) {
    if (window == nullptr || (skip & bit) != 0) return;
    window->Draw();
    if (window->HasMovie()) *drawn |= bit;
}

}  // namespace

PlayerData::PlayerData(const Event::EventCreateParam* param) : EventBase(param) {}

// Finalize may already have run by now. The slots are then empty, and started_ keeps the music
// from being cross-faded a second time.
PlayerData::~PlayerData() {
    Finalize();
}

// Requests the loading of the scene's parts; IsInitialized is then polled until they are ready.
// The character select is created once and kept for the life of the scene, since each select page
// borrows it.
void PlayerData::Initialize() {
    if (select_ == nullptr) {
        select_.reset(new (std::nothrow) SimpleCharaSelectWindow(kSelectMode));
        if (select_ != nullptr) select_->LoadResources();
    }
    resource_.AddLocalizedTextTable(kPlayerDataTextFolder, "player_data_tu03.m4s");
    resource_.Load(kPlayerDataArchive, kPlayerDataTextFolder, "default.m4s", nullptr);
    vfx_.Load(kPlayerDataVfxKind, 0);
    title_.Load(kPlayerDataTitle, kPlayerDataLayerValue);
    status_.Load(kPlayerDataLayerValue);
    IRootServices* root = GetRootServices();
    NavigationResource* guides = root != nullptr ? root->GetNavigationResource() : nullptr;
    guideA_.Load(guides);
    guideB_.Load(guides);
    if (Game::Menu::MenuBgm* music = Music()) music->Load();
}

int PlayerData::IsInitialized() {
    // Each part is asked every time, so that all of them go on loading meanwhile.
    const bool parts[] = {vfx_.IsReady(), select_ != nullptr && select_->IsLoaded(),
                          resource_.IsLoaded(), title_.IsReady(), status_.IsReady()};
    for (bool ready : parts)
        if (!ready) return 0;
    // Music that failed does not hold the scene (it runs silently), as on the main menu.
    Game::Menu::MenuBgm* music = Music();
    // Missing music counts as ready, just as failed music does.
    return music == nullptr || music->IsLoaded() || music->HasFailed() ? 1 : 0;
}

// Builds the windows and registers the tasks, but leaves the menu inert. The main and sub window
// tasks get no function yet, and the panel stays off until the opening effect ends in
// OnActionInEnd. Without a parent controller no tasks are added.
void PlayerData::Start() {
    Event::AnnounceSceneStart(GetName());
    CsSys::SetPresenceState(0, 1);
    main_.reset(new (std::nothrow) PlayerDataUIMenu(&resource_));
    background_.reset(new (std::nothrow) PlayerDataUITransparentBG(&resource_));
    if (background_ != nullptr) background_->Create(nullptr);
    Event::IEventController* owner = GetParentController();
    if (owner != nullptr) {
        owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
        owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
        owner->AddPostUpdateTask(&mainTask_, kTaskPriority, 0, 0, "POST UPDATE (MAIN WINDOW)");
        // StepState acts on lastResult_, which StepMainWindow stores. Keeping the window, state
        // and sub window steps in separate tasks lets OnActionInEnd and Leave switch them one by
        // one.
        owner->AddPostUpdateTask(&stateTask_, kTaskPriority + 1, 0, 0, "POST UPDATE (STATE)");
        owner->AddPostUpdateTask(&subTask_, kTaskPriority + 2, 0, 0, "POST UPDATE (SUB WINDOW)");
        Install(&updateTask_, this, &PlayerData::RunUpdate);
        Install(&renderTask_, this, &PlayerData::RunRender);
        Install(&stateTask_, this, &PlayerData::RunState);
    }
    // The first state step then creates the main window and requests the opening effect.
    step_ = kStepOpening;
    vfx_.Start(owner);
    title_.Start(owner);
    status_.Start(owner);
    SetPanelActive(false);
    static constexpr struct {
        int32_t icon;  // -1: a line break
        const char* text;
    } kGuideA[] = {{Navigation::kDecide, "ID_NAV_0000"}, {Navigation::kCancel, "ID_NAV_0001"},
                   {6, "ID_NAV_0003"}, {-1, nullptr}, {2, "ID_NAV_0004"}, {3, "ID_NAV_0005"}},
      kGuideB[] = {{Navigation::kDecide, "ID_NAV_0000"}, {Navigation::kCancel, "ID_NAV_0001"},
                   {6, "ID_NAV_0002"}};
    // Rebuilds a bar from its table, where an icon below 0 breaks the line. Bar A becomes three
    // entries, a break and two more; bar B is a single line of three.
    const auto fill = [](Navigation& guide, const auto& items) {
        guide.Clear();
        for (const auto& item : items) {
            if (item.icon < 0) {
                guide.AddNewLine();
                continue;
            }
            guide.AddIcon(item.icon);
            guide.AddText(item.text);
        }
        guide.Apply();
    };
    fill(guideA_, kGuideA);
    fill(guideB_, kGuideB);
    if (Game::Menu::MenuBgm* music = Music()) {
        music->CrossFadeTo(kSubMenuTrack, kMusicFrames);
        music->Play(kSubMenuTrack);
    }
    // Tells Finalize that the menu music was switched and has to be faded back.
    started_ = true;
}

// The step is cleared before the effect is requested. In the other order, a callback made from
// inside RequestAction would have its kStepMenu overwritten, and the scene would stay idle.
void PlayerData::OpeningStep() {
    if (main_ != nullptr) main_->Create(nullptr);
    step_ = kStepNone;
    vfx_.RequestAction(Game::kMainMenuVfxIn, this);
}

// Called when the opening effect has ended: brings in the title, the guide bar and, if enabled,
// the status panel, then lets the windows run. In this scene Fade(0) and RequestVisibility(0)
// bring something in, and 1 takes it out.
void PlayerData::OnActionInEnd() {
    if (PanelShown()) status_.RequestVisibility(0);
    SetPanelActive(true);
    title_.RequestTitle(kPlayerDataTitle, kTitleBackIn);
    MainGuide()->Fade(0);
    mainRunning_ = true;
    subRunning_ = true;
    step_ = kStepMenu;
    // page_ remembers the settled page while step_ passes through the transition, so that a
    // transition without a waiting page can return to it.
    page_ = kStepMenu;
    Install(&mainTask_, this, &PlayerData::RunMainWindow);
    Install(&subTask_, this, &PlayerData::RunSubWindows);
}

bool PlayerData::IsPanelActive() const {
    return status_.IsButtonEnabled();
}

void PlayerData::SetPanelActive(bool active) {
    status_.SetButtonEnabled(active);
}

// Without progress data the panel counts as hidden, which also selects guide bar B.
bool PlayerData::PanelShown() const {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr && progress->GetStatusPanelFlag() == 1;
}

// Bar A goes with a shown panel and bar B with a hidden one. The choice is made anew on each call,
// so it follows a change of the flag.
Navigation* PlayerData::MainGuide() {
    return PanelShown() ? &guideA_ : &guideB_;
}

// ---- per frame ----

void PlayerData::StepMainWindow() {
    if (!mainRunning_) return;
    UpdateWindow(background_.get());
    // The current window's result is what drives StepState. The waiting window is updated too, so
    // its entry can play, but its result is ignored until it becomes the main one.
    if (main_ != nullptr) lastResult_ = main_->Update();
    UpdateWindow(pendingMain_.get());
}

// Leaving and arriving windows are both updated, so their animations overlap during a page change.
// The main guides run here as well, even while faded out.
void PlayerData::StepSubWindows() {
    if (!subRunning_) return;
    UpdateWindow(wndTitle_.get());
    UpdateWindow(pageTitle_.get());
    UpdateWindow(charaImage_.get());
    UpdateWindow(replayIcon_.get());
    if (subGuide_ != nullptr) subGuide_->Update();
    UpdateWindow(nextWndTitle_.get());
    UpdateWindow(nextCharaImage_.get());
    UpdateWindow(nextReplayIcon_.get());
    if (nextSubGuide_ != nullptr) nextSubGuide_->Update();
    guideA_.Update();
    guideB_.Update();
}

// The three pages share one handler that looks at step_ again. kStepNone falls to the default,
// which keeps the scene still during the opening effect and after leaving.
void PlayerData::StepState() {
    switch (step_) {
    case kStepOpening: OpeningStep(); break;
    case kStepMenu: MenuState(); break;
    case kStepPlayerRecord:
    case kStepSelect:
    case kStepCharacterRecord: PageState(); break;
    case kStepTransition: TransitionStep(); break;
    default: break;
    }
}

// Draws the current windows through the skip mask and the waiting ones regardless of it. In the
// frame where a closing window finishes, the old picture is thus left out while its replacement is
// already on screen.
void PlayerData::RenderFrame() {
    const uint32_t skip = masked_ ? skipMask_ : 0;
    uint32_t drawn = 0;
    DrawWindow(main_.get(), kSkipMain, skip, &drawn);
    if (pendingMain_ != nullptr) pendingMain_->Draw();
    DrawWindow(wndTitle_.get(), kSkipWndTitle, skip, &drawn);
    if (nextWndTitle_ != nullptr) nextWndTitle_->Draw();
    DrawWindow(pageTitle_.get(), kSkipPageTitle, skip, &drawn);
    DrawWindow(charaImage_.get(), kSkipCharaImage, skip, &drawn);
    if (nextCharaImage_ != nullptr) nextCharaImage_->Draw();
    DrawWindow(replayIcon_.get(), kSkipReplayIcon, skip, &drawn);
    if (nextReplayIcon_ != nullptr) nextReplayIcon_->Draw();
    if (subGuide_ != nullptr && (skip & kSkipSubGuide) == 0) {
        subGuide_->Render(kPlayerDataSubGuideDepth);
        drawn |= kSkipSubGuide;
    }
    if (nextSubGuide_ != nullptr) nextSubGuide_->Render(kPlayerDataSubGuideDepth);
    guideA_.Render(kMainGuideDepth);
    guideB_.Render(kMainGuideDepth);
    if (background_ != nullptr) background_->Draw();
    // Records which maskable parts were drawn in this frame; the waiting windows do not appear in
    // it.
    lastDrawn_ = drawn;
    if (masked_) {
        // One frame only.
        masked_ = false;
        skipMask_ = 0;
    }
}

// ---- states ----

void PlayerData::StartTransition() {
    // The mask was prepared when the page was opened and takes effect only now. The exchange
    // itself follows in the next state step, after one masked frame.
    masked_ = true;
    step_ = kStepTransition;
}

// Handles the top menu. Most choices take two stages: the window first reports the choice, which
// sets pending_ and perhaps an exit code, and later reports kPdFinished, which starts the
// transition. For example, kPdExit stores exit code 0 and work 2, and TransitionStep leaves the
// scene once the window has closed.
void PlayerData::MenuState() {
    if (IsPanelActive()) {
        const uint32_t pressed = PanelShown() ? Game::GetPadTrigger(0, Pad::kInputLayerFree) : 0;
        // The whole trigger value is compared, so X and Y pressed together (0x30) match neither
        // and open nothing.
        if (pressed == kButtonX || pressed == kButtonY) {
            // The icon and title settings come back here through their first user word.
            if (main_ != nullptr) main_->Signal(PlayerDataSignal::None());
            exitCode_ = pressed == kButtonY ? 2 : 3;
            pending_ = pressed == kButtonY ? 4 : 5;
            // Goes to the transition without StartTransition, so no frame is masked. The windows
            // are stopped at once, and the scene leaves in the next state step without waiting for
            // a closing animation.
            step_ = kStepTransition;
            mainRunning_ = false;
            subRunning_ = false;
            Install<PlayerData>(&mainTask_, this, nullptr);
            Install<PlayerData>(&subTask_, this, nullptr);
            Game::Sound::PlayGameSe(kSettingSe, 0);
            return;
        }
        // The panel can be switched while the menu is open; the two guide bars then trade places
        // to match it.
        const int32_t change = status_.GetLastChange();
        if (change == Game::MainMenuPlayerStatus::kJustShown) {
            guideA_.Fade(0);
            guideB_.Fade(1);
        } else if (change == Game::MainMenuPlayerStatus::kJustHidden) {
            guideA_.Fade(1);
            guideB_.Fade(0);
        }
    }
    // A page already waiting to come in wins: another page's result would swap in the waiting
    // window under the other page's state.
    const bool waiting = pendingMain_ != nullptr;
    // While a page waits, the two results that open pages are turned into nothing. Exits and
    // kPdFinished still pass, and the latter is what brings the waiting page in.
    switch (waiting && (lastResult_ == kPdPlayerRecord || lastResult_ == kPdCharacterSelect)
                ? kPdNothing
                : lastResult_) {
    case kPdExit:
        SetPanelActive(false);
        exitCode_ = 0;
        pending_ = 2;
        break;
    case kPdPlayerRecord:
        SetPanelActive(false);
        OpenPlayerRecordFromMenu();
        pending_ = 0;
        // Set here but unused until StartTransition raises masked_, so the menu remains visible
        // while it closes.
        skipMask_ = kSkipMain;
        break;
    case kPdCharacterSelect:
        SetPanelActive(false);
        OpenSelectFromMenu();
        pending_ = 1;
        skipMask_ = kSkipMain;
        break;
    case kPdReplayChannel:
        SetPanelActive(false);
        exitCode_ = 1;
        pending_ = 3;
        break;
    case kPdBattleLog:
        SetPanelActive(false);
        exitCode_ = 4;
        pending_ = 13;
        break;
    case kPdFinished: StartTransition(); break;
    default: break;
    }
}

// Works like the menu state for the three pages: a result opens the next window and notes the work
// in pending_, and kPdFinished carries it out. The skip mask chosen with each work names the
// current parts that must disappear when the exchange begins.
void PlayerData::PageState() {
    const int32_t result = lastResult_;
    if (result == kPdFinished) {
        if (pendingMain_ != nullptr) {
            StartTransition();
        } else if (step_ == kStepSelect && main_ != nullptr) {
            // The select closed on a decision that opened nothing: it opens again.
            main_->Create(nullptr);
        }
        return;
    }
    // Every other result opens a page: one already waiting wins (see the menu state).
    if (pendingMain_ != nullptr) return;
    switch (step_) {
    case kStepPlayerRecord:
        if (result == kPdBack) {
            OpenMenuFromPage();
            pending_ = 7;
            // Going back to the menu drops the two titles and the sub guide, so they are hidden
            // along with the main window.
            skipMask_ = kSkipMain | kSkipWndTitle | kSkipPageTitle | kSkipSubGuide;
        } else if (result == kPdNextPlayerWnd) {
            OpenNextRecordWindow(false);
            pending_ = 6;
            skipMask_ = kSkipMain | kSkipWndTitle;
        }
        break;
    case kStepSelect:
        if (result == kPdBack) {
            OpenMenuFromPage();
            pending_ = 9;
            // The select has no window title or page title of its own, so there are fewer parts to
            // hide than on the way back from the player record.
            skipMask_ = kSkipMain | kSkipSubGuide;
        } else if (result == kPdFighterChosen) {
            // A decision on no fighter opens nothing: the select stays.
            if (main_ == nullptr || main_->GetSelection() < 0) break;
            OpenCharacterRecord();
            pending_ = 8;
            skipMask_ = kSkipMain | kSkipSubGuide;
        }
        break;
    case kStepCharacterRecord:
        if (result == kPdBack) {
            BackToSelect();
            pending_ = 12;
            skipMask_ = kSkipAll;
        } else if (result == kPdNextCharaWnd) {
            OpenNextRecordWindow(true);
            pending_ = 10;
            skipMask_ = kSkipMain | kSkipWndTitle;
        } else if (result == kPdNextChara) {
            OpenNextFighter();
            pending_ = 11;
            skipMask_ = kSkipMain | kSkipCharaImage | kSkipReplayIcon;
        }
        break;
    default: break;
    }
}

// The old window is released before the new one moves in, and the new one is told by the value 1
// that it is now the main window. With no waiting window this would leave main_ empty, so
// TransitionStep checks for one first.
void PlayerData::SwapMain() {
    Drop(main_);
    main_ = std::move(pendingMain_);
    if (main_ != nullptr) main_->Signal(PlayerDataSignal::Value(1));
}

// Carries out the work in pending_, one state step after the old window finished. Works 2, 3, 4, 5
// and 13 leave the scene; the others move waiting windows into the current slots and settle on a
// new page.
void PlayerData::TransitionStep() {
    int32_t next = kStepNone;
    const bool swaps = pending_ != 2 && pending_ != 3 && pending_ != 4 && pending_ != 5 &&
                       pending_ != 13;
    if (swaps && pendingMain_ == nullptr) {
        // A closing nobody asked for: no page waits, so the scene stays where it is.
        step_ = page_;
        return;
    }
    switch (pending_) {
    case 0:
        SwapMain();
        next = kStepPlayerRecord;
        break;
    case 1:
        SwapMain();
        next = kStepSelect;
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 13:
        // The setting scenes and the replay channel come back here through the first word.
        Leave(pending_ == 2 || pending_ == 13 ? 0 : 2);
        if (FadesMusic(pending_))
            if (Game::Menu::MenuBgm* music = Music()) music->FadeOut(kMusicFrames);
        return;
    case 6:
    case 10:
        // Paging between record windows replaces the window and its title, while the page title,
        // portrait and sub guide stay. Works 6 and 10 differ just in the state they return to.
        SwapMain();
        SwapPair(wndTitle_, nextWndTitle_);
        next = pending_ == 6 ? kStepPlayerRecord : kStepCharacterRecord;
        break;
    case 7:
    case 9:
        SetPanelActive(true);
        SwapMain();
        // OpenMenuFromPage has already faded this bar out. It is kept when another bar is waiting.
        if (nextSubGuide_ == nullptr) DropGuide(subGuide_);
        if (pending_ == 7) {
            Drop(wndTitle_);
            Drop(pageTitle_);
        }
        next = kStepMenu;
        break;
    case 8:
        // The character record's titles, portrait and replay icon were built straight into their
        // current slots, so just the main window and the guide need exchanging.
        SwapMain();
        SwapPair(subGuide_, nextSubGuide_);
        next = kStepCharacterRecord;
        break;
    case 11:
        SwapMain();
        SwapPair(charaImage_, nextCharaImage_);
        SwapPair(replayIcon_, nextReplayIcon_);
        next = kStepCharacterRecord;
        break;
    case 12:
        // The select shows neither titles nor portrait, so those are dropped with no successor;
        // the guide does have one.
        SwapMain();
        SwapPair(subGuide_, nextSubGuide_);
        Drop(wndTitle_);
        Drop(pageTitle_);
        Drop(charaImage_);
        Drop(replayIcon_);
        next = kStepSelect;
        break;
    default:
        // No other work exists: stay where the scene is.
        next = page_;
        break;
    }
    // Both change together, so page_ names the new page only after its windows are in place.
    step_ = next;
    page_ = next;
}

// Hands the exit code and first word to the controller, if there is one, and then brings the scene
// to rest. The state task loses its function too, so no second exit can come from it. The tasks
// themselves stay registered until Stop kills them.
void PlayerData::Leave(intptr_t word1) {
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(exitCode_, word1, 0, 0, 1);
    left_ = true;
    step_ = kStepNone;
    mainRunning_ = false;
    subRunning_ = false;
    Install<PlayerData>(&stateTask_, this, nullptr);
    Install<PlayerData>(&mainTask_, this, nullptr);
    Install<PlayerData>(&subTask_, this, nullptr);
    SetPanelActive(false);
}

// ---- openers ----

template <class W>
std::unique_ptr<IPlayerDataUI> PlayerData::MakeWindow(const PlayerDataPageParam* param) {
    // The window is created at once, so it can play its entry while the old one closes. A failed
    // allocation gives null, which the openers store as an empty slot.
    std::unique_ptr<IPlayerDataUI> window(new (std::nothrow) W(&resource_));
    if (window != nullptr) window->Create(param);
    return window;
}

// Builds one of three bars and starts fading it in. The select gets decide and cancel; the player
// record gets icon 10 and cancel; the character record puts icons 4 and 6 between those two. A
// failed allocation returns null.
std::unique_ptr<Navigation> PlayerData::BuildSubGuide(int32_t page) {
    std::unique_ptr<Navigation> guide(new (std::nothrow) Navigation());
    if (guide == nullptr) return guide;
    IRootServices* root = GetRootServices();
    guide->Load(root != nullptr ? root->GetNavigationResource() : nullptr);
    guide->Clear();
    const auto add = [&guide](int32_t icon, const char* text) {
        guide->AddIcon(icon);
        guide->AddText(text);
    };
    if (page == kGuideSelect) {
        add(Navigation::kDecide, "ID_NAV_0000");
    } else {
        add(10, "ID_NAV_0047");
        if (page == kGuideCharacterRecord) {
            add(4, "/");
            add(6, "ID_NAV_0018");
        }
    }
    add(Navigation::kCancel, "ID_NAV_0001");
    guide->Apply();
    guide->Fade(0);
    return guide;
}

// Fills pendingMain_ while the menu is still closing. The titles go straight into the current
// slots, since the menu has none to replace. If either title is already there, the steps after it
// are left out as well.
void PlayerData::OpenPlayerRecordFromMenu() {
    if (pendingMain_ != nullptr) return;
    const PlayerDataPageParam param{};
    pendingMain_ = MakeWindow<PlayerDataUIPlayerRecord>(&param);
    status_.RequestVisibility(1);
    SetPanelActive(false);
    if (wndTitle_ != nullptr || pageTitle_ != nullptr) return;
    wndTitle_ = MakeWindow<PlayerDataUIWndTitle>(&param);
    pageTitle_ = MakeWindow<PlayerDataUIPageTitle>(&param);
    title_.RequestTitle(kPlayerDataTitle, kTitleBackOut);
    // The page's own bar replaces the main guide: one fades in as the other fades out.
    if (subGuide_ == nullptr && nextSubGuide_ == nullptr) {
        subGuide_ = BuildSubGuide(kGuidePlayerRecord);
        MainGuide()->Fade(1);
    }
    Tell(background_.get(), "FADEIN");
}

void PlayerData::OpenSelectFromMenu() {
    if (pendingMain_ != nullptr) return;
    // The page borrows the scene's single select window through a plain pointer, so select_ has to
    // outlive it.
    pendingMain_.reset(new (std::nothrow) PlayerDataUISimpleCharacterSelect(select_.get()));
    // Coming from the menu, the cursor starts on the fighter whose sort key is 0.
    const PlayerDataPageParam param{0, Game::FindFighterBySortKey(0), 0, 0, 0, 0};
    if (pendingMain_ != nullptr) pendingMain_->Create(&param);
    title_.RequestTitle(kPlayerDataTitle, kTitleBackOut);
    if (subGuide_ == nullptr && nextSubGuide_ == nullptr) {
        subGuide_ = BuildSubGuide(kGuideSelect);
        MainGuide()->Fade(1);
    }
    status_.RequestVisibility(1);
    SetPanelActive(false);
    Tell(background_.get(), "FADEIN");
}

// Returns to the menu from the player record or the select. Parts the page does not have are empty
// slots, which Tell ignores, so one routine serves both pages.
void PlayerData::OpenMenuFromPage() {
    if (pendingMain_ != nullptr) return;
    pendingMain_.reset(new (std::nothrow) PlayerDataUIMenu(&resource_));
    if (pendingMain_ != nullptr) pendingMain_->Create(nullptr);
    Tell(charaImage_.get(), "BACK_OUT");
    Tell(wndTitle_.get(), "BACK_OUT");
    Tell(replayIcon_.get(), "BACK_OUT");
    title_.RequestTitle(kPlayerDataTitle, kTitleBackIn);
    // With another bar already waiting, the guide, panel, page title and background are left as
    // they are.
    if (nextSubGuide_ != nullptr) return;
    MainGuide()->Fade(0);
    if (subGuide_ != nullptr) subGuide_->Fade(1);
    if (PanelShown()) status_.RequestVisibility(0);
    if (pageTitle_ != nullptr) pageTitle_->Signal(PlayerDataSignal::None());
    Tell(background_.get(), "FADEOUT");
}

// The caller must have checked that main_ exists and that its selection is not negative, because
// both are used here directly. The parts are then built in a fixed chain, and the first slot found
// occupied ends it.
void PlayerData::OpenCharacterRecord() {
    if (pendingMain_ != nullptr) return;
    const PlayerDataPageParam param{1, 0, Game::GetFighterSortKey(main_->GetSelection()), 0, 0, 0};
    pendingMain_ = MakeWindow<PlayerDataUICharacterRecord>(&param);
    if (wndTitle_ != nullptr) return;
    wndTitle_ = MakeWindow<PlayerDataUIWndTitle>(&param);
    if (charaImage_ != nullptr) return;
    charaImage_ = MakeWindow<PlayerDataUICharaImage>(&param);
    if (replayIcon_ != nullptr) return;
    replayIcon_ = MakeWindow<PlayerDataUIReplayIcon>(&param);
    if (pageTitle_ != nullptr) return;
    pageTitle_ = MakeWindow<PlayerDataUIPageTitle>(&param);
    if (nextSubGuide_ != nullptr) return;
    // The select's bar is still on screen, so the new one waits in the next slot until work 8
    // exchanges them.
    nextSubGuide_ = BuildSubGuide(kGuideCharacterRecord);
    if (subGuide_ != nullptr) subGuide_->Fade(1);
}

void PlayerData::BackToSelect() {
    if (pendingMain_ != nullptr || main_ == nullptr || main_->GetPageParam() == nullptr) return;
    // Turns the record's sort key back into a fighter, so that the select reopens on the one being
    // viewed, including after paging through several.
    const int32_t fighter = Game::FindFighterBySortKey(main_->GetPageParam()->sortKey);
    pendingMain_.reset(new (std::nothrow) PlayerDataUISimpleCharacterSelect(select_.get()));
    const PlayerDataPageParam param{0, fighter, 0, 0, 0, 0};
    if (pendingMain_ != nullptr) pendingMain_->Create(&param);
    Tell(charaImage_.get(), "BACK_OUT");
    Tell(wndTitle_.get(), "BACK_OUT");
    Tell(replayIcon_.get(), "BACK_OUT");
    if (pageTitle_ != nullptr) pageTitle_->Signal(PlayerDataSignal::None());
    if (nextSubGuide_ != nullptr) return;
    nextSubGuide_ = BuildSubGuide(kGuideSelect);
    if (subGuide_ != nullptr) subGuide_->Fade(1);
}

// Opens the neighbouring window of the same record. The page parameters are copied from the
// current window, and the scroll position returns to 0 because the new window has different
// contents.
void PlayerData::OpenNextRecordWindow(bool characterRecord) {
    if (pendingMain_ != nullptr || main_ == nullptr || main_->GetPageParam() == nullptr) return;
    PlayerDataPageParam param = *main_->GetPageParam();
    param.scrollX = 0;
    param.scrollY = 0;
    if (characterRecord)
        pendingMain_ = MakeWindow<PlayerDataUICharacterRecord>(&param);
    else
        pendingMain_ = MakeWindow<PlayerDataUIPlayerRecord>(&param);
    if (nextWndTitle_ != nullptr) return;
    nextWndTitle_ = MakeWindow<PlayerDataUIWndTitle>(&param);
    // Direction 0 makes the old title leave in reverse, any other value forwards.
    Tell(wndTitle_.get(), param.direction == 0 ? "BACK_OUT_REVERSE" : "BACK_OUT");
}

void PlayerData::OpenNextFighter() {
    if (pendingMain_ != nullptr || main_ == nullptr || main_->GetPageParam() == nullptr) return;
    // Here the parameters are passed on whole, scroll position included, unlike when changing the
    // record window. The window title stays, since the same kind of record is shown for another
    // fighter.
    const PlayerDataPageParam param = *main_->GetPageParam();
    pendingMain_ = MakeWindow<PlayerDataUICharacterRecord>(&param);
    if (nextCharaImage_ != nullptr) return;
    nextCharaImage_ = MakeWindow<PlayerDataUICharaImage>(&param);
    if (nextReplayIcon_ != nullptr) return;
    nextReplayIcon_ = MakeWindow<PlayerDataUIReplayIcon>(&param);
    const char* action = param.direction == 0 ? "BACK_OUT_REVERSE" : "BACK_OUT";
    Tell(charaImage_.get(), action);
    Tell(replayIcon_.get(), action);
}

// ---- queries ----

int32_t PlayerData::GetShownSortKey() const {
    // Answers -1 unless the character record is the settled page. During a transition page_ still
    // names the old page, so the answer changes once the exchange is done.
    if (page_ != kStepCharacterRecord || main_ == nullptr || main_->GetPageParam() == nullptr)
        return -1;
    return main_->GetPageParam()->sortKey;
}

std::string PlayerData::GetShownText() const {
    // The cast gives null both for no window and for one that is not a record window; either way
    // the text is empty.
    const auto* record = dynamic_cast<const PlayerDataRecordWindow*>(main_.get());
    return record != nullptr ? record->GetPageText() : std::string();
}

// ---- the end ----

void PlayerData::Stop() {
    status_.RemoveTasks();
    title_.RemoveTasks();
    vfx_.RemoveTasks();
    updateTask_.Kill();
    renderTask_.Kill();
    mainTask_.Kill();
    stateTask_.Kill();
    subTask_.Kill();
}

// Releases whatever the scene still holds, whether it was stopped on a settled page or midway
// through a change, which is why the waiting slots are cleared too.
void PlayerData::Finalize() {
    DropGuide(subGuide_);
    DropGuide(nextSubGuide_);
    guideA_.Unload();
    guideB_.Unload();
    status_.Unload();
    title_.Unload();
    // The windows go before select_ is destroyed below, because a select page holds a plain
    // pointer to it.
    for (auto* slot : {&main_, &pendingMain_, &pageTitle_, &wndTitle_, &nextWndTitle_,
                       &charaImage_, &nextCharaImage_, &replayIcon_, &nextReplayIcon_})
        Drop(*slot);
    vfx_.Unload();
    resource_.Unload();
    if (select_ != nullptr) {
        select_->Close();
        select_->UnloadResources();
        select_.reset();
    }
    Drop(background_);
    // Returns to track 0 just when Start had switched the music; a scene that was loaded but not
    // started leaves it alone.
    if (started_) {
        if (Game::Menu::MenuBgm* music = Music()) music->CrossFadeTo(0, kMusicFrames);
        started_ = false;
    }
}

}  // namespace Prelk::GameEvents
