// Pause handling and the training shortcuts.
#include "battle/system/battle_pause.h"

#include "battle/base/battle_setup.h"

namespace Prelk::Game::Battle {

namespace {

constexpr int32_t kFlowFightState = 2;
constexpr int32_t kFlowEndState = 16;

// One record serves the whole process: SetPauseHooks copies into it and GetPauseHooks returns a
// reference to it, so a later set shows through a reference taken earlier.
PauseHooks hooks;

}  // namespace

void SetPauseHooks(const PauseHooks& value) {
    hooks = value;
}

const PauseHooks& GetPauseHooks() {
    return hooks;
}

void BattlePause::Update(IPauseHost& host) {
    if (host.GetBattleKind() == kBattleKindTraining && host.ShortcutsAllowed()) Shortcuts(host);
    Pause(host);
}

void BattlePause::Shortcuts(IPauseHost& host) {
    const uint32_t m = host.GetBattleInput();
    // A restore or save bit is needed to start a latch, but then the whole input word is taken.
    // Ageing bits alone get in only through SetLatch.
    if ((m & (kShortcutRestore | kShortcutSave)) != 0) latch_ |= m;
    // hold_ counts the restores that succeeded during one unbroken press; letting go zeroes it and
    // lifts the freeze set below.
    if (hold_ != 0 && (m & kShortcutRestore) == 0) {
        hold_ = 0;
        latch_ = 0;
        host.SetStopFlag(kStopPaused, false);
        host.RoundStartNotifications();
    }
    // Tested before the restore step, so the freeze comes one frame after the second success:
    // hold_ reaches 1, then 2, and the third held frame stops the battle. The restore latched in
    // that frame waits, because Paused is now true.
    if (hold_ > 1 && (m & kShortcutRestore) != 0 && !Paused(host)) {
        host.SetStopFlag(kStopPaused, true);
        host.PauseNotifications();
    }
    if ((latch_ & kShortcutRestore) != 0) {
        if (!Paused(host)) {
            // A failed restore clears the latch too, but a button still held latches it again next
            // frame.
            if (host.RestoreState()) ++hold_;
            latch_ = 0;
            age_ = 0;
        }
    } else if ((latch_ & kShortcutSave) != 0) {
        if (!Paused(host)) {
            host.SaveState();
            latch_ = 0;
            age_ = 0;
        }
    } else if ((latch_ & kShortcutAgeing) != 0) {
        ++age_;
    }
    if (age_ > 10) {
        latch_ = 0;
        age_ = 0;
    }
}

void BattlePause::Pause(IPauseHost& host) {
    const int32_t flow = host.GetFlowState();
    if (host.IsOnlineBattle()) {
        if (host.GetTrainingSource() != 5 || flow != kFlowFightState) return;
        for (int32_t side = 0; side < kSideCount; ++side) {
            if (!host.IsPauseSide(side) || !host.HasPad(side)) continue;
            if ((host.GetPauseMask(side) & (kPadStart | kPadBit16)) != 0) {
                host.ToggleOnlineTraining(side);
            }
        }
        return;
    }
    if (flow == kFlowEndState) return;
    if (flow != kFlowFightState) {
        // This comes before the options test, so bit 1 of the options cannot keep a pause open
        // once the fight is left.
        if ((host.GetStopFlags() & kStopPaused) != 0) {
            host.ClosePause();
            host.RoundStartNotifications();
            pauseSide_ = -1;
            host.SetStopFlag(kStopPaused, false);
        }
        return;
    }
    if ((host.GetBattleOptions() & 2) != 0) return;
    if (Paused(host)) {
        const int32_t result = host.GetPauseResult();
        // A freeze from a held restore sets the same flag without OpenPause, so no menu result may
        // be acted on; the release in Shortcuts ends it.
        if (hold_ != 0) return;
        // Copied first because result 2 resets pauseSide_ to -1 before the lost-pad check below
        // reads it.
        const int32_t side = pauseSide_;
        switch (result) {
            case 2:
                host.RoundStartNotifications();
                pauseSide_ = -1;
                host.SetStopFlag(kStopPaused, false);
                break;
            case 3:
            case 4:
            case 5:
            case 7:
                host.EndBattle(result);
                break;
            case 6:
                host.Restart(host.IsReplaySideMode1());
                break;
            case 8:
            case 9:
                host.StopAllSound();
                host.AddStartTask(result == 8 ? 3 : 4);
                break;
            default:
                // An undecided result such as -1 keeps the pause up and skips the unassigning.
                return;
        }
        if (side == 0 || side == 1) {
            const int32_t padIndex = host.GetPadIndex(side);
            if ((padIndex == 0 || padIndex == 1) && host.GetConnection(side) == -1) {
                host.UnassignDevice(padIndex);
            }
        }
        return;
    }
    const bool trial = host.GetBattleKind() == kBattleKindTrial;
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (!host.IsPauseSide(side) || !host.HasPad(side)) continue;
        const uint32_t mask = host.GetPauseMask(side);
        // A held restore blocks only the buttons; an overlay or a lost pad still opens the menu.
        const bool menu = ((mask & (kPadStart | kPadBit16)) != 0 && hold_ == 0) ||
                          host.IsOverlayActive() || host.GetConnection(side) == -1;
        // SELECT in a trial asks for the trial form; whatever else opens the pause opens the menu.
        const bool trialForm = !menu && trial && (mask & kPadSelect) != 0;
        if (!menu && !trialForm && (trial || !host.IsMessageBoxShowing())) continue;
        host.OpenPause(side, trialForm ? 1 : 0);
        if (host.GetBattleKind() == kBattleKindTraining) host.ClearInputHistory();
        host.PauseNotifications();
        pauseSide_ = side;
        host.SetStopFlag(kStopPaused, true);
        return;
    }
}

}  // namespace Prelk::Game::Battle
