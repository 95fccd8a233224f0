// The input history: feeding one frame and the frame test.
#include "battle/command/input_history.h"

#include <bit>

namespace Prelk::Game::Battle::Command {

namespace {

// Battle input word bits.
constexpr uint32_t kWordUp = 0x1;
constexpr uint32_t kWordDown = 0x2;
constexpr uint32_t kWordLeft = 0x4;
constexpr uint32_t kWordRight = 0x8;
constexpr uint32_t kWordLp = 0x10;
constexpr uint32_t kWordMp = 0x20;
constexpr uint32_t kWordLk = 0x40;
constexpr uint32_t kWordMk = 0x80;
constexpr uint32_t kWordHp = 0x400;
constexpr uint32_t kWordHk = 0x800;
constexpr uint32_t kWordStart = 0x1000;
constexpr uint32_t kWordSelect = 0x2000;

constexpr struct {
    uint32_t word;
    uint16_t history;
} kWordToHistory[] = {
    {kWordUp, kBitUp}, {kWordDown, kBitDown}, {kWordLeft, kBitLeft},   {kWordRight, kBitRight},
    {kWordLp, kBitLp}, {kWordMp, kBitMp},     {kWordHp, kBitHp},       {kWordLk, kBitLk},
    {kWordMk, kBitMk}, {kWordHk, kBitHk},     {kWordStart, kBitStart}, {kWordSelect, kBitSelect},
};

// One merge window over this frame's presses: a window that still has its frame merges its
// buttons into a later press of another button, or closes when one of them was let go; an
// empty window opens on this frame's buttons.
void StepPressWindow(MergeWindow& window, uint16_t& pressedNow, uint16_t now) {
    if (window.frames > 0) {
        --window.frames;
        if ((now & window.mask) != window.mask) {
            window = MergeWindow{};
        } else if ((pressedNow & kMergeButtons & ~window.mask) != 0) {
            pressedNow |= window.mask;
            window = MergeWindow{};
        }
    } else if ((pressedNow & kMergeButtons) != 0) {
        window = MergeWindow{static_cast<uint16_t>(pressedNow & kMergeButtons), 0, 1};
    }
}

// The same over releases; a button of the window held again closes it.
void StepReleaseWindow(MergeWindow& window, uint16_t& releasedNow, uint16_t now) {
    if (window.frames > 0) {
        --window.frames;
        if ((now & window.mask) != 0) {
            window = MergeWindow{};
        } else if ((releasedNow & kMergeButtons & ~window.mask) != 0) {
            releasedNow |= window.mask;
            window = MergeWindow{};
        }
    } else if ((releasedNow & kMergeButtons) != 0) {
        window = MergeWindow{static_cast<uint16_t>(releasedNow & kMergeButtons), 0, 1};
    }
}

// One condition on one history word. `field` is the whole field the mask belongs to.
bool Satisfies(uint16_t word, uint16_t mask, int32_t condition, bool subset, uint16_t field,
               bool buttons) {
    switch (condition) {
        case kConditionInclusive:
            return (word & mask) != 0;
        case kConditionExclusive:
            if (buttons || subset) return (word & mask) == mask;
            return (word & field) == mask;
        case kConditionNotInclusive:
            return (word & mask) == 0;
        case kConditionNotExclusive:
            if (subset) return (word & mask) != mask;
            return (word & field) != mask;
        case kConditionParallel:
            return std::popcount(static_cast<unsigned>(word & mask)) >= 2;
        default:
            return true;
    }
}

// The field test over the words the timing bits select: passes when one of them satisfies the
// condition, fails when none does or no timing bit is set.
bool TestField(uint16_t mask, int32_t condition, uint16_t timing, uint16_t held, uint16_t pressed,
               uint16_t released, bool subset, uint16_t field, bool buttons, uint16_t pressBit,
               uint16_t releaseBit, uint16_t directBit) {
    const uint16_t m = mask & field;
    if ((timing & pressBit) != 0 && Satisfies(pressed, m, condition, subset, field, buttons))
        return true;
    if ((timing & releaseBit) != 0 && Satisfies(released, m, condition, subset, field, buttons))
        return true;
    if ((timing & directBit) != 0 && Satisfies(held, m, condition, subset, field, buttons))
        return true;
    return false;
}

}  // namespace

uint16_t InputHistory::ToHistoryWord(uint32_t battleWord) {
    uint16_t word = 0;
    for (const auto& bit : kWordToHistory)
        if ((battleWord & bit.word) != 0) word |= bit.history;
    if ((word & (kBitUp | kBitDown | kBitLeft | kBitRight)) == 0) word |= kBitNeutral;
    if ((word & kAttackButtons) == 0) word |= kBitNoButton;
    return word;
}

void InputHistory::Reset() {
    *this = InputHistory{};
}

void InputHistory::Feed(uint32_t battleWord, int32_t facing) {
    uint16_t now = ToHistoryWord(battleWord);
    const uint16_t prev = held_[head_];
    head_ = (head_ + 1) & kIndexMask;
    uint16_t pressedNow = now & ~prev;
    uint16_t releasedNow = prev & ~now;

    // A release is long when the bit was held at least 8 frames before this one; the counts
    // are taken before this frame adds to them.
    uint16_t longReleasedNow = releasedNow;
    for (int32_t b = 0; b < kHistoryBitCount; ++b) {
        const uint16_t bit = static_cast<uint16_t>(1u << b);
        if ((releasedNow & bit) != 0 && holdCount_[b] < kLongHoldFrames)
            longReleasedNow &= static_cast<uint16_t>(~bit);
        holdCount_[b] = (now & bit) != 0
                            ? static_cast<uint8_t>(holdCount_[b] == 255 ? 255 : holdCount_[b] + 1)
                            : 0;
    }

    // Opposite directions: up wins over down, forward over back.
    if ((now & (kBitUp | kBitDown)) == (kBitUp | kBitDown)) {
        now &= static_cast<uint16_t>(~kBitDown);
        pressedNow &= static_cast<uint16_t>(~kBitDown);
    }
    if ((now & (kBitLeft | kBitRight)) == (kBitLeft | kBitRight)) {
        const uint16_t back = facing == 1 ? kBitRight : kBitLeft;
        now &= static_cast<uint16_t>(~back);
        pressedNow &= static_cast<uint16_t>(~back);
    }
    // Any change of direction presses the whole new direction.
    if ((now & kDirectionField) != (prev & kDirectionField)) pressedNow |= now & kDirectionField;

    StepPressWindow(pressWindow_, pressedNow, now);
    StepReleaseWindow(releaseWindow_, releasedNow, now);
    StepReleaseWindow(longReleaseWindow_, longReleasedNow, now);

    held_[head_] = now;
    pressed_[head_] = pressedNow;
    released_[head_] = releasedNow;
    longReleased_[head_] = longReleasedNow;
    facing_[head_] = facing;
}

bool InputHistory::TestButtons(uint16_t mask, uint16_t condition, int32_t index,
                               bool useLongRelease, bool subset) const {
    const int32_t buttonCondition = (condition & kButtonConditionMask) >> kButtonConditionShift;
    if (buttonCondition < kConditionInclusive || buttonCondition > kConditionParallel) return true;
    const int32_t i = index & kIndexMask;
    return TestField(mask, buttonCondition, condition & kButtonTimingMask, held_[i], pressed_[i],
                     useLongRelease ? longReleased_[i] : released_[i], subset, kButtonField, true,
                     kButtonPress, kButtonRelease, kButtonDirect);
}

FrameTestResult InputHistory::FrameTest(uint16_t mask, uint16_t exclude, uint16_t condition,
                                        int32_t index, bool useLongRelease, bool subset) const {
    const int32_t i = index & kIndexMask;
    if (facing_[i] == 1) {
        exclude = MirrorMask(exclude);
        mask = MirrorMask(mask);
    }
    if ((held_[i] & exclude) != 0) return kFrameExcluded;
    if (!TestButtons(mask, condition, i, useLongRelease, subset)) return kFrameNoMatch;
    const int32_t directionCondition = condition & kDirectionConditionMask;
    if (directionCondition >= kConditionInclusive && directionCondition <= kConditionNotExclusive &&
        !TestField(mask, directionCondition, condition & kDirectionTimingMask, held_[i],
                   pressed_[i], useLongRelease ? longReleased_[i] : released_[i], subset,
                   kDirectionField, false, kDirectionPress, kDirectionRelease, kDirectionDirect))
        return kFrameNoMatch;
    return kFrameMatch;
}

bool InputHistory::SameEntry(int32_t a, int32_t b) const {
    a &= kIndexMask;
    b &= kIndexMask;
    return held_[a] == held_[b] && pressed_[a] == pressed_[b] && released_[a] == released_[b] &&
           longReleased_[a] == longReleased_[b];
}

}  // namespace Prelk::Game::Battle::Command
