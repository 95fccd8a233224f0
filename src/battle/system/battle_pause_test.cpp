/*
 * Drives BattlePause frame by frame against a recording host and compares the ordered log of calls
 * it makes. The host keeps the stop flags that BattlePause sets, so what one Update does decides
 * which path the next one takes. Tests therefore open a pause with a first Update, clear the log,
 * change the host's fields and update again. They cover what opens the pause, how each result ends
 * it, leaving the fight, online battles, and the restore and save shortcuts with their hold and
 * age counters.
 */
#include "battle/system/battle_pause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/base/battle_setup.h"

namespace Prelk::Game::Battle {
namespace {

// The defaults describe an offline versus fight with nothing pressed and both pads connected, so a
// test sets only the fields that matter to it.
struct PauseRecorder : IPauseHost {
    int32_t kind = kBattleKindVersus;
    bool online = false;
    int32_t trainingSource = -1;
    int32_t options = 0;
    // The fight state's value; the named constant is local to battle_pause.cpp, so the number is
    // repeated here and must change with it.
    int32_t flow = 2;
    uint32_t stop = 0;
    bool shortcuts = true;
    uint32_t input = 0;
    uint32_t mask[2] = {0, 0};
    int32_t connection[2] = {0, 0};
    bool overlay = false;
    bool messageBox = false;
    int32_t result = -1;  // undecided
    bool restoreWorks = true;
    std::vector<std::string> log;

    int32_t GetBattleKind() const override { return kind; }
    bool IsOnlineBattle() const override { return online; }
    int32_t GetTrainingSource() const override { return trainingSource; }
    int32_t GetBattleOptions() const override { return options; }
    int32_t GetFlowState() const override { return flow; }
    uint32_t GetStopFlags() const override { return stop; }
    // Real flag arithmetic rather than a log entry: Pause and Shortcuts read these bits back to
    // tell whether the battle is stopped.
    void SetStopFlag(uint32_t flag, bool on) override { stop = on ? stop | flag : stop & ~flag; }
    bool ShortcutsAllowed() const override { return shortcuts; }
    uint32_t GetBattleInput() const override { return input; }
    bool HasPad(int32_t) const override { return true; }
    uint32_t GetPauseMask(int32_t side) const override { return mask[side]; }
    int32_t GetConnection(int32_t side) const override { return connection[side]; }
    // The pad index equals the side, so a lost pad on side 1 is logged as "unassign1".
    int32_t GetPadIndex(int32_t side) const override { return side; }
    bool IsPauseSide(int32_t) const override { return true; }
    bool IsOverlayActive() const override { return overlay; }
    bool IsMessageBoxShowing() const override { return messageBox; }
    bool RestoreState() override {
        log.push_back("restore");
        return restoreWorks;
    }
    void SaveState() override { log.push_back("save"); }
    void PauseNotifications() override { log.push_back("paused"); }
    void RoundStartNotifications() override { log.push_back("resumed"); }
    void OpenPause(int32_t side, int32_t mode) override {
        // Only mode 1 adds the suffix, so "open1" is the menu and "open1trial" the trial form,
        // both for side 1.
        log.push_back("open" + std::to_string(side) + (mode == 1 ? "trial" : ""));
    }
    void ClosePause() override { log.push_back("close"); }
    int32_t GetPauseResult() const override { return result; }
    void ToggleOnlineTraining(int32_t side) override {
        log.push_back("online" + std::to_string(side));
    }
    void EndBattle(int32_t code) override { log.push_back("end" + std::to_string(code)); }
    void Restart(bool) override { log.push_back("restart"); }
    void StopAllSound() override { log.push_back("silence"); }
    void AddStartTask(int32_t kind) override { log.push_back("task" + std::to_string(kind)); }
    void UnassignDevice(int32_t pad) override { log.push_back("unassign" + std::to_string(pad)); }
};

using Log = std::vector<std::string>;

TEST(BattlePauseTest, WhatOpensThePause) {
    // Buttons and connection are given for side 1 alone. The message box belongs to no side, so it
    // opens the pause for side 0, the first one looked at. The options row has both Start and a
    // lost pad, to show that bit 1 overrides either.
    const struct {
        const char* name;
        int32_t kind;
        uint32_t mask1;
        int32_t connection1;
        bool messageBox;
        int32_t options;
        Log log;
    } cases[] = {
        {"start", kBattleKindVersus, kPadStart, 0, false, 0, {"open1", "paused"}},
        {"lost device", kBattleKindVersus, 0, -1, false, 0, {"open1", "paused"}},
        {"message box", kBattleKindVersus, 0, 0, true, 0, {"open0", "paused"}},
        {"trial select", kBattleKindTrial, kPadSelect, 0, false, 0, {"open1trial", "paused"}},
        {"trial start", kBattleKindTrial, kPadStart | kPadSelect, 0, false, 0, {"open1", "paused"}},
        {"trial ignores the message box", kBattleKindTrial, 0, 0, true, 0, {}},
        {"select outside trials", kBattleKindVersus, kPadSelect, 0, false, 0, {}},
        {"options bit 1", kBattleKindVersus, kPadStart, -1, false, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRecorder host;
        host.kind = c.kind;
        host.mask[1] = c.mask1;
        host.connection[1] = c.connection1;
        host.messageBox = c.messageBox;
        host.options = c.options;
        BattlePause pause;
        pause.Update(host);
        EXPECT_EQ(host.log, c.log);
        // The stop flag must be set exactly when something opened, so the rows with an empty log
        // also check that the battle keeps running.
        EXPECT_EQ((host.stop & kStopPaused) != 0, !c.log.empty());
    }
}

TEST(BattlePauseTest, PauseResultsAndTheLostDevice) {
    // Result 2 is the one row that clears the stop flag here; the other decided results leave it
    // set. The row with -1 expects no unassigning, since an undecided result returns before the
    // lost-pad check.
    const struct {
        int32_t result;
        Log after;
        bool stillPaused;
    } cases[] = {
        {2, {"resumed", "unassign1"}, false},         {3, {"end3", "unassign1"}, true},
        {6, {"restart", "unassign1"}, true},          {9, {"silence", "task4", "unassign1"}, true},
        {8, {"silence", "task3", "unassign1"}, true}, {-1, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        PauseRecorder host;
        host.connection[1] = -1;
        BattlePause pause;
        // The lost pad opens the pause without a button. This frame does not read the result,
        // because the battle was not yet paused when it began.
        pause.Update(host);
        ASSERT_EQ(pause.GetPauseSide(), 1);
        host.log.clear();
        host.result = c.result;
        pause.Update(host);
        EXPECT_EQ(host.log, c.after);
        EXPECT_EQ((host.stop & kStopPaused) != 0, c.stillPaused);
    }
}

TEST(BattlePauseTest, LeavingTheFightClosesThePauseEvenWithOptionsBit1) {
    PauseRecorder host;
    host.mask[0] = kPadStart;
    BattlePause pause;
    pause.Update(host);
    // Set only after the pause is open, since with this bit the first Update would have opened
    // nothing.
    host.options = 2;
    // Any state other than the fight (2) and the end state (16) would do; in state 16 Pause
    // returns without closing.
    host.flow = 3;
    host.log.clear();
    pause.Update(host);
    EXPECT_EQ(host.log, (Log{"close", "resumed"}));
    EXPECT_EQ(pause.GetPauseSide(), -1);
    EXPECT_EQ(host.stop, 0u);
}

TEST(BattlePauseTest, OnlineBattlesOnlyToggleTheTrainingMenu) {
    // Source 5 toggles the online menu for side 0, which holds Start; source 2 does nothing. Side
    // 1's lost pad would open the pause offline, so the zero stop flags show that path is not
    // reached.
    for (const int32_t source : {5, 2}) {
        PauseRecorder host;
        host.online = true;
        host.trainingSource = source;
        host.mask[0] = kPadStart;
        host.connection[1] = -1;
        BattlePause pause;
        pause.Update(host);
        EXPECT_EQ(host.log, source == 5 ? Log{"online0"} : Log{}) << source;
        EXPECT_EQ(host.stop, 0u);
    }
}

TEST(BattlePauseTest, HoldingRestoreAfterASecondRestoreKeepsTheBattleFrozen) {
    PauseRecorder host;
    host.kind = kBattleKindTraining;
    BattlePause pause;
    // One row per frame. A release after a single restore brings the count back to 0, so the third
    // row starts again at 1. The fourth restores again and reaches 2, the fifth freezes instead of
    // restoring, the sixth stays silent, and the release in the last row resumes.
    const struct {
        uint32_t input;
        Log log;
        int32_t hold;
        bool paused;
    } frames[] = {
        {kShortcutRestore, {"restore"}, 1, false},
        {0, {"resumed"}, 0, false},
        {kShortcutRestore, {"restore"}, 1, false},
        {kShortcutRestore, {"restore"}, 2, false},
        {kShortcutRestore, {"paused"}, 2, true},
        {kShortcutRestore, {}, 2, true},
        {0, {"resumed"}, 0, false},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        // Cleared each frame so a row lists only its own calls, while the hold count and stop
        // flags carry over.
        host.log.clear();
        host.input = frames[i].input;
        pause.Update(host);
        EXPECT_EQ(host.log, frames[i].log);
        EXPECT_EQ(pause.GetHoldCounter(), frames[i].hold);
        EXPECT_EQ((host.stop & kStopPaused) != 0, frames[i].paused);
    }
}

TEST(BattlePauseTest, AShortcutPressedWhilePausedWaitsWithoutAgeing) {
    PauseRecorder host;
    host.kind = kBattleKindTraining;
    // BattlePause never clears this second flag itself, so the battle stays paused until the test
    // resets it.
    host.stop = kStopPaused2;
    host.result = -1;
    BattlePause pause;
    host.input = kShortcutSave | kShortcutAgeing;
    pause.Update(host);
    host.input = 0;
    // Twenty frames is well past the age limit of 10, so the latch survives only because a pending
    // save does not age.
    for (int i = 0; i < 20; ++i) pause.Update(host);
    // Masked because the ageing bits were latched together with the save bit.
    EXPECT_EQ(pause.GetLatch() & kShortcutSave, kShortcutSave);
    EXPECT_EQ(pause.GetLatchAge(), 0);
    EXPECT_TRUE(host.log.empty());
    host.stop = 0;
    // The button has long been released; the latch alone triggers the save in the first unpaused
    // frame.
    pause.Update(host);
    EXPECT_EQ(host.log, (Log{"save"}));
    EXPECT_EQ(pause.GetLatch(), 0u);

    // A lone ageing bit is dropped after ten frames.
    host.input = kShortcutAgeing;
    // Set directly because Shortcuts does not latch these bits without restore or save.
    pause.SetLatch(kShortcutAgeing);
    host.input = 0;
    // The age must exceed 10, so the tenth update still keeps the latch and the eleventh clears
    // it.
    for (int i = 0; i < 11; ++i) pause.Update(host);
    EXPECT_EQ(pause.GetLatch(), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle
