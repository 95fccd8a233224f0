// The handicap window: the level a stored handicap opens on, the moves past either end, what
// deciding, cancelling and time up write back.
#include "data/menu/select/movie_handicap_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/menu/select/chara_select_window_test_support.h"
#include "input/pad_types.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {
namespace {

// kMayBackOut is left out, so cancelling is off unless a case adds the flag.
constexpr uint32_t kTwoPlayers = kPlayer0Takes | kPlayer1Takes | kHandicapWindow;

class HandicapTest : public Testing::WindowTest {
protected:
    // Opens player 0's window on the stored handicap and lets it take input.
    void Make(uint8_t handicap, uint32_t flags, bool movieMoves = true) {
        Flags(flags);
        // Has to be in place before Open, which reads the handicap to choose the level.
        info_.player[0].handicap = handicap;
        // The manager keeps a table's movies by the table's name: the other movie has its own.
        const GFx::FileTableHandle files =
            movieMoves ? Files()
                       : Table("ui\\still", {{"HandicapL.gfx", Testing::kFiringMovieScript}});
        // A new window and movie for each call keeps the recorded movie calls of one case out of
        // the next.
        window_ = std::make_unique<MovieHandicapWindow>(files, nullptr, 0, 0);
        // A failed ASSERT leaves this helper, not the test that called it, and needs a function
        // returning void.
        ASSERT_TRUE(window_->Open(&context_));
        window_->Start();
        window_->ProcessInput();
        // Event 1 from the movie is what moves the window to kWindowInput; without it the presses
        // that follow would not be read.
        Fire(window_->GetMovie(), "HANDICAP_SELECT", GFx::ValueArray{GFx::Value::Number(1)});
        ASSERT_EQ(window_->GetState(), kWindowInput);
        // Drops the cues heard so far, so the cases compare just those their own inputs cause.
        sound_.cues.clear();
    }
    // One frame of input: the pads are released afterwards, so the next frame starts with nothing
    // held.
    void Frame(uint32_t trigger, uint32_t repeat = 0) {
        Pad(0, trigger, repeat);
        window_->ProcessInput();
        NoPads();
    }
    // The cues of the window's sound ids on this screen.
    std::vector<int32_t> Cues(const std::vector<int32_t>& ids) const {
        std::vector<int32_t> cues;
        // The sound double records cues, not window sound ids, so the expected ids go through the
        // same lookup, with the test's flags and side 0.
        for (int32_t id : ids) cues.push_back(MovieWindowSoundManager::CueFor(info_.flags, 0, id));
        return cues;
    }

    std::unique_ptr<MovieHandicapWindow> window_;
};

TEST_F(HandicapTest, TheStoredHandicapOpensItsLevelAndTheChoiceIsWrittenBack) {
    struct Input {
        uint32_t trigger;
        uint32_t repeat;
        bool timeUp;  // the countdown's command instead of a pad
    };
    // Directions go in the repeat mask and buttons in the trigger mask, matching how ReadInput
    // tells them apart.
    const Input left{0, Pad::Left, false}, right{0, Pad::Right, false};
    const Input decide{Pad::A, 0, false}, cancel{Pad::B, 0, false}, timeUp{0, 0, true};
    struct Given {
        // The members after this one have defaults, so a case can be as short as {2}.
        uint8_t handicap;
        uint32_t flags = kTwoPlayers;
        bool menuInput = true;   // the controller's menu input is on
        bool movieMoves = true;  // the movie's move calls succeed
    };
    struct Expected {
        // Kept apart from the final level so that a wrong opening level is not hidden by the moves
        // after it.
        int32_t opened;  // the level it opens on
        int32_t level;
        int32_t state;
        // The record's value at the end, including cases where nothing is written and the stored
        // value must remain.
        int32_t written;
        std::vector<int32_t> sounds;
        // Counts calls made to the movie, not levels gained: a left press at level 4 counts 1
        // while the level stays.
        size_t leftCalls;
        size_t cancelCalls = 0;
    };
    struct Case {
        const char* what;
        Given given;
        std::vector<Input> inputs;
        Expected expected;
    };
    const uint32_t backOut = kTwoPlayers | kMayBackOut;
    // The time-up case, traced: a stored 3 opens on level 2, left goes to level 3, and the command
    // decides there, writing 2. A right press would show up as an InputRight call, so the level 0
    // case expects no left calls.
    const Case cases[] = {
        {"a stored 2 opens on level 3 and deciding writes 2 back",
         {2},
         {decide},
         {3, 3, kWindowDecided, 2, {kSoundDecide}, 0}},
        {"left at level 4 still asks the movie, silently",
         {1},
         {left, decide},
         {4, 4, kWindowDecided, 1, {kSoundDecide}, 1}},
        {"a stored 7 opens on level 0; a step left is value 4",
         {7},
         {left, decide},
         {0, 1, kWindowDecided, 4, {kSoundWindowMove, kSoundDecide}, 1}},
        {"right at level 0 stays, silently", {0}, {right}, {0, 0, kWindowInput, 0, {}, 0}},
        {"no cancel without the back-out flag", {0}, {cancel}, {0, 0, kWindowInput, 0, {}, 0}},
        {"cancel with it",
         {0, backOut},
         {left, cancel},
         {0, 1, kWindowCancelled, 0, {kSoundWindowMove, kSoundWindowCancel}, 1, 1}},
        {"time up decides the level reached",
         {3},
         {left, timeUp},
         {2, 3, kWindowDecided, 2, {kSoundWindowMove, kSoundDecide}, 1}},
        {"a move the movie's call did not make keeps the level, silently",
         {0, kTwoPlayers, true, false},
         {left},
         {0, 0, kWindowInput, 0, {}, 1}},
        {"the controller's menu input switched off holds the window",
         {2, kTwoPlayers, false},
         {left, decide},
         {3, 3, kWindowInput, 2, {}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Expected& e = c.expected;
        // Set for every case, since a case that switches the input off would otherwise affect the
        // next. Make still reaches kWindowInput with it off, because the movie's event sets that
        // state and not a pad.
        pads_.pads.SetPlayerEnabled(0, c.given.menuInput ? 1 : 0);
        Make(c.given.handicap, c.given.flags, c.given.movieMoves);
        EXPECT_EQ(window_->GetLevel(), e.opened);
        EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.SetHandicap"),
                  std::to_string(c.given.handicap))
            << "the movie is told the stored value";
        for (const Input& input : c.inputs) {
            if (input.timeUp)
                window_->SendCommand(kCommandTimeUp, GFx::ValueArray{GFx::Value()});
            else
                Frame(input.trigger, input.repeat);
        }
        EXPECT_EQ(window_->GetLevel(), e.level);
        EXPECT_EQ(window_->GetState(), e.state);
        // For a cancelled window this shows that the level moved but the record did not.
        EXPECT_EQ(info_.player[0].handicap, e.written);
        // Compares the whole list, so an extra, missing or misplaced sound fails the case.
        EXPECT_EQ(sound_.cues, Cues(e.sounds));
        EXPECT_EQ(Calls(window_->GetMovie(), "this.wnd.InputLeft").size(), e.leftCalls);
        EXPECT_EQ(Calls(window_->GetMovie(), "this.wnd.Cancel").size(), e.cancelCalls);
    }
}

TEST_F(HandicapTest, OnTheFirstPlayersScreenAloneItMovesToThatPlayersPlace) {
    pads_.pads.SetPlayerEnabled(0, 1);
    // With just the first player's flag set, opening sends a position to the movie.
    Make(0, kPlayer0Takes | kHandicapWindow);
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.SetPosition"), "143,112");
    // With both players' flags no position is sent, and "(none)" confirms that the new movie
    // received no such call.
    Make(0, kTwoPlayers);
    EXPECT_EQ(LastCall(window_->GetMovie(), "this.wnd.SetPosition"), "(none)");
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect::DLC4
