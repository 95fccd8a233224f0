// The arcade game's mode status, its countdown and what the mode does to its entries.
#include "scenes/offline/arcade_mode.h"

#include <gtest/gtest.h>

#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "input/pad_types.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// Drives the arcade mode's status frame by frame without a running arcade scene: a test sets side
// states, scripts pad presses, calls Update once a frame and reads back states, timers and entry
// permission. The pad system is one shared instance, so the fixture resets it before and after a
// test. A second fixture starts with both sides in play and passes the status to an entry
// follower, which turns status changes into changes of the two player entries. There Record takes
// the starting point and Follow acts on what has moved since.
Pad::System* Pads() {
    return Pad::System::GetInstance();
}

// The pad system as the arcade finds it: both players with a keyboard, no new presses.
class ArcadeModeStatusTest : public ::testing::Test {
protected:
    // The pad instance outlives the test, so a press or a free mode left by one test would
    // otherwise steer the next one.
    void SetUp() override { ResetPads(); }
    void TearDown() override { ResetPads(); }
    static void ResetPads() {
        Pads()->ResetInput(0, 0, 0, 0, 0);
        for (int p = 0; p < 2; ++p) {
            Pads()->SetDeviceKind(p, Pad::kPadKindKeyboard);
            Pads()->AssignDevice(p, p);
            Pads()->SetJoined(p, 1);
        }
        Pads()->SetPrimaryPlayer(-1);
        Pads()->SetFreeMode(0);
    }
    static void Press(uint32_t buttons) { Pads()->ResetInput(0, buttons, 0, 0, 0); }

    bool dialogWaiting_ = false;
    ModeStatus status_{nullptr, [this] { return dialogWaiting_; }};
};

TEST_F(ArcadeModeStatusTest, StartsWithEverySideOutOfTheGame) {
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(status_.GetState(side), kStateNotInGame);
        EXPECT_EQ(status_.GetContinueResult(side), 0);
        EXPECT_EQ(status_.GetContinueCountdown(side), 0);
        EXPECT_EQ(status_.CanEnter(side), 0);
        EXPECT_EQ(status_.IsPlaying(side), 0);
    }
    EXPECT_EQ(status_.IsLocked(), 0);
}

TEST_F(ArcadeModeStatusTest, ContinueStartsOnceWithTenSeconds) {
    status_.SetPlaying(0);
    status_.StartContinue(0);
    EXPECT_EQ(status_.GetState(0), kStateContinue);
    EXPECT_EQ(status_.GetContinueResult(0), kContinueCounting);
    // 600 frames at 60 a second make the ten seconds.
    EXPECT_EQ(status_.GetContinueCountdown(0), 600);
    EXPECT_EQ(status_.IsPlaying(0), 1);

    // A second defeat report while counting keeps the running countdown.
    status_.SetEntryAllowed(0, 1);
    // Takes the count from 600 to 599, so that a restart by the second StartContinue would show.
    status_.Update();
    status_.StartContinue(0);
    EXPECT_EQ(status_.GetContinueCountdown(0), 599);

    // Playing again forgets the countdown.
    status_.SetPlaying(0);
    EXPECT_EQ(status_.GetState(0), kStatePlaying);
    EXPECT_EQ(status_.GetContinueCountdown(0), 0);
}

TEST_F(ArcadeModeStatusTest, OutBecomesGameOverForFourSeconds) {
    status_.SetPlaying(0);
    status_.SetPlaying(1);
    status_.SetOut(1);
    EXPECT_EQ(status_.GetState(1), kStateOut);
    EXPECT_EQ(status_.IsPlaying(1), 0);
    status_.Update();
    EXPECT_EQ(status_.GetState(1), kStateGameOver);
    // The frame that turns out into game over sets the full 240 and takes nothing off it; the
    // first step down comes with the next Update.
    EXPECT_EQ(status_.GetGameOverTimer(1), 240);
    // The other side plays on, so the game over counts down and ends.
    for (int frame = 0; frame < 239; ++frame) status_.Update();
    EXPECT_EQ(status_.GetState(1), kStateGameOver);
    EXPECT_EQ(status_.GetGameOverTimer(1), 1);
    status_.Update();
    EXPECT_EQ(status_.GetState(1), kStateNotInGame);
    EXPECT_EQ(status_.GetGameOverTimer(1), 0);
}

TEST_F(ArcadeModeStatusTest, GameOverOfTheLastPlayerClosesTheOtherSide) {
    struct Case {
        bool otherPlays;
        int32_t otherEntry;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        ModeStatus status(nullptr, [] { return false; });
        // Entry starts out forbidden, so both sides are opened first; otherwise a closed side 1
        // would prove nothing.
        status.SetEntryAllowedAll(1);
        status.SetPlaying(0);
        // With side 1 in play its entry stays at 1; without it side 0 is the last player, and its
        // game over sets side 1's entry to 0.
        if (c.otherPlays) status.SetPlaying(1);
        status.SetGameOver(0);
        EXPECT_EQ(status.GetState(0), kStateGameOver);
        EXPECT_EQ(status.GetGameOverTimer(0), 240);
        EXPECT_EQ(status.IsEntryAllowed(1), c.otherEntry) << c.otherPlays;
        EXPECT_EQ(status.IsEntryAllowed(0), 1);
        // Game over again does not restart the timer.
        if (c.otherPlays) {
            status.Update();
            status.SetGameOver(0);
            EXPECT_EQ(status.GetGameOverTimer(0), 239);
        }
    }
}

TEST_F(ArcadeModeStatusTest, OutOfTheLastPlayerClosesTheOtherSide) {
    status_.SetEntryAllowedAll(1);
    status_.SetPlaying(0);
    status_.SetOut(0);
    status_.Update();
    EXPECT_EQ(status_.GetState(0), kStateGameOver);
    EXPECT_EQ(status_.IsEntryAllowed(1), 0);
}

TEST_F(ArcadeModeStatusTest, GameOverTimersStandWhileNobodyPlays) {
    status_.SetPlaying(0);
    status_.SetPlaying(1);
    status_.SetGameOver(0);
    status_.SetGameOver(1);
    // 300 frames are more than the 240 of a timer, so one that ran on without a player would have
    // ended and freed its side.
    for (int frame = 0; frame < 300; ++frame) status_.Update();
    EXPECT_EQ(status_.GetState(0), kStateGameOver);
    EXPECT_EQ(status_.GetState(1), kStateGameOver);
    EXPECT_EQ(status_.GetGameOverTimer(0), 240);
    EXPECT_EQ(status_.GetGameOverTimer(1), 240);
}

TEST_F(ArcadeModeStatusTest, WhoMayEnter) {
    struct Case {
        int32_t state;
        int32_t entryAllowed;
        int32_t locked;
        int32_t canEnter;
        int32_t playing;
    };
    // The rows give state, entry allowed and locked, then the expected CanEnter and IsPlaying. The
    // lock overrides both answers: a counting side with entry allowed gives 1 and 1 unlocked, but
    // 0 and 0 locked.
    const Case cases[] = {
        {kStateNotInGame, 1, 0, 1, 0}, {kStatePlaying, 1, 0, 0, 1}, {kStateContinue, 1, 0, 1, 1},
        {kStateGameOver, 1, 0, 1, 0},  {kStateOut, 1, 0, 0, 0},     {kStateNotInGame, 0, 0, 0, 0},
        {kStateContinue, 0, 0, 0, 1},  {kStateNotInGame, 1, 1, 0, 0}, {kStateContinue, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Side 1 into the state asked for.
        ModeStatus fresh(nullptr, [] { return false; });
        Game::ModeStatus& s = fresh;
        s.SetPlaying(0);
        if (c.state == kStatePlaying) s.SetPlaying(1);
        if (c.state == kStateContinue) s.StartContinue(1);
        if (c.state == kStateGameOver) s.SetGameOver(1);
        if (c.state == kStateOut) s.SetOut(1);
        // Entry and lock come after the state, so the state changes above run unlocked and cannot
        // alter the row's values.
        s.SetEntryAllowed(1, c.entryAllowed);
        s.SetLocked(c.locked);
        ASSERT_EQ(s.GetState(1), c.state);
        EXPECT_EQ(s.CanEnter(1), c.canEnter) << c.state << " " << c.entryAllowed << " " << c.locked;
        EXPECT_EQ(s.IsPlaying(1), c.playing) << c.state << " " << c.entryAllowed << " " << c.locked;
        EXPECT_EQ(s.IsLocked(), c.locked);
    }
}

TEST_F(ArcadeModeStatusTest, LockedStatusStandsStill) {
    status_.SetEntryAllowed(0, 1);
    status_.StartContinue(0);
    status_.SetOut(1);
    status_.SetLocked(1);
    // Unlocked, this press would accept side 0's continue at the first Update, and side 1 would
    // pass from out to game over.
    Press(Pad::Start);
    for (int frame = 0; frame < 10; ++frame) status_.Update();
    EXPECT_EQ(status_.GetContinueCountdown(0), 600);
    EXPECT_EQ(status_.GetContinueResult(0), 0);
    EXPECT_EQ(status_.GetState(1), kStateOut);
}

TEST_F(ArcadeModeStatusTest, SidesOutsideTheGameAreIgnored) {
    for (const int32_t side : {-1, 2, 100}) {
        status_.SetPlaying(side);
        status_.StartContinue(side);
        status_.SetEntryAllowed(side, 1);
        // Excepting a side that does not exist must not open the two real ones; the loop at the
        // end finds both still at 0.
        status_.SetEntryAllowedExcept(side, 1);
        status_.SetOut(side);
        status_.SetGameOver(side);
        EXPECT_EQ(status_.GetState(side), 0);
        EXPECT_EQ(status_.GetContinueResult(side), 0);
        EXPECT_EQ(status_.GetContinueCountdown(side), 0);
        EXPECT_EQ(status_.CanEnter(side), 0);
        EXPECT_EQ(status_.IsPlaying(side), 0);
    }
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(status_.GetState(side), kStateNotInGame);
        EXPECT_EQ(status_.IsEntryAllowed(side), 0);
    }
}

// Side 0 counting down with `countdown` frames left, entry allowed.
void CountFrom(ModeStatus& status, int32_t countdown) {
    status.SetEntryAllowed(0, 1);
    status.StartContinue(0);
    Pads()->ResetInput(0, 0, 0, 0, 0);
    // One Update takes off one frame: 599 needs a single pass, 540 needs 60 and 1 needs 599. This
    // holds only with no press standing, entry allowed and no dialog waiting.
    for (int32_t frames = 600; frames > countdown; --frames) status.Update();
    ASSERT_EQ(status.GetContinueCountdown(0), countdown);
}

TEST_F(ArcadeModeStatusTest, CountdownStep) {
    struct Case {
        const char* name;
        int32_t countdown;
        uint32_t pressed;
        bool entryAllowed;
        bool dialogWaiting;
        int32_t result;
        int32_t after;
    };
    // Start is served before the hurry buttons, and those before the plain step. A hurry press
    // rounds down to a multiple of 60 in place of the frame's own step: 599 becomes 9 * 60 = 540,
    // and 540 stays 540. Without entry or behind a waiting dialog even Start does nothing.
    const Case cases[] = {
        {"start continues", 599, Pad::Start, true, false, kContinueAccepted, 599},
        {"start beats the hurry buttons", 599, Pad::Start | 0x10, true, false, 1, 599},
        {"a button cuts to whole seconds", 599, 0x10, true, false, 0, 540},
        {"the last hurry button too", 599, 0x800, true, false, 0, 540},
        {"a whole second stays", 540, 0x20, true, false, 0, 540},
        {"other buttons do not hurry", 599, 0x2000, true, false, 0, 598},
        {"no press counts down", 599, 0, true, false, 0, 598},
        {"no entry stands", 599, Pad::Start, false, false, 0, 599},
        {"a waiting dialog stands", 599, Pad::Start, true, true, 0, 599},
    };
    for (const Case& c : cases) {
        ModeStatus status(nullptr, [this] { return dialogWaiting_; });
        dialogWaiting_ = false;
        CountFrom(status, c.countdown);
        // Entry, dialog and press are set after CountFrom, which allows entry and clears the
        // presses itself and could not count behind a dialog.
        status.SetEntryAllowed(0, c.entryAllowed ? 1 : 0);
        dialogWaiting_ = c.dialogWaiting;
        Press(c.pressed);
        status.Update();
        EXPECT_EQ(status.GetContinueResult(0), c.result) << c.name;
        EXPECT_EQ(status.GetContinueCountdown(0), c.after) << c.name;
        // Even an accepted continue leaves the state at continue; the side plays again once
        // SetPlaying is called.
        EXPECT_EQ(status.GetState(0), kStateContinue) << c.name;
    }
}

TEST_F(ArcadeModeStatusTest, TimeUpDeclinesAndGivesTheMenusToTheMenuPlayer) {
    Pads()->SetPrimaryPlayer(1);
    CountFrom(status_, 1);
    status_.Update();
    EXPECT_EQ(status_.GetContinueCountdown(0), 0);
    // Running out and declining take two frames: the first Update takes 1 to 0 with the result
    // still counting, the second sets the declined result.
    EXPECT_EQ(status_.GetContinueResult(0), kContinueCounting);
    EXPECT_EQ(Pads()->GetJoined(0), 0);
    status_.Update();
    EXPECT_EQ(status_.GetContinueResult(0), kContinueDeclined);
    EXPECT_EQ(Pads()->GetJoined(0), Pad::kNotJoined);
    EXPECT_EQ(Pads()->GetJoined(1), 1);
    EXPECT_EQ(Pads()->IsFreeMode(), 1);
    EXPECT_EQ(Pads()->GetDevice(0), 1);
    // The declined side is out, then over.
    status_.Update();
    EXPECT_EQ(status_.GetState(0), kStateOut);
    status_.Update();
    EXPECT_EQ(status_.GetState(0), kStateGameOver);
    EXPECT_EQ(status_.GetGameOverTimer(0), 240);
}

TEST_F(ArcadeModeStatusTest, TimeUpWithoutAMenuPlayerLeavesThePads) {
    CountFrom(status_, 1);
    status_.Update();
    status_.Update();
    EXPECT_EQ(status_.GetContinueResult(0), kContinueDeclined);
    // Without a menu player the joined flag ends at 0, while devices, free mode and the other side
    // keep what ResetPads gave them.
    EXPECT_EQ(Pads()->GetJoined(0), 0);
    EXPECT_EQ(Pads()->GetJoined(1), 1);
    EXPECT_EQ(Pads()->IsFreeMode(), 0);
    EXPECT_EQ(Pads()->GetDevice(0), 0);
}

TEST_F(ArcadeModeStatusTest, OneContinuePressAFrame) {
    status_.SetEntryAllowedAll(1);
    status_.StartContinue(0);
    status_.StartContinue(1);
    Press(Pad::Start);
    status_.Update();
    EXPECT_EQ(status_.GetContinueResult(0), kContinueAccepted);
    EXPECT_EQ(status_.GetContinueResult(1), kContinueCounting);
    // Side 0 is served first and uses up the frame's press. Side 1 does not even lose a frame, as
    // its count still reads 600.
    EXPECT_EQ(status_.GetContinueCountdown(1), 600);
    // While side 0's accepted continue is not taken up, it keeps the press.
    status_.Update();
    EXPECT_EQ(status_.GetContinueResult(1), kContinueCounting);
    // Takes up side 0's continue. The press set above still stands, so the next Update gives it to
    // side 1.
    status_.SetPlaying(0);
    status_.Update();
    EXPECT_EQ(status_.GetContinueResult(1), kContinueAccepted);
}

// The mode's entries as the status moves.
class ArcadeEntryFollowerTest : public ArcadeModeStatusTest {
protected:
    void SetUp() override {
        ArcadeModeStatusTest::SetUp();
        status_.SetPlaying(0);
        status_.SetPlaying(1);
        status_.SetEntryAllowedAll(1);
        // Recorded once both sides are playing, so a test's first Follow finds no change but the
        // ones the test makes.
        follower_.Record(status_);
        for (PlayerEntry& entry : entries_) {
            entry.carry0 = 5;
            entry.carry1 = 6;
            entry.continues = 2;
            entry.selection[0] = 7;
            entry.selectionExtra = 3;
            entry.entered = 1;
        }
    }
    void WithRun(int side, bool finished) {
        entries_[side].run = std::make_unique<RunState>(nullptr);
        entries_[side].run->finished = finished ? 1 : 0;
    }

    EntryFollower follower_;
    PlayerEntry entries_[2];
};

TEST_F(ArcadeEntryFollowerTest, ANewEntryHasTheDefaultSelection) {
    const PlayerEntry entry;
    const Game::CharaCustomData defaults;
    for (int b = 0; b < 8; ++b) EXPECT_EQ(entry.selection[b], defaults.bytes[b]) << b;
    EXPECT_EQ(entry.selectionExtra, defaults.bytes[8]);
    EXPECT_EQ(entry.carry0 | entry.carry1 | entry.continues | entry.entered, 0);
    EXPECT_EQ(entry.run, nullptr);
}

TEST_F(ArcadeEntryFollowerTest, TheCountdownStopsThePlayer) {
    status_.StartContinue(0);
    follower_.Follow(status_, entries_);
    EXPECT_EQ(entries_[0].entered, 0);
    EXPECT_EQ(entries_[0].continues, 2);
    EXPECT_EQ(entries_[1].entered, 1);
}

TEST_F(ArcadeEntryFollowerTest, AnAcceptedContinueCounts) {
    status_.StartContinue(1);
    // Shows the follower the counting result first, so the accepted one after it is a change.
    follower_.Follow(status_, entries_);
    Press(Pad::Start);
    status_.Update();
    follower_.Follow(status_, entries_);
    EXPECT_EQ(entries_[1].continues, 3);
    // Accepting also rewrites the carried values: carry1 goes from 6 to 3 and carry0 from 5 to 0.
    EXPECT_EQ(entries_[1].carry1, 3);
    EXPECT_EQ(entries_[1].carry0, 0);
    // Seen once: the next frames do not count it again.
    follower_.Follow(status_, entries_);
    EXPECT_EQ(entries_[1].continues, 3);
    EXPECT_EQ(entries_[0].continues, 2);
    EXPECT_EQ(entries_[0].carry0, 5);
}

TEST_F(ArcadeEntryFollowerTest, GameOverStartsTheEntryAfresh) {
    struct Case {
        int side;
        int run;  // 0 none, 1 unfinished, 2 finished
        int32_t deviceAfter;
    };
    // The columns are the side, its run and the device it has afterwards. Side 1 loses its device,
    // shown as -1, unless its run is finished; side 0 keeps device 0 with no run or an unfinished
    // one.
    const Case cases[] = {{1, 0, -1}, {1, 1, -1}, {1, 2, 1}, {0, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        // Puts both sides back into play, records that and refills the entries, so the case begins
        // with a fresh change to game over. Runs are not cleared here; the Follow of the case
        // before has dropped its own.
        SetUp();
        if (c.run != 0) WithRun(c.side, c.run == 2);
        status_.SetGameOver(c.side);
        follower_.Follow(status_, entries_);
        const PlayerEntry& entry = entries_[c.side];
        EXPECT_EQ(entry.carry0 | entry.carry1 | entry.continues | entry.entered, 0) << c.side;
        EXPECT_EQ(entry.selection[0], Game::CharaCustomData{}.bytes[0]);
        EXPECT_EQ(entry.selectionExtra, Game::CharaCustomData{}.bytes[8]);
        EXPECT_EQ(entry.run, nullptr);
        EXPECT_EQ(Pads()->GetDevice(c.side), c.deviceAfter) << c.side << " " << c.run;
        EXPECT_EQ(Pads()->GetDevice(1 - c.side), 1 - c.side);
        EXPECT_EQ(entries_[1 - c.side].entered, 1);
        ResetPads();
    }
}

}  // namespace
}  // namespace Prelk::GameEvents::Arcade
