// Colour fades: retrigger boost, priority order, holds and their release, the keys' fade-out
// and interpolation, block commands, blocks without keys, snapshots, and a looping fade of
// zero-length keys that stays bounded.
#include "battle/world/vfx/vfx_color_fade.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/world/vfx/vfx_test_support.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

// A fade block with its command and group.
class Block {
public:
    // Testing::FadeBlock is built from the id, priority, flags and keys alone, so command, group
    // and factor are written through the pointer it gives. Entries point at this block rather than
    // copying it, so a Block has to outlive the updates and reads that use it.
    Block(int16_t id, uint16_t priority, uint32_t flags, std::vector<ColorFadeKey> keys,
          int16_t command = 0, uint16_t group = kFadeNoGroup, float factor = 0.0f)
        : block_(id, priority, flags, keys) {
        auto* header = const_cast<ColorFadeBlock*>(block_.Get());
        header->Command = command;
        header->Group = group;
        header->Factor = factor;
    }
    const ColorFadeBlock* Get() const { return block_.Get(); }

private:
    Testing::FadeBlock block_;
};

// Gives all three colours the same red and alpha and leaves green and blue at 0, so the tests can
// read any of the three.
ColorFadeKey Key(float duration, float red, float alpha = 1.0f, uint32_t flags = 0,
                 float intensity = 1.0f) {
    ColorFadeKey key{};
    key.Duration = duration;
    key.Intensity = intensity;
    for (auto& color : key.Colors) {
        color[0] = red;
        color[3] = alpha;
    }
    key.Flags = flags;
    return key;
}

ColorFadeOutput Current(const ColorFade& fade) {
    ColorFadeOutput out{};
    EXPECT_EQ(fade.GetCurrent(&out), 1);
    return out;
}

// The first update of a new fade only clears its first-frame flag.
void Advance(ColorFade& fade, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) fade.Update();
}

// With factor 0.5 the first request counts no retrigger and shows 0.4. The second has sum 1 and
// boost 1.5, the third sum 1.5 and boost 1.75, the fourth sum 1.8333 and boost about 1.9167, so
// red goes 0.4, 0.6, 0.7, 0.7667.
TEST(ColorFadeTest, RetriggersRaiseTheBoostByTheHarmonicSum) {
    const Block block(1, 5, kFadeBoostAdd, {Key(30.0f, 0.4f)}, 0, kFadeNoGroup, 0.5f);
    const Block subtract(1, 5, kFadeBoostSubtract | kFadeBoostAdd, {Key(30.0f, 0.4f)}, 0,
                         kFadeNoGroup, 0.5f);
    ColorFade fade(0);
    fade.Request(block.Get());
    EXPECT_FLOAT_EQ(Current(fade).colors[0][0], 0.4f);
    fade.Request(block.Get());
    EXPECT_FLOAT_EQ(Current(fade).colors[0][0], 0.4f * 1.5f);
    fade.Request(block.Get());
    EXPECT_FLOAT_EQ(Current(fade).colors[1][0], 0.4f * 1.75f);
    EXPECT_EQ(fade.GetEntries().size(), 1u);
    // Add wins over subtract when both are set.
    fade.Request(subtract.Get());
    EXPECT_FLOAT_EQ(Current(fade).colors[2][0], 0.4f * (1.0f + 0.5f * (1.0f + 0.5f + 1.0f / 3)));
    // A block of the same id without keys only counts.
    const Block empty(1, 5, kFadeBoostAdd, {}, 0, kFadeNoGroup, 0.5f);
    // The count rises to 4 while the entry keeps the block it was last started from.
    fade.Request(empty.Get());
    EXPECT_EQ(fade.GetEntries().front().retriggers, 4);
    EXPECT_EQ(fade.GetEntries().front().block, subtract.Get());
    // Subtract alone lowers the tint by the same sum.
    const Block lower(2, 5, kFadeBoostSubtract, {Key(30.0f, 0.4f)}, 0, kFadeNoGroup, 0.5f);
    ColorFade lowered(0);
    // Three requests are two retriggers: the sum is 1.5 and the boost 1 - 0.75 = 0.25, so red is
    // 0.1.
    for (int32_t i = 0; i < 3; ++i) lowered.Request(lower.Get());
    EXPECT_FLOAT_EQ(Current(lowered).colors[0][0], 0.4f * (1.0f - 0.5f * 1.5f));
}

TEST(ColorFadeTest, TheHighestPriorityIsReportedAndEveryEntryAdvances) {
    const Block low(1, 5, 0, {Key(20.0f, 0.5f)});
    const Block high(2, 9, 0, {Key(5.0f, 0.9f)});
    const Block equal(3, 9, 0, {Key(5.0f, 0.7f)});
    const Block lowest(4, 1, 0, {Key(50.0f, 0.1f)});
    ColorFade fade(0);
    fade.Request(low.Get());
    fade.Request(high.Get());
    EXPECT_FLOAT_EQ(Current(fade).colors[0][0], 0.9f);
    // Of equal priorities the later request comes first; below every fade it goes last.
    fade.Request(equal.Get());
    EXPECT_FLOAT_EQ(Current(fade).colors[0][0], 0.7f);
    // The order is now ids 3, 2, 1, 4 with priorities 9, 9, 5, 1.
    fade.Request(lowest.Get());
    ASSERT_EQ(fade.GetEntries().size(), 4u);
    EXPECT_EQ(fade.GetEntries().back().block, lowest.Get());
    // The 9s end after 5 frames (plus the first), the 5 still runs: it was advanced meanwhile.
    Advance(fade, 6);
    // One update cleared the first-frame flags and five advanced the clocks. The 5-frame keys end
    // when the time reaches 5, as a key lasts only while the time is below its length.
    ASSERT_EQ(fade.GetEntries().size(), 2u);
    EXPECT_FLOAT_EQ(Current(fade).colors[0][0], 0.5f);
    EXPECT_NEAR(Current(fade).colors[0][3], 15.0f / 20.0f, 1e-5);
}

TEST(ColorFadeTest, KeysFadeOutOverTheirDurationThenJumpToTheNext) {
    const Block block(
        1, 1, 0,
        {Key(30.0f, 0.2f, 1.0f, kFadeKeyOutputA), Key(10.0f, 0.8f, 0.5f, kFadeKeyOutputB)});
    ColorFade fade(1);
    fade.Request(block.Get());
    EXPECT_EQ(Current(fade).flagA, 1);
    EXPECT_EQ(Current(fade).flagB, 0);
    Advance(fade, 1);  // first frame
    struct Step {
        int32_t frames;
        float red;
        float alpha;
    };
    // Measured from the first update, the checks fall at 15, 29, 30 and 35 frames. Alpha is 15/30
    // = 0.5, then 1/30; at 30 the second key takes over with its own alpha 0.5, and 5 of its 10
    // frames later that is halved to 0.25.
    for (const Step& step : {Step{15, 0.2f, 0.5f}, Step{14, 0.2f, 1.0f / 30}, Step{1, 0.8f, 0.5f},
                             Step{5, 0.8f, 0.25f}}) {
        Advance(fade, step.frames);
        const ColorFadeOutput out = Current(fade);
        EXPECT_FLOAT_EQ(out.colors[0][0], step.red);
        EXPECT_NEAR(out.colors[2][3], step.alpha, 1e-5);
    }
    EXPECT_EQ(Current(fade).flagB, 1);
    Advance(fade, 5);
    ColorFadeOutput untouched{};
    // A marker value: it survives only if GetCurrent leaves the output alone when no fade runs.
    untouched.flagA = 7;
    EXPECT_EQ(fade.GetCurrent(&untouched), 0);
    EXPECT_EQ(untouched.flagA, 7);
}

TEST(ColorFadeTest, InterpolationMovesTowardTheNextKeyAndKeepAlphaHolds) {
    const Block block(1, 1, kFadeInterpolate,
                      {Key(10.0f, 0.0f, 1.0f, kFadeKeyKeepAlpha), Key(10.0f, 1.0f, 0.0f)});
    ColorFade fade(0);
    fade.Request(block.Get());
    // One first-frame update and five frames of ten. Without keep-alpha the share would be 0.5;
    // with it the share stays 1 and the next key adds nothing.
    Advance(fade, 1 + 5);
    const ColorFadeOutput out = Current(fade);
    EXPECT_NEAR(out.colors[0][0], 0.0f, 1e-6);  // kept alpha: still key 0's values
    EXPECT_NEAR(out.colors[0][3], 1.0f, 1e-6);
    const Block moving(2, 1, kFadeInterpolate, {Key(10.0f, 0.0f, 1.0f), Key(10.0f, 1.0f, 0.0f)});
    ColorFade other(0);
    other.Request(moving.Get());
    // Four of ten frames leave a share of 0.6: red is 0 * 0.6 + 1 * 0.4 = 0.4 and alpha 1 * 0.6 +
    // 0 * 0.4 = 0.6.
    Advance(other, 1 + 4);
    EXPECT_NEAR(Current(other).colors[0][0], 0.4f, 1e-5);
    EXPECT_NEAR(Current(other).colors[0][3], 0.6f, 1e-5);
}

TEST(ColorFadeTest, AHeldKeyStandsUntilReleasedAndReleasingEndsTheLoop) {
    const Block glow(1, 1, kFadeLoop, {Key(2.0f, 0.3f), Key(2.0f, 0.6f, 1.0f, kFadeKeyHold)});
    const Block persistent(2, 1, kFadeLoop | kFadePersistent,
                           {Key(2.0f, 0.1f, 1.0f, kFadeKeyHold)});
    ColorFade fade(0);
    fade.Request(persistent.Get());
    fade.Request(glow.Get());
    // The first update clears the first-frame flag, the next two use up the glow's 2-frame key,
    // and it enters its held key at time 0.
    Advance(fade, 1 + 2);
    ASSERT_EQ(fade.GetEntries().size(), 2u);
    EXPECT_NE(fade.GetEntries()[0].flags & kFadeHold, 0u);  // the newer glow on its held key
    // Update skips held entries, so fifty more calls change nothing.
    Advance(fade, 50);
    EXPECT_FLOAT_EQ(Current(fade).colors[0][0], 0.6f);
    EXPECT_NE(fade.GetEntries()[1].flags & kFadeHold, 0u);
    // Transient entries only: the glow runs out (no loop left); the persistent one holds.
    fade.ReleaseHolds(1);
    EXPECT_EQ(fade.GetEntries()[0].flags & (kFadeHold | kFadeLoop), 0u);
    EXPECT_NE(fade.GetEntries()[1].flags & kFadeHold, 0u);
    // The 2-frame key needs two updates to run out; with the loop gone the entry is then erased.
    // The third update finds just the held persistent fade.
    Advance(fade, 3);
    ASSERT_EQ(fade.GetEntries().size(), 1u);
    EXPECT_EQ(fade.GetEntries()[0].block, persistent.Get());
    fade.ReleaseHolds(2);
    EXPECT_EQ(fade.GetEntries()[0].flags & kFadeHold, 0u);
}

TEST(ColorFadeTest, CommandsActBeforeTheNewFadeStarts) {
    const Block a(1, 3, kFadeLoop, {Key(4.0f, 0.1f, 1.0f, kFadeKeyHold)}, 0, 7);
    const Block b(2, 3, kFadePersistent | kFadeLoop, {Key(4.0f, 0.2f, 1.0f, kFadeKeyHold)}, 0, 7);
    const Block c(3, 3, kFadeLoop, {Key(4.0f, 0.3f, 1.0f, kFadeKeyHold)}, 0, kFadeNoGroup);
    struct Case {
        int16_t command;
        uint16_t group;
        std::vector<int16_t> remaining;  // fade ids, newest first
        std::vector<bool> held;
    };
    // Ids run newest first because all priorities are 3, and id 9 is not held since its key has no
    // hold flag. Removing group 7 takes 1 and 2, persistent or not; releasing it frees only 1,
    // since 2 is persistent. Id 3 has no group, so no group command reaches it, even one given
    // kFadeNoGroup. Releasing the transient fades frees 1 and 3 whatever the group.
    const Case cases[] = {
        {kFadeCommandRemoveGroup, 7, {9, 3}, {false, true}},
        {kFadeCommandRemoveGroup, kFadeNoGroup, {9, 3, 2, 1}, {false, true, true, true}},
        {kFadeCommandReleaseGroup, 7, {9, 3, 2, 1}, {false, true, true, false}},
        {kFadeCommandClear, 7, {9}, {false}},
        {kFadeCommandReleaseTransient, 0, {9, 3, 2, 1}, {false, false, true, false}},
        {0, 7, {9, 3, 2, 1}, {false, true, true, true}},
    };
    for (const Case& test : cases) {
        ColorFade fade(0);
        for (const Block* block : {&a, &b, &c}) fade.Request(block->Get());
        const Block incoming(9, 3, 0, {Key(4.0f, 0.9f)}, test.command, test.group);
        fade.Request(incoming.Get());
        ASSERT_EQ(fade.GetEntries().size(), test.remaining.size()) << test.command;
        for (std::size_t i = 0; i < test.remaining.size(); ++i) {
            EXPECT_EQ(fade.GetEntries()[i].block->FadeId, test.remaining[i]) << test.command;
            EXPECT_EQ((fade.GetEntries()[i].flags & kFadeHold) != 0, test.held[i])
                << test.command << " entry " << i;
        }
    }
    // A block without keys applies its command and adds nothing.
    ColorFade fade(0);
    fade.Request(a.Get());
    const Block clear(5, 1, 0, {}, kFadeCommandClear);
    fade.Request(clear.Get());
    EXPECT_TRUE(fade.GetEntries().empty());
    fade.Request(nullptr);
    EXPECT_TRUE(fade.GetEntries().empty());
}

// Each advancing update steps from key 0 through 1 and 2 back to 0, then meets the limit of three
// steps and drops the remaining time.
TEST(ColorFadeTest, ALoopOfZeroLengthKeysStaysBoundedEachUpdate) {
    const Block block(1, 1, kFadeLoop, {Key(0.0f, 0.1f), Key(0.0f, 0.2f), Key(0.0f, 0.3f)});
    ColorFade fade(0);
    fade.Request(block.Get());
    Advance(fade, 1 + 100);  // returns: no update walks the keys without end
    ASSERT_EQ(fade.GetEntries().size(), 1u);
    EXPECT_GE(fade.GetEntries()[0].key, 0);
    EXPECT_LT(fade.GetEntries()[0].key, 3);
    EXPECT_GE(fade.GetEntries()[0].time, 0);
}

TEST(ColorFadeTest, SnapshotsRestoreTheListUnderTheirKeyOnly) {
    const Block a(1, 5, 0, {Key(30.0f, 0.1f)});
    const Block b(2, 4, 0, {Key(30.0f, 0.2f)});
    const Block c(3, 3, 0, {Key(30.0f, 0.3f)});
    ColorFade fade(1);
    fade.Request(a.Get());
    fade.Request(b.Get());
    // The first update only clears the first-frame flags, so both clocks stand at 3 frames when
    // saved.
    Advance(fade, 4);
    const GameMementoKey key{1, 1};
    fade.SaveSnapshot(key);
    const int32_t savedTime = fade.GetEntries()[0].time;
    fade.Request(c.Get());
    Advance(fade, 3);
    ASSERT_EQ(fade.GetEntries().size(), 3u);
    // A key other than the saved one leaves all three entries in place.
    fade.RestoreSnapshot(GameMementoKey{2, 2});
    EXPECT_EQ(fade.GetEntries().size(), 3u);
    fade.RestoreSnapshot(key);
    ASSERT_EQ(fade.GetEntries().size(), 2u);
    EXPECT_EQ(fade.GetEntries()[1].block, b.Get());
    EXPECT_EQ(fade.GetEntries()[0].time, savedTime);
    // The snapshot is copied out and not used up, so a second restore fills the emptied list
    // again.
    fade.ClearAll();
    fade.RestoreSnapshot(key);
    EXPECT_EQ(fade.GetEntries().size(), 2u);
}

// The unit is a process-wide singleton, so the test pairs Init with Release. Start is not called;
// the lists work without the task.
TEST(ColorFadeTest, TheUnitServesTwoPlayersAndClearsTransientFades) {
    ColorFadeUnit* unit = ColorFadeUnit::GetInstance();
    unit->Init();
    const Block transient(1, 1, 0, {Key(30.0f, 0.5f)});
    const Block persistent(2, 1, kFadePersistent, {Key(30.0f, 0.5f)});
    unit->Request(transient.Get(), 0);
    unit->Request(persistent.Get(), 1);
    unit->Request(transient.Get(), 1);
    unit->Request(transient.Get(), 2);
    unit->Request(nullptr, 0);
    EXPECT_EQ(unit->Get(2), nullptr);
    EXPECT_EQ(unit->Get(-1), nullptr);
    ASSERT_NE(unit->Get(1), nullptr);
    EXPECT_EQ(unit->Get(1)->GetEntries().size(), 2u);
    unit->ClearTransient();
    EXPECT_TRUE(unit->Get(0)->GetEntries().empty());
    ASSERT_EQ(unit->Get(1)->GetEntries().size(), 1u);
    EXPECT_EQ(unit->Get(1)->GetEntries()[0].block, persistent.Get());
    unit->ClearAll();
    EXPECT_TRUE(unit->Get(1)->GetEntries().empty());
    unit->Release();
    EXPECT_EQ(unit->Get(0), nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
