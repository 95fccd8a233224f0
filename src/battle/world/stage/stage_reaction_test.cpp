// Stage reactions: the blow radius, the precedence of the large bounce, a combo holding back
// damage and booing, the round winner's knock-out entry and the knock-out loop with its plain
// return to idle, and the weighted pick.
#include "battle/world/stage/stage_reaction.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "battle/world/stage/stage_signals.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::BuildProp;

// A spectator at the origin whose reaction has one entry per kind, each with the kind's motion
// of the fixture (IDLE for the kinds without one of their own).
struct Spectator {
    // The frame points at this struct's own pool, so a Spectator must stay where it was built: a
    // copy would still read the original's signals. The two knock-out entries have equal weight
    // and player ids 0 and 1, so the motion shows which winner was matched.
    explicit Spectator(uint32_t seed = 5) : object(seed) {
        BuildProp(object);
        int8_t counts[12];
        for (int8_t& c : counts) c = 1;
        counts[kReactionKo] = 2;
        object.SetReaction(counts);
        Reaction* r = object.GetReaction();
        for (int32_t k = 0; k < kReactionKindCount; ++k) r->GetParam(k)->SetEntry(0, 1.0f, MotionOf(k));
        r->GetParam(kReactionKo)->SetEntry(1, 1.0f, Testing::kMotionCombo);
        r->GetParam(kReactionKo)->SetPlayerId(0, 0);
        r->GetParam(kReactionKo)->SetPlayerId(1, 1);
        object.SetMotion(Testing::kMotionIdle, false);
        frame.signals = &signals;
    }
    // The five kinds from blow to flare share one motion, so a test of precedence between them
    // must compare the kind, not the motion.
    static int32_t MotionOf(int32_t kind) {
        switch (kind) {
            case kReactionKo: return Testing::kMotionKo;
            case kReactionBlow: case kReactionBoundSmall: case kReactionBoundLarge:
            case kReactionTornado: case kReactionFlare: return Testing::kMotionBlow;
            case kReactionDamage: case kReactionBooing: return Testing::kMotionDamage;
            case kReactionCombo: return Testing::kMotionCombo;
            default: return Testing::kMotionIdle;
        }
    }
    // If the height of 7 counted, even a signal at 0.5 would miss a reach of three units.
    // radiusSquared is stored separately and must stay the square of radius.
    void Signal(int32_t kind, float x, float z, int32_t source = 0) {
        Stage::Signal* s = signals.Add();
        s->kind = kind;
        s->position[0] = x;
        s->position[1] = 7.0f;  // the height never counts
        s->position[2] = z;
        s->position[3] = 1.0f;
        s->source = source;
        s->radius = 1.0f;
        s->radiusSquared = 1.0f;
    }
    // A signal lasts for one update, so a test that needs it to persist adds it again before the
    // next call.
    void Frame() {
        object.Update(frame);
        signals.Clear();
    }
    int32_t Kind() const { return object.GetReaction()->GetKind(); }

    Object object;
    SignalPool signals;
    ObjectFrame frame;
};

TEST(StageReactionTest, ABlowReachesThreeUnitsSideways) {
    struct Case {
        float x, z;
        int32_t kind;
    };
    // The last case tells a circle from a box: both axes are under 3, but the distance is about
    // 3.11. The signal's own radius of 1 does not extend the reach, or 3.1 would count.
    const Case cases[] = {{2.9f, 0.0f, kReactionBlow},
                          {0.0f, -2.9f, kReactionBlow},
                          {3.1f, 0.0f, kReactionIdle},
                          {2.2f, 2.2f, kReactionIdle}};
    for (const Case& c : cases) {
        Spectator s;
        s.Signal(kSignalBlow, c.x, c.z);
        s.Frame();
        EXPECT_EQ(s.Kind(), c.kind) << c.x << " " << c.z;
        if (c.kind == kReactionBlow) {
            EXPECT_EQ(s.object.GetMotion(), Testing::kMotionBlow);
        }
    }
}

TEST(StageReactionTest, TheLargeBounceGoesBeforeEveryOtherSignal) {
    Spectator s;
    // The large bounce is added fifth of six, so neither a first-come nor a last-come rule would
    // pass.
    for (int32_t kind : {kSignalBlow, kSignalFlare, kSignalBoundSmall, kSignalTornado,
                         kSignalBoundLarge, kSignalDamage})
        s.Signal(kind, 0.5f, 0.5f);
    s.Frame();
    EXPECT_EQ(s.Kind(), kReactionBoundLarge);
    // The tornado is next, then the small bounce.
    Spectator t;
    for (int32_t kind : {kSignalBlow, kSignalBoundSmall, kSignalTornado}) t.Signal(kind, 0.5f, 0.0f);
    t.Frame();
    EXPECT_EQ(t.Kind(), kReactionTornado);
}

TEST(StageReactionTest, AComboHoldsBackDamageAndBooingAndStartsWithinSixtyFrames) {
    Spectator s;
    s.frame.comboCount = 3;
    s.frame.agglutinateTime = 600 << 16;
    int32_t started = -1;
    // Sixty-one passes cover a delay of up to sixty frames plus the frame that begins it. If the
    // combo never shows, started stays -1 and the check after the loop fails.
    for (int f = 0; f < 61 && started < 0; ++f) {
        s.Signal(kSignalDamage, 20.0f, 0.0f);
        s.Frame();
        ASSERT_NE(s.Kind(), kReactionDamage);
        ASSERT_NE(s.Kind(), kReactionBooing);
        if (s.Kind() == kReactionCombo) started = f;
    }
    EXPECT_GE(started, 0);
    EXPECT_EQ(s.object.GetMotion(), Testing::kMotionCombo);
    // Without the combo a hit anywhere shows at once.
    Spectator d;
    d.Signal(kSignalDamage, 20.0f, 0.0f);
    d.Frame();
    EXPECT_EQ(d.Kind(), kReactionDamage);
}

TEST(StageReactionTest, TheKnockOutEntryOfAPlayerWaitsForThatPlayersWin) {
    for (int32_t winner : {0, 1}) {
        for (uint32_t seed = 1; seed < 6; ++seed) {
            Spectator s(seed);
            s.frame.knockOut = true;
            s.frame.roundWinner = winner;
            // The kind is tested before each step, so the motion is read right after the frame
            // that started it. A pick that ignored the winner would be right about half the time
            // and pass all ten runs about once in 1024.
            for (int f = 0; f < 31 && s.Kind() != kReactionKo; ++f) s.Frame();
            ASSERT_EQ(s.Kind(), kReactionKo) << winner << " " << seed;
            EXPECT_EQ(s.object.GetMotion(), winner == 1 ? Testing::kMotionCombo : Testing::kMotionKo);
        }
    }
}

TEST(StageReactionTest, TheKnockOutMotionLoopsAndReturnsToIdleWithoutAFade) {
    Spectator s;
    s.object.GetReaction()->GetParam(kReactionKo)->SetEntry(1, 0.0f, -1);
    s.object.GetReaction()->GetParam(kReactionKo)->SetLoopFrames(0, 40.0f, 60.0f);
    s.object.AddFlags(kObjectMerge);
    s.frame.knockOut = true;
    s.frame.roundWinner = 0;
    for (int f = 0; f < 31 && s.Kind() != kReactionKo; ++f) s.Frame();
    ASSERT_EQ(s.object.GetMotion(), Testing::kMotionKo);
    int jumps = 0;
    float previous = s.object.GetMotionFrame();
    // A fall in the frame number marks a jump. The first comes after about 60 frames and the next
    // ones about 20 apart, so five jumps need roughly 140 of the 200 frames.
    for (int f = 0; f < 200; ++f) {
        s.Frame();
        const float frame = s.object.GetMotionFrame();
        ASSERT_LE(frame, 61.0f);
        if (frame < previous) {
            EXPECT_FLOAT_EQ(frame, 41.0f);  // back to 40, then this frame's step
            ++jumps;
        }
        previous = frame;
    }
    EXPECT_GE(jumps, 5);
    s.frame.knockOut = false;
    s.Frame();
    EXPECT_EQ(s.Kind(), kReactionIdle);
    EXPECT_EQ(s.object.GetMotion(), Testing::kMotionIdle);
    EXPECT_EQ(s.object.GetState() & kObjectBlending, 0u);
    // The merge flag must outlast the plain return: idle starts without blending, yet the flag is
    // still set afterwards.
    EXPECT_NE(s.object.GetFlags() & kObjectMerge, 0u);
}

TEST(StageReactionTest, PickWeighsTheEntriesTheFilterAllows) {
    ReactionParam param(kReactionIdle, 3);
    param.SetEntry(0, 1.0f, 10);
    param.SetEntry(1, 3.0f, 11);
    param.SetEntry(2, 0.0f, 12);  // never: no weight
    param.SetPlayerId(1, 1);
    Eva::EmRandom random(99);
    int counts[3] = {};
    // Motions 10 to 12 become indexes by subtracting 10. Weight 3 of a total of 4 gives entry 1 a
    // share of 0.75; over 4000 picks the standard deviation is about 0.007, so 0.03 leaves ample
    // room.
    for (int i = 0; i < 4000; ++i) ++counts[param.Pick(-1, random) - 10];
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.03);
    // Player 0's filter leaves only entry 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(param.Pick(0, random), 10);
    // Both entries exist but keep their default weight of 0, so none can be chosen.
    ReactionParam empty(kReactionIdle, 2);
    EXPECT_EQ(empty.Pick(-1, random), -1);
    EXPECT_FLOAT_EQ(ReactionParam(kReactionBoundSmall, 1).radius, 3.5f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
