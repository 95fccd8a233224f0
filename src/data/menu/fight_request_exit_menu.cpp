// The fight-request exit menus.
#include "data/menu/fight_request_exit_menu.h"

#include "data/menu/menu_hooks.h"
#include "input/pad_system.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"

namespace Prelk::Game::Menu {

namespace {

// The movie's creation value for these menus.
constexpr int32_t kMovieSlot = 2;

// One hook serves both menu classes, so setting it redirects the sounds of menus that already
// exist.
ExitMenuSound g_sound = nullptr;

// Every choice, question and cancel of both menus sounds through here, so the hook sees each cue
// once.
void PlaySe(int32_t cue) {
    if (g_sound != nullptr)
        g_sound(cue);
    else
        Game::Sound::PlayGameSe(cue, 0);
}

// The item name a callback was given: its first argument when it is a string, else "".
std::string ItemName(const GFx::ValueArray& args) {
    // The empty name equals no item in either menu, so a call with odd arguments falls through the
    // comparisons and changes nothing.
    if (args.empty() || args[0].GetType() != GFx::Value::kString) return std::string();
    return args[0].GetString();
}

void Signal(GFx::MovieHandle* movie, const char* signal) {
    // Open, Close and Reset may run before the movie exists; the signal is then skipped while
    // their state still changes.
    if (movie->IsValid()) Game::SendUiSignal(movie, signal);
}

// Makes the movie of a loaded resource with its translation; false while the resource loads.
template <class Menu>
bool CreateMovie(Game::FlashResource* resource, GFx::MovieHandle* movie, const char* name,
                 Menu* menu) {
    // IsReady ignores the returned value and polls again: a false here leaves the movie handle
    // invalid, so the next poll comes back and tries once more.
    if (!resource->IsLoaded()) return false;
    GFx::FileTableHandle files;
    resource->GetFileTable(&files);
    GFx::Manager::GetInstance()->CreateMovie(movie, name, files, nullptr, kMovieSlot);
    if (!movie->IsValid()) return false;
    GFx::TranslationHandle texts;
    resource->GetTranslation(&texts);
    Game::SetMovieTranslation(movie, &texts);
    // The callbacks hold the menu's bare address. The menu must therefore stay where it is and
    // outlive them; ReleaseMovie takes them off in Unload, which the destructor also calls.
    movie->AddCallback("onEnter", [menu](const GFx::ValueArray& args) {
        return GFx::Value::Number(menu->OnEnter(args));
    });
    movie->AddCallback("onCancel", [menu](const GFx::ValueArray& args) {
        return GFx::Value::Number(menu->OnCancel(args));
    });
    movie->AddCallback("onLoadComplete", [menu](const GFx::ValueArray& args) {
        return GFx::Value::Number(menu->OnLoadComplete(args));
    });
    // The callbacks are in place before this first step, so a load report made during it already
    // reaches the menu.
    movie->Advance(0.0f);
    return true;
}

// The movie stops calling back before it goes.
void ReleaseMovie(GFx::MovieHandle* movie) {
    if (movie->IsValid()) movie->RemoveCallback(nullptr);
    movie->Reset();
}

}  // namespace

void SetExitMenuSound(ExitMenuSound sound) {
    g_sound = sound;
}

// ---------------------------------------------------------------------------------------------
// FightRequestExitMenu

FightRequestExitMenu::~FightRequestExitMenu() {
    Unload();
}

void FightRequestExitMenu::Load(int32_t kind) {
    // kind_ indexes the four movie names without another check, so it is brought into range here:
    // 3 stays 3, while 4 or -1 becomes 0.
    kind_ = kind >= 0 && kind <= 3 ? kind : 0;
    resource_.Load(kFightRequestExitArchive, kFightRequestExitTexts, kFightRequestExitTextFile,
                   nullptr);
}

// Works in steps, one a call: wait for the resource, create the movie, then advance it until
// OnLoadComplete sets loaded_. A report that arrives during a call still answers false; the next
// poll answers true.
bool FightRequestExitMenu::IsReady() {
    if (loaded_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return false;
    }
    CreateMovie(&resource_, &movie_, kFightRequestExitMovies[kind_], this);
    return false;
}

void FightRequestExitMenu::Open() {
    // A second Open would replay the entry signals and wipe a choice or question already under
    // way.
    if (shown_) return;
    Signal(&movie_, "RESET");
    Signal(&movie_, "BACK_IN");
    shown_ = true;
    result_ = pending_ = kExitNone;
    dialog_ = 0;
}

void FightRequestExitMenu::CloseDialog() {
    if (dialog_ == 0) return;
    // The handle is forgotten even when there is no dialog service to close it on.
    if (GameEvents::MessageBoxUtil* dialogs = GetRootDialogs()) dialogs->Close(dialog_);
    // Its answer, whatever comes later, is no longer this menu's.
    dialog_ = 0;
}

void FightRequestExitMenu::Close() {
    // A hidden menu gets no second BACK_OUT, and its result is left as it was.
    if (!shown_) return;
    Signal(&movie_, "BACK_OUT");
    shown_ = false;
    result_ = pending_ = kExitNone;
    CloseDialog();
}

// Unlike Close, this acts on a hidden menu too and sends RESET in place of BACK_OUT.
void FightRequestExitMenu::Reset() {
    Signal(&movie_, "RESET");
    result_ = pending_ = kExitNone;
    shown_ = false;
    CloseDialog();
}

void FightRequestExitMenu::ClearResult() {
    result_ = pending_ = kExitNone;
    dialog_ = 0;
}

void FightRequestExitMenu::SetEnable(bool enabled) {
    if (movie_.IsValid())
        movie_.Invoke("SetEnable", GFx::ValueArray{GFx::Value::Boolean(enabled)}, nullptr);
}

// Input goes to the movie first, since its callbacks may set a result or ask a question; the
// question's answer is read last, so the returned value includes what this frame settled.
int32_t FightRequestExitMenu::Update() {
    if (!movie_.IsValid()) return kExitNone;
    // While a question is open or a choice is made, the pads no longer reach the movie, so a press
    // meant for the dialog cannot also pick an item.
    if (result_ == kExitNone && shown_ && dialog_ == 0) {
        std::string name;
        if (Game::GetUiInputName(&name, kExitMenuInputs, 0, Pad::kInputLayerFree))
            movie_.Invoke("Input", GFx::ValueArray{GFx::Value(name.c_str())}, nullptr);
    }
    Game::AdvanceMovie(&movie_);
    if (dialog_ != 0) {
        GameEvents::MessageBoxUtil* dialogs = GetRootDialogs();
        // Without a dialog service the answer counts as 1, a refusal, so the menu does not wait
        // for ever.
        const int32_t answer = dialogs != nullptr ? dialogs->GetResult(dialog_) : 1;
        // -1 means no answer yet: pending_ and dialog_ stay for the next frame.
        if (answer == -1) return result_;
        // Answer 0 turns the pending choice into the result, for example 2 for the main menu.
        // Another answer just drops it, and the menu takes items again.
        if (answer == 0) {
            SetEnable(false);
            result_ = pending_;
        }
        pending_ = kExitNone;
        dialog_ = 0;
    }
    return result_;
}

// The movie goes before the resource it was made from. A repeated call, such as the destructor's
// after an explicit one, finds the handle invalid and the dialog 0.
void FightRequestExitMenu::Unload() {
    CloseDialog();
    ReleaseMovie(&movie_);
    resource_.Unload();
    loaded_ = false;
    shown_ = false;
    result_ = pending_ = kExitNone;
}

void FightRequestExitMenu::Choose(int32_t result, int32_t se) {
    result_ = result;
    SetEnable(false);
    PlaySe(se);
}

void FightRequestExitMenu::Ask(int32_t pending, const char* textId) {
    // The choice is parked here and not in result_, so callers of Update see nothing until the
    // question is accepted.
    pending_ = pending;
    if (GameEvents::MessageBoxUtil* dialogs = GetRootDialogs())
        dialog_ = dialogs->Open(kExitDialogFlags, textId, 1, 0, 1);
    PlaySe(kExitAskSe);
}

double FightRequestExitMenu::OnEnter(const GFx::ValueArray& args) {
    // A choice made, or one waiting for its question, takes no other.
    if (result_ != kExitNone || dialog_ != 0) return 1.0;
    const std::string item = ItemName(args);
    const bool lobby = kind_ == 1 || kind_ == 3;
    if (item == "lobby") {
        if (lobby) Choose(kExitLobby, kExitAskSe);
    } else if (item == "arcade") {
        // The two lobby kinds mirror each other: kind 1 asks before arcade and goes straight to
        // training, kind 3 asks before training and goes straight to arcade.
        if (kind_ == 1)
            Ask(kExitArcade, kExitModeDialog);
        else
            Choose(kExitArcade, kExitGoSe);
    } else if (item == "training") {
        if (kind_ == 3)
            Ask(kExitTraining, kExitModeDialog);
        else
            Choose(kExitTraining, kExitGoSe);
    } else if (item == "main_menu") {
        Ask(kExitMainMenu, kind_ >= 2 ? "ID_DLG_2000" : "ID_DLG_2011");
    }
    return 1.0;
}

double FightRequestExitMenu::OnCancel(const GFx::ValueArray&) {
    if (result_ != kExitNone || dialog_ != 0) return 1.0;
    // After a battle (kinds 0 and 2) the cancel has no lobby to return to, so it makes neither a
    // result nor a sound.
    if (kind_ == 1 || kind_ == 3) Choose(kExitLobby, kExitCancelSe);
    return 1.0;
}

double FightRequestExitMenu::OnLoadComplete(const GFx::ValueArray&) {
    loaded_ = true;
    return 1.0;
}

// ---------------------------------------------------------------------------------------------
// TournamentFightRequestExitMenu

TournamentFightRequestExitMenu::~TournamentFightRequestExitMenu() {
    Unload();
}

void TournamentFightRequestExitMenu::Load(int32_t kind) {
    kind_ = kind == 1 ? 1 : 0;
    resource_.Load(kTournamentExitArchive, kTournamentExitTexts, kTournamentExitTextFile, nullptr);
}

bool TournamentFightRequestExitMenu::IsReady() {
    if (loaded_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return false;
    }
    CreateMovie(&resource_, &movie_, kTournamentExitMovies[kind_], this);
    return false;
}

void TournamentFightRequestExitMenu::RequestShow() {
    // Just notes the wish; shown_ changes in Update, so requests made before the next Update are
    // judged by the old state.
    if (!shown_) requested_ = 0;
}

void TournamentFightRequestExitMenu::RequestHide() {
    if (shown_) requested_ = 1;
}

void TournamentFightRequestExitMenu::Update() {
    // Leaving before requested_ is cleared keeps a request made during loading until there is a
    // movie to show.
    if (!movie_.IsValid()) return;
    if (requested_ == 0) {
        Signal(&movie_, "RESET");
        Signal(&movie_, "BACK_IN");
        shown_ = true;
    } else if (requested_ == 1) {
        Signal(&movie_, "BACK_OUT");
        shown_ = false;
    }
    // Cleared each frame, so the signals of one request are sent once.
    requested_ = -1;
    // Runs after the request is applied: the frame that shows the menu already passes input, the
    // frame that hides it does not.
    if (shown_) Game::SendUiInput(&movie_, kExitMenuInputs, 0, Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
}

void TournamentFightRequestExitMenu::Unload() {
    ReleaseMovie(&movie_);
    resource_.Unload();
    loaded_ = false;
    shown_ = false;
    requested_ = -1;
}

void TournamentFightRequestExitMenu::Select(int32_t choice, int32_t se) {
    // No choice is stored, so each selection reaches the listener, repeats included; the sound
    // plays with or without one.
    if (listener_ != nullptr) listener_->OnSelect(choice);
    PlaySe(se);
}

double TournamentFightRequestExitMenu::OnEnter(const GFx::ValueArray& args) {
    const std::string item = ItemName(args);
    if (item == "continue")
        Select(0, kExitAskSe);
    else if (item == "arcade")
        Select(1, kExitAskSe);
    else if (item == "main_menu")
        Select(2, kExitAskSe);
    return 1.0;
}

double TournamentFightRequestExitMenu::OnCancel(const GFx::ValueArray&) {
    // Cancelling counts as continue, told apart from it by the sound alone.
    Select(0, kExitCancelSe);
    return 1.0;
}

double TournamentFightRequestExitMenu::OnLoadComplete(const GFx::ValueArray&) {
    loaded_ = true;
    return 1.0;
}

}  // namespace Prelk::Game::Menu
