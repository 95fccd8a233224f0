// The main menu scene: pages, choices, questions and the way out to each mode.
#include "scenes/menu/main_menu.h"

#include <cstdio>
#include <cstdlib>

#include "data/menu/menu_resources.h"
#include "data/records/fight_request.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "input/pad_system.h"
#include "online/online_services.h"
#include "online/session/match_validator.h"
#include "online/session/session_holder.h"
#include "platform/afx_system.h"
#include "platform/config_store.h"
#include "scene/event_controller.h"
#include "scene/scene_announce.h"
#include "scenes/menu/menu_root_queries.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/pad_queries.h"
#include "ui/message_box_util.h"
#include "ui/update_info.h"

namespace Prelk::GameEvents {

namespace {

constexpr int32_t kModeSe = 8;  // leaving for the title or icon settings
constexpr int32_t kTopTrack = 0;
constexpr int32_t kSubTrack = 1;
constexpr uint32_t kQuestionFlags =
    MessageBoxFlags::YesNo | MessageBoxFlags::NoOpenSound | MessageBoxFlags::AltDecideSound;

// The page and list each mode kind opens (pages 3 and 4 leave the scene).
struct ModePage {
    // The kind is what the movie's list reports, the page selects background and effects, and the
    // list is opened once the page has come in.
    int32_t kind;
    int32_t page;
    int32_t list;
};
// The network is missing here because it has to pass the online checks first; ProceedOnline sets
// its page. Kinds without a row are handled by the switch in OnModeSelected.
constexpr ModePage kModePages[] = {
    {kModeArcade, 1, Game::kListArcade},       {kModeVersus, 2, Game::kListVersus},
    {kModeChallenge, 5, Game::kListChallenge}, {kModeTraining, 6, Game::kListTraining},
    {kModePlayerData, 3, Game::kListTop},
};
constexpr int32_t kTopPage = 0;
constexpr int32_t kPlayerDataPage = 3;
constexpr int32_t kNetworkPage = 4;
constexpr int32_t kTrainingPage = 6;
// These two go with a title request: "in" for the page being shown, "out" for the page being left.
constexpr int32_t kTitleBackIn = 3;
constexpr int32_t kTitleBackOut = 4;

// The root may not be there, so the helpers below pass null on and their callers need just one
// test.
IRootServices* Root() {
    return GetRootServices();
}

Game::Menu::MenuBgm* Music() {
    IRootServices* root = Root();
    Game::Menu::SoundPlayerManager* sounds = root != nullptr ? root->GetMenuSounds() : nullptr;
    return sounds != nullptr ? sounds->GetMenuBgm() : nullptr;
}

// Does nothing without menu music, so callers need not ask whether the music is there.
void CrossFade(int32_t track) {
    if (Game::Menu::MenuBgm* music = Music()) music->CrossFadeTo(track, kMainMenuMusicFrames);
}

MessageBoxUtil* Dialogs() {
    IRootServices* root = Root();
    return root != nullptr ? root->GetMessageBox() : nullptr;
}

EditionMark* Edition() {
    IRootServices* root = Root();
    return root != nullptr ? root->GetEditionMark() : nullptr;
}

NetUtil::MatchValidator* Validator() {
    IRootServices* root = Root();
    return root != nullptr ? root->GetMatchValidator() : nullptr;
}

// The player titles and icons (unlock items) the title storage configuration grants or locks.
constexpr int32_t kStorageTitleFirst = 1066;
constexpr int32_t kStorageTitleLast = 1095;
constexpr int32_t kStorageIconFirst = 2000;
constexpr int32_t kStorageIconLast = 2063;

// Any window state but 0 counts as open; entry work and the font notice wait for it.
bool UpdateInfoOpen() {
    IRootServices* root = Root();
    UpdateInfo::UpdateInfo* info = root != nullptr ? root->GetUpdateInfo() : nullptr;
    return info != nullptr && info->GetWindowState() != 0;
}

// A cancel button newly pressed by either player, on the layer the dialog took.
bool CancelPressed() {
    // The dialog may hold the input on its own layer, so the layer is asked for at each call
    // instead of using a fixed one.
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    if (pads == nullptr) return false;
    return (Game::GetPadTrigger(-1, pads->GetInputLayer()) & pads->GetCancelMask()) != 0;
}

}  // namespace

// Returns the measured speed from the configuration, or -1 when there is none. Since
// RunNetworkChecks compares with a minimum, a missing value counts as too slow for any minimum
// above -1. A text that does not start with a number gives 0.
float MainMenuSystemSpeed() {
    Afx::System* system = Afx::System::GetInstance();
    Afx::ConfigStore* store = system != nullptr ? system->GetConfig() : nullptr;
    char text[32] = {};
    if (store == nullptr || !store->GetValue("SYSTEM/SystemSpeed", text, sizeof text)) return -1.0f;
    return std::strtof(text, nullptr);
}

// Arcade (1), versus (2), training (4), two of the challenge modes (9, 10) and the benchmark (14)
// let the music fade out. Options (5) and the manual (13) go on with the sub-menu track. The rest,
// such as title (0), network (3) or player data (7), leave it alone; for network and player data
// the cross-fade was already made when the mode was chosen.
MainMenuMusic MainMenuExitMusic(int32_t exitCode) {
    switch (exitCode) {
        case 1:
        case 2:
        case 4:
        case 9:
        case 10:
        case 14:
            return MainMenuMusic::kFadeOut;
        case 5:
        case 13:
            return MainMenuMusic::kToSubMenuTrack;
        default:
            return MainMenuMusic::kUnchanged;
    }
}

MainMenu::MainMenu(const Event::EventCreateParam* param) : IMainMenu(param) {}

MainMenu::~MainMenu() {
    // Finalize can run twice, once by the scene's normal end and once from here, so whatever is
    // added to it must bear a second call.
    Finalize();
}

void MainMenu::Initialize() {
    Game::ProgressData* stored = Game::GetRootProgressData();
    IRootServices* services = Root();
    // The titles and icons the title storage grants are unlocked, the others it may grant are
    // locked again.
    NetUtil::TitleStorageConf* storage = services != nullptr ? services->GetTitleStorage() : nullptr;
    // This comes before the check of the selected title and icon, so that an item locked here is
    // dropped from the selection in the same visit.
    if (stored != nullptr && storage != nullptr) {
        // Each change marks the save data changed; a granted one queues its notice.
        storage->Apply(kStorageTitleFirst, kStorageTitleLast, kStorageIconFirst, kStorageIconLast,
                       [stored](int32_t item, bool listed) {
                           // The answer tells whether the item's state really changed. An item
                           // that is listed and already unlocked gives false, and so does one that
                           // is not listed and already locked; repeated visits thus report nothing
                           // new.
                           const bool was = stored->IsItemUnlocked(item);
                           if (listed)
                               stored->Unlock(item, -1);
                           else
                               stored->Lock(item);
                           return stored->IsItemUnlocked(item) != was;
                       });
    }
    // A selected title or icon that is not available any more falls back to the default.
    if (stored != nullptr) {
        // Entry 0 serves as the default, for titles and icons alike.
        if (!stored->IsTitleUnlocked(stored->GetSelectedTitle())) stored->SelectTitle(0);
        if (!stored->IsIconUnlocked(stored->GetSelectedIcon())) stored->SelectIcon(0);
    }
    // The on/off word of the fight request is not saved: after a reload it is taken again from
    // the first setting, which the movie shows.
    if (Game::ProgressData* progress = Game::GetRootProgressData()) {
        // The request is a copy, so a change takes effect only when it is written back. False is
        // passed because this restores a value and does not change a setting of the player.
        Game::FightRequest request = progress->GetFightRequest();
        if (request.Setting0 == 1 && request.Reserved == 0) {
            request.Reserved = 1;
            progress->SetFightRequest(request, false);
        }
    }
    bg_.Load(currentPage_, kMainMenuBGLayer);
    vfx_.Load(currentPage_, kMainMenuVfxLayer);
    title_.Load(currentPage_, kMainMenuTitleLayer);
    // The item part gets the scene itself, since the player's choices come back as calls on it.
    item_.Load(this, kMainMenuItemLayer);
    status_.Load(kMainMenuStatusLayer);
    // State 1 means busy: choices and buttons are ignored. State 2 means the menu accepts input.
    // Code that starts a page change, question or exit sets 1, and whoever ends it must set 2
    // again or the menu stays deaf.
    menuState_ = 1;
    // A font missing from the Flash font library is told once per visit that starts without
    // the note.
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress != nullptr && progress->GetMissingFontFlag() == 0) {
        GFx::Manager::GetInstance()->SetFontMissingCallback(
            dtl::function<void()>(&MainMenu::OnFontMissing));
        fontNoticeArmed_ = true;
    }
    if (Game::Menu::MenuBgm* music = Music()) music->Load();
    IRootServices* root = Root();
    NavigationResource* guides = root != nullptr ? root->GetNavigationResource() : nullptr;
    for (Navigation& guide : guides_) guide.Load(guides);
    if (stored != nullptr) {
        stored->SetMenuVisitFlag(1);
        stored->MarkFirstMenuVisitA();
        stored->MarkFirstMenuVisitB();
    }
    if (EditionMark* edition = Edition()) edition->Load();
    // Remembers the registration, so that Finalize removes the listener exactly once.
    listening_ = true;
    Comsys::GetOnlineStateNotifier()->AddListener(this);
}

void MainMenu::OnOnline() {
    CsSys::SetInvitationAcceptable(1);
}

int MainMenu::IsInitialized() {
    // Each part is asked every time, so that all of them make their movies meanwhile.
    const bool parts[] = {bg_.IsReady(), vfx_.IsReady(), title_.IsReady(), status_.IsReady(),
                          item_.IsReady()};
    for (bool ready : parts)
        if (!ready) return 0;
    // Missing music does not hold the menu: it then runs silently.
    Game::Menu::MenuBgm* music = Music();
    // A failed load counts as finished; waiting for IsLoaded alone would hold the menu for good
    // when the files are missing.
    if (music != nullptr && !music->IsLoaded() && !music->HasFailed()) return 0;
    Ssnsys::ISessionHolder* sessions = Ssnsys::GetSessionHolder();
    // A session left from an online mode must have ended before the menu starts.
    if (sessions != nullptr && sessions->IsAnySessionActive()) return 0;
    EditionMark* edition = Edition();
    return edition == nullptr || edition->IsReady() ? 1 : 0;
}

// Hooks the scene's three tasks into the parent controller, starts the parts, then fills the
// guides and sets music, pads and presence. Without a parent controller the scene gets no tasks
// and its steps never run.
void MainMenu::Start() {
    Event::AnnounceSceneStart(GetName());
    Event::IEventController* owner = GetParentController();
    if (owner != nullptr) {
        owner->AddUpdateTask(&updateTask_, kMainMenuPriority, 0, 0, "UPDATE");
        owner->AddRenderTask(&renderTask_, kMainMenuPriority, 0, 0, "RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(new Eva::EmTaskFunctor<MainMenu>(this, &MainMenu::Render));
        owner->AddPostUpdateTask(&postUpdateTask_, kMainMenuPriority, 0, 0, "POST UPDATE");
        if (!postUpdateTask_.IsNull())
            postUpdateTask_.SetFunctor(
                new Eva::EmTaskFunctor<MainMenu>(this, &MainMenu::PostUpdate));
        // The update task runs one step at a time; the steps replace each other through SetStep,
        // and this is the first of them.
        SetStep(&MainMenu::UpdateFirst);
    }
    bg_.Start(owner);
    vfx_.Start(owner);
    title_.Start(owner);
    item_.Start(owner);
    status_.Start(owner);
    // The panel's button waits until a page is shown.
    status_.SetButtonEnabled(false);
    // Guide 0 goes with the player status panel, guide 1 without it.
    struct GuideItem {
        int32_t icon;  // -1: a line break
        const char* text;
    };
    static constexpr GuideItem kPanelGuide[] = {
        {Navigation::kDecide, "ID_NAV_0000"}, {Navigation::kCancel, "ID_NAV_0001"},
        {6, "ID_NAV_0003"},                   {-1, nullptr},
        {2, "ID_NAV_0004"},                   {3, "ID_NAV_0005"}};
    static constexpr GuideItem kPlainGuide[] = {{Navigation::kDecide, "ID_NAV_0000"},
                                                {Navigation::kCancel, "ID_NAV_0001"},
                                                {6, "ID_NAV_0002"}};
    // Writes the entries in order, an icon followed by its text. In the panel guide the fourth
    // entry has icon -1, so the last two entries go on a second line.
    const auto fill = [](Navigation& guide, const auto& items) {
        for (const GuideItem& item : items) {
            if (item.icon < 0) {
                guide.AddNewLine();
                continue;
            }
            guide.AddIcon(item.icon);
            guide.AddText(item.text);
        }
    };
    fill(guides_[0], kPanelGuide);
    fill(guides_[1], kPlainGuide);
    // Applied once, after both guides are complete.
    for (Navigation& guide : guides_) guide.Apply();
    if (Game::Menu::MenuBgm* music = Music()) {
        music->CrossFadeTo(kTopTrack, kMainMenuMusicFrames);
        music->Play(kTopTrack);
    }
    Game::ProgressData* progress = Game::GetRootProgressData();
    // The choice of guide follows the stored panel flag; the other guide is always guideIndex_ ^
    // 1.
    guideIndex_ = progress != nullptr && progress->GetStatusPanelFlag() != 0 ? 0 : 1;
    // Either player may take the next mode's first device: nobody holds one now.
    if (Pad::System* pads = Pad::System::GetInstance()) {
        pads->AssignDevice(1, -1);
        pads->ReleaseDeviceClaims();
        // Until a select binds the players again, the device used last drives its player.
        pads->SetFreeMode(1);
        pads->SetAssignmentRecord(1);
    }
    CsSys::SetPresenceState(0, 1);
}

// The tasks call into this object and draw its parts, so they must be gone before Finalize unloads
// those. The font callback is taken back only if it is still armed; once the notice was shown,
// WatchMissingFont has already removed it.
void MainMenu::Stop() {
    if (EditionMark* edition = Edition()) edition->Cancel();
    bg_.RemoveTasks();
    vfx_.RemoveTasks();
    title_.RemoveTasks();
    item_.RemoveTasks();
    status_.RemoveTasks();
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    fontWatchTask_.Kill();
    if (fontNoticeArmed_) GFx::Manager::GetInstance()->SetFontMissingCallback({});
}

// Only notes the fact, because this runs inside the font library's callback. WatchMissingFont
// shows the notice later from a task.
void MainMenu::OnFontMissing() {
    if (Game::ProgressData* progress = Game::GetRootProgressData())
        progress->SetMissingFontFlag(1);
}

// Runs after each update until the flag is set and nothing else holds the screen, then shows the
// notice once. The flag stays set, so later visits do not arm the callback again.
void MainMenu::WatchMissingFont(Eva::EmTaskHandle* handle) {
    Game::ProgressData* progress = Game::GetRootProgressData();
    if (progress == nullptr || progress->GetMissingFontFlag() == 0) return;
    if (Game::AnyRootDialogActive() || Game::SaveDataController::GetInstance().IsBusy() ||
        UpdateInfoOpen())
        return;
    // Taken away here, outside the callback, which must not destroy itself while it runs.
    GFx::Manager::GetInstance()->SetFontMissingCallback({});
    if (MessageBoxUtil* dialogs = Dialogs()) dialogs->Open(MessageBoxFlags::Ok, "ID_DLG_0300");
    fontNoticeArmed_ = false;
    // Takes away this task's work, so that the notice cannot open a second time.
    handle->SetFunctor(nullptr);
}

void MainMenu::Finalize() {
    // The flag keeps a second Finalize, or one without Initialize, from removing a listener that
    // is not registered.
    if (listening_) Comsys::GetOnlineStateNotifier()->RemoveListener(this);
    listening_ = false;
    bg_.Unload();
    vfx_.Unload();
    title_.Unload();
    item_.Unload();
    status_.Unload();
    for (Navigation& guide : guides_) guide.Unload();
}

// Swaps the work of the update task, which takes effect with its next run. Null leaves the task in
// place with nothing to do, as Leave wants it; without a task the call is ignored.
void MainMenu::SetStep(void (MainMenu::*step)(Eva::EmTaskHandle*)) {
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(step != nullptr ? new Eva::EmTaskFunctor<MainMenu>(this, step)
                                               : nullptr);
}

// Runs for one frame. Setting the targets to the current page and list makes OnActionInEnd, which
// works from the targets, open the page the visit starts with.
void MainMenu::UpdateFirst(Eva::EmTaskHandle*) {
    targetPage_ = currentPage_;
    targetList_ = currentList_;
    SetStep(&MainMenu::UpdateEntry);
    // The first page shows when its effect has played in.
    vfx_.RequestAction(Game::kMainMenuVfxIn, this);
    menuState_ = 1;
}

// Holds the menu back while a dialog, a save or the update window is up, so that the save request
// below does not meet a running save.
void MainMenu::UpdateEntry(Eva::EmTaskHandle*) {
    Game::SaveDataController& save = Game::SaveDataController::GetInstance();
    if (Game::AnyRootDialogActive() || save.IsBusy() || UpdateInfoOpen()) return;
    // The watch is added here and not in Start, so the font notice cannot come before the entry
    // dialogs are done.
    if (fontNoticeArmed_) {
        if (Event::IEventController* owner = GetParentController())
            owner->AddPostUpdateTask(&fontWatchTask_, kMainMenuFontWatchPriority, 0, 0,
                                     "MAINMENU_POSTUPDATE");
        if (!fontWatchTask_.IsNull())
            fontWatchTask_.SetFunctor(
                new Eva::EmTaskFunctor<MainMenu>(this, &MainMenu::WatchMissingFont));
    }
    // What the settings pages and the modes changed since the last visit is written now.
    save.RequestSave(0);
    menuState_ = 2;
    SetStep(&MainMenu::UpdateIdle);
}

// Handles just the title and icon buttons, which work while the status panel is switched on.
// Choices from the lists do not pass through here; the item part reports them directly.
void MainMenu::UpdateIdle(Eva::EmTaskHandle*) {
    if (menuState_ != 2 || item_.IsWaiting()) return;
    Game::ProgressData* progress = Game::GetRootProgressData();
    MessageBoxUtil* dialogs = Dialogs();
    if (progress == nullptr || progress->GetStatusPanelFlag() == 0) return;
    if ((dialogs != nullptr && dialogs->IsActive(0)) ||
        Game::SaveDataController::GetInstance().IsBusy())
        return;
    const uint32_t pressed = Game::GetPadTrigger(0, Pad::kInputLayerFree);
    // When both buttons are pressed in the same frame, the title settings win.
    const int32_t exit = (pressed & kMainMenuTitleSettingButton) != 0  ? 11
                         : (pressed & kMainMenuIconSettingButton) != 0 ? 12
                                                                       : -1;
    if (exit < 0) return;
    // Stores the cursor of the top list before leaving, so that the way back can start at the same
    // item.
    item_.StoreCursor(Game::kListTop);
    Leave(exit);
}

void MainMenu::Render(Eva::EmTaskHandle*) {
    // Both guides are drawn every frame; fading decides which of them is seen.
    for (Navigation& guide : guides_) guide.Render(kMainMenuGuideDepth);
}

void MainMenu::PostUpdate(Eva::EmTaskHandle*) {
    // The guide that names the panel's buttons goes with the panel.
    const int32_t change = status_.GetLastChange();
    if (change != Game::MainMenuPlayerStatus::kNoChange) {
        // Fade(0) brings a guide in and Fade(1) takes it out. When the panel was just shown, the
        // index becomes 0, so guide 0 comes in and guide 0 ^ 1 = 1 goes out.
        guideIndex_ = change == Game::MainMenuPlayerStatus::kJustShown ? 0 : 1;
        guides_[guideIndex_].Fade(0);
        guides_[guideIndex_ ^ 1].Fade(1);
    }
    for (Navigation& guide : guides_) guide.Update();
}

// Entry point for a choice in a list. Anything but state 2 is refused, and the state goes to 1 at
// once, so a second choice during a transition or question is dropped.
void MainMenu::OnModeSelected(int32_t kind) {
    if (menuState_ != 2) return;
    menuState_ = 1;
    // Kinds with a page of their own: versus, for example, sets page 2 and its list and then goes
    // through ChangePage. Player data takes the same way, but OnActionOutEnd leaves the scene
    // before the page appears.
    for (const ModePage& mode : kModePages) {
        if (mode.kind != kind) continue;
        targetPage_ = mode.page;
        targetList_ = mode.list;
        CrossFade(kSubTrack);
        ChangePage();
        return;
    }
    switch (kind) {
        case kModeNetwork:
            startKind_ = kStartNetwork;
            // False keeps the benchmark warning in the checks; the fight requests skip it.
            RunNetworkChecks(false);
            return;
        case kModeOptions:
            CrossFade(kSubTrack);
            Leave(5);
            return;
        case kModeBenchmark:
            Leave(14);
            return;
        case kModeQuit:
            // The cursor starts on answer 1, "no", so that a hasty confirmation does not quit.
            Ask("ID_DLG_QUIT", kQuestionFlags, 1, &MainMenu::AnswerQuit);
            return;
        case kModeBackToTop:
            // Stays on the current page, so no effects run and the state can go back to 2 at once.
            item_.CloseList(true);
            menuState_ = 2;
            currentList_ = Game::kListTop;
            targetList_ = Game::kListTop;
            // The page and its effects stay; the title names the top list again.
            title_.RequestTitle(kTopPage, kTitleBackIn);
            item_.OpenList(Game::kListTop, false);
            CrossFade(kTopTrack);
            return;
        case kModeReturnToTitle:
            Ask("ID_DLG_2001", kQuestionFlags, 1, &MainMenu::AnswerReturnToTitle);
            return;
        case kModeManual:
            CrossFade(kSubTrack);
            Leave(13);
            return;
        default:
            // With no new target the page equals the current one, so ChangePage merely reopens the
            // current list and unlocks the menu.
            ChangePage();
            return;
    }
}

// On the same page the list is swapped at once. Otherwise a chain of callbacks begins: the effect
// plays out (OnActionOutEnd), the background moves (OnMoveEnd), the new effect plays in
// (OnActionInEnd). The menu stays in state 1 until the last of them.
void MainMenu::ChangePage() {
    if (targetPage_ == currentPage_) {
        menuState_ = 2;
        title_.RequestTitle(targetPage_, kTitleBackIn);
        item_.CloseList(false);
        item_.OpenList(targetList_, true);
        currentList_ = targetList_;
        return;
    }
    guides_[guideIndex_].Fade(1);
    item_.CloseList(false);
    status_.RequestVisibility(1);
    status_.SetButtonEnabled(false);
    // The title that leaves is that of the current page; the current page changes only at the end
    // of the chain.
    title_.RequestTitle(currentPage_, kTitleBackOut);
    vfx_.RequestAction(Game::kMainMenuVfxOut, this);
}

// The old page has gone. Network and player data leave the scene here and need no new effect; for
// other pages the effect is switched while the background moves.
void MainMenu::OnActionOutEnd() {
    if (targetPage_ == kNetworkPage) {
        Leave(3);
    } else if (targetPage_ == kPlayerDataPage) {
        Leave(7);
    } else {
        vfx_.SwitchKind(targetPage_);
    }
    if (EditionMark* edition = Edition()) edition->FadeOut();
    bg_.RequestMove(targetPage_, this);
}

void MainMenu::OnMoveEnd() {
    // For these two the scene is already leaving, so the chain ends with the background's move.
    if (targetPage_ == kNetworkPage || targetPage_ == kPlayerDataPage) return;
    vfx_.SetStartWhenReady();
    vfx_.RequestAction(Game::kMainMenuVfxIn, this);
}

// Last link of the chain, used for the first page of a visit too. From here the current page and
// list equal the targets and choices are accepted again.
void MainMenu::OnActionInEnd() {
    title_.RequestTitle(targetPage_, kTitleBackIn);
    item_.OpenList(targetList_, true);
    guides_[guideIndex_].Fade(0);
    Game::ProgressData* shown = Game::GetRootProgressData();
    if (shown != nullptr && shown->GetStatusPanelFlag() != 0) status_.RequestVisibility(0);
    status_.SetButtonEnabled(true);
    currentPage_ = targetPage_;
    currentList_ = targetList_;
    menuState_ = 2;
    if (EditionMark* edition = Edition()) edition->Show(0);
    if (currentList_ != Game::kListArcade) return;
    Game::ProgressData* progress = Game::GetRootProgressData();
    // A first setting of -1 means the question was never shown. Writing 0 before asking makes sure
    // it appears once, and Ask puts the menu back in state 1 until it is answered.
    if (progress == nullptr || progress->GetFightRequest().Setting0 != -1) return;
    // The first visit to the arcade settings explains fight requests once.
    Game::FightRequest request = progress->GetFightRequest();
    request.Setting0 = 0;
    progress->SetFightRequest(request, false);
    Ask("ID_DLG_1703", MessageBoxFlags::OkInfo, 0, &MainMenu::AnswerBackToMenu);
}

void MainMenu::OnFightRequestDecided() {
    StartArcadeOrTraining(currentPage_ == kTrainingPage);
}

void MainMenu::StartTraining() {
    StartArcadeOrTraining(true);
}

// Decides how arcade or training starts. With fight requests off it leaves at once. With them on,
// a player who is not online or signed in gets the refusal; a first setting other than 0 goes
// through the network checks and the validation; 0 leaves directly.
void MainMenu::StartArcadeOrTraining(bool training) {
    menuState_ = 1;
    // Kept for the answer to a refusal, which comes frames later and needs an exit code even
    // without progress data.
    training_ = training;
    refusalWithSound_ = false;
    const int32_t exit = training ? 4 : 1;
    Game::ProgressData* progress = Game::GetRootProgressData();
    const Game::FightRequest request =
        progress != nullptr ? progress->GetFightRequest() : Game::FightRequest{};
    // Fight requests off: the mode starts without touching the network.
    if (request.Reserved == 0) {
        Leave(exit);
        return;
    }
    if (CsSys::IsOnline() == 0 || CsSys::IsActivePadSignedIn() == 0 ||
        CsSys::IsSignInPadUnset() != 0) {
        RefuseFightRequest();
        return;
    }
    if (request.Setting0 != 0) {
        startKind_ = training ? kStartTraining : kStartArcade;
        RunNetworkChecks(true);
        return;
    }
    Leave(exit);
}

// Opens silently unless the validation ended before its wait dialog showed and no game sound is
// playing. The flag is used up here, so it cannot affect a later refusal.
void MainMenu::RefuseFightRequest() {
    Game::ProgressData* progress = Game::GetRootProgressData();
    const bool variant = progress != nullptr && progress->GetFightRequest().Accepting != 0;
    uint32_t flags = MessageBoxFlags::Ok | MessageBoxFlags::NoOpenSound;
    if (refusalWithSound_ && !Game::Sound::IsGameSePlaying(0)) flags = MessageBoxFlags::Ok;
    refusalWithSound_ = false;
    Ask(variant ? "ID_DLG_1701_2" : "ID_DLG_1701", flags, 0, &MainMenu::AnswerFightRequestRefusal);
}

// The order matters: speed, sign-in, then online state. The first test that fails takes over with
// a dialog or the platform's sign-in, and the path goes on from its answer.
void MainMenu::RunNetworkChecks(bool skipBenchmarkWarning) {
    menuState_ = 1;
    if (!skipBenchmarkWarning && MainMenuSystemSpeed() < kMainMenuMinSystemSpeed) {
        // Ask switches off closing by cancel, so that flag has to be set after this call.
        Ask("ID_DLG_WARNBENCH2", MessageBoxFlags::Ok, 0, &MainMenu::AnswerBenchmarkWarning);
        // Its one button leads to the benchmark; cancel is the way on to the network without it.
        cancelCloses_ = true;
        return;
    }
    if (CsSys::IsActivePadSignedIn() == 0) {
        Offline("ID_DLG_1003");
        return;
    }
    if (CsSys::IsOnline() != 0) {
        ProceedOnline();
        return;
    }
    // Signed in but not online: the platform may take the player online first.
    CsSys::ShowSignInUI(CsSys::GetSignInPad());
    // The platform's window runs on its own; this step polls until it is closed.
    SetStep(&MainMenu::UpdateSignIn);
}

void MainMenu::AnswerBenchmarkWarning(int32_t answer) {
    if (answer == 0) {
        Leave(14);
        return;
    }
    // Starts the checks again with true, since false would bring up the same warning without end.
    RunNetworkChecks(true);
}

void MainMenu::UpdateSignIn(Eva::EmTaskHandle*) {
    if (CsSys::IsSignInUIClosed() == 0) return;
    // Back to idle before the follow-up, because the follow-up may set a step of its own, such as
    // UpdateValidation. In the other order that step would be lost.
    SetStep(&MainMenu::UpdateIdle);
    AfterSignIn();
}

void MainMenu::AfterSignIn() {
    // The window may have been closed without going online, so the state is asked again instead of
    // assuming success.
    if (CsSys::IsOnline() != 0) {
        ProceedOnline();
        return;
    }
    Offline("ID_DLG_1002");
}

// Not online: a fight request is refused; the network menu is not reached and the menu stays.
void MainMenu::Offline(const char* textId) {
    // The fight requests share the checks with the network menu; startKind_ tells whose failure
    // this is.
    if (startKind_ == kStartArcade || startKind_ == kStartTraining) {
        RefuseFightRequest();
        return;
    }
    Ask(textId, MessageBoxFlags::Ok | MessageBoxFlags::NoOpenSound, 0,
        &MainMenu::AnswerBackToMenu);
}

// For a fight request the opponent data is validated next. For the network menu the page change
// starts now, and OnActionOutEnd leaves with code 3.
void MainMenu::ProceedOnline() {
    if (startKind_ == kStartArcade || startKind_ == kStartTraining) {
        StartValidation();
        return;
    }
    targetPage_ = kNetworkPage;
    targetList_ = Game::kListTop;
    CrossFade(kSubTrack);
    ChangePage();
}

// Without a validator nothing is loaded; the first UpdateValidation then sees state -1 and refuses
// the request.
void MainMenu::StartValidation() {
    validateFrames_ = 0;
    waitDialog_ = 0;
    waitShown_ = false;
    if (NetUtil::MatchValidator* validator = Validator()) validator->StartLoad();
    SetStep(&MainMenu::UpdateValidation);
}

void MainMenu::UpdateValidation(Eva::EmTaskHandle*) {
    NetUtil::MatchValidator* validator = Validator();
    MessageBoxUtil* dialogs = Dialogs();
    ++validateFrames_;
    // The wait dialog comes up only when the load takes long, so a quick one does not flash it.
    // waitShown_ is kept apart from the handle: without a dialog service the handle stays 0, and
    // testing that would notify again every frame.
    if (validateFrames_ >= kMainMenuValidateWaitFrames && !waitShown_ &&
        (dialogs == nullptr || !dialogs->IsActive(0))) {
        waitDialog_ = Notify("ID_DLG_2102", MessageBoxFlags::NoMenu);
        waitShown_ = true;
    }
    if (validator != nullptr && validator->IsBusy()) return;
    const bool waited = waitShown_;
    // The wait dialog has no button of its own, so it has to be closed from here before anything
    // else opens.
    if (waitDialog_ != 0 && dialogs != nullptr) dialogs->Close(waitDialog_);
    waitDialog_ = 0;
    waitShown_ = false;
    // Set before the outcome is handled, since both the refusal and Leave replace the step.
    SetStep(&MainMenu::UpdateIdle);
    const int32_t state = validator != nullptr ? validator->GetState() : -1;
    // A loaded record updates the online points, a missing or unusable one is synchronised, and
    // both then start the mode. Any other state, including -1 for no validator, refuses the
    // request.
    switch (state) {
        case NetUtil::MatchValidator::kLoaded:
            if (IRootServices* root = Root()) root->UpdateOnlinePoints();
            break;
        case NetUtil::MatchValidator::kNoRecord:
        case NetUtil::MatchValidator::kNoUsableRecord:
            if (IRootServices* root = Root()) root->SyncMatchValidator();
            break;
        default:
            // If a wait dialog was on screen the refusal follows it silently; otherwise it may
            // make its own opening sound.
            refusalWithSound_ = !waited;
            RefuseFightRequest();
            return;
    }
    Leave(currentPage_ == kTrainingPage ? 4 : 1);
}

void MainMenu::AnswerFightRequestRefusal(int32_t) {
    // The mode starts with fight requests switched off, and that is kept.
    Game::ProgressData* progress = Game::GetRootProgressData();
    int32_t exit = training_ ? 4 : 1;
    if (progress != nullptr) {
        Game::FightRequest request = progress->GetFightRequest();
        // With progress data the request's Accepting word picks the exit, 4 if set and 1 if not;
        // training_ decides only when there is none.
        exit = request.Accepting != 0 ? 4 : 1;
        // Counts as a change only if there was something to switch off: 1 and 1 become 0 and 0
        // with true, while 0 and 0 are written back with false.
        const bool changed = request.Reserved != 0 || request.Setting0 != 0;
        request.Reserved = 0;
        request.Setting0 = 0;
        progress->SetFightRequest(request, changed);
    }
    Leave(exit);
}

void MainMenu::StartVersus() {
    menuState_ = 1;
    Leave(2);
}

void MainMenu::OnChallengeSelected(int32_t kind) {
    Game::ProgressData* progress = Game::GetRootProgressData();
    switch (kind) {
        case 0:
        case 3:
            // Kinds 0 and 3 share exit code 8, so the flag carries the difference to the next
            // scene: 1 for kind 3, 0 for kind 0.
            if (progress != nullptr) progress->SetTrialSetFlag(kind == 3 ? 1 : 0);
            Leave(8);
            return;
        case 1:
            Leave(9);
            return;
        case 2:
            Leave(10);
            return;
        default:
            return;
    }
}

namespace {
// Answers questions that no dialog could be opened for; null means there is no source.
MainMenu::AnswerSource answerSource = nullptr;
}  // namespace

void MainMenu::SetAnswerSource(AnswerSource source) {
    answerSource = source;
}

// Opens a message without waiting: the current step goes on and the caller closes the dialog by
// the returned handle, which is 0 when nothing was opened.
int32_t MainMenu::Notify(const char* textId, uint32_t flags) {
    asked_.push_back({textId, flags});
    MessageBoxUtil* dialogs = Dialogs();
    return dialogs != nullptr ? dialogs->Open(flags, textId) : 0;
}

// Opens a question and parks the menu in UpdateDialog until it is answered. The given method then
// gets the answer and must either set state 2, leave, or ask again; otherwise the menu stays
// locked.
void MainMenu::Ask(const char* textId, uint32_t flags, int32_t cursor,
                   void (MainMenu::*then)(int32_t)) {
    menuState_ = 1;
    // Cleared for each question, so that the cancel rule of an earlier one does not carry over.
    cancelCloses_ = false;
    asked_.push_back({textId, flags});
    MessageBoxUtil* dialogs = Dialogs();
    dialog_ = dialogs != nullptr ? dialogs->Open(flags, textId, cursor) : 0;
    answer_ = then;
    SetStep(&MainMenu::UpdateDialog);
}

void MainMenu::UpdateDialog(Eva::EmTaskHandle*) {
    MessageBoxUtil* dialogs = Dialogs();
    // Nobody to ask: the test's source, or as the second button.
    int32_t answer =
        answerSource != nullptr && !asked_.empty() ? answerSource(asked_.back().textId) : 1;
    if (dialogs != nullptr && dialog_ != 0) {
        answer = dialogs->GetResult(dialog_);
        // A negative result counts as waiting while the dialog is still requested or on screen.
        // Once its handle is neither, it was closed elsewhere, and the answer becomes 1, the same
        // as "no".
        const bool waiting = answer < 0 && (dialogs->GetRequestHandle() == dialog_ ||
                                            dialogs->GetCurrentHandle() == dialog_);
        // Cancel closes the dialog itself and gives 1; for the benchmark warning that means going
        // on to the network instead of to the benchmark.
        if (waiting && cancelCloses_ && CancelPressed()) {
            dialogs->Close(dialog_);
            answer = 1;
        } else if (waiting) {
            return;
        }
        if (answer < 0) answer = 1;  // closed from outside without a choice
    }
    // All dialog state is cleared before the answer is handed over, because the answer method may
    // ask the next question. Declining the benchmark warning while signed out does so: clearing
    // afterwards would wipe the new handle, step and method.
    dialog_ = 0;
    SetStep(&MainMenu::UpdateIdle);
    void (MainMenu::*then)(int32_t) = answer_;
    answer_ = nullptr;
    if (then != nullptr) (this->*then)(answer);
}

void MainMenu::AnswerBackToMenu(int32_t) {
    menuState_ = 2;
}

void MainMenu::AnswerQuit(int32_t answer) {
    // Answer 0 is "yes"; anything else reopens the menu. After "yes" the state stays 1, so nothing
    // more can be chosen until the program ends.
    if (answer != 0) {
        menuState_ = 2;
        return;
    }
    if (Afx::System* platform = Afx::System::GetInstance()) platform->RequestExit(0);
}

void MainMenu::AnswerReturnToTitle(int32_t answer) {
    if (answer != 0) {
        menuState_ = 2;
        return;
    }
    // Unbinds the devices of both players, so that none carries over to the title screen.
    if (Pad::System* pads = Pad::System::GetInstance()) {
        pads->AssignDevice(0, -1);
        pads->AssignDevice(1, -1);
    }
    Leave(0);
}

// The single way out of the scene. The state stays 1 and the status button goes off, so no second
// exit can start while this one runs.
void MainMenu::Leave(int32_t exitCode) {
    menuState_ = 1;
    exitCode_ = exitCode;
    status_.SetButtonEnabled(false);
    switch (MainMenuExitMusic(exitCode)) {
        case MainMenuMusic::kFadeOut:
            if (Game::Menu::MenuBgm* music = Music()) music->FadeOut(kMainMenuMusicFrames);
            break;
        case MainMenuMusic::kToSubMenuTrack:
            CrossFade(kSubTrack);
            break;
        case MainMenuMusic::kUnchanged:
            break;
    }
    // Codes 11 and 12 come from a pad button and not from a list item, so the sound is played
    // here.
    if (exitCode == 11 || exitCode == 12) Game::Sound::PlayGameSe(kModeSe, 0);
    std::printf("scene: %s: leaves with exit code %d\n", GetName(), exitCode);
    std::fflush(stdout);
    // Stops the update steps alone. Rendering and the guides go on until Stop, so the menu remains
    // visible while the controller changes scenes.
    SetStep(nullptr);
    if (Event::IEventController* owner = GetParentController())
        owner->ExitCurrent(exitCode, 0, 0, 0, 1);
}

}  // namespace Prelk::GameEvents
