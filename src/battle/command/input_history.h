// One side's input history: the last 256 frames of input in the recogniser's history bits,
// with presses, releases, releases after a long hold and the fighter's facing of each frame,
// and the frame test every recogniser query is built on.
#pragma once

#include <cstdint>

#include "battle/command/command_data.h"

namespace Prelk::Game::Battle::Command {

// FrameTest results.
enum FrameTestResult : int32_t {
    kFrameExcluded = 0,
    kFrameMatch = 1,
    kFrameNoMatch = 2,
};

// Buttons pressed (or released) on two consecutive frames count as pressed (released) together
// on the second frame: a window opens on the first frame's buttons for one frame.
// Snapshots are hashed byte for byte, so no byte of these records is left as padding.
struct MergeWindow {
    uint16_t mask = 0;
    uint16_t unused = 0;
    int32_t frames = 0;

    friend bool operator==(const MergeWindow&, const MergeWindow&) = default;
};

// Plain data, copied whole into snapshots.
class InputHistory {
public:
    static constexpr int32_t kSize = 256;
    static constexpr int32_t kIndexMask = kSize - 1;
    // A release counts as long after this many frames of holding.
    static constexpr int32_t kLongHoldFrames = 8;

    // The battle input word's bits in history-bit order; the two NEUTRAL bits are set when no
    // direction, or no button of "LP" to "HK", is held.
    static uint16_t ToHistoryWord(uint32_t battleWord);

    // Every ring to 0, head 0, counters 0, windows empty.
    void Reset();
    // Appends one frame. `facing` is the fighter's display facing now (1 facing left), -1
    // without a fighter.
    void Feed(uint32_t battleWord, int32_t facing);

    // The test of the entry at `index` (0..255). The masks are mirrored when the entry's fighter
    // faced left; `subset` relaxes "EXCLUSIVE" and "NOTEXCLUSIVE" to the named bits.
    FrameTestResult FrameTest(uint16_t mask, uint16_t exclude, uint16_t condition, int32_t index,
                              bool useLongRelease, bool subset) const;
    // The button half of the test (mask, condition and timing of the buttons); true when no
    // button test is asked for.
    bool TestButtons(uint16_t mask, uint16_t condition, int32_t index, bool useLongRelease,
                     bool subset) const;

    int32_t GetHead() const { return head_; }
    // The matching of a command at an earlier frame moves head back for one search.
    void SetHead(int32_t head) { head_ = head & kIndexMask; }
    static int32_t Previous(int32_t index) { return (index - 1) & kIndexMask; }

    uint16_t GetHeld(int32_t index) const { return held_[index & kIndexMask]; }
    uint16_t GetPressed(int32_t index) const { return pressed_[index & kIndexMask]; }
    uint16_t GetReleased(int32_t index) const { return released_[index & kIndexMask]; }
    uint16_t GetLongReleased(int32_t index) const { return longReleased_[index & kIndexMask]; }
    int32_t GetFacing(int32_t index) const { return facing_[index & kIndexMask]; }
    uint8_t GetHoldCount(int32_t bit) const { return holdCount_[bit]; }
    const MergeWindow& GetPressWindow() const { return pressWindow_; }
    const MergeWindow& GetReleaseWindow() const { return releaseWindow_; }
    const MergeWindow& GetLongReleaseWindow() const { return longReleaseWindow_; }
    // True when all four words of the two entries are the same.
    bool SameEntry(int32_t a, int32_t b) const;

    friend bool operator==(const InputHistory&, const InputHistory&) = default;

private:
    uint16_t held_[kSize] = {};
    uint16_t pressed_[kSize] = {};
    uint16_t released_[kSize] = {};
    uint16_t longReleased_[kSize] = {};
    int32_t facing_[kSize] = {};
    int32_t head_ = 0;
    uint8_t holdCount_[kHistoryBitCount] = {};
    uint8_t unused_[2] = {};
    MergeWindow pressWindow_;
    MergeWindow releaseWindow_;
    MergeWindow longReleaseWindow_;
};

}  // namespace Prelk::Game::Battle::Command
