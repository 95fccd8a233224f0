// The pause-menu movie objects' shared shape.
#include "battle/hud/pause/menu_movie.h"

#include <cstdio>

#include "battle/hud/pause/menu_services.h"
#include "input/pad_types.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"

namespace Prelk::Game::Pause {

namespace {

// A missing argument or one that is not a string becomes "", so a callback can compare its text
// without checking what the movie sent.
std::string ArgString(const GFx::ValueArray& args, size_t i) {
    if (i >= args.size()) return std::string();
    const GFx::Value& v = args[i];
    return v.GetType() == GFx::Value::kString || v.GetType() == GFx::Value::kWString
               ? v.GetString()
               : std::string();
}

}  // namespace

MenuMovie::~MenuMovie() {
    // The callbacks hold this object: they go with it.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
}

// Unloading first lets a menu be loaded again over an old one, and clearing the flag lets a new
// failure be printed.
void MenuMovie::LoadResources() {
    UnloadResources();
    reportedFailure_ = false;
    resource_.Load(GetArchive(), kPauseMenuTextFolder, kPauseMenuTextFile, nullptr);
    guide_.Load(GetMenuGuides());
}

// Meant to be polled: one call after another waits for the resource, makes the movie, then
// advances it until onLoadComplete sets loaded_. The call that makes the movie still returns
// false.
bool MenuMovie::IsReady() {
    if (loaded_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return false;
    }
    if (!resource_.IsLoaded()) {
        // The flag keeps the message to one per load, as this branch runs again at each poll.
        if (resource_.HasFailed() && !reportedFailure_) {
            std::printf("pause: the menu %s did not load\n", GetArchive());
            std::fflush(stdout);
            reportedFailure_ = true;
        }
        return false;
    }
    const GFx::MovieHandle made = MakeResourceMovie(resource_, kPauseMenuMovie, kPauseMenuLoaderSlot);
    if (made.IsValid()) AdoptMovie(made);
    return false;
}

void MenuMovie::AdoptMovie(const GFx::MovieHandle& movie) {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_ = movie;
    // Cleared before the callbacks and the first advance, because that advance may already report
    // the load; clearing it later would lose the report.
    loaded_ = false;
    if (!movie_.IsValid()) return;
    RegisterCallbacks();
    // The first frame runs now; the movie reports its load once it is ready.
    movie_.Advance(0.0f);
}

void MenuMovie::RegisterCallbacks() {
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnEnter(ArgString(args, 0)));
    });
    movie_.AddCallback("onCancel",
                       [this](const GFx::ValueArray&) { return GFx::Value(OnCancel()); });
    movie_.AddCallback("onEndAction", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnEndAction(ArgString(args, 0)));
    });
    movie_.AddCallback("onLoadComplete",
                       [this](const GFx::ValueArray&) { return GFx::Value(OnLoadComplete()); });
}

void MenuMovie::Open(int32_t player, PauseMenuObserver* observer) {
    if (!movie_.IsValid()) return;
    observer_ = observer;
    player_ = player;
    // -1 means that nothing is chosen, and OnEndAction then reports only the closing.
    selection_ = -1;
    if (ForgetsDialogOnOpen()) dialog_ = 0;
    Game::SendUiSignal(&movie_, "RESET");
    CallStart();
    Game::SendUiSignal(&movie_, "FADE_IN");
    guide_.Clear();
    guide_.AddIcon(GameEvents::Navigation::kDecide);
    guide_.AddText("ID_NAV_0000");
    guide_.AddIcon(GameEvents::Navigation::kCancel);
    guide_.AddText("ID_NAV_0001");
    guide_.Apply();
    guide_.Fade(0);
    Game::Sound::PlayGameSe(kOpenSound, 0);
    AfterOpen();
}

// Brings a menu back as it was left: unlike Open it sends no RESET, does not start the movie again
// and keeps the guide's texts. The selection is cleared so that the last choice is not reported a
// second time.
void MenuMovie::Reshow() {
    if (!movie_.IsValid()) return;
    if (ForgetsDialogOnOpen()) dialog_ = 0;
    selection_ = -1;
    Game::SendUiSignal(&movie_, "FADE_IN");
    guide_.Fade(0);
}

void MenuMovie::UpdateMovie(bool takeInput) {
    if (!movie_.IsValid()) return;
    // Only the input depends on takeInput; the movie and the guide advance either way, so a fade
    // goes on while another panel has the input.
    if (takeInput)
        Game::SendUiInput(&movie_, GetInputs(), GetInputPlayer(), Pad::kInputLayerFree);
    Game::AdvanceMovie(&movie_);
    guide_.Update();
}

// -1 stands for no answer yet, and also for no dialog and no dialog service, so Update needs one
// test for them all.
int32_t MenuMovie::PollDialog() const {
    if (dialog_ == 0) return -1;
    const GameEvents::MessageBoxUtil* box = GetMenuDialogs();
    return box != nullptr ? box->GetResult(dialog_) : -1;
}

void MenuMovie::Update(bool takeInput) {
    if (!movie_.IsValid()) return;
    UpdateMovie(takeInput);
    const int32_t answer = PollDialog();
    if (answer != -1) Answer(answer);
}

// Answer 0 confirms: the menu fades out with selection_ kept for the report. Another answer drops
// the choice and the menu stays. Clearing dialog_ stops the next update from taking the same
// answer again.
void MenuMovie::Answer(int32_t answer) {
    if (answer == 0)
        FadeOut();
    else
        selection_ = -1;
    dialog_ = 0;
}

void MenuMovie::Draw() {
    if (!movie_.IsValid()) return;
    Game::DrawMovie(&movie_, kMenuLayer);
    guide_.Render(kGuideLayer);
}

void MenuMovie::DropDialog() {
    // With no dialog of its own, the menu leaves the shared box service alone.
    if (dialog_ == 0) return;
    if (GameEvents::MessageBoxUtil* box = GetMenuDialogs()) box->CloseCurrent();
}

void MenuMovie::UnloadResources() {
    // The callbacks are removed while the handle still reaches the movie; after the reset it no
    // longer could.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    guide_.Unload();
    loaded_ = false;
}

// The first entry of that name decides. Its atOnce notice, unless -1, goes out now, while its
// selection waits for the end of the fade. An entry with a dialog fades only once Answer gets 0.
// An unknown name changes nothing and returns false.
bool MenuMovie::Choose(const std::string& item, const MenuItem* table, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const MenuItem& entry = table[i];
        if (item != entry.name) continue;
        if (entry.atOnce != -1) Report(entry.atOnce);
        if (entry.dialog != nullptr) {
            OpenDialog(entry.dialog, entry.flags, entry.cursor);
        } else {
            FadeOut();
        }
        selection_ = entry.selection;
        return true;
    }
    return false;
}

// Only starts the leaving; the reports follow in OnEndAction.
void MenuMovie::FadeOut() {
    Game::SendUiSignal(&movie_, "FADE_OUT");
    guide_.Fade(1);
}

void MenuMovie::OpenDialog(const char* textId, uint32_t flags, int32_t cursor) {
    GameEvents::MessageBoxUtil* box = GetMenuDialogs();
    // Without the service dialog_ is 0, which PollDialog reads as no dialog.
    dialog_ = box != nullptr ? box->Open(flags, textId, cursor, player_, 1) : 0;
}

void MenuMovie::Call(const char* name, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(name, args, nullptr);
}

void MenuMovie::Report(int32_t kind) {
    if (observer_ != nullptr) observer_->Notify(kind, 0);
}

const char* MenuMovie::OnEnter(const std::string& item) {
    Enter(item);
    return "enter";
}

const char* MenuMovie::OnCancel() {
    // Cancelling counts as choosing to continue, and is reported when the fade has ended, not
    // here.
    selection_ = kNotifyContinue;
    OnCancelled();
    FadeOut();
    Game::Sound::PlayGameSe(kCancelSound, 0);
    return "cancel";
}

const char* MenuMovie::OnEndAction(const std::string& action) {
    if (action != "backout") return "end_action";
    // Runs before the selection is read, so a change it makes to selection_ is still reported.
    BeforeReport();
    // The report may end the pause: the manager reads what it needs at once.
    const int32_t selection = selection_;
    if (selection != -1) Report(selection);
    // The closing comes after the selection, so the observer knows the choice by the time the menu
    // counts as closed.
    Report(kNotifyMenuClosed);
    return "end_action";
}

const char* MenuMovie::OnLoadComplete() {
    // The hook runs before loaded_ is set, so its work is done when IsReady first returns true.
    OnLoaded();
    loaded_ = true;
    return "load_comp";
}

}  // namespace Prelk::Game::Pause
