// The fighter grid: cursors, decisions, the random and locked cells, remote and shared sides.
#include "data/menu/select/movie_selector_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "data/menu/select/chara_select_window_test_support.h"
#include "data/tables/fighter_table.h"
#include "input/pad_types.h"
#include "platform/afx_command_buffer.h"
#include "ui/gfx_manager.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {
namespace {

// Drives the grid through its public calls with a real movie handle, simulated pads and recorded
// portraits. Make brings a window to the running state, then Frame, Command, Event and Image feed
// it as the pads, the control and the movie would. The checks read the window's state, the
// players' records and the calls the movie received. Most effects of a command appear only after a
// Frame, because ProcessInput carries them out. The flags here give two local players who may back
// out; without kMayBackOut a cancel would do nothing.
constexpr uint32_t kTwoPlayers = kPlayer0Takes | kPlayer1Takes | kMayBackOut;

class SelectorTest : public Testing::WindowTest {
protected:
    // Opens and starts the grid for the flags with the fighters under the cursors, and plays
    // the movie's "ready" event.
    void Make(uint32_t flags, const char* code0 = "MAV", const char* code1 = "DEQ") {
        Flags(flags);
        // The codes go into fighterCode because Open copies that field into cursorCode and looks
        // for the cell from there.
        SetCode(info_.player[0].fighterCode, code0);
        SetCode(info_.player[1].fighterCode, code1);
        window_ = std::make_unique<MovieSelectorWindow>(Files(), nullptr, &portraits_);
        ASSERT_TRUE(window_->GetMovie().IsValid());
        ASSERT_TRUE(window_->Open(&context_));
        window_->Start();
        // Uses up the fade-in request from Start. The window stays in the fading state until event
        // 2 sets it running, so leaving out either step would make the later frames ignore the
        // pads.
        window_->ProcessInput();
        Event(2);
        ASSERT_EQ(window_->GetState(), kSelectorRunning);
    }
    void Event(double event) {
        Fire(window_->GetMovie(), "CHARA_SELECT", GFx::ValueArray{GFx::Value::Number(event)});
    }
    // One frame with the given pad input.
    void Frame(int32_t pad = 0, uint32_t trigger = 0, uint32_t repeat = 0) {
        // Pads are cleared before and after, so a press lasts for exactly one ProcessInput and
        // cannot leak into the next call.
        NoPads();
        Pad(pad, trigger, repeat);
        window_->ProcessInput();
        NoPads();
    }
    void Command(int32_t id, GFx::ValueArray args) { window_->SendCommand(id, args); }
    static GFx::ValueArray Player(double p) { return GFx::ValueArray{GFx::Value::Number(p)}; }
    void Image(int32_t player) {
        // Places layer 1 of the given side at 10, 20 with 50 percent opacity. It is also the way
        // to make the window update the portrait after a cursor move.
        Fire(window_->GetMovie(), "CHARA_IMAGE",
             GFx::ValueArray{GFx::Value::Number(player), GFx::Value::Number(1),
                             GFx::Value::Number(10), GFx::Value::Number(20),
                             GFx::Value::Number(50)});
    }

    // Declared before window_, which holds a plain pointer to it, so the window is destroyed
    // first.
    Testing::RecordingPortraits portraits_;
    std::unique_ptr<MovieSelectorWindow> window_;
};

TEST_F(SelectorTest, TheCursorWrapsOverTheEmptyColumnBothWays) {
    Make(kTwoPlayers, "RND");
    ASSERT_EQ(window_->GetCursorRow(0), 2);
    ASSERT_EQ(window_->GetCursorColumn(0), 14);
    // Column 15 is empty in each row, so a step right from 14 passes it and lands on 0, and a step
    // left from 0 comes back to 14.
    Frame(0, 0, Pad::Right);
    EXPECT_EQ(window_->GetCursorColumn(0), 0);
    EXPECT_STREQ(info_.player[0].cursorCode, "ZEK");
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.moveCsrCode"), "0,\"ZEK\"");
    Frame(0, 0, Pad::Left);
    EXPECT_EQ(window_->GetCursorColumn(0), 14);
    Frame(0, 0, Pad::Down);  // rows wrap too: row 2 to row 0
    EXPECT_EQ(window_->GetCursorRow(0), 0);
    EXPECT_STREQ(info_.player[0].cursorCode, "TOZ");
    // Player 1's pad moved nothing of player 0's.
    EXPECT_STREQ(info_.player[1].cursorCode, "DEQ");
}

// While a dialog waits for an answer or the update information is open, the grid takes no
// buttons; once both have gone it does.
TEST_F(SelectorTest, ADialogWaitingOrTheUpdateInformationOpenHoldsTheCursor) {
    Testing::InputGateHooks gate;
    for (const auto& c : Testing::InputGateHooks::kCases) {
        SCOPED_TRACE(c.what);
        // A new window per case puts the cursor back at column 14. The gate is set only after Make
        // and opened again at the end, so no case affects the next one's setup.
        Make(kTwoPlayers, "RND");
        Testing::InputGateHooks::Set(c.dialogWaiting, c.updateInfoIdle);
        Frame(0, 0, Pad::Right);
        // A step right from 14 wraps to 0 when input is taken; otherwise the cursor stays at 14.
        EXPECT_EQ(window_->GetCursorColumn(0), c.takesInput ? 0 : 14);
        Testing::InputGateHooks::Set(false, true);
    }
}

TEST_F(SelectorTest, TheRandomCellDecidesARealFighterAndKeepsShowingRandom) {
    Make(kTwoPlayers, "RND");
    Frame(0, Pad::A);
    EXPECT_EQ(window_->GetState(), kSelectorPlayer0Decided);
    EXPECT_EQ(window_->GetCursorState(0), kCursorDecided);
    const int32_t fighter = Game::FindFighterByCode(info_.player[0].fighterCode);
    EXPECT_GE(fighter, 0);
    EXPECT_LT(fighter, Game::kFighterCount);
    // The draw goes to fighterCode only, so the cursor and the portrait still show the random
    // cell.
    EXPECT_STREQ(info_.player[0].cursorCode, "RND");
    EXPECT_EQ(context_.randomBits, 1u);
    Image(0);
    EXPECT_EQ(portraits_.fighter[0], kRandomPortrait);
    // Player 1 decides its own cell in the next frame: the bit of player 0 stays.
    Frame(1, Pad::A);
    // Not kSelectorBothDecided, because ProcessInput set the result back to running before player
    // 1 decided.
    EXPECT_EQ(window_->GetState(), kSelectorPlayer1Decided);
    EXPECT_STREQ(info_.player[1].fighterCode, "DEQ");
    // Player 1 chose an ordinary cell, which clears bit 1 only: 1 & ~2 is still 1.
    EXPECT_EQ(context_.randomBits, 1u);
}

TEST_F(SelectorTest, ALockedCellIsRefusedByHandAndDrawnAtRandomWhenTimeIsUp) {
    Make(kTwoPlayers | kLatestEditionMasked | kCountdown, "TOZ");
    // One call for each locked icon, fighters 39 to 43.
    EXPECT_EQ(Calls(window_->GetMovie(), "this.wnd.setIconState").size(), 5u);
    Testing::TimeUpListener listener;
    listeners_.push_back(&listener);
    Frame(0, Pad::A);
    // A refused press changes neither the result nor the cursor, so the player can go on choosing.
    EXPECT_EQ(window_->GetState(), kSelectorRunning);
    EXPECT_EQ(window_->GetCursorState(0), kCursorSelecting);
    Image(0);
    // The portrait has not changed since the ready event, so the dimming comes from Refresh and
    // this call leaves it in place.
    EXPECT_TRUE(portraits_.dimmed[0]);

    // The argument is an empty value, as time-up is handled before a player number is read.
    Command(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
    EXPECT_EQ(listener.heard, std::vector<int32_t>{0});
    Frame();
    // Both cursors became due through one command, so both decide within one frame and the joint
    // result appears.
    EXPECT_EQ(window_->GetState(), kSelectorBothDecided);
    const int32_t fighter = Game::FindFighterByCode(info_.player[0].fighterCode);
    EXPECT_GE(fighter, 0);
    // The locked range 39 to 43 is taken out of the draw, so the result has to lie below 39.
    // Player 1's cell is not locked, so "DEQ" is kept and only bit 0 is set.
    EXPECT_LT(fighter, 39) << info_.player[0].fighterCode;
    EXPECT_EQ(context_.randomBits, 1u);
    EXPECT_STREQ(info_.player[1].fighterCode, "DEQ");
    // Nobody left to force: the listeners hear nothing more.
    Command(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(SelectorTest, ARemoteCursorStaysHiddenUntilCommandFive) {
    Make(kTwoPlayers | kPlayer1Remote | kPlayer1NotLocal);
    EXPECT_FALSE(window_->IsRevealed(1));
    Command(kCommandRemoteCursor, GFx::ValueArray{GFx::Value::Number(1), GFx::Value("VAQ")});
    Frame();
    // The frame passed the remote move to the movie and put back the state saved before it.
    EXPECT_EQ(window_->GetCursorState(1), kCursorSelecting);
    EXPECT_STREQ(info_.player[1].cursorCode, "VAQ");
    Image(1);
    // The record already holds "VAQ", but an unrevealed side shows the random portrait.
    EXPECT_EQ(portraits_.fighter[1], kRandomPortrait);
    // Codes off the grid, and player numbers other than 0 and 1, change nothing.
    for (const GFx::ValueArray& bad :
         {GFx::ValueArray{GFx::Value::Number(1), GFx::Value("XYZ")},
          GFx::ValueArray{GFx::Value::Number(1), GFx::Value("NUL")},
          GFx::ValueArray{GFx::Value::Number(1)},
          GFx::ValueArray{GFx::Value::Number(2), GFx::Value("ZEB")},
          GFx::ValueArray{GFx::Value::Number(std::numeric_limits<double>::quiet_NaN()),
                          GFx::Value("ZEB")}})
        Command(kCommandRemoteCursor, bad);
    EXPECT_STREQ(info_.player[1].cursorCode, "VAQ");
    EXPECT_STREQ(info_.player[0].cursorCode, "MAV");

    Command(kCommandRemoteDecide, Player(1));
    Frame();
    EXPECT_EQ(window_->GetCursorState(1), kCursorDecided);
    // The remote decision ends in kCursorDecided but does not write fighterCode, which still holds
    // the code from Make.
    EXPECT_STREQ(info_.player[1].fighterCode, "DEQ") << "a remote side's record is its own";
    Command(kCommandReveal, Player(1));
    EXPECT_TRUE(window_->IsRevealed(1));
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.SetCharaMask"), "1,false");
    // Now that the side is revealed, its portrait differs from the remembered random one, so this
    // placement sets the real fighter.
    Image(1);
    EXPECT_EQ(portraits_.fighter[1], Game::FindFighterByCode("VAQ"));
}

TEST_F(SelectorTest, OneSharedPadChoosesForBothSidesAndTheSecondCanHandItBack) {
    Make(kTwoPlayers | kSharedController);
    // Player 1's cursor is hidden while player 0 chooses.
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.SetCsrState"), "1,2");
    Frame(0, Pad::A);
    EXPECT_EQ(window_->GetState(), kSelectorPlayer0Decided);
    // The pad chose for player 0, but that side has only decided, not finished, so player 1 stays
    // hidden.
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.SetCsrState"), "1,2");
    // This command, not the decision, passes the pad to player 1: the next press right on pad 0
    // moves that side from "DEQ" to "ZIK".
    Command(kCommandPlayerFinished, Player(0));
    Frame(0, 0, Pad::Right);
    EXPECT_STREQ(info_.player[1].cursorCode, "ZIK");
    EXPECT_STREQ(info_.player[0].cursorCode, "MAV");
    Frame(0, Pad::B);
    EXPECT_EQ(window_->GetState(), kSelectorSharedBack);
    EXPECT_EQ(window_->GetCursorState(0), kCursorSelecting);
    // The shared-back result lasted for one frame. ProcessInput resets it first, otherwise Decide
    // would turn this press away.
    Frame(0, Pad::A);
    EXPECT_EQ(window_->GetState(), kSelectorPlayer0Decided);
    EXPECT_EQ(window_->GetCursorState(1), kCursorSelecting);
}

TEST_F(SelectorTest, HostileCallbackAndCommandArgumentsChangeNothing) {
    Make(kTwoPlayers);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto n = [](double v) { return GFx::Value::Number(v); };
    // Portrait placements for sides and layers that do not exist, or with too few numbers.
    for (const GFx::ValueArray& args : {GFx::ValueArray{n(2), n(1), n(0), n(0), n(100)},
                                        GFx::ValueArray{n(-1), n(1), n(0), n(0), n(100)},
                                        GFx::ValueArray{n(0), n(2), n(0), n(0), n(100)},
                                        GFx::ValueArray{n(nan), n(1), n(0), n(0), n(100)},
                                        GFx::ValueArray{n(0), n(1), n(0), n(0)},
                                        GFx::ValueArray{GFx::Value("0"), n(1), n(0), n(0), n(1)}})
        Fire(window_->GetMovie(), "CHARA_IMAGE", args);
    EXPECT_EQ(portraits_.fighter[0], Game::FindFighterByCode("MAV"))
        << "set by the ready event only";
    // No placement got as far as SetRect, as each was turned away by its side, its layer or its
    // number of arguments.
    EXPECT_EQ(portraits_.rects, 0);
    // The last two finite values do not fit a 32-bit integer; -2147483649 is just one below the
    // smallest.
    for (double event : {nan, inf, 1e12, -2147483649.0}) Event(event);
    Fire(window_->GetMovie(), "CHARA_SELECT", GFx::ValueArray{});
    EXPECT_EQ(window_->GetState(), kSelectorRunning);
    // Time-up is not in the list, since it is valid without a player number and would force both
    // decisions.
    for (int32_t id : {kCommandSelectAgain, kCommandWindowOpened, kCommandPlayerFinished,
                       kCommandReveal, kCommandRemoteDecide, kCommandTimer, 99, -1}) {
        Command(id, GFx::ValueArray{});
        Command(id, GFx::ValueArray{n(inf), GFx::Value("ZEB")});
        // 7 is no player, but it is a usable number of seconds for kCommandTimer, which changes
        // neither cursor nor result.
        Command(id, GFx::ValueArray{n(7), GFx::Value("ZEB")});
    }
    Frame();
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(window_->GetCursorState(p), kCursorSelecting) << p;
    EXPECT_EQ(window_->GetState(), kSelectorRunning);
}

TEST_F(SelectorTest, EveryFinishedSideEndsTheGridAndItsMovieDrawsAboveTheBackground) {
    Make(kTwoPlayers);
    Frame(0, Pad::A);
    Frame(1, Pad::A);
    // Deciding alone does not end the grid: both sides have to reach kCursorFinished, and the next
    // frame then reports kWindowDone.
    Command(kCommandPlayerFinished, Player(0));
    Command(kCommandPlayerFinished, Player(1));
    Frame();
    EXPECT_EQ(window_->GetState(), kWindowDone);

    Afx::CommandArena arena;
    ASSERT_EQ(arena.Init(1024, 16), 0);
    Afx::CommandBuffer writer;
    writer.Init();
    writer.SetArena(&arena);
    writer.Begin(0);
    // The UI system and the movie's record get the same writer, so the sort key set by Render can
    // be read back from it.
    ui->GetUiSystem()->writer = &writer;
    window_->GetMovie().GetRecord()->writer = &writer;
    window_->Render();
    EXPECT_EQ(writer.GetSortKey(), kWindowSortKey);
    EXPECT_EQ(kWindowSortKey, 0xE1000000u);
    EXPECT_EQ(ui->GetPendingDisplayCount(), 1u);
    writer.DetachArena();
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect::DLC4
