// The handicap window.
#include "data/menu/select/movie_handicap_window.h"

#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {

namespace {

// After level 0 the value falls as the level rises. The five values are distinct, so each of them
// leads back to exactly one level.
constexpr int32_t kHandicapOfLevel[kHandicapLevels] = {0, 4, 3, 2, 1};

}  // namespace

int32_t HandicapOfLevel(int32_t level) {
    return level >= 0 && level < kHandicapLevels ? kHandicapOfLevel[level] : 0;
}

int32_t LevelOfHandicap(int32_t handicap) {
    for (int32_t level = 0; level < kHandicapLevels; ++level)
        if (kHandicapOfLevel[level] == handicap) return level;
    // A stored 7 matches no level and opens on 0; deciding without a move then replaces it with 0.
    return 0;
}

MovieHandicapWindow::MovieHandicapWindow(const GFx::FileTableHandle& files,
                                         const GFx::TranslationHandle* translation, int32_t side,
                                         int32_t controller)
    : PlayerMovieWindow(files, translation, side == 0 ? "HandicapL.gfx" : "HandicapR.gfx",
                        "HANDICAP_SELECT", "MovieHandicapWindow callback", side, controller) {}

bool MovieHandicapWindow::Open(WindowContext* context) {
    if (!BeginOpen(context)) return false;
    PlaceForOnePlayer();
    const uint8_t handicap = context->info->player[side_].handicap;
    level_ = LevelOfHandicap(handicap);
    // The movie is told the stored value, even one no level stands for.
    CallClip("wnd.SetHandicap", GFx::ValueArray{GFx::Value::Number(handicap)});
    return true;
}

bool MovieHandicapWindow::WindowTakesInput() const {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    // Asks about the controller, not the side the window stands on.
    return pads != nullptr && pads->IsPlayerEnabled(controller_) != 0;
}

void MovieHandicapWindow::Step(const char* call, int32_t step) {
    // The movie is asked before the range is checked, so a press at level 4 still reaches it
    // although the level stays. A failed call ends the step with level and sound untouched.
    if (!clip_.Invoke(call)) return;
    const int32_t level = level_ + step;
    // Past either end the level stays, without a sound.
    if (level < 0 || level >= kHandicapLevels) return;
    level_ = level;
    PlaySound(kSoundWindowMove);
}

void MovieHandicapWindow::ReadInput(uint32_t trigger, uint32_t repeat) {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    if (pads == nullptr) return;
    // Left raises the level, so from level 0 repeated presses lead through the values 4, 3, 2 and
    // 1. Unlike a wrapping row, the level stops at both ends.
    if ((repeat & Pad::Left) != 0)
        Step("wnd.InputLeft", 1);
    else if ((repeat & Pad::Right) != 0)
        Step("wnd.InputRight", -1);
    if ((trigger & pads->GetDecideMask()) != 0)
        Decide();
    else if ((trigger & pads->GetCancelMask()) != 0)
        Cancel();
}

void MovieHandicapWindow::Decide() {
    // The record changes here and not during the steps, so cancelling leaves the stored handicap
    // as it was.
    context_->info->player[side_].handicap = static_cast<uint8_t>(HandicapOfLevel(level_));
    state_ = kWindowDecided;
    PlaySound(kSoundDecide);
}

void MovieHandicapWindow::Cancel() {
    // Without the flag the press is ignored: the window stays in its input state and the movie is
    // not told.
    if ((context_->info->flags & kMayBackOut) == 0) return;
    state_ = kWindowCancelled;
    clip_.Invoke("wnd.Cancel");
    PlaySound(kSoundWindowCancel);
}

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
