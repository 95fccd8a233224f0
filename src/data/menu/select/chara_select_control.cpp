// The character-select control: loading, the windows' order and results, the listeners, the
// countdown, the leave dialog and the key-configuration page.
#include "data/menu/select/chara_select_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "data/menu/menu_hooks.h"
#include "data/menu/menu_resources.h"
#include "data/menu/option_ui_controller.h"
#include "data/menu/select/chara_select_listener.h"
#include "data/menu/select/movie_custom_window.h"
#include "data/menu/select/movie_handicap_window.h"
#include "data/menu/select/movie_selector_window.h"
#include "data/menu/select/movie_uc_window.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "input/em_keyboard_manager.h"
#include "platform/afx_system.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::CharaSelect {

namespace {

// Indexed by side. CreateControl fills these in for a side whose fighter code is empty, so side 0
// falls back to "MAV" and side 1 to "DEQ".
constexpr const char* kDefaultCodes[2] = {"MAV", "DEQ"};
constexpr const char* kLocalizeFolder = "ui\\chara_select\\localize";
constexpr const char* kLocalizedPatches[3] = {"chara_select_tu02.m4s", "chara_select_tu03.m4s",
                                              "chara_select_tu04.m4s"};
constexpr const char* kArchive = "ui\\chara_select\\chara_select_dlc4_tu.emz";
constexpr const char* kSecondArchive = "ui\\chara_select\\chara_select_dlc4.emz";
constexpr const char* kLocalizedFile = "chara_select.m4s";
constexpr const char* kBackgroundMovie = "CharaSelectBg.gfx";
constexpr int32_t kBackgroundSlot = 1;
constexpr uint32_t kBackgroundSortKey = 0x5000001;
// The command list of the previous edition is read ahead, so its screen opens at once later.
constexpr const char* kCommandListArchive = "ui\\command_list\\command_list_tu03.emz";
constexpr uint32_t kPreloadFlags = 0x4000;
constexpr int32_t kKeyConfigKey = 0x70;  // F1
constexpr int32_t kPageRenderLayer = 4;
constexpr uint32_t kLeaveDialogFlags = 0x8001;
constexpr int32_t kLeaveDialogCursor = 1;
constexpr int32_t kFighters = Game::CharaCustomDataList::kFighters;

// The order each side goes through after its fighter is decided. step_[side] holds the index of
// the next entry to examine, not of the window on screen. kEnd has to stay last: it is the entry
// that ends the loop in NextWindow when no window is left to show.
constexpr Step kSteps[] = {Step::kCustom,          Step::kCommit,   Step::kSuperMove, Step::kDummy,
                           Step::kSuperMoveNotice, Step::kHandicap, Step::kEnd};

// With no option data the edition counts as enabled, here and in LatestEditionEnabled, so the
// screen keeps its full behaviour when the options cannot be read.
bool PreviousEditionEnabled() {
    const Game::OptionData* options = Game::GetRootOptionData();
    return options == nullptr || options->IsPreviousEditionEnabled();
}

bool LatestEditionEnabled() {
    const Game::OptionData* options = Game::GetRootOptionData();
    return options == nullptr || options->IsLatestEditionEnabled();
}

GFx::Value Number(int32_t n) {
    return GFx::Value::Number(n);
}

// Without a system object a frame counts as 1/60 second, so the countdown still runs.
float FrameSeconds() {
    Afx::System* system = Afx::System::GetInstance();
    const float seconds =
        system != nullptr ? system->GetGameTimer()->GetDeltaSeconds() : 1.0f / 60.0f;
    // Only a finite, non-negative frame time counts down: anything else would make the
    // countdown infinite or NaN, and its seconds are sent to the movie as an integer.
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

bool AppPaused() {
    const Afx::System* system = Afx::System::GetInstance();
    return system != nullptr && system->IsPaused();
}

// Gives -1 both for an unknown code and for an index outside the custom table. Callers use the
// result directly as the second index of working_, so the upper bound matters as much as the lower
// one.
int32_t FighterOf(const PlayerSelection& record) {
    const int32_t fighter = Game::FindFighterByCode(record.fighterCode);
    return fighter >= 0 && fighter < kFighters ? fighter : -1;
}

}  // namespace

// The two random codes share one portrait and are tested before the fighter table is asked. Other
// codes, null included, go to FindFighterByCode.
int32_t PortraitOfCode(const char* code) {
    if (code != nullptr && (std::strcmp(code, "RND") == 0 || std::strcmp(code, "RN2") == 0))
        return DLC4::kRandomPortrait;
    return Game::FindFighterByCode(code);
}

// info is dereferenced in the initializer list, so it must not be null; CreateControl checks that
// first. The SelectInfo is kept by pointer and must outlive the control.
ControlDLC4::ControlDLC4(SelectInfo* info, Game::Menu::SoundPlayer* sound,
                         Game::Menu::ICharacter* portraits)
    : info_(info), sound_(sound, info->flags), portraits_(portraits) {
    // The context handed to the windows points at members of this object, so the control must stay
    // at one address while windows use it.
    context_.info = info_;
    context_.sound = &sound_;
    context_.listeners = &listeners_;
    // Edits are made in this private copy of both custom tables. The tables in info_ change only
    // when Store copies it back at the commit step.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t f = 0; f < kFighters; ++f) working_[side][f] = info_->player[side].custom[f];
}

ControlDLC4::~ControlDLC4() {
    // Still set only if the screen is destroyed before IsReady saw the preload end, since IsReady
    // releases the request and clears the pointer itself.
    if (preload_ != nullptr) preload_->Release();
    preload_ = nullptr;
}

// ---- custom data ----

void ControlDLC4::Apply(int32_t side) {
    // Loads the chosen fighter's stored customisation into the side's record. Capture is the
    // reverse and must use the same byte numbers: a field added to one and not the other would be
    // lost or overwritten on the next round trip. A code that matches no fighter leaves the record
    // as it is.
    PlayerSelection& record = info_->player[side];
    const int32_t fighter = FighterOf(record);
    if (fighter < 0) return;
    const Game::CharaCustomData& entry = working_[side][fighter];
    record.costume = static_cast<uint8_t>(entry.bytes[1]);
    record.colour = static_cast<uint8_t>(entry.bytes[2]);
    record.appeal = entry.bytes[4];
    record.comment = entry.bytes[5];
    record.superMove = static_cast<uint8_t>(entry.bytes[6]);
    // When the edition cannot be selected, the record keeps the regulation it came with and the
    // stored byte is neither read here nor written by Capture.
    if (editionSelectable_) record.regulation = static_cast<uint8_t>(entry.bytes[8]);
}

// Writes the record's choices into the working copy only; nothing reaches
// info_->player[side].custom until Store. The casts to int8_t lose nothing, because Apply casts
// back: a costume of 200 is held as -56 and read again as 200.
void ControlDLC4::Capture(int32_t side) {
    const PlayerSelection& record = info_->player[side];
    const int32_t fighter = FighterOf(record);
    if (fighter < 0) return;
    Game::CharaCustomData& entry = working_[side][fighter];
    entry.bytes[1] = static_cast<int8_t>(record.costume);
    entry.bytes[2] = static_cast<int8_t>(record.colour);
    entry.bytes[4] = record.appeal;
    entry.bytes[5] = record.comment;
    entry.bytes[6] = static_cast<int8_t>(record.superMove);
    if (editionSelectable_) entry.bytes[8] = static_cast<int8_t>(record.regulation);
}

// Copies the whole table, not just the current fighter's entry, so choices captured earlier for
// fighters that were then cancelled are saved too. If the current code matches no fighter, nothing
// is written.
void ControlDLC4::Store(int32_t side) {
    if (FighterOf(info_->player[side]) < 0) return;
    for (int32_t f = 0; f < kFighters; ++f) info_->player[side].custom[f] = working_[side][f];
}

// ---- life cycle ----

int32_t ControlDLC4::SideController(int32_t side) const {
    // Returns the controller a side listens to, or -1 for a remote side. Side 1 takes controller 0
    // when the controller is shared or when side 0 is remote, because the one local player then
    // sits at controller 0. With both sides local and no sharing the answers are 0 and 1.
    const uint32_t flags = info_->flags;
    if (side == 0) return (flags & kPlayer0Remote) != 0 ? -1 : 0;
    if ((flags & kPlayer1Remote) != 0) return -1;
    return (flags & kSharedController) != 0 || (flags & kPlayer0Remote) != 0 ? 0 : 1;
}

void ControlDLC4::Initialize(bool editionSelectable) {
    // Must be set before the two Apply calls, which read it to decide whether the regulation is
    // loaded. CreateWindows passes it on to the custom windows later.
    editionSelectable_ = editionSelectable;
    Apply(0);
    Apply(1);
    // An adopted file table replaces the archive, so nothing is requested and IsReady skips the
    // archive checks. Otherwise the text patches are registered before the load is started.
    if (!adopted_) {
        for (const char* patch : kLocalizedPatches)
            resource_.AddLocalizedTextTable(kLocalizeFolder, patch);
        resource_.Load(kArchive, kLocalizeFolder, kLocalizedFile, kSecondArchive);
    }
    sound_.Acquire();
    if (portraits_ != nullptr) {
        portraits_->Reset();
        portraits_->SetFighter(PortraitOfCode(info_->player[0].fighterCode), 0, false);
        portraits_->SetFighter(PortraitOfCode(info_->player[1].fighterCode), 1, false);
        portraits_->PreloadAll();
    }
    // Listeners added before Initialize are dropped here, so they have to be added after it.
    listeners_.clear();
    // The null test keeps a second Initialize from requesting the archive again and losing the
    // first request, which has to be released.
    if (PreviousEditionEnabled() && preload_ == nullptr) {
        Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
        if (loader->IsInitialized() != 0)
            preload_ = loader->RequestWithoutCallback(kCommandListArchive, kPreloadFlags);
    }
}

// Ends the screen by state instead of by return value: IsReady then answers true and the owner
// finds kStateLeft. The message is printed once, however often the failure is met.
void ControlDLC4::Fail(const char* what) {
    if (!failureLogged_) {
        std::printf("character select: %s; the screen is left\n", what);
        std::fflush(stdout);
        failureLogged_ = true;
    }
    state_ = kStateLeft;
}

bool ControlDLC4::CreateBackground() {
    // True means there is nothing more to wait for, which covers both a finished movie and a
    // failure. The caller therefore has to look at state_ again afterwards. False means the movie
    // was not made yet and the next IsReady call tries again.
    if (background_.IsValid()) return true;
    GFx::FileTableHandle files = adopted_;
    GFx::TranslationHandle translation;
    // Only the file table can be adopted; the translation is taken from resource_ in both cases.
    if (!adopted_) resource_.GetFileTable(&files);
    resource_.GetTranslation(&translation);
    if (!files || files->Find(kBackgroundMovie) == nullptr) {
        // Asking again would wait for a movie that is not there.
        Fail("the archive holds no CharaSelectBg.gfx");
        return true;
    }
    GFx::MovieCreateParams params;
    params.translation = &translation;
    GFx::Manager::GetInstance()->CreateMovie(&background_, kBackgroundMovie, files, &params,
                                             kBackgroundSlot);
    if (!background_.IsValid()) return false;
    Game::SetMovieTranslation(&background_, &translation);
    Game::SendLanguageToMovie(&background_);
    return true;
}

void ControlDLC4::CreateWindows() {
    // Each window is made only if its pointer is empty, so calling this again from a repeated
    // IsReady keeps the existing windows. All of them are built up front, and the decision flow
    // later only opens and closes them.
    const WindowFiles loaded = GetWindowFiles(resource_);
    const GFx::FileTableHandle& files = adopted_ ? adopted_ : loaded.files;
    if (selector_ == nullptr)
        selector_ = std::make_unique<DLC4::MovieSelectorWindow>(files, &loaded.translation,
                                                                portraits_);
    for (int32_t side = 0; side < 2; ++side)
        if (custom_[side] == nullptr)
            custom_[side] = std::make_unique<DLC4::MovieCustomWindow>(
                files, &loaded.translation, side, SideController(side), editionSelectable_);
    for (int32_t side = 0; side < 2; ++side)
        if (superMove_[side] == nullptr)
            superMove_[side] = std::make_unique<DLC4::MovieUCWindow>(files, &loaded.translation,
                                                                     side, SideController(side));
    for (int32_t side = 0; side < 2; ++side)
        if (handicap_[side] == nullptr)
            handicap_[side] = std::make_unique<DLC4::MovieHandicapWindow>(
                files, &loaded.translation, side, SideController(side));
    for (int32_t side = 0; side < 2; ++side)
        if (dummy_[side] == nullptr)
            dummy_[side] = std::make_unique<DLC4::MovieUCDummyWindow>(side);
}

bool ControlDLC4::IsReady() {
    // IsReady is polled and also does the work of loading: each call passes the gates in order
    // (preload, sound, portraits, archive, background) and stops at the first one that is not
    // done. The windows are made last because they need the loaded files. A failed archive also
    // answers true, so that the caller stops waiting and sees kStateLeft.
    if (PreviousEditionEnabled() && preload_ != nullptr) {
        const int32_t state = preload_->GetState();
        // A preload that failed is done too: it only warmed the file.
        if (state != Eva::kEmFileStateComplete && state != Eva::kEmFileStateFailed &&
            preload_->GetError() == 0)
            return false;
        preload_->Release();
        preload_ = nullptr;
    }
    if (!sound_.IsReady()) return false;
    if (portraits_ != nullptr && !portraits_->IsReady()) return false;
    if (state_ == kStateLeft) return true;
    if (!adopted_ && resource_.HasFailed()) {
        Fail("ui\\chara_select\\chara_select_dlc4_tu.emz did not load");
        return true;
    }
    if (!adopted_ && !resource_.IsLoaded()) return false;
    if (!CreateBackground()) return false;
    // CreateBackground also returns true after a failure, so without this test windows would be
    // built from an archive that lacks the background movie.
    if (state_ == kStateLeft) return true;
    CreateWindows();
    return true;
}

void ControlDLC4::Start() {
    // Bound before Open, so that a sound request made while the movie opens already has its
    // answer. The callback holds this, and Stop destroys the selector before the control goes.
    if (selector_ != nullptr)
        selector_->BindSoundRequest(
            [this](const GFx::ValueArray& args) { return sound_.AnswerSoundRequest(args); });
    // This is the last step of leaving normally: HandleSelectorResult sends FADE_OUT and sets
    // kStateFadingOut, and the screen counts as finished once the movie calls EVENT_NEXT.
    if (background_.IsValid())
        background_.AddCallback("EVENT_NEXT", [this](const GFx::ValueArray&) {
            state_ = kStateFinished;
            return GFx::Value("next external interface.");
        });
    if (selector_ != nullptr && selector_->Open(&context_)) selector_->Start();
    sound_.StartBgm();
    // A key held while the screen opens must be pressed again.
    if (Eva::EmKeyboardManager* keyboard = Eva::EmKeyboardManager::GetInstance())
        keyboard->ClearStates();
    pageState_ = kPageIdle;
    page_.reset();
}

void ControlDLC4::CloseUpdateInfo() {
    // The qualified name is needed: an unqualified call would find this method and recurse without
    // end.
    Game::Menu::CloseUpdateInfo();
}

void ControlDLC4::Stop() {
    // Order matters in the teardown. Dialogs are closed first, the raw pointers in current_ are
    // cleared before the windows they point to are destroyed, and the movies and the page go
    // before resource_ unloads the files they were made from.
    if (!Game::Menu::IsUpdateInfoIdle()) Game::Menu::CloseUpdateInfo();
    MessageBoxUtil* dialogs = Game::Menu::GetRootDialogs();
    if (dialog_ != 0 && dialogs != nullptr && dialogs->IsActive(dialog_)) dialogs->Close(dialog_);
    dialog_ = 0;
    listeners_.clear();
    background_.Reset();
    current_[0] = current_[1] = nullptr;
    selector_.reset();
    for (int32_t side = 0; side < 2; ++side) {
        custom_[side].reset();
        superMove_[side].reset();
        handicap_[side].reset();
        dummy_[side].reset();
    }
    if (page_ != nullptr) page_->UnloadResources();
    page_.reset();
    pageState_ = kPageIdle;
    resource_.Unload();
    sound_.Release();
}

std::vector<IMovieWindow*> ControlDLC4::Windows() const {
    // Builds a list of non-owning pointers: the selector, then the custom, super move, handicap
    // and dummy windows, side 0 before side 1 in each pair. Update, input and render all follow
    // this order. The pointers stay valid until Stop resets the windows.
    std::vector<IMovieWindow*> windows;
    auto add = [&](IMovieWindow* window) {
        if (window != nullptr) windows.push_back(window);
    };
    add(selector_.get());
    for (const auto* kind : {&custom_, &superMove_, &handicap_, &dummy_})
        for (const std::unique_ptr<IMovieWindow>& window : *kind) add(window.get());
    return windows;
}

void ControlDLC4::Render() {
    Game::DrawMovieWithKey(&background_, &kBackgroundSortKey);
    if (portraits_ != nullptr) portraits_->Render();
    // The page is drawn only in state 4, after StepPage has started it. It is not drawn while it
    // loads or while it closes.
    if (LatestEditionEnabled() && pageState_ == 4 && page_ != nullptr)
        page_->Draw(kPageRenderLayer);
    for (IMovieWindow* window : Windows()) window->Render();
}

// ---- listeners and remote sides ----

bool ControlDLC4::AddListener(IControlListener* listener) {
    // Refusing duplicates means a listener is told of each event once, and one RemoveListener call
    // is enough to detach it. The pointer is not owned, so a listener has to be removed before it
    // is destroyed.
    if (listener == nullptr ||
        std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return false;
    listeners_.push_back(listener);
    return true;
}

void ControlDLC4::RemoveListener(IControlListener* listener) {
    auto at = std::find(listeners_.begin(), listeners_.end(), listener);
    if (listener != nullptr && at != listeners_.end()) listeners_.erase(at);
}

void ControlDLC4::SetPlayersActive(bool active) {
    SetPlayerActive(0, active);
    SetPlayerActive(1, active);
}

void ControlDLC4::SetPlayerActive(int32_t player, bool active) {
    // An inactive side only has its window results ignored, in HandleWindowResult. Its window
    // still updates, takes commands and is drawn. Other player numbers are ignored here and read
    // as inactive in IsPlayerActive.
    if (player == 0 || player == 1) active_[player] = active;
}

bool ControlDLC4::IsPlayerActive(int32_t player) const {
    return (player == 0 || player == 1) && active_[player];
}

void ControlDLC4::SelectRemoteFighter(int32_t player, const char* code) {
    // The four remote calls turn news about a player into a command for the movies. They change
    // neither the record in info_ nor the side's step; a player number other than 0 or 1 is
    // dropped.
    if ((player != 0 && player != 1) || code == nullptr) return;
    Broadcast(kCommandRemoteCursor, GFx::ValueArray{Number(player), GFx::Value(code)});
}

void ControlDLC4::DecideRemoteFighter(int32_t player) {
    if (player != 0 && player != 1) return;
    Broadcast(kCommandRemoteDecide, GFx::ValueArray{Number(player)});
}

void ControlDLC4::SelectRemoteSuperMove(int32_t player, int32_t superMove) {
    if (player != 0 && player != 1) return;
    Broadcast(kCommandRemoteSuperMove, GFx::ValueArray{Number(player), Number(superMove)});
}

void ControlDLC4::DecideRemoteSuperMove(int32_t player) {
    if (player != 0 && player != 1) return;
    Broadcast(kCommandRemoteSuperMoveDecide, GFx::ValueArray{Number(player)});
}

void ControlDLC4::Broadcast(int32_t command, const GFx::ValueArray& args) {
    // Reaches the selector and at most one window per side, the one in current_. Windows that are
    // built but not open hear nothing, so a command sent before a window opens is not repeated to
    // it.
    if (selector_ != nullptr) selector_->SendCommand(command, args);
    for (IMovieWindow* window : current_)
        if (window != nullptr) window->SendCommand(command, args);
}

void ControlDLC4::SendToSelector(int32_t command, int32_t player) {
    if (selector_ != nullptr) selector_->SendCommand(command, GFx::ValueArray{Number(player)});
}

void ControlDLC4::NotifyCommit(int32_t side) {
    // Only the list and the two codes are copied. Costume, colour, appeal, comment and regulation
    // are read from the record for each listener, so a change made by one listener is seen by the
    // next.
    const PlayerSelection& record = info_->player[side];
    // Copies: a listener may change the list or the record while it is told.
    const std::vector<IControlListener*> listeners = listeners_;
    const std::string cursor = record.cursorCode;
    const std::string fighter = record.fighterCode;
    for (IControlListener* listener : listeners) {
        listener->OnCursorFighter(side, cursor.c_str());
        listener->OnDecideFighter(side, fighter.c_str(), record.costume, record.colour,
                                  record.appeal, record.comment, record.regulation);
    }
}

void ControlDLC4::NotifySuperMove(int32_t side) {
    const std::vector<IControlListener*> listeners = listeners_;
    for (IControlListener* listener : listeners)
        listener->OnSuperMove(side, info_->player[side].superMove);
}

// ---- the decision flow ----

IMovieWindow* ControlDLC4::NextWindow(int32_t side) {
    // Runs the side's steps from step_[side] until one has a window to show, carrying out the
    // steps without a window on the way. Take a local side with only kCustomWindow set: the first
    // call returns the custom window and leaves step 1. The second commits, adds the super move
    // time, passes the dummy, sends the super move notice, passes the handicap and reaches kEnd,
    // which resets the step to 0 and returns null.
    const uint32_t flags = info_->flags;
    const bool local = IsLocal(side);
    for (;;) {
        const int32_t index = std::clamp(step_[side], 0, static_cast<int32_t>(std::size(kSteps)) - 1);
        IMovieWindow* window = nullptr;
        bool shown = false;
        switch (kSteps[index]) {
            case Step::kCustom:
                // A preset side keeps the values already in its record. For other local sides
                // Apply runs even if the window is not shown, so the commit that follows uses the
                // stored customisation of the fighter just chosen.
                if (local && !IsPreset(flags, side)) {
                    Apply(side);
                    shown = countdown_ > 0.0f && (flags & kCustomWindow) != 0;
                    window = custom_[side].get();
                }
                break;
            case Step::kCommit:
                // Listeners are told first, so anything they change in the record is still
                // captured. Capture has to come before Store, which copies only the working table.
                // A remote side does none of this and is just marked as committed.
                if (local) {
                    NotifyCommit(side);
                    Capture(side);
                    Store(side);
                }
                committed_[side] = true;
                break;
            case Step::kSuperMove:
                // The time is added before the test, so a countdown that had run out can become
                // positive again and let the window show. It is added once per local side, and
                // also when the window is switched off by its flag.
                if (local) countdown_ += kSuperMoveSeconds;
                shown = countdown_ > 0.0f && (flags & kSuperMoveWindow) != 0;
                window = superMove_[side].get();
                break;
            case Step::kDummy:
                // Only a remote side gets the dummy window, after its super move step; a local
                // side passes straight on to the notice.
                shown = !local;
                window = dummy_[side].get();
                break;
            case Step::kSuperMoveNotice:
                if (local) NotifySuperMove(side);
                break;
            case Step::kHandicap:
                shown = countdown_ > 0.0f && (flags & kHandicapWindow) != 0;
                window = handicap_[side].get();
                break;
            case Step::kEnd:
                step_[side] = 0;
                return nullptr;
        }
        // Saved before returning, so the next call starts after the window just shown and does not
        // open it again.
        step_[side] = index + 1;
        // A shown step whose window could not be made ends the sequence here.
        if (shown) return window;
    }
}

void ControlDLC4::OpenWindow(IMovieWindow* window) {
    window->Open(&context_);
    window->Start();
}

void ControlDLC4::HandleSelectorResult() {
    // Polls the selector's state once per PostUpdate and turns it into actions; the replies go
    // back through SendToSelector.
    if (selector_ == nullptr) return;
    switch (const int32_t result = selector_->GetState()) {
        case DLC4::kSelectorRunning:
            if (state_ == kStateLoading || state_ == kStateSelecting) state_ = kStateSelecting;
            break;
        case DLC4::kSelectorBothDecided:
        case DLC4::kSelectorPlayer0Decided:
        case DLC4::kSelectorPlayer1Decided:
            // One pass serves all three results: a single player's decision skips the other side,
            // and a joint one starts both sequences in the same frame. The selector is told for
            // each side whether a window opened or the side is already finished.
            for (int32_t side = 0; side < 2; ++side) {
                if (result == DLC4::kSelectorPlayer0Decided && side != 0) continue;
                if (result == DLC4::kSelectorPlayer1Decided && side != 1) continue;
                IMovieWindow* window = NextWindow(side);
                current_[side] = window;
                if (window != nullptr) {
                    OpenWindow(window);
                    SendToSelector(kCommandWindowOpened, side);
                } else {
                    SendToSelector(kCommandPlayerFinished, side);
                }
                decided_[side] = true;
            }
            break;
        case DLC4::kSelectorPlayer0Leaves:
        case DLC4::kSelectorPlayer1Leaves:
            if (dialog_ == 0) OpenLeaveDialog(result == DLC4::kSelectorPlayer0Leaves ? 0 : 1);
            break;
        case kWindowDone:
            // Fading out waits until neither side has a window open. The state test makes sure
            // FADE_OUT is sent once, although the selector may report the same result again on
            // later frames.
            if (background_.IsValid() && current_[0] == nullptr && current_[1] == nullptr &&
                state_ != kStateFadingOut && state_ != kStateFinished) {
                selector_->Close();
                background_.Invoke("SendSignal",
                                   GFx::ValueArray{GFx::Value("FADE_OUT"), Number(0)}, nullptr);
                state_ = kStateFadingOut;
            }
            break;
        // Both sides start again from the first step, so their next decision opens the custom
        // window instead of resuming halfway.
        case DLC4::kSelectorSharedBack:
            step_[0] = step_[1] = 0;
            break;
        default:
            break;
    }
}

void ControlDLC4::HandleWindowResult(int32_t side) {
    IMovieWindow* window = current_[side];
    if (window == nullptr || !active_[side]) return;
    switch (window->GetState()) {
        case kWindowDecided:
        case kWindowDone: {
            // The next window is opened before the old one is closed, and current_ already points
            // to it, so commands broadcast from here on reach the new window.
            IMovieWindow* next = NextWindow(side);
            current_[side] = next;
            if (next != nullptr)
                OpenWindow(next);
            else
                SendToSelector(kCommandPlayerFinished, side);
            window->Close();
            break;
        }
        case kWindowCancelled:
            // Keeps what was picked for this fighter in the working copy, so choosing the same
            // fighter again brings it back through Apply. It is not stored in info_ yet. The step
            // returns to 0 because the sequence starts over with the next decision.
            Capture(side);
            SendToSelector(kCommandSelectAgain, side);
            window->Close();
            current_[side] = nullptr;
            step_[side] = 0;
            break;
        case kWindowAsksLeave:
            // Only one leave dialog exists at a time. If both sides ask in the same frame, side 0
            // is handled first and gets the dialog, and side 1 is sent back to selecting.
            if (dialog_ == 0)
                OpenLeaveDialog(side);
            else
                window->SendCommand(kCommandSelectAgain, GFx::ValueArray{Number(side)});
            break;
        case kWindowWaiting:
            if (decided_[0] && decided_[1])
                window->SendCommand(kCommandShowSuperMove, GFx::ValueArray{Number(0)});
            break;
        default:
            break;
    }
    // Not sent just once: while a side still has an active window this runs on every pass after
    // both sides committed, so windows have to accept the command repeatedly.
    if (committed_[0] && committed_[1]) {
        Broadcast(kCommandReveal, GFx::ValueArray{Number(0)});
        Broadcast(kCommandReveal, GFx::ValueArray{Number(1)});
    }
}

void ControlDLC4::OpenLeaveDialog(int32_t side) {
    // With a remote player on either side no dialog opens and dialog_ stays 0, so the screen
    // carries on.
    if ((info_->flags & (kPlayer0Remote | kPlayer1Remote)) != 0) return;
    MessageBoxUtil* dialogs = Game::Menu::GetRootDialogs();
    if (dialogs == nullptr) return;
    const char* text = (info_->flags & kLeaveDialogAltText) != 0 ? "ID_DLG_2011" : "ID_DLG_2000";
    dialog_ = dialogs->Open(kLeaveDialogFlags, text, kLeaveDialogCursor, SideController(side), 1);
    dialogPlayer_ = side;
}

void ControlDLC4::Update() {
    // While the leave dialog is up this returns early, so no window updates and F1 is not read.
    // Answer 0 leaves the screen and answer 1 sends the asking player back to selecting.
    MessageBoxUtil* dialogs = Game::Menu::GetRootDialogs();
    if (dialog_ != 0 && dialogs != nullptr) {
        const int32_t result = dialogs->GetResult(dialog_);
        // A dialog closed or replaced by the service counts as "no": the players select again.
        // One still waiting for its window (the service makes it at its next update) is not gone.
        if (dialogs->GetCurrentHandle() != dialog_ && dialogs->GetRequestHandle() != dialog_) {
            Broadcast(kCommandSelectAgain, GFx::ValueArray{Number(dialogPlayer_)});
            dialog_ = 0;
        }
        if (result == 0) {
            // The test of dialog_ in the next branch matters when the dialog was already found
            // gone above: select-again has then been broadcast, and a late answer of 1 must not
            // send it twice.
            state_ = kStateLeft;
        } else if (result == 1 && dialog_ != 0) {
            Broadcast(kCommandSelectAgain, GFx::ValueArray{Number(dialogPlayer_)});
            dialog_ = 0;
        }
        return;
    }
    const bool dialogShown = dialogs != nullptr && dialogs->IsActive(0);
    if (!Game::GetPadQuerySource().IsOverlayActive() && !dialogShown &&
        !Game::Menu::IsOnlinePlayActive() && pageState_ == kPageIdle && state_ != kStateLoading &&
        state_ != kStateFadingOut) {
        const Eva::EmKeyboardManager* keyboard = Eva::EmKeyboardManager::GetInstance();
        // Asked once per player: a held key asks for the page twice, and player 1's request is
        // the one that stays.
        for (int32_t player = 0; player < 2; ++player)
            if (keyboard != nullptr && keyboard->IsKeyDown(kKeyConfigKey)) {
                // This only records the request. StepPage picks it up in PostUpdate and builds the
                // page for pagePlayer_.
                pageState_ = 0;
                pagePlayer_ = player;
            }
    }
    for (IMovieWindow* window : Windows()) window->Update();
}

void ControlDLC4::PostUpdate() {
    // The background advances even while the leave dialog holds everything else still.
    Game::AdvanceMovie(&background_);
    if (dialog_ == 0) {
        // One list serves both loops. Results are read between input and PostUpdate, so a decision
        // takes effect in the frame it was made. A window opened here gets its PostUpdate now but
        // its first input on the next frame.
        const std::vector<IMovieWindow*> windows = Windows();
        for (IMovieWindow* window : windows) window->ProcessInput();
        HandleSelectorResult();
        HandleWindowResult(0);
        HandleWindowResult(1);
        for (IMovieWindow* window : windows) window->PostUpdate();
    }
    if (LatestEditionEnabled()) StepPage();
    MessageBoxUtil* dialogs = Game::Menu::GetRootDialogs();
    const bool dialogWaits = dialogs != nullptr && dialogs->IsWaitingInput(0);
    // A dialog waiting for input stops the clock, except while the key-configuration page is in
    // use; a paused application stops it in either case.
    if (!(dialogWaits && pageState_ == kPageIdle) && !AppPaused()) StepCountdown();
}

void ControlDLC4::StepCountdown() {
    // Once the countdown is at or below zero this returns early, so the time-up command goes out
    // once per expiry. Written as a negated comparison, the test also stops on NaN.
    if (dialog_ != 0 || (info_->flags & kCountdown) == 0 || state_ != kStateSelecting ||
        !(countdown_ > 0.0f))
        return;
    // The movie hears only about changes of the whole second. Going from 10.01 to about 9.99 sends
    // 9, and the following frames send nothing until the value drops below 9.
    const int32_t before = static_cast<int32_t>(countdown_);
    countdown_ -= FrameSeconds();
    if (countdown_ <= 0.0f) {
        // Every window forces its pending decision.
        Broadcast(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
        return;
    }
    const int32_t now = static_cast<int32_t>(countdown_);
    if (now != before && selector_ != nullptr)
        selector_->SendCommand(kCommandTimer, GFx::ValueArray{Number(now)});
}

void ControlDLC4::Freeze(bool frozen) {
    // The dummy windows are left out. The others are frozen whether or not they are currently
    // open, so a window that opens while the page is up is frozen too.
    if (selector_ != nullptr) selector_->SetFrozen(frozen);
    for (const auto* kind : {&custom_, &superMove_, &handicap_})
        for (const std::unique_ptr<IMovieWindow>& window : *kind)
            if (window != nullptr) window->SetFrozen(frozen);
}

void ControlDLC4::StepPage() {
    // A request made before online play became active is dropped here. This works only in state 0,
    // where nothing has been loaded or frozen yet and there is nothing to undo.
    if (pageState_ == 0 && (info_->flags & kCountdown) != 0 && Game::Menu::IsOnlinePlayActive())
        pageState_ = kPageIdle;
    switch (pageState_) {
        case 0:
            if (page_ == nullptr) page_ = std::make_unique<OptionUIController>(nullptr, pagePlayer_);
            // The windows are frozen so that they do not react while the page is used. State 6
            // thaws them again, and both ways of closing the page pass through it.
            Freeze(true);
            page_->LoadResources();
            pageState_ = 1;
            break;
        case 1:
            if (page_->CreateMovie()) pageState_ = 2;
            break;
        case 2:
            page_->Start();
            pageState_ = 4;
            break;
        case 4: {
            page_->Update();
            page_->PostUpdate();
            const int32_t page = page_->GetResult();
            if (page == OptionUIController::kResultBack || page == OptionUIController::kResultLeave)
                pageState_ = 5;
            else if (countdown_ <= kPageClosingSeconds || state_ == kStateFadingOut)
                pageState_ = 6;
            break;
        }
        case 5:
            page_->PostUpdate();
            // The windows are released as soon as closing begins, while the page itself lives on
            // until it reports kResultClosed.
            Freeze(false);
            if (page_->GetResult() == OptionUIController::kResultClosed) pageState_ = 6;
            break;
        case 6:
            // The page unloads its resources while it still exists, and only then is it destroyed.
            // The next request therefore builds a new one for the player who asked.
            page_->UnloadResources();
            pageState_ = kPageIdle;
            page_.reset();
            Freeze(false);
            break;
        default:
            break;
    }
}

Control* CreateControl(SelectInfo* info, Game::Menu::SoundPlayer* sound,
                       Game::Menu::ICharacter* portraits) {
    // The checks come before construction because the constructor reads through info. The empty
    // codes have to be filled before Initialize, which looks up customisation and portraits by
    // code. The result is null for a null info or when the object cannot be allocated; otherwise
    // the caller owns it.
    if (info == nullptr) return nullptr;
    for (int32_t side = 0; side < 2; ++side)
        if (info->player[side].fighterCode[0] == '\0')
            SetCode(info->player[side].fighterCode, kDefaultCodes[side]);
    return new (std::nothrow) ControlDLC4(info, sound, portraits);
}

}  // namespace Prelk::GameEvents::CharaSelect
