// The action engine on compiled scripts: first frames, fractional steps and crossings, event
// ranges, holds, ends, loops, branches (and branch loops), phase bits, compact events,
// absent actions, the two simulations and the snapshot.
#include "battle/action/engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/action/action_test_support.h"

namespace Prelk::Game::Battle::Action {
namespace {

using Testing::Frames;
using Testing::ScriptRig;
using Log = std::vector<std::string>;

// Frame 0 carries one command of every type, so that each pass's share is visible.
constexpr const char* kEveryType = R"(
action 0 0
  phases 2 4 6
  length 8
  values 11 12 13
  table animation
    0 1 index=7
  table blend
    0 1 value=3 rate0=0.5
  table scriptflags
    0 1 a=5
  table effect
    0 1 id=9
  table box
    0 1 pool=1
  table stateflags
    0 1 word0=4
  table keyed
    0 1 word0=6
  table physics
    0 1 ops=0x11
  table event
    0 1 category=1 kind=2 a0=77
  table compact
    0 1 shape=1 group=2 number=3
  table opponent
    0 1 word0=8
  table speed
    0 1 speed=1.0
end
)";

TEST(ActionEngineTest, StepZeroDeliversFrameZeroOnceAndEventsInTheEventPass) {
    ScriptRig rig(kEveryType);
    rig.engine.SetAction(0);
    EXPECT_EQ(rig.actor.Take(), Log{"selected 0"});
    EXPECT_EQ(rig.engine.GetStatus(), kStatusSelected);
    EXPECT_EQ(rig.engine.GetPreviousFrame(), -1);  // one tick before frame 0
    rig.engine.Update(0);
    EXPECT_EQ(rig.engine.GetFrame(), 0);
    EXPECT_EQ(rig.engine.GetStatus(), kStatusBeforePhase1);
    EXPECT_EQ(rig.engine.GetStatusRisen(), kStatusBeforePhase1);
    EXPECT_EQ(rig.engine.GetStatusFallen(), kStatusSelected);
    // Stepping types first (opponent and speed), then the final-frame types in table order.
    EXPECT_EQ(rig.actor.Take(),
              (Log{"opponent 8", "speed", "advanced 0", "animation 7 at 0", "blend 3 0 0 after 0",
                   "flags 5", "effect 9 key 0", "box key 0", "state 4", "keyed 6"}));
    rig.engine.DispatchEvents();
    EXPECT_EQ(rig.actor.Take(), (Log{"physics 17", "event 1/2 77", "event 0/0 2003"}));
    EXPECT_EQ(rig.engine.GetPreviousFrame(), 0);
    // Nothing moves with another step of 0: nothing is delivered again.
    rig.Step(0);
    EXPECT_EQ(rig.actor.Take(), (Log{"opponent 8", "speed"}));
    EXPECT_EQ(rig.engine.GetActionValue1(), 11);
    EXPECT_EQ(rig.engine.GetActionValue3(), 13);
}

TEST(ActionEngineTest, SpeedTwoCrossesAFrameAndLandsOnTheNext) {
    ScriptRig rig(R"(
action 0 0
  length 10
  table speed
    0 10 speed=2.0
  table opponent
    1 2 word0=1
    2 3 word0=2
  table flow
    1 2 kind=99
  table animation
    1 2 index=1
    2 3 index=2
  table event
    1 2 a0=1
    2 3 a0=2
end
)");
    rig.Start(0);
    rig.engine.Update(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(2.0));
    // The stepping commands of both frames, the final-frame commands of the last.
    EXPECT_EQ(rig.actor.Take(), (Log{"speed", "speed", "opponent 1", "condition 99", "speed",
                                     "opponent 2", "advanced 2", "animation 2 at 0"}));
    rig.engine.DispatchEvents();
    // The one-frame event on the skipped frame still fires.
    EXPECT_EQ(rig.actor.Take(), (Log{"event 0/0 1", "event 0/0 2"}));
    EXPECT_EQ(rig.engine.GetPassCount(), 1);
}

TEST(ActionEngineTest, OneFrameEventsFireOnceAndLongerRangesOnEveryUpdateInside) {
    ScriptRig rig(R"(
action 0 0
  length 10
  table event
    3 4 a0=1
    2 6 a0=2
end
)");
    rig.Start(0);
    rig.engine.SetSpeed(Frames(0.5));
    int once = 0;
    int longer = 0;
    for (int i = 0; i < 16; ++i) {
        rig.Step(Frames(1.0));
        for (const std::string& line : rig.actor.Take()) {
            once += line == "event 0/0 1";
            longer += line == "event 0/0 2";
        }
    }
    EXPECT_EQ(once, 1);
    EXPECT_EQ(longer, 8);  // frames 2.0 to 5.5 in half steps
}

TEST(ActionEngineTest, AHoldKeepsTheFrameOneTickBeforeAndRepeatsItsEvents) {
    ScriptRig rig(R"(
action 0 0
  length 10
  table flow
    4 5 kind=0 frame=4
  table event
    4 5 a0=4
  table animation
    3 4 index=3
end
)");
    rig.Start(0);
    for (int i = 0; i < 3; ++i) rig.Step(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(3.0));
    rig.actor.Take();
    for (int i = 0; i < 3; ++i) {
        const uint32_t risen = rig.engine.GetStatusRisen();
        rig.Step(Frames(1.0));
        EXPECT_EQ(rig.engine.GetFrame(), Frames(4.0) - 1);
        EXPECT_EQ(rig.engine.GetPreviousFrame(), Frames(4.0) - 1);
        // No frame change is reported, the risen bits keep their value, and the one-frame
        // event at 4 fires again.
        EXPECT_EQ(rig.engine.GetStatusRisen(), risen);
        EXPECT_EQ(rig.actor.Take(), (Log{"condition 0", "event 0/0 4"}));
    }
}

TEST(ActionEngineTest, ANonLoopingActionStopsOnItsLastFrame) {
    ScriptRig rig("action 0 0\n length 5\nend\n");
    rig.Start(0);
    for (int i = 0; i < 4; ++i) rig.Step(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(4.0));
    EXPECT_FALSE(rig.engine.HasEnded());
    rig.Step(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(4.0));
    EXPECT_TRUE(rig.engine.HasEnded());
    EXPECT_EQ(rig.engine.GetStatus() & kStatusEnded, kStatusEnded);
    rig.actor.Take();
    rig.Step(Frames(1.0));
    EXPECT_TRUE(rig.actor.Take().empty());  // no frame change any more
    EXPECT_TRUE(rig.engine.HasEnded());

    // The previous frame wins when it is later than end - 1.
    rig.engine.SetAction(0);
    rig.engine.SetFrame(Frames(4.5), Frames(4.5));
    rig.engine.Update(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(4.5));
    EXPECT_TRUE(rig.engine.HasEnded());
}

TEST(ActionEngineTest, ALoopingActionWrapsAndPlaysFrameZeroAgain) {
    ScriptRig rig(R"(
action 0 0
  length 4
  flags loop
  table event
    0 1 a0=0
  table animation
    0 1 index=0
end
)");
    rig.Start(0);
    for (int i = 0; i < 3; ++i) rig.Step(Frames(1.0));
    rig.actor.Take();
    rig.engine.Update(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), 0);
    EXPECT_EQ(rig.engine.GetPreviousFrame(), Frames(-1.0));
    EXPECT_EQ(rig.engine.GetStatus() & kStatusWrapped, kStatusWrapped);
    EXPECT_EQ(rig.engine.GetLoopCount(), 1);
    EXPECT_EQ(rig.engine.GetPassCount(), 2);
    EXPECT_EQ(rig.actor.Take(), (Log{"advanced 0", "animation 0 at 0"}));
    rig.engine.DispatchEvents();
    EXPECT_EQ(rig.actor.Take(), Log{"event 0/0 0"});
    rig.Step(Frames(1.0));
    EXPECT_EQ(rig.engine.GetStatus() & kStatusWrapped, 0u);
}

TEST(ActionEngineTest, AFlowBranchDropsTheRestOfTheStep) {
    ScriptRig rig(R"(
action 0 0
  length 10
  table flow
    2 3 kind=0 action=1 frame=5
end
action 0 1
  length 20
  table animation
    5 6 index=5
    6 7 index=6
end
)");
    rig.Start(0);
    rig.Step(Frames(1.0));
    rig.actor.Take();
    rig.engine.Update(Frames(3.0));
    EXPECT_EQ(rig.engine.GetAction(), 1);
    EXPECT_EQ(rig.engine.GetFrame(), Frames(5.0));
    EXPECT_EQ(rig.engine.GetStatus() & kStatusFlowSelected, kStatusFlowSelected);
    EXPECT_EQ(rig.engine.GetPassCount(), 2);
    EXPECT_EQ(rig.actor.Take(),
              (Log{"condition 0", "selected 1", "advanced 5", "animation 5 at 0"}));
    rig.engine.DispatchEvents();
    rig.Step(Frames(1.0));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(6.0));
    // The flow selection bit stays until the next selection.
    EXPECT_EQ(rig.engine.GetStatus() & kStatusFlowSelected, kStatusFlowSelected);
}

TEST(ActionEngineTest, BranchLoopsAndZeroLengthLoopsEndAfterEightPasses) {
    ScriptRig rig(R"(
action 0 0
  length 10
  table flow
    0 1 kind=0 action=1 frame=0
end
action 0 1
  length 10
  table flow
    0 1 kind=0 action=0 frame=0
end
action 0 2
  length 10
  table flow
    0 1 kind=0 frame=3
    3 4 kind=0 frame=0
end
action 0 3
  length 0
  flags loop
end
)");
    rig.engine.SetAction(0);
    rig.actor.Take();
    rig.engine.Update(0);
    EXPECT_EQ(rig.engine.GetPassCount(), kMaxPasses);
    int selections = 0;
    for (const std::string& line : rig.actor.Take()) selections += line.rfind("selected", 0) == 0;
    EXPECT_EQ(selections, kMaxPasses);  // the ninth branch still took effect, then the update ended
    EXPECT_EQ(rig.engine.GetAction(), 0);

    rig.engine.SetAction(2);  // within one action: frame 0 -> 3 -> 0 ...
    rig.engine.Update(0);
    EXPECT_EQ(rig.engine.GetPassCount(), kMaxPasses);
    EXPECT_EQ(rig.engine.GetFrame(), Frames(0.0));

    rig.engine.SetAction(3);
    rig.engine.Update(Frames(20.0));
    EXPECT_EQ(rig.engine.GetPassCount(), kMaxPasses);
    EXPECT_EQ(rig.engine.GetLoopCount(), kMaxPasses);
}

TEST(ActionEngineTest, PhaseBitsFollowThePhaseFrames) {
    ScriptRig rig("action 0 0\n phases 2 4 6\n length 8\nend\naction 0 1\n length 5\nend\n");
    rig.Start(0);
    const uint32_t expected[8] = {0x10, 0x10, 0x20, 0x20, 0x40, 0x40, 0x80, 0x80};
    EXPECT_EQ(rig.engine.GetStatus() & 0xF0, expected[0]);
    for (int frame = 1; frame < 8; ++frame) {
        rig.Step(Frames(1.0));
        EXPECT_EQ(rig.engine.GetStatus() & 0xF0, expected[frame]) << "frame " << frame;
    }
    // All phase fields 0: phase 1 from frame 0 to the end.
    rig.Start(1);
    EXPECT_EQ(rig.engine.GetPhaseFrame2(), Frames(5.0));
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_EQ(rig.engine.GetStatus() & 0xF0, kStatusPhase1) << "frame " << frame;
        rig.Step(Frames(1.0));
    }
}

TEST(ActionEngineTest, CompactEventsBecomeScriptEvents) {
    struct Case {
        int shape;
        int group;
        int number;
        int category;
        int kind;
        int argument;
    };
    const Case cases[] = {
        {3, 3, 25, 1, 0, 3025}, {0, 1, 2, 2, 0, 1002}, {1, 0, 5, 0, 0, 5},
        {2, 4, 0, 0, 1, 4000},  {4, 7, -1, 1, 1, -1},  {5, 2, 9, 4, 0, 2009},
    };
    for (const Case& c : cases) {
        ScriptRig rig("action 0 0\n length 4\n table compact\n  0 1 shape=" +
                      std::to_string(c.shape) + " group=" + std::to_string(c.group) +
                      " number=" + std::to_string(c.number) + " value0=70 value1=71\nend\n");
        rig.Start(0);
        const ScriptEventRecord& event = rig.actor.lastEvent;
        EXPECT_EQ(event.category, c.category) << "shape " << c.shape;
        EXPECT_EQ(event.kind, c.kind) << "shape " << c.shape;
        EXPECT_EQ(event.argument[0], c.argument) << "shape " << c.shape;
        EXPECT_EQ(event.argument[1], 70);
        EXPECT_EQ(event.argument[2], 71);
        EXPECT_EQ(event.argument[3], 0);
    }
}

TEST(ActionEngineTest, AnEventHandlerThatStopsEndsOnlyItsPassRecord) {
    ScriptRig rig(R"(
action 0 0
  length 2
  flags loop
  table event
    0 1 a0=0
    1 2 a0=1
    1 2 a0=2
end
)");
    rig.Start(0);
    rig.actor.eventResult = 0;
    // Frame 1 in pass 0, then the wrap to frame 0 in pass 1: each pass delivers its first event
    // and stops there.
    rig.engine.Update(Frames(2.0));
    rig.actor.Take();
    rig.engine.DispatchEvents();
    EXPECT_EQ(rig.actor.Take(), (Log{"event 0/0 1", "event 0/0 0"}));
}

TEST(ActionEngineTest, AbsentActionsFallBackToActionZeroOrSelectNothing) {
    ScriptRig rig("count 0 6\naction 0 0\n length 3\nend\naction 0 2\n length 9\nend\n");
    for (int32_t id : {1, 5, 6, 100, -1}) {
        rig.engine.SetAction(2);
        rig.engine.SetAction(id);
        EXPECT_EQ(rig.engine.GetAction(), 0) << id;
        EXPECT_EQ(rig.engine.GetEndFrame(), Frames(3.0)) << id;
    }
    EXPECT_TRUE(rig.engine.HasAction(2));
    EXPECT_FALSE(rig.engine.HasAction(1));
    EXPECT_FALSE(rig.engine.HasAction(6));
    EXPECT_FALSE(rig.engine.HasAction(-1));

    // Without action 0 nothing is selected: no script, and updates do nothing.
    ScriptRig empty("action 0 1\n length 4\n table animation\n  0 4 index=1\nend\n");
    empty.engine.SetAction(3);
    EXPECT_EQ(empty.engine.GetAction(), -1);
    EXPECT_EQ(empty.engine.GetScript(), nullptr);
    EXPECT_EQ(empty.engine.GetActionFlags(), 0u);
    EXPECT_EQ(empty.engine.GetActionValue1(), -1);
    EXPECT_EQ(empty.engine.GetActionValue3(), 0);
    empty.Step(Frames(1.0));
    EXPECT_EQ(empty.engine.GetFrame(), 0);
    EXPECT_TRUE(empty.actor.Take().empty());
    EXPECT_EQ(empty.engine.CountUpdatesToPhase3(Frames(1.0), 0), 0);
}

TEST(ActionEngineTest, ProjectilesPlayTableOne) {
    constexpr const char* kText = "action 0 0\n length 3\nend\naction 1 0\n length 7\nend\n";
    ScriptRig fighter(kText, kActorTypeFighter);
    ScriptRig projectile(kText, kActorTypeEffect);
    fighter.engine.SetAction(0);
    projectile.engine.SetAction(0);
    EXPECT_EQ(fighter.engine.GetTableIndex(), 0);
    EXPECT_EQ(projectile.engine.GetTableIndex(), 1);
    EXPECT_EQ(fighter.engine.GetEndFrame(), Frames(3.0));
    EXPECT_EQ(projectile.engine.GetEndFrame(), Frames(7.0));
}

TEST(ActionEngineTest, AnimationFramesAndBlendWeights) {
    ScriptRig rig(R"(
action 0 0
  length 20
  table animation
    2 12 index=1 first=10 end=14 loop
    2 12 index=2 first=10 end=14
    2 12 index=3 first=10 end=10
  table blend
    0 20 value=1 rate0=0.25 rate1=0.1
end
)");
    rig.Start(0);
    for (int i = 0; i < 7; ++i) rig.Step(Frames(1.0));  // frame 7: 5 frames into the range
    const Log log = rig.actor.Take();
    // Looping: 5 modulo 4 = 1 past the first frame; not looping: held at end - 1; an end at
    // or before the first frame is taken as first + 1, so the frame stays on the first.
    EXPECT_NE(std::find(log.begin(), log.end(), "animation 1 at 11"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "animation 2 at 13"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "animation 3 at 10"), log.end());
    // 0.25 x 7 clamps to 1; 0.1 is 6553 / 65536 in 16.16, times 7 frames.
    const float expected = static_cast<float>((6553 * 7 * 65536LL >> 16)) / 65536.0f;
    char text[96];
    std::snprintf(text, sizeof text, "blend 1 1 %g after 7", expected);
    EXPECT_NE(std::find(log.begin(), log.end(), text), log.end());
}

TEST(ActionEngineTest, CountUpdatesToPhase3) {
    ScriptRig rig(R"(
action 0 0
  phases 0 0 3
  length 10
end
action 0 1
  length 10
  flags loop
end
action 0 2
  length 10
  table flow
    9 10 kind=99
end
action 0 3
  phases 0 0 6
  length 10
  table speed
    2 3 speed=0
end
action 0 4
  phases 0 0 6
  length 10
  table speed
    0 10 speed=2.0
end
action 0 5
  phases 0 0 30000
  length 30001
end
)");
    rig.engine.SetAction(0);
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), 0), 3);
    rig.engine.SetSpeed(Frames(2.0));
    // The second update reaches frame 3 on a boundary with step left: it does not count.
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), 0), 1);
    rig.engine.SetSpeed(Frames(1.0));
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), Frames(1.0)), 2);
    rig.engine.SetFrame(Frames(2.5), Frames(2.5));
    // From the present frame 2.5: frame 3 comes on a boundary with step left, so no update
    // has ended yet.
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), -1), 0);
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(0, 0), 0);
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(-Frames(1.0), 0), 0);
    rig.engine.SetAction(1);
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), 0), kCannotTell);
    rig.engine.SetAction(2);
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), 0), kCannotTell);
    rig.engine.SetAction(3);  // the speed in force at frame 2 is 0: counted so far
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), 0), 2);
    rig.engine.SetAction(4);  // the file's speed 2.0, not the engine's 1.0
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(Frames(1.0), 0), 3);
    EXPECT_EQ(rig.engine.GetSpeed(), Frames(1.0));  // a simulation changes nothing
    // A step so small that no update moves the frame: cannot tell after 2^20 updates.
    rig.engine.SetAction(5);
    rig.engine.SetSpeed(1);
    EXPECT_EQ(rig.engine.CountUpdatesToPhase3(1, 0), kCannotTell);
}

TEST(ActionEngineTest, LimitStepsBeforeSkipStopsBeforeAWholeRangeIsPassed) {
    ScriptRig rig(R"(
action 0 0
  length 20
  table animation
    2 3 index=2
end
)");
    rig.Start(0);
    rig.engine.SetSpeed(Frames(3.0));
    int32_t limit = 100;
    // 3.6 frames: the look before the fourth advance finds [2, 3) wholly passed.
    rig.engine.LimitStepsBeforeSkip(Frames(1.2), &limit);
    EXPECT_EQ(limit, 2);
    EXPECT_EQ(rig.engine.GetPassCount(), 0);
    rig.engine.SetStepLimit(limit, 0);
    rig.engine.Update(Frames(1.2));
    EXPECT_EQ(rig.engine.GetFrame(), Frames(2.0));
    EXPECT_EQ(rig.actor.Take(), (Log{"advanced 2", "animation 2 at 0"}));
    // Without a skipped range the limit stays.
    rig.engine.SetStepLimit(0, 0);
    rig.engine.DispatchEvents();
    limit = 100;
    rig.engine.LimitStepsBeforeSkip(Frames(1.2), &limit);
    EXPECT_EQ(limit, 100);
}

TEST(ActionEngineTest, TheSnapshotBringsTheEngineBack) {
    ScriptRig rig(kEveryType);
    rig.Start(0);
    rig.Step(Frames(1.5));
    const EngineState saved = rig.engine.GetState();
    EXPECT_EQ(rig.engine.StoreMemento(kTrainingMementoKey), 1);
    rig.engine.SetAction(0);
    rig.Step(Frames(3.25));
    rig.engine.SetSpeed(Frames(0.5));
    EXPECT_EQ(rig.engine.RestoreMemento(GameMementoKey{2, 2}), 0);
    EXPECT_EQ(rig.engine.RestoreMemento(kTrainingMementoKey), 1);
    EXPECT_TRUE(rig.engine.GetState() == saved);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Action
