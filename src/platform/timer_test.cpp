/*
 * Drives Timer with a fake counter, so that spans come out as exact numbers of seconds. The
 * fixture installs the clock at 0 before a test and removes it afterwards; At then sets the
 * counter to an absolute time, which may also lie before the current one. The tests follow elapsed
 * and delta through resume, pause, freeze and reset. The last test stands outside the fixture and
 * reads the real clock.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

#include "shim/win/perf_counter.h"

namespace Prelk::Afx {
namespace {

constexpr int64_t kFrequency = 1000;

// A fake performance counter at 1000 ticks a second; At(t) moves it to t seconds.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Win::SetFakePerformanceClock(0, kFrequency); }
    void TearDown() override { Win::ClearFakePerformanceClock(); }
    static void At(double seconds) {
        // The product is cut to whole ticks: 2.5 seconds become 2500.
        Win::SetFakePerformanceCounter(static_cast<int64_t>(seconds * kFrequency));
    }
};

TEST_F(TimerTest, CounterAndConversionUseTheClock) {
    At(2.5);
    EXPECT_EQ(GetPerformanceCounter(), 2500);
    EXPECT_EQ(GetPerformanceFrequency(), kFrequency);
    EXPECT_FLOAT_EQ(TicksToSeconds(1500), 1.5f);
}

TEST_F(TimerTest, NewTimerReportsNothingUntilResumed) {
    Timer timer;
    At(3);
    // Still paused since construction, so the span runs from 0 to 0 although the counter stands at
    // 3000.
    timer.Update();
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0f);
    EXPECT_EQ(timer.GetDeltaSeconds(), 0.0f);
    // Moves base and last update to 3000, which is why both values read one second at 4000.
    timer.Resume();
    At(4);
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetElapsedSeconds(), 1.0f);
    EXPECT_FLOAT_EQ(timer.GetDeltaSeconds(), 1.0f);
}

TEST_F(TimerTest, PausesAreCutOutOfElapsedAndDelta) {
    struct Case {
        bool updateBeforePause;
        // The delta after resuming covers running time since the last update before the pause. The
        // pause lasts 5000 ticks, so with that update the last update moves from 1000 to 6000 and
        // 7000 gives 1 second; without it, it moves from 0 to 5000 and gives 2.
        float delta;
    } cases[] = {{true, 1.0f}, {false, 2.0f}};
    for (const Case& c : cases) {
        Timer timer;
        At(0);
        timer.Resume();
        At(1);
        if (c.updateBeforePause) timer.Update();
        timer.Pause();
        EXPECT_EQ(timer.GetDeltaSeconds(), 0.0f);
        At(4);
        timer.Update();  // while paused: elapsed stays at the pause, no delta
        EXPECT_FLOAT_EQ(timer.GetElapsedSeconds(), 1.0f);
        EXPECT_EQ(timer.GetDeltaSeconds(), 0.0f);
        At(6);
        timer.Resume();
        At(7);
        timer.Update();
        EXPECT_FLOAT_EQ(timer.GetElapsedSeconds(), 2.0f);
        EXPECT_FLOAT_EQ(timer.GetDeltaSeconds(), c.delta);
    }
}

TEST_F(TimerTest, FrozenTimerKeepsItsValues) {
    Timer timer;
    timer.Resume();
    At(1);
    timer.Update();
    timer.SetFrozen(true);
    EXPECT_TRUE(timer.IsFrozen());
    At(5);
    timer.Update();
    timer.Pause();
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetElapsedSeconds(), 1.0f);
    // Pause itself still clears the delta; a frozen timer only ignores updates.
    EXPECT_EQ(timer.GetDeltaSeconds(), 0.0f);
    timer.Reset();
    EXPECT_TRUE(timer.IsFrozen());
}

TEST_F(TimerTest, ResetRestartsFromZeroAndSetTimesStoresDirectly) {
    Timer timer;
    At(10);
    timer.Resume();
    At(12);
    timer.Update();
    timer.Reset();
    EXPECT_TRUE(timer.IsPaused());
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0f);
    // The base lands on 12000, so the two seconds before the reset do not count.
    timer.Resume();
    At(12.5);
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetElapsedSeconds(), 0.5f);
    EXPECT_FLOAT_EQ(timer.GetDeltaSeconds(), 0.5f);

    timer.SetTimes(3.0f, 0.25f);
    float elapsed = 0;
    float delta = 0;
    timer.GetTimes(&elapsed, &delta);
    EXPECT_EQ(elapsed, 3.0f);
    EXPECT_EQ(delta, 0.25f);
}

TEST(PerformanceCounter, RealClockMovesForward) {
    const int64_t first = GetPerformanceCounter();
    const int64_t second = GetPerformanceCounter();
    EXPECT_GT(first, 0);
    // Two reads may fall in the same tick, so equal values are accepted.
    EXPECT_GE(second, first);
    EXPECT_GT(GetPerformanceFrequency(), 0);
}

}  // namespace
}  // namespace Prelk::Afx
