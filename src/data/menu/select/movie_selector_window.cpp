// The fighter grid.
#include "data/menu/select/movie_selector_window.h"

#include <cstring>

#include "data/menu/menu_hooks.h"
#include "data/menu/menu_resources.h"
#include "data/menu/select/chara_select_listener.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "ui/color.h"
#include "ui/display_queries.h"
#include "ui/flash_resource.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {

namespace {

// Runs the fighter grid that both players share. PlayerInput turns pad bits into MoveBy, Decide
// and Back, SendCommand brings in the control's orders and the remote side's moves, and the movie
// reports through OnSelectEvent and OnImage. These paths meet in cursorState_ and result_: several
// commands just mark a cursor's state, and the next ProcessInput acts on it and leaves the outcome
// in result_. Open has to succeed first, because it stores the context that the other steps read.
// The table here gives the code at each row and column.
constexpr const char* kGrid[kGridRows][kGridColumns] = {
    {"HOV", "ZEB", "VAQ", "ZUM", "TUQ", "RUZ", "YOM", "KAZ", "VEP", "SUL", "PEJ", "FIP", "DUV",
     "NOZ", "TOZ", "NUL"},
    {"LUF", "MAV", "ZOR", "VUK", "WIQ", "TEV", "KOJ", "BEZ", "WOJ", "RAQ", "PEX", "ROV", "DEQ",
     "ZIK", "JOV", "NUL"},
    {"ZEK", "BIX", "MUR", "POQ", "NUV", "NAJ", "SIV", "LOQ", "MIK", "LOJ", "QOR", "TAQ", "LUB",
     "KEZ", "RND", "NUL"},
};

// Cell kinds: a fighter, the random cell, an empty cell (the cursor never stops there).
constexpr int32_t kFighterCell = 0;
constexpr int32_t kRandomCell = -1;
constexpr int32_t kEmptyCell = -2;

// Has to match kGrid cell for cell: each "NUL" there is kEmptyCell here, and "RND" at row 2,
// column 14 is kRandomCell. MoveBy and Decide go by this table, not by the codes.
constexpr int32_t kCellKinds[kGridRows][kGridColumns] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kEmptyCell},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kEmptyCell},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRandomCell, kEmptyCell},
};

// The grid's movie is made with creation value 2.
constexpr int32_t kSelectorSlot = 2;

// Cursor displays the movie shows.
constexpr int32_t kDisplayMoving = 0;
constexpr int32_t kDisplayDecided = 1;
// Used for player 1 while a shared pad is still choosing for player 0.
constexpr int32_t kDisplayHidden = 2;

// A one-player screen's previous and latest editions' fighters.
constexpr int32_t kPreviousFirst = 35;
// The range is inclusive, so 35 to 38 is four fighters. Decide clears the same four with 0xF
// shifted to bit 35, so a change here needs a change there.
constexpr int32_t kPreviousLast = 38;
constexpr int32_t kLatestFirst = 39;
// Five fighters, 39 to 43, matched by the five bits of 0x1F in Decide. The next number, 44, is
// already taken by kRandomPortrait.
constexpr int32_t kLatestLast = 43;

// On a wide screen the movie's portrait places are 120 units higher in the game's frame (the
// movie is laid out for the taller screen).
constexpr float kWideScreenLift = 120.0f;

bool IsRandomCode(const char* code) {
    return std::strcmp(code, "RND") == 0;
}

GFx::Value Number(double n) {
    return GFx::Value::Number(n);
}

}  // namespace

// Both indexes are checked before the table is read: (2, 14) gives "RND", while (0, 16) is one
// past the last column and gives null.
const char* GetGridCode(int32_t row, int32_t column) {
    if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns) return nullptr;
    return kGrid[row][column];
}

MovieSelectorWindow::MovieSelectorWindow(const GFx::FileTableHandle& files,
                                         const GFx::TranslationHandle* translation,
                                         Game::Menu::ICharacter* portraits)
    : portraits_(portraits) {
    Construct(files, translation);
}

void MovieSelectorWindow::Construct(const GFx::FileTableHandle& files,
                                    const GFx::TranslationHandle* translation) {
    // The movement and decision code reads this member copy rather than the constant table, so it
    // has to be filled before any cursor can move.
    std::memcpy(cellKinds_, kCellKinds, sizeof(cellKinds_));
    CreateWindowMovie(&movie_, files, translation, "Selector.gfx", kSelectorSlot);
    Game::SendLanguageToMovie(&movie_);
    clip_.Bind(&movie_, "this");
    timer_.Bind(&movie_, "this.timer.Initialize");
    // The bindings above are made even for a movie that failed to load; the callbacks are not.
    // Open then refuses the window.
    if (!movie_.IsValid()) return;
    // Both callbacks capture this, so the window has to stay at one address while the movie can
    // call them. Copying is deleted in the class.
    movie_.AddCallback("CHARA_SELECT",
                       [this](const GFx::ValueArray& args) { return OnSelectEvent(args); });
    movie_.AddCallback("CHARA_IMAGE",
                       [this](const GFx::ValueArray& args) { return OnImage(args); });
}

MovieSelectorWindow::~MovieSelectorWindow() {
    // Drops the movie handle in the destructor body, while the members its callbacks use still
    // exist.
    movie_.Reset();
}

uint32_t MovieSelectorWindow::Flags() const {
    // Falls back to 0 before Open has stored a context, so callers can test bits without checking
    // for null themselves.
    return context_ != nullptr && context_->info != nullptr ? context_->info->flags : 0;
}

// A cell is locked when its fighter lies in one of the two edition ranges and that edition's flag
// is set. With only kLatestEditionMasked, fighter 39 is locked and fighter 38 is not.
bool MovieSelectorWindow::IsMasked(const char* code) const {
    const int32_t fighter = Game::FindFighterByCode(code);
    const uint32_t flags = Flags();
    if (fighter >= kPreviousFirst && fighter <= kPreviousLast)
        return (flags & kPreviousEditionMasked) != 0;
    if (fighter >= kLatestFirst && fighter <= kLatestLast)
        return (flags & kLatestEditionMasked) != 0;
    return false;
}

void MovieSelectorWindow::Call(const char* name, const GFx::ValueArray& args) const {
    clip_.InvokeWith(name, args);
}

void MovieSelectorWindow::PlaySound(int32_t id, int32_t variant) const {
    // The order flips here: callers pass the sound id first and the player as the variant, while
    // RequestSound takes the variant first. Without a context or sound manager the request is
    // dropped.
    if (context_ != nullptr && context_->sound != nullptr)
        context_->sound->RequestSound(variant, id);
}

void MovieSelectorWindow::InitializeTimer() const {
    const uint32_t flags = Flags();
    timer_.Call(GFx::ValueArray{GFx::Value::Boolean((flags & kCountdown) != 0),
                                GFx::Value::Boolean((flags & kSecondTimer) != 0)});
}

// Puts each cursor on the fighter already in its player's record, fills the icons and sets the
// first displays. It does not start the fade; Start does that.
bool MovieSelectorWindow::Open(WindowContext* context) {
    if (!movie_.IsValid() || context == nullptr || context->info == nullptr) return false;
    // Stored before the loops below, because IsMasked and InitializeTimer read the flags through
    // it.
    context_ = context;
    SelectInfo& info = *context->info;
    // The cursor starts from the decided fighter's code. From here on cursorCode follows the
    // cursor, while fighterCode changes only in Decide.
    for (PlayerSelection& record : info.player) SetCode(record.cursorCode, record.fighterCode);
    for (int32_t cell = 0; cell < kGridCells; ++cell) {
        // Cells are numbered row by row: cell 28 is row 28 / 16 = 1 and column 28 % 16 = 12, which
        // is "DEQ".
        const int32_t row = cell / kGridColumns;
        const int32_t column = cell % kGridColumns;
        const char* code = kGrid[row][column];
        Call("wnd.setIcon", GFx::ValueArray{Number(cell), GFx::Value(code)});
        // Empty cells still get their icon above, but a cursor must not be placed on one.
        if (cellKinds_[row][column] == kEmptyCell) continue;
        if (IsMasked(code)) Call("wnd.setIconState", GFx::ValueArray{GFx::Value(code), Number(1)});
        for (int32_t p = 0; p < 2; ++p) {
            // Both players may match the same cell. A record whose code is not on the grid matches
            // nothing and leaves that cursor's row and column as they were.
            if (std::strcmp(code, info.player[p].cursorCode) != 0) continue;
            row_[p] = row;
            column_[p] = column;
        }
    }
    SetCursorState(0, kDisplayMoving);
    SetCursorState(1, (info.flags & kSharedController) != 0 ? kDisplayHidden : kDisplayMoving);
    InitializeTimer();
    // A remote or non-local side starts hidden, so PortraitOf shows the random portrait for it
    // until kCommandReveal arrives.
    for (int32_t p = 0; p < 2; ++p)
        revealed_[p] = !IsRemote(info.flags, p) && !IsNotLocal(info.flags, p);
    Call("wnd.InitMsgBox", GFx::ValueArray{GFx::Value("ID_TU3_CHA_0201")});
    if (Game::Menu::IsOnlinePlayActive())
        Call("wnd.ShowInputHelp", GFx::ValueArray{GFx::Value::Boolean(false)});
    else
        Call("wnd.SetInputHelpPlatform",
             GFx::ValueArray{GFx::Value("pc"), GFx::Value("ID_KEY_CONFIG_HELP")});
    return true;
}

bool MovieSelectorWindow::Start() {
    // Only leaves a request: the next ProcessInput plays the fade. Until a CHARA_SELECT event
    // replaces kWindowFading, ProcessInput takes no pad input.
    fadeRequest_ = kFadeIn;
    result_ = kWindowFading;
    return true;
}

bool MovieSelectorWindow::Close() {
    // Works as Start does, with the fade-out label. Event 7 from the movie then hides the
    // portraits and sets kWindowDone.
    fadeRequest_ = kFadeOut;
    result_ = kWindowFading;
    return true;
}

int32_t MovieSelectorWindow::Render() {
    Game::DrawMovieWithKey(&movie_, &kWindowSortKey);
    return 0;
}

void MovieSelectorWindow::PostUpdate() {
    // The movie's own update function runs before the movie is advanced, so its effects belong to
    // the same frame.
    clip_.Invoke("wnd.Update");
    Game::AdvanceMovie(&movie_);
}

void MovieSelectorWindow::SetCursorState(int32_t player, int32_t display) {
    Call("wnd.SetCsrState", GFx::ValueArray{Number(player), Number(display)});
}

void MovieSelectorWindow::SetCharaMask(int32_t player) {
    // The movie is told whether to hide the fighter, the opposite of revealed_: a revealed side
    // sends false.
    Call("wnd.SetCharaMask",
         GFx::ValueArray{Number(player), GFx::Value::Boolean(!revealed_[player])});
}

// One frame of the grid: play a requested fade, read the pads, then carry out what each cursor's
// state asks for. The pads come first so that a decision made now is displayed in this same frame.
int32_t MovieSelectorWindow::ProcessInput() {
    if (fadeRequest_ == kFadeIn)
        clip_.GotoAndPlay("fadein");
    else if (fadeRequest_ == kFadeOut)
        clip_.GotoAndPlay("fadeout");
    // Cleared before the early returns below, so a fade starts once even though the fading state
    // then holds back the rest of the frame.
    fadeRequest_ = kFadeNone;
    if (context_ == nullptr || context_->info == nullptr) return 0;
    if ((result_ >= kWindowCancelled && result_ <= kWindowDone) || result_ == kWindowOpened ||
        result_ == kWindowFading)
        return 0;
    // Results such as kSelectorPlayer0Decided last for one call: the control has to read them
    // before the next ProcessInput sets the result back to running.
    result_ = kSelectorRunning;
    const uint32_t flags = Flags();
    if ((flags & kSharedController) != 0) {
        // The single pad belongs to player 0 until that side has finished, then to player 1. Being
        // merely decided (5) is not enough; the state has to be kCursorFinished (7).
        PlayerInput(cursorState_[0] == kCursorFinished ? 1 : 0, 0);
    } else {
        PlayerInput(0, 0);
        // With two local players, player 1 reads controller 1. When either side is remote there is
        // one local pad, so player 1 reads controller 0, and PlayerInput ignores movement and
        // decisions for the remote side.
        PlayerInput(1, (flags & (kPlayer0Remote | kPlayer1Remote)) == 0 ? 1 : 0);
    }
    for (int32_t p = 0; p < 2; ++p) {
        // Player 1's state is skipped altogether here, so even a decision that is due waits until
        // player 0 has finished.
        if ((flags & kSharedController) != 0 && p == 1 && cursorState_[0] != kCursorFinished) {
            SetCursorState(1, kDisplayHidden);
            continue;
        }
        switch (cursorState_[p]) {
            case kCursorSelecting:
                SetCursorState(p, kDisplayMoving);
                break;
            case kCursorRemoteMoved:
                MoveCursor(p, false);
                if (cursorState_[p] == kCursorRemoteMoved) {
                    // The move was only a short stop: once the movie has the new cell, the cursor
                    // returns to the state it had when the remote move came in.
                    cursorState_[p] = savedState_[p];
                    savedState_[p] = 0;
                }
                break;
            case kCursorDecisionDue:
                SetCursorState(p, kDisplayDecided);
                // Brings the movie and cursorCode to the current cell before deciding on it. The
                // decision is forced, so a locked cell yields a random fighter instead of a
                // refusal.
                MoveCursor(p, false);
                Decide(p, true);
                break;
            case 1:
            case kCursorDecided:
                SetCursorState(p, kDisplayDecided);
                break;
            default:
                break;
        }
    }
    // A side that takes no part counts as finished, so a one-player screen ends as soon as its
    // player does.
    const bool done0 = !TakesPart(flags, 0) || cursorState_[0] == kCursorFinished;
    const bool done1 = !TakesPart(flags, 1) || cursorState_[1] == kCursorFinished;
    // A single side's decision from this frame is kept, so that the control still gets to see it
    // before the window reports that it is done.
    if (done0 && done1 && result_ != kSelectorPlayer0Decided && result_ != kSelectorPlayer1Decided)
        result_ = kWindowDone;
    return 0;
}

void MovieSelectorWindow::PlayerInput(int32_t player, int32_t controller) {
    const uint32_t flags = Flags();
    if (controller < 0 || controller > 1 || frozen_ || !TakesPart(flags, player)) return;
    // Open update information or a dialog waiting for an answer takes the buttons, so the grid
    // must not react to the same press.
    if (!Game::Menu::IsUpdateInfoIdle() || Game::Menu::IsDialogWaitingInput()) return;
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    if (pads == nullptr) return;
    // Decide and cancel use the trigger bits, while the directions use the repeat bits.
    const uint32_t trigger = Game::GetPadTrigger(controller, Pad::kInputLayerFree);
    const uint32_t repeat = Game::GetPadRepeat(controller, Pad::kInputLayerFree);
    if (!IsRemote(flags, player) && cursorState_[player] == kCursorSelecting) {
        int32_t rows = 0;
        int32_t columns = 0;
        if ((repeat & Pad::Up) != 0)
            rows = -1;
        else if ((repeat & Pad::Down) != 0)
            rows = 1;
        if ((repeat & Pad::Left) != 0)
            columns = -1;
        else if ((repeat & Pad::Right) != 0)
            columns = 1;
        // The move comes before the decide check, so a direction and the decide button in one
        // frame choose the newly reached cell. No sound is played if the cursor did not move.
        if (MoveBy(player, rows, columns)) MoveCursor(player, true);
        if ((trigger & pads->GetDecideMask()) != 0) {
            Decide(player, false);
            // Leaves before the cancel check, so pressing both buttons at once counts as a
            // decision.
            return;
        }
    }
    if ((trigger & pads->GetCancelMask()) != 0) Back(player);
}

// Moves the cursor by at most one step per axis, rows first, and tells whether it ended elsewhere.
// The column step searches the row just reached, so a diagonal move cannot stop on an empty cell.
bool MovieSelectorWindow::MoveBy(int32_t player, int32_t rows, int32_t columns) {
    const int32_t startRow = row_[player];
    const int32_t startColumn = column_[player];
    // Each step wraps and passes over empty cells; a row or column of empty cells only would
    // stop the step where it began.
    if (rows != 0) {
        int32_t row = startRow;
        for (int32_t i = 0; i < kGridRows; ++i) {
            // Adding kGridRows keeps the left side of % from going negative: from row 0 upwards,
            // (0 - 1 + 3) % 3 = 2.
            row = (row + rows + kGridRows) % kGridRows;
            if (cellKinds_[row][column_[player]] != kEmptyCell) break;
        }
        if (cellKinds_[row][column_[player]] != kEmptyCell) row_[player] = row;
    }
    if (columns != 0) {
        int32_t column = column_[player];
        for (int32_t i = 0; i < kGridColumns; ++i) {
            // From column 14 to the right this reaches 15, which is empty, and then 0. From column
            // 0 to the left it passes 15 and stops at 14. After 16 steps it would be back at its
            // start.
            column = (column + columns + kGridColumns) % kGridColumns;
            if (cellKinds_[row_[player]][column] != kEmptyCell) break;
        }
        if (cellKinds_[row_[player]][column] != kEmptyCell) column_[player] = column;
    }
    return row_[player] != startRow || column_[player] != startColumn;
}

// Publishes the current row and column to both the movie and the player's record. Remote and
// forced moves pass false and stay silent.
void MovieSelectorWindow::MoveCursor(int32_t player, bool withSound) {
    const char* code = kGrid[row_[player]][column_[player]];
    Call("wnd.moveCsrCode", GFx::ValueArray{Number(player), GFx::Value(code)});
    SetCode(context_->info->player[player].cursorCode, code);
    if (withSound) PlaySound(kSoundSelectorMove, player);
}

// Settles the player's current cell on a fighter and reports it in result_. With force, as for
// time-up, preset and remote decisions, a locked cell is replaced by a random draw.
void MovieSelectorWindow::Decide(int32_t player, bool force) {
    if (cursorState_[player] >= 6) return;
    // One side leaving in this frame wins over the other side's decision. The cursor's state is
    // not changed, so a decision that was due is still due.
    if (result_ == kSelectorPlayer0Leaves || result_ == kSelectorPlayer1Leaves ||
        result_ == kSelectorSharedBack)
        return;
    const uint32_t flags = Flags();
    const char* code = kGrid[row_[player]][column_[player]];
    const bool masked = IsMasked(code);
    if (masked && !force) {
        PlaySound(kSoundRefused, player);
        return;
    }
    if (masked || cellKinds_[row_[player]][column_[player]] == kRandomCell) {
        uint64_t mask = Game::kAllFightersMask;
        // The 64-bit type matters, as these fighters lie above bit 31. 0xF at bit 35 removes 35 to
        // 38, and 0x1F at bit 39 removes 39 to 43, so the draw cannot return a locked fighter.
        if ((flags & kPreviousEditionMasked) != 0) mask &= ~(uint64_t{0xF} << kPreviousFirst);
        if ((flags & kLatestEditionMasked) != 0) mask &= ~(uint64_t{0x1F} << kLatestFirst);
        code = Game::GetFighterCode(Game::GetRandomFighter(mask, 1, 1));
        // Each player has one bit, 1 for player 0 and 2 for player 1. The other branch clears only
        // the own bit, so the other side's draw stays recorded.
        context_->randomBits |= 1u << player;
    } else {
        context_->randomBits &= ~(1u << player);
    }
    // kSelectorBothDecided needs both decisions within one ProcessInput. Made a frame apart, they
    // are reported one after the other.
    if (player == 0)
        result_ =
            result_ == kSelectorPlayer1Decided ? kSelectorBothDecided : kSelectorPlayer0Decided;
    else
        result_ =
            result_ == kSelectorPlayer0Decided ? kSelectorBothDecided : kSelectorPlayer1Decided;
    // A remote side's fighterCode is left alone. For a local side the drawn fighter goes here,
    // while cursorCode keeps showing "RND" or the locked cell.
    if (!IsRemote(flags, player)) SetCode(context_->info->player[player].fighterCode, code);
    cursorState_[player] = kCursorDecided;
    SetCharaMask(player);
    PlaySound(kSoundDecide, player);
}

// Cancel either reopens a finished choice or reports that the player leaves. A side that has
// decided but not yet finished is left as it is.
void MovieSelectorWindow::Back(int32_t player) {
    const uint32_t flags = Flags();
    if ((flags & kMayBackOut) == 0) return;
    // The reverse of the check in Decide: a decision already made in this frame wins over a
    // cancel.
    if (result_ == kSelectorBothDecided || result_ == kSelectorPlayer0Decided ||
        result_ == kSelectorPlayer1Decided)
        return;
    if ((flags & kSharedController) == 0) {
        // Taking back a finished choice is possible only when neither side is preset, even if the
        // preset is on the other side.
        if (cursorState_[player] == kCursorFinished &&
            (flags & (kPlayer0Preset | kPlayer1Preset)) == 0) {
            cursorState_[player] = kCursorSelecting;
            Refresh();
            PlaySound(kSoundSelectorBack, player);
        } else if (cursorState_[player] == kCursorSelecting) {
            // Only the result changes here; what leaving means is up to whoever reads GetState.
            result_ = player == 0 ? kSelectorPlayer0Leaves : kSelectorPlayer1Leaves;
        }
        return;
    }
    if (cursorState_[player] != kCursorSelecting) return;
    if (player == 0) {
        result_ = kSelectorPlayer0Leaves;
        return;
    }
    // With one pad, the second side backing out hands the pad back to the first.
    cursorState_[0] = kCursorSelecting;
    Refresh();
    result_ = kSelectorSharedBack;
    PlaySound(kSoundSelectorBack, 1);
}

// Gives the portrait for the cell under the cursor, not for the decided fighter, so a random draw
// is not given away.
int32_t MovieSelectorWindow::PortraitOf(int32_t player) const {
    const char* code = context_->info->player[player].cursorCode;
    if (IsRandomCode(code) || !revealed_[player]) return kRandomPortrait;
    return Game::FindFighterByCode(code);
}

void MovieSelectorWindow::Refresh() {
    const SelectInfo& info = *context_->info;
    for (int32_t p = 0; p < 2; ++p)
        Call("wnd.moveCsrCode", GFx::ValueArray{Number(p), GFx::Value(info.player[p].cursorCode)});
    if (portraits_ == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        // Remembered so that OnImage does not set the same fighter again when the movie next
        // places the portrait.
        lastPortrait_[p] = PortraitOf(p);
        portraits_->SetFighter(lastPortrait_[p], p, IsMasked(info.player[p].cursorCode));
    }
}

void MovieSelectorWindow::SendCommand(int32_t id, const GFx::ValueArray& args) {
    if (context_ == nullptr || context_->info == nullptr) return;
    SelectInfo& info = *context_->info;
    // The timer and time-up commands are handled before the player number is read: one carries
    // seconds as its first argument and the other needs none.
    if (id == kCommandTimer) {
        int32_t seconds = 0;
        if (!Game::MovieArgToInt(args, 0, &seconds)) return;
        InitializeTimer();
        Call("timer.SetTime", GFx::ValueArray{Number(seconds)});
        return;
    }
    if (id == kCommandTimeUp) {
        bool pending = false;
        for (int32_t p = 0; p < 2; ++p) {
            if (!TakesPart(info.flags, p) || IsRemote(info.flags, p)) continue;
            // Tested before the state is raised. A decision already due (4) still counts as
            // pending, while decided (5) and finished (7) sides do not and keep their state.
            if (cursorState_[p] < kCursorDecided) pending = true;
            if (cursorState_[p] < kCursorDecisionDue) cursorState_[p] = kCursorDecisionDue;
        }
        // Listeners are told once per command, not once per side, and not at all if every local
        // side had already decided.
        if (pending && context_->listeners != nullptr)
            for (IControlListener* listener : *context_->listeners)
                if (listener != nullptr) listener->OnTimeUp(0);
        return;
    }
    int32_t p = 0;
    if (!ReadMoviePlayer(args, 0, &p)) return;
    switch (id) {
        case kCommandSelectAgain:
            // A preset side keeps its state, as its fighter is not the player's to choose again.
            if (!IsPreset(info.flags, p)) cursorState_[p] = kCursorSelecting;
            SetCharaMask(p);
            break;
        case kCommandWindowOpened:
            cursorState_[p] = kCursorDecided;
            SetCharaMask(p);
            break;
        case kCommandPlayerFinished:
            cursorState_[p] = kCursorFinished;
            SetCharaMask(0);
            SetCharaMask(1);
            break;
        case kCommandReveal: {
            const char* code = info.player[p].cursorCode;
            // A locked or random cell stays hidden, so the portrait gives nothing away.
            if (IsMasked(code) || IsRandomCode(code)) break;
            revealed_[p] = true;
            SetCharaMask(p);
            MoveCursor(p, false);
            break;
        }
        case kCommandRemoteCursor: {
            // Only a code on the grid is taken: the record keeps roster codes.
            if (args.size() < 2 || args[1].GetType() != GFx::Value::kString) break;
            const std::string code = args[1].GetString();
            for (int32_t cell = 0; cell < kGridCells; ++cell) {
                const int32_t row = cell / kGridColumns;
                const int32_t column = cell % kGridColumns;
                if (cellKinds_[row][column] == kEmptyCell || code != kGrid[row][column]) continue;
                // Stores the table's own code, after the match has shown that it is on the grid
                // and not an empty cell.
                SetCode(info.player[p].cursorCode, kGrid[row][column]);
                row_[p] = row;
                column_[p] = column;
                // Two moves can arrive before one ProcessInput. The second finds state 3 and skips
                // this, so savedState_ keeps the real earlier state; saving 3 would leave the
                // cursor in kCursorRemoteMoved.
                if (cursorState_[p] <= kCursorSelecting) {
                    savedState_[p] = cursorState_[p];
                    cursorState_[p] = kCursorRemoteMoved;
                }
                break;
            }
            break;
        }
        case kCommandRemoteDecide:
            // Raises the state only, so a side that has already decided or finished is not decided
            // twice.
            if (cursorState_[p] < kCursorDecisionDue) cursorState_[p] = kCursorDecisionDue;
            break;
        default:
            break;
    }
}

void MovieSelectorWindow::BindSoundRequest(const GFx::MovieCallback& function) {
    if (movie_.IsValid()) movie_.AddCallback("REQUEST_SE", function);
}

// The movie's events drive the window's result: 0 and 1 are taken over as they are, 2 opens the
// grid for input, 6 makes it wait and 7 ends it. Other numbers change nothing, and the answer is
// the same text in each case.
GFx::Value MovieSelectorWindow::OnSelectEvent(const GFx::ValueArray& args) {
    const GFx::Value answer("MovieSelectorWindow callback");
    int32_t event = -1;
    if (!Game::MovieArgToInt(args, 0, &event)) return answer;
    switch (event) {
        case 0:
        case 1:
            result_ = event;
            break;
        case 2: {
            if (context_ == nullptr || context_->info == nullptr) break;
            const uint32_t flags = context_->info->flags;
            Refresh();
            for (int32_t p = 0; p < 2; ++p) {
                const bool present = TakesPart(flags, p);
                if (portraits_ != nullptr) portraits_->SetVisible(present, p);
                Call("wnd.SetMask", GFx::ValueArray{Number(p), GFx::Value::Boolean(!present)});
                // A preset side goes straight to a forced decision in the next ProcessInput,
                // without waiting for a button.
                if (IsPreset(flags, p) && cursorState_[p] <= kCursorRemoteMoved)
                    cursorState_[p] = kCursorDecisionDue;
            }
            if (context_->sound != nullptr) context_->sound->PlayVoice();
            result_ = kSelectorRunning;
            break;
        }
        case 6:
            result_ = kWindowWaiting;
            break;
        case 7:
            if (portraits_ != nullptr) {
                portraits_->SetVisible(false, 0);
                portraits_->SetVisible(false, 1);
            }
            result_ = kWindowDone;
            break;
        default:
            break;
    }
    return answer;
}

// The movie calls this to place a portrait layer; the arguments are player, layer, two coordinates
// and an opacity in percent. The fighter is changed first if the cursor has moved to another one.
GFx::Value MovieSelectorWindow::OnImage(const GFx::ValueArray& args) {
    const GFx::Value refused("error update image external interface");
    if (portraits_ == nullptr || context_ == nullptr || context_->info == nullptr) return refused;
    int32_t player = 0;
    int32_t layer = 0;
    // Two sides of two layers each: other numbers would index past the portraits' slots.
    if (args.size() < 5 || !ReadMoviePlayer(args, 0, &player) || !ReadMoviePlayer(args, 1, &layer))
        return refused;
    const char* code = context_->info->player[player].cursorCode;
    const int32_t portrait = PortraitOf(player);
    const bool dim = IsMasked(code) && !IsRemote(context_->info->flags, player);
    // The fighter is set only on a change, while the rectangle and colour below are sent on each
    // call.
    if (portrait != lastPortrait_[player]) {
        portraits_->SetFighter(portrait, player, dim);
        portraits_->SetVisible(true, player);
        lastPortrait_[player] = portrait;
    }
    float rect[4] = {static_cast<float>(args[2].GetNumber()),
                     static_cast<float>(args[3].GetNumber()), 0.0f, 0.0f};
    // On a wide screen a second coordinate of 20 becomes 20 - 120 = -100.
    if (Game::IsWideScreen()) rect[1] -= kWideScreenLift;
    const uint32_t colour =
        Game::Color::SetAlpha(0xFFFFFFFFu, static_cast<float>(args[4].GetNumber() * 0.01));
    portraits_->SetRect(rect, player, layer);
    portraits_->SetColor(colour, player, layer);
    return GFx::Value("update image external interface.");
}

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
