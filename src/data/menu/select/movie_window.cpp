// The per-player windows' shared life cycle.
#include "data/menu/select/movie_window.h"

#include "data/menu/menu_hooks.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "input/pad_types.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::CharaSelect {

namespace {

// Where a window sits when only the first player plays.
constexpr float kSinglePlayerX = 143.0f;
constexpr float kSinglePlayerY = 112.0f;

}  // namespace

// The argument has to be a number and exactly 0 or 1. On any failure *out is left untouched, so
// the caller must check the result before using it.
bool ReadMoviePlayer(const GFx::ValueArray& args, size_t index, int32_t* out) {
    int32_t number = -1;
    if (!Game::MovieArgToInt(args, index, &number) || (number != 0 && number != 1)) return false;
    *out = number;
    return true;
}

WindowFiles GetWindowFiles(const Game::FlashResource& resource) {
    WindowFiles out;
    resource.GetFileTable(&out.files);
    resource.GetTranslation(&out.translation);
    return out;
}

void CreateWindowMovie(GFx::MovieHandle* out, const GFx::FileTableHandle& files,
                       const GFx::TranslationHandle* translation, const char* name, int32_t slot) {
    GFx::Manager* ui = GFx::Manager::GetInstance();
    // With no files or no UI system nothing is made and *out stays as it came in, which for a
    // window's fresh movie_ member means an invalid handle and an inert window.
    if (!files || !ui->HasUiSystem()) return;
    GFx::MovieCreateParams params;
    params.translation = translation;
    ui->CreateMovie(out, name, files, &params, slot);
    if (out->IsValid()) Game::SetMovieTranslation(out, translation);
}

PlayerMovieWindow::PlayerMovieWindow(const GFx::FileTableHandle& files,
                                     const GFx::TranslationHandle* translation,
                                     const char* movieName, const char* callbackName,
                                     const char* callbackAnswer, int32_t side, int32_t controller)
    : controller_(controller), side_(side), callbackAnswer_(callbackAnswer) {
    // The movie has to exist before the clip is bound to it and before the callback is added. The
    // callback keeps a plain pointer to this window, which fits with the class being non-copyable.
    CreateWindowMovie(&movie_, files, translation, movieName, kMovieSlot);
    clip_.Bind(&movie_, "this");
    if (movie_.IsValid())
        movie_.AddCallback(callbackName,
                           [this](const GFx::ValueArray& args) { return OnMovieEvent(args); });
}

PlayerMovieWindow::~PlayerMovieWindow() {
    movie_.Reset();
}

// A refused context changes nothing: the old context, state and fade request all stay.
bool PlayerMovieWindow::BeginOpen(WindowContext* context) {
    if (context == nullptr || context->info == nullptr) return false;
    context_ = context;
    state_ = kWindowOpened;
    fadeRequest_ = kFadeNone;
    return true;
}

void PlayerMovieWindow::PlaceForOnePlayer() {
    // Both bits are masked and compared with player 0's alone: flags 0x1 move the window, while
    // 0x3 (both play) and 0x2 (only the second) leave it where the movie put it.
    if ((context_->info->flags & (kPlayer0Takes | kPlayer1Takes)) == kPlayer0Takes)
        SetPosition(kSinglePlayerX, kSinglePlayerY);
}

// Only records the request. The clip moves at the next ProcessInput, and input stays shut until
// the movie reports event 1 or 2.
bool PlayerMovieWindow::Start() {
    if (state_ == kWindowDone) return false;
    fadeRequest_ = kFadeIn;
    state_ = kWindowFading;
    return true;
}

bool PlayerMovieWindow::Close() {
    // A finished window is left alone, since a new fade-out would take it out of kWindowDone.
    if (state_ != kWindowDone) {
        fadeRequest_ = kFadeOut;
        state_ = kWindowFading;
    }
    return true;
}

int32_t PlayerMovieWindow::Render() {
    Game::DrawMovieWithKey(&movie_, &kWindowSortKey);
    return 0;
}

bool PlayerMovieWindow::InputAllowed() const {
    if (context_ == nullptr || context_->info == nullptr) return false;
    if (IsRemote(context_->info->flags, side_)) return false;
    return (controller_ == 0 || controller_ == 1) && !Game::Menu::IsDialogWaitingInput() &&
           !frozen_ && WindowTakesInput();
}

int32_t PlayerMovieWindow::ProcessInput() {
    if (fadeRequest_ == kFadeIn)
        clip_.GotoAndPlay("framein");
    else if (fadeRequest_ == kFadeOut)
        clip_.GotoAndPlay("frameout");
    // The request is cleared once played. Left standing, it would send the clip back to the start
    // of the fade at every input step.
    fadeRequest_ = kFadeNone;
    if (state_ == kWindowInput && InputAllowed())
        ReadInput(Game::GetPadTrigger(controller_, Pad::kInputLayerFree),
                  Game::GetPadRepeat(controller_, Pad::kInputLayerFree));
    return 0;
}

void PlayerMovieWindow::PostUpdate() {
    Game::AdvanceMovie(&movie_);
}

void PlayerMovieWindow::SetPosition(float x, float y) {
    CallClip("wnd.SetPosition", GFx::ValueArray{GFx::Value::Number(x), GFx::Value::Number(y)});
}

void PlayerMovieWindow::SendCommand(int32_t id, const GFx::ValueArray& /*args*/) {
    if (context_ == nullptr || context_->info == nullptr) return;
    // Selecting again counts only from the leave question, so the command cannot reopen a window
    // that has decided or is fading.
    if (id == kCommandSelectAgain && state_ == kWindowAsksLeave)
        state_ = kWindowInput;
    else if (id == kCommandTimeUp && AwaitsDecision())
        Decide();
}

void PlayerMovieWindow::PlaySound(int32_t id) const {
    if (context_ != nullptr && context_->sound != nullptr) context_->sound->RequestSound(side_, id);
}

void PlayerMovieWindow::CallClip(const char* name, const GFx::ValueArray& args) const {
    clip_.InvokeWith(name, args);
}

// Turns the movie's progress events into window states. Events 0, 6 and 7 equal the state they
// set, while 1 and 2 both open input. Events 3 to 5 are ignored here, because deciding, cancelling
// and asking to leave are not the movie's to report. The movie gets the same answer even when the
// argument is no number.
GFx::Value PlayerMovieWindow::OnMovieEvent(const GFx::ValueArray& args) {
    int32_t event = -1;
    if (Game::MovieArgToInt(args, 0, &event)) {
        switch (event) {
            case 0:
                state_ = kWindowOpened;
                break;
            case 1:
            case 2:
                state_ = kWindowInput;
                break;
            case 6:
                state_ = kWindowWaiting;
                break;
            case 7:
                state_ = kWindowDone;
                break;
            default:
                break;
        }
    }
    return GFx::Value(callbackAnswer_);
}

}  // namespace Prelk::GameEvents::CharaSelect
