// The battle's pause handling and training's save/restore shortcuts, run once per frame from the
// battle system's main step (outside the benchmark). The pause opens only while the flow fights
// and closes by the pause unit's result or as soon as the flow leaves the fight; the training
// shortcuts latch a save or restore press and carry it out in the first frame that is not paused.
#pragma once

#include <cstdint>

#include "battle/base/system_link.h"

namespace Prelk::Game::Battle {

// Buttons the pause and the shortcuts read.
inline constexpr uint32_t kPadStart = 0x1000;
inline constexpr uint32_t kPadSelect = 0x2000;
inline constexpr uint32_t kPadBit16 = 0x10000;
inline constexpr uint32_t kShortcutRestore = 0x20000;
inline constexpr uint32_t kShortcutSave = 0x40000;
inline constexpr uint32_t kShortcutAgeing = 0xC000;

// What the pause asks of the layers above the battle (the root scene's option data and message
// box, the platform overlay, the online training menu). Until a layer installs its hook the
// answer is the neutral one written beside it.
struct PauseHooks {
    bool (*isLatestEditionEnabled)() = nullptr;  // true without a hook
    bool (*isOverlayActive)() = nullptr;         // false without a hook
    bool (*isMessageBoxShowing)() = nullptr;     // false without a hook
    void (*toggleOnlineTraining)(int32_t side) = nullptr;
};
// Replaces every hook at once (a default-constructed record removes them).
void SetPauseHooks(const PauseHooks& hooks);
const PauseHooks& GetPauseHooks();

// The battle as the pause sees it.
class IPauseHost {
public:
    virtual ~IPauseHost() = default;
    virtual int32_t GetBattleKind() const = 0;
    virtual bool IsOnlineBattle() const = 0;
    virtual int32_t GetTrainingSource() const = 0;
    virtual int32_t GetBattleOptions() const = 0;
    virtual int32_t GetFlowState() const = 0;
    virtual uint32_t GetStopFlags() const = 0;
    virtual void SetStopFlag(uint32_t flag, bool on) = 0;
    // Training: the latest-edition balance is on and the recording state is not 2.
    virtual bool ShortcutsAllowed() const = 0;
    // The OR of both players' battle input words.
    virtual uint32_t GetBattleInput() const = 0;
    // The sides the pause looks at, in order; false when the side has no pad.
    virtual bool HasPad(int32_t side) const = 0;
    // The pad's second button mask, its connection state (-1 lost) and its pad index.
    virtual uint32_t GetPauseMask(int32_t side) const = 0;
    virtual int32_t GetConnection(int32_t side) const = 0;
    virtual int32_t GetPadIndex(int32_t side) const = 0;
    // Sides of kind 0 or 3 when the battle has any such side, else every side.
    virtual bool IsPauseSide(int32_t side) const = 0;
    virtual bool IsOverlayActive() const { return false; }
    virtual bool IsMessageBoxShowing() const { return false; }
    virtual bool RestoreState() = 0;
    virtual void SaveState() = 0;
    virtual void PauseNotifications() = 0;
    virtual void RoundStartNotifications() = 0;
    // Mode 1 is the trial form (a trial's SELECT), 0 the menu.
    virtual void OpenPause(int32_t side, int32_t mode) = 0;
    virtual void ClosePause() = 0;
    virtual int32_t GetPauseResult() const = 0;
    virtual void ClearInputHistory() {}
    virtual void ToggleOnlineTraining(int32_t /*side*/) {}
    virtual void EndBattle(int32_t resultCode) = 0;
    virtual void Restart(bool reseed) = 0;
    virtual bool IsReplaySideMode1() const { return false; }
    virtual void StopAllSound() {}
    virtual void AddStartTask(int32_t kind) = 0;
    virtual void UnassignDevice(int32_t padIndex) = 0;
};

class BattlePause {
public:
    // Every battle reset: no pause side, no latch, no hold.
    void Reset() { *this = BattlePause{}; }
    // Training shortcuts, then the pause handling.
    void Update(IPauseHost& host);

    int32_t GetPauseSide() const { return pauseSide_; }
    uint32_t GetLatch() const { return latch_; }
    int32_t GetLatchAge() const { return age_; }
    int32_t GetHoldCounter() const { return hold_; }
    // A caller passes 0 to drop a latched shortcut.
    void SetLatch(uint32_t latch) {
        latch_ = latch;
        age_ = 0;
    }

private:
    void Shortcuts(IPauseHost& host);
    void Pause(IPauseHost& host);
    static bool Paused(const IPauseHost& host) {
        return (host.GetStopFlags() & (kStopPaused | kStopPaused2)) != 0;
    }

    int32_t pauseSide_ = -1;
    uint32_t latch_ = 0;
    int32_t age_ = 0;
    int32_t hold_ = 0;
};

}  // namespace Prelk::Game::Battle
