// The super-move window and the stand-in that follows a remote side's.
#include "data/menu/select/movie_uc_window.h"

#include <cstdio>
#include <vector>

#include "data/menu/select/chara_select_listener.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "engine/em_random.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {

namespace {

// The numbers of each fighter's two own variant texts, in roster order.
struct VariantTexts {
    int16_t first;
    int16_t second;
};

// The index is the fighter's roster number, so rows must stay in roster order: entry 20 is {25,
// 36}, which gives that fighter a second text ending in _0036. The gap between the numbers varies,
// so both are stored. A row left out at the end would compile and read as {0, 0}.
constexpr VariantTexts kVariantTexts[Game::kFighterCount] = {
    {18, 20}, {23, 25}, {35, 37}, {18, 20}, {26, 34}, {25, 27}, {28, 30}, {21, 23}, {21, 23},
    {36, 38}, {22, 24}, {20, 22}, {21, 23}, {28, 31}, {47, 49}, {26, 28}, {27, 29}, {34, 36},
    {31, 33}, {21, 23}, {25, 36}, {20, 22}, {16, 18}, {20, 22}, {18, 20}, {61, 62}, {20, 22},
    {32, 34}, {37, 39}, {60, 62}, {24, 26}, {52, 54}, {20, 22}, {32, 34}, {22, 24}, {34, 36},
    {29, 31}, {26, 28}, {36, 38}, {0, 1},   {0, 1},   {0, 1},   {0, 1},   {0, 1},
};

// The third variant is the same for every fighter.
constexpr const char* kCommonVariantText = "ID_CMD_CMN_UCD";
// The previous edition's four fighters keep their texts under that edition's prefix.
constexpr int32_t kPreviousFirst = 35;
constexpr int32_t kPreviousLast = 38;

// Where a remote side's window is kept.
constexpr float kOffScreen = 1000.0f;

GFx::Value Number(int32_t n) {
    return GFx::Value::Number(n);
}

// Missing option data counts as the latest edition. The answer only sets the variant count a
// window holds until Open replaces it.
bool LatestEditionEnabled() {
    const Game::OptionData* options = Game::GetRootOptionData();
    return options == nullptr || options->IsLatestEditionEnabled();
}

}  // namespace

// Ids not listed, such as 5 and 14, get all three variants, so a new id with fewer needs a case
// here.
int32_t GetSuperMoveCount(int32_t regulation) {
    switch (regulation) {
        case 7:
        case 9:
        case 11:
        case 13:
            return 1;
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 16:
            return 2;
        default:
            return kMaxSuperMoves;
    }
}

std::string GetSuperMoveTextId(int32_t fighter, int32_t variant) {
    // Tested before the fighter, so even a fighter off the roster, -1 for instance, gets the
    // shared text.
    if (variant == 2) return kCommonVariantText;
    const char* code = Game::GetFighterCode(fighter);
    if (variant < 0 || variant > 1 || fighter < 0 || fighter >= Game::kFighterCount ||
        code == nullptr)
        return std::string();
    const VariantTexts& texts = kVariantTexts[fighter];
    const bool previous = fighter >= kPreviousFirst && fighter <= kPreviousLast;
    // With a three-letter code the longest id, such as ID_TU3_CMD_LUF_0034, takes 19 characters
    // and the terminator; snprintf would cut a longer one short.
    char id[32];
    std::snprintf(id, sizeof id, "%s%s_%04d", previous ? "ID_TU3_CMD_" : "ID_CMD_", code,
                  variant == 0 ? texts.first : texts.second);
    return id;
}

// The movie belongs to the base class and so exists before the functions below are bound to it.
MovieUCWindow::MovieUCWindow(const GFx::FileTableHandle& files,
                             const GFx::TranslationHandle* translation, int32_t side,
                             int32_t controller)
    : PlayerMovieWindow(files, translation, side == 0 ? "UcSelectorL.gfx" : "UcSelectorR.gfx",
                        "UC_SELECT", "MovieUCWindow callback", side, controller),
      variants_(LatestEditionEnabled() ? kMaxSuperMoves : 2) {
    gotoAndPlay_.Bind(&movie_, "this.gotoAndPlay");
    setPosition_.Bind(&movie_, "this.wnd.SetPosition");
    decideUc_.Bind(&movie_, "this.wnd.DecideUc");
    cancelUc_.Bind(&movie_, "this.wnd.CancelUc");
    setCharaId_.Bind(&movie_, "this.wnd.SetCharaId");
    setText_.Bind(&movie_, "this.wnd.SetText");
    setCursor_.Bind(&movie_, "this.wnd.SetCsr");
}

// Without a context the side counts as not local, which makes a time up that comes too early do
// nothing.
bool MovieUCWindow::IsLocal() const {
    return context_ != nullptr && context_->info != nullptr &&
           !IsRemote(context_->info->flags, side_);
}

// Reads the fighter code, balance version and stored variant from the player's record, so these
// must be filled in first. The record is held by reference: a drawn or corrected variant is
// written straight back to it.
bool MovieUCWindow::Open(WindowContext* context) {
    if (!BeginOpen(context)) return false;
    PlayerSelection& record = context->info->player[side_];
    variants_ = GetSuperMoveCount(record.regulation);
    CallClip("wnd.Initialize", GFx::ValueArray{Number(variants_)});
    fighter_ = Game::FindFighterByCode(record.fighterCode);
    // The shift binds tighter than the mask, so bit 0 stands for side 0 and bit 1 for side 1: with
    // randomBits 2, only side 1 draws.
    if ((context->randomBits >> side_ & 1u) != 0) {
        // A fighter drawn at random gets a variant its balance version has, without a window.
        record.superMove = static_cast<uint8_t>(Eva::EmRandom::GetInstance().NextBelow(variants_));
        // Start leaves a finished window alone, so a later call cannot fade it in.
        state_ = kWindowDone;
        return false;
    }
    for (int32_t variant = 0; variant < variants_; ++variant) {
        // A code that names no fighter has no texts of its own to show.
        const std::string text = GetSuperMoveTextId(fighter_, variant);
        if (!text.empty()) setText_.Call(GFx::ValueArray{Number(variant), GFx::Value(text)});
    }
    // A variant stored under another version may not exist here: with two variants, a stored 2
    // exceeds 1 and becomes 0. This has to precede the cursor call, which shows the stored value.
    if (record.superMove > variants_ - 1) record.superMove = 0;
    setCursor_.CallWith(Number(record.superMove));
    setCharaId_.CallWith(Number(fighter_));
    PlaceForOnePlayer();
    // Done after PlaceForOnePlayer, so the off-screen position is the last one set here.
    if (!IsLocal()) {
        // The remote side's window only takes the other side's choices: unseen, off screen.
        clip_.SetVariable("_visible", GFx::Value::Boolean(false));
        setPosition_.Call(
            GFx::ValueArray{GFx::Value::Number(kOffScreen), GFx::Value::Number(kOffScreen)});
    }
    return true;
}

bool MovieUCWindow::Start() {
    if (state_ != kWindowWaiting && state_ != kWindowDone) {
        fadeRequest_ = kFadeIn;
        state_ = kWindowFading;
    }
    return true;
}

// Shared by pad input and the remote command; the latter moves the cursor of an unseen window,
// hence no sound for a side that is not local.
void MovieUCWindow::RefreshCursor() {
    setCursor_.CallWith(Number(context_->info->player[side_].superMove));
    if (IsLocal()) PlaySound(kSoundWindowMove);
}

void MovieUCWindow::ReadInput(uint32_t trigger, uint32_t repeat) {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    // A count below one would make the remainders below divide by zero.
    if (pads == nullptr || variants_ < 1) return;
    uint8_t& superMove = context_->info->player[side_].superMove;
    if ((repeat & (Pad::Up | Pad::Down)) != 0) {
        // Up goes back one step by adding variants_ - 1, which avoids a negative remainder: with
        // three variants, 0 becomes (0 + 2) % 3 = 2. Up wins if both directions are held.
        const int32_t step = (repeat & Pad::Up) != 0 ? variants_ - 1 : 1;
        superMove = static_cast<uint8_t>((superMove % variants_ + step) % variants_);
        RefreshCursor();
    }
    // Read after the movement, so a move and a decision in the same frame decide on the new
    // variant. Decide wins over cancel.
    if ((trigger & pads->GetDecideMask()) != 0)
        Decide();
    else if ((trigger & pads->GetCancelMask()) != 0)
        Cancel();
}

// Reached from the pad, from a time up and from the remote side's command, so all three store the
// choice and play the sound alike.
void MovieUCWindow::Decide() {
    PlayerSelection& record = context_->info->player[side_];
    state_ = kWindowDecided;
    decideUc_.Call(GFx::ValueArray{});
    // Remembered for the fighter: only the super-move byte of its entry changes.
    if (fighter_ >= 0 && fighter_ < Game::kFighterCount)
        record.custom[fighter_].bytes[6] = static_cast<int8_t>(record.superMove);
    PlaySound(kSoundDecide);
}

// Without the back-out flag the press is dropped and the state stays as it was. The preset check
// comes before the movie call and the sound, so that path changes the state alone.
void MovieUCWindow::Cancel() {
    const uint32_t flags = context_->info->flags;
    if ((flags & kMayBackOut) == 0) return;
    if (IsPreset(flags, side_)) {
        // A preset fighter cannot be chosen again: the player is asked whether to leave.
        state_ = kWindowAsksLeave;
        return;
    }
    state_ = kWindowCancelled;
    cancelUc_.Call(GFx::ValueArray{});
    PlaySound(kSoundWindowCancel);
}

void MovieUCWindow::SendCommand(int32_t id, const GFx::ValueArray& args) {
    if (context_ == nullptr || context_->info == nullptr) return;
    int32_t player = -1;
    switch (id) {
        case kCommandShowSuperMove:
            CallClip("wnd.SetVisible", GFx::ValueArray{GFx::Value::Boolean(true)});
            gotoAndPlay_.CallWith(GFx::Value("framein"));
            state_ = kWindowInput;
            break;
        case kCommandRemoteSuperMove: {
            int32_t superMove = -1;
            // Only this side's player, and only a variant the fighter's version has.
            if (!ReadMoviePlayer(args, 0, &player) || player != side_ ||
                !Game::MovieArgToInt(args, 1, &superMove) || superMove < 0 ||
                superMove >= variants_)
                break;
            // The checks above limit the value to 0 through variants_ - 1, so the narrowing cast
            // loses nothing.
            context_->info->player[side_].superMove = static_cast<uint8_t>(superMove);
            RefreshCursor();
            break;
        }
        case kCommandRemoteSuperMoveDecide:
            if (ReadMoviePlayer(args, 0, &player) && player == side_) Decide();
            break;
        case kCommandTimeUp: {
            // Decide ends the wait for a decision, so a second time up stops here and the
            // listeners are not told twice.
            if (!IsLocal() || !AwaitsDecision()) break;
            // Comes before the listeners are told, so they find the choice already stored and the
            // window decided.
            Decide();
            // Copies: a listener may change the list while it is told.
            const std::vector<IControlListener*> listeners = context_->listeners != nullptr
                                                                 ? *context_->listeners
                                                                 : std::vector<IControlListener*>{};
            for (IControlListener* listener : listeners)
                if (listener != nullptr) listener->OnTimeUp(1);
            break;
        }
        default:
            PlayerMovieWindow::SendCommand(id, args);
            break;
    }
}

bool MovieUCDummyWindow::Open(WindowContext* context) {
    if (context == nullptr) return false;
    context_ = context;
    state_ = kWindowWaiting;
    return true;
}

void MovieUCDummyWindow::SendCommand(int32_t id, const GFx::ValueArray& args) {
    int32_t player = -1;
    // Arguments that name no player, or the other one, leave the state unchanged; every other
    // command is ignored.
    if (id == kCommandRemoteSuperMoveDecide && ReadMoviePlayer(args, 0, &player) && player == side_)
        state_ = kWindowDecided;
}

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
