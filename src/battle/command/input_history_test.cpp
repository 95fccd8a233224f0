// The frame test over one history entry: every condition with its timings, the subset variants,
// exclusion, and masks mirrored for a fighter facing left.
#include "battle/command/input_history.h"

#include <gtest/gtest.h>

namespace Prelk::Game::Battle::Command {
namespace {

// Battle word bits.
constexpr uint32_t kDown = 0x2;
// These are bits of the word given to Feed, not the kBit history bits that the masks in the cases
// use. The values repeat the table in input_history.cpp, which is private to that file, so a
// change there has to be made here too.
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kLp = 0x10;
constexpr uint32_t kMk = 0x80;
constexpr uint32_t kHp = 0x400;

// Two frames: down with LP and HP, then down-right with LP and MK. The newest entry holds
// down, right, LP and MK; presses down, right (the direction changed) and MK; releases HP.
InputHistory MakeHistory(int32_t facing) {
    // The new history is all zero with head 0. Feed compares the first frame with that empty
    // entry, so down, LP and HP all count as pressed on it.
    InputHistory history;
    history.Feed(kDown | kLp | kHp, facing);
    // HP is let go here after one frame, which closes any merge window still open on LP and HP. LP
    // is therefore not merged into the press of MK and stays out of the newest pressed word.
    history.Feed(kDown | kRight | kLp | kMk, facing);
    return history;
}

// Short names for the button timings only. Direction timings are separate bits and appear in the
// cases under their full names.
constexpr uint16_t kDirect = kButtonDirect;
constexpr uint16_t kPress = kButtonPress;
constexpr uint16_t kRelease = kButtonRelease;

// The button condition is shifted into its own bits, while the timing bits are already in place.
// The direction half stays 0, which FrameTest takes as no direction test.
constexpr uint16_t Buttons(Condition condition, uint16_t timing) {
    return static_cast<uint16_t>((condition << kButtonConditionShift) | timing);
}
// The direction condition sits in the low bits and needs no shift. The button half stays 0, so
// TestButtons passes and the directions alone decide the result.
constexpr uint16_t Directions(Condition condition, uint16_t timing) {
    return static_cast<uint16_t>(condition | timing);
}

TEST(InputHistoryTest, TheNewestEntryHoldsWhatTheFramesGive) {
    const InputHistory history = MakeHistory(0);
    const int32_t head = history.GetHead();
    // Feed moves head before it writes, so the two frames land in entries 1 and 2 and entry 0
    // stays empty.
    EXPECT_EQ(head, 2);
    EXPECT_EQ(history.GetHeld(head), kBitDown | kBitRight | kBitLp | kBitMk);
    // Down was already held, yet it counts as pressed again because the direction field went from
    // down to down-right.
    EXPECT_EQ(history.GetPressed(head), kBitDown | kBitRight | kBitMk);
    EXPECT_EQ(history.GetReleased(head), kBitHp);
    // HP had a hold count of 1 when it was released, below the 8 that a long release needs, so
    // only the plain released word has it.
    EXPECT_EQ(history.GetLongReleased(head), 0);
    EXPECT_EQ(history.GetFacing(head), 0);
}

TEST(InputHistoryTest, FrameTestByConditionTimingSubsetAndFacing) {
    // Each timing selects a whole word, and the words are tested one by one, never joined. In
    // "either word" the mask is MK and HP: the pressed word has only MK and the released word only
    // HP, so the exclusive test fails on both.
    const struct {
        const char* what;
        uint16_t mask;
        // Checked against the held word before anything else, so a hit gives kFrameExcluded even
        // when the mask would have matched.
        uint16_t exclude;
        // Both halves must pass for a match. A condition outside the range of its half tests
        // nothing, which is why the cases with a number cast to Condition expect a match.
        uint16_t condition;
        bool longRelease;
        // Without subset, an exclusive direction test compares the whole field: down alone fails
        // against down-right. With subset only the named bits count, and the same mask matches.
        bool subset;
        // Selects the history and is not passed to FrameTest, which reads the facing stored with
        // the entry. For 1 it mirrors mask and exclude but not the stored words, so a mask of
        // kBitLeft finds the held kBitRight.
        int32_t facing;
        FrameTestResult expected;
    } cases[] = {
        // Buttons: the timing bits pick the words.
        {"LP held", kBitLp, 0, Buttons(kConditionInclusive, kDirect), false, false, 0, kFrameMatch},
        {"LP not pressed", kBitLp, 0, Buttons(kConditionInclusive, kPress), false, false, 0,
         kFrameNoMatch},
        {"HP released", kBitHp, 0, Buttons(kConditionInclusive, kRelease), false, false, 0,
         kFrameMatch},
        {"HP release not long", kBitHp, 0, Buttons(kConditionInclusive, kRelease), true, false, 0,
         kFrameNoMatch},
        {"either word", kBitMk | kBitHp, 0, Buttons(kConditionExclusive, kPress | kRelease), false,
         false, 0, kFrameNoMatch},
        {"any of two words", kBitHp, 0, Buttons(kConditionInclusive, kPress | kRelease), false,
         false, 0, kFrameMatch},
        {"no timing", kBitLp, 0, Buttons(kConditionInclusive, 0), false, false, 0, kFrameNoMatch},
        {"both held", kBitLp | kBitMk, 0, Buttons(kConditionExclusive, kDirect), false, false, 0,
         kFrameMatch},
        {"both pressed", kBitLp | kBitMk, 0, Buttons(kConditionExclusive, kPress), false, false, 0,
         kFrameNoMatch},
        {"HP not held", kBitHp, 0, Buttons(kConditionNotInclusive, kDirect), false, false, 0,
         kFrameMatch},
        {"LP held, not wanted", kBitLp, 0, Buttons(kConditionNotInclusive, kDirect), false, false,
         0, kFrameNoMatch},
        {"field is not LP alone", kBitLp, 0, Buttons(kConditionNotExclusive, kDirect), false, false,
         0, kFrameMatch},
        {"subset: LP is held", kBitLp, 0, Buttons(kConditionNotExclusive, kDirect), false, true, 0,
         kFrameNoMatch},
        {"field is LP and MK", kBitLp | kBitMk, 0, Buttons(kConditionNotExclusive, kDirect), false,
         false, 0, kFrameNoMatch},
        {"subset: HP is missing", kBitLp | kBitHp, 0, Buttons(kConditionNotExclusive, kDirect),
         false, true, 0, kFrameMatch},
        {"two held together", kBitLp | kBitMk | kBitHp, 0, Buttons(kConditionParallel, kDirect),
         false, false, 0, kFrameMatch},
        {"one pressed", kBitLp | kBitMk | kBitHp, 0, Buttons(kConditionParallel, kPress), false,
         false, 0, kFrameNoMatch},
        {"no button test", kBitHp, 0, Buttons(static_cast<Condition>(7), kDirect), false, false, 0,
         kFrameMatch},
        // Directions: the whole field unless subset.
        {"field is not down alone", kBitDown, 0, Directions(kConditionExclusive, kDirectionDirect),
         false, false, 0, kFrameNoMatch},
        {"subset: down held", kBitDown, 0, Directions(kConditionExclusive, kDirectionDirect), false,
         true, 0, kFrameMatch},
        {"field is down-right", kBitDown | kBitRight, 0,
         Directions(kConditionExclusive, kDirectionDirect), false, false, 0, kFrameMatch},
        {"right pressed", kBitRight, 0, Directions(kConditionInclusive, kDirectionPress), false,
         false, 0, kFrameMatch},
        {"up not pressed", kBitUp, 0, Directions(kConditionInclusive, kDirectionPress), false,
         false, 0, kFrameNoMatch},
        {"left not held", kBitLeft, 0, Directions(kConditionNotInclusive, kDirectionDirect), false,
         false, 0, kFrameMatch},
        {"field differs from down", kBitDown, 0,
         Directions(kConditionNotExclusive, kDirectionDirect), false, false, 0, kFrameMatch},
        {"subset: down is there", kBitDown, 0, Directions(kConditionNotExclusive, kDirectionDirect),
         false, true, 0, kFrameNoMatch},
        {"no direction test", kBitUp, 0, Directions(static_cast<Condition>(5), kDirectionDirect),
         false, false, 0, kFrameMatch},
        // Buttons pass, directions fail.
        {"both halves", kBitLp | kBitUp, 0,
         static_cast<uint16_t>(Buttons(kConditionInclusive, kDirect) |
                               Directions(kConditionInclusive, kDirectionDirect)),
         false, false, 0, kFrameNoMatch},
        // Exclusion comes first.
        {"MK excludes", kBitLp, kBitMk, Buttons(kConditionInclusive, kDirect), false, false, 0,
         kFrameExcluded},
        {"up does not", kBitLp, kBitUp, Buttons(kConditionInclusive, kDirect), false, false, 0,
         kFrameMatch},
        // Facing left: "LEFT" in a mask is the screen's right.
        {"back is screen right", kBitLeft, 0, Directions(kConditionInclusive, kDirectionDirect),
         false, false, 1, kFrameMatch},
        {"forward is screen left", kBitRight, 0, Directions(kConditionInclusive, kDirectionDirect),
         false, false, 1, kFrameNoMatch},
        {"mirrored field", kBitDown | kBitLeft, 0,
         Directions(kConditionExclusive, kDirectionDirect), false, false, 1, kFrameMatch},
        {"mirrored exclusion", kBitLp, kBitLeft, Buttons(kConditionInclusive, kDirect), false,
         false, 1, kFrameExcluded},
        {"mirrored subset", kBitLeft, 0, Directions(kConditionNotExclusive, kDirectionDirect),
         false, true, 1, kFrameNoMatch},
    };
    // Facing changes the stored words only when left and right are held together, which neither
    // frame does. Both histories thus hold the same words and differ only in the stored facing.
    const InputHistory facingRight = MakeHistory(0);
    const InputHistory facingLeft = MakeHistory(1);
    for (const auto& c : cases) {
        const InputHistory& history = c.facing == 1 ? facingLeft : facingRight;
        // A failed expectation does not stop the loop, so one run reports all failing cases, each
        // by its name.
        EXPECT_EQ(history.FrameTest(c.mask, c.exclude, c.condition, history.GetHead(),
                                    c.longRelease, c.subset),
                  c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Command
