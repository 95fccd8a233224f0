// Tests of the shut-down watchdog: a stuck shut-down ends with the run's exit code; a finished
// one is left alone.
#include "app/shutdown_watchdog.h"

#include <gtest/gtest.h>

#include <thread>

namespace Prelk {
namespace {

TEST(ShutdownWatchdogDeathTest, AStuckShutdownEndsWithTheRunsExitCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct { int32_t code; } cases[] = {{0}, {1}, {7}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                ArmShutdownWatchdog(c.code, std::chrono::milliseconds(50));
                // A wait on a worker that never ends.
                std::this_thread::sleep_for(std::chrono::seconds(30));
                std::_Exit(99);
            },
            ::testing::ExitedWithCode(c.code), "worker thread is stuck");
    }
}

TEST(ShutdownWatchdogTest, ADisarmedWatchLeavesTheProcessAlone) {
    ArmShutdownWatchdog(3, std::chrono::milliseconds(50));
    // Re-arming replaces the first watch, which must not fire either.
    ArmShutdownWatchdog(4, std::chrono::milliseconds(80));
    DisarmShutdownWatchdog();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DisarmShutdownWatchdog();  // nothing armed: nothing happens
    SUCCEED();
}

// The application's end arms the watch with the code the run would end with, and only inside a
// game run (one that installed the code's source).
TEST(ShutdownWatchdogTest, TheEndOfTheApplicationArmsTheWatchOnlyInsideARun) {
    ArmShutdownWatchdogAtEnd(std::chrono::milliseconds(50));
    EXPECT_FALSE(IsShutdownWatchdogArmed());
    int asked = 0;
    SetShutdownExitCodeSource([&asked] {
        ++asked;
        return 4;
    });
    ArmShutdownWatchdogAtEnd();
    EXPECT_TRUE(IsShutdownWatchdogArmed());
    EXPECT_EQ(asked, 1);
    DisarmShutdownWatchdog();
    EXPECT_FALSE(IsShutdownWatchdogArmed());
    SetShutdownExitCodeSource(nullptr);
}

TEST(ShutdownWatchdogDeathTest, AStuckEndOfTheApplicationEndsWithTheRunsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetShutdownExitCodeSource([] { return 6; });
            ArmShutdownWatchdogAtEnd(std::chrono::milliseconds(50));
            // A scene's finalisation waiting on a worker that never ends.
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(6), "worker thread is stuck");
}

}  // namespace
}  // namespace Prelk
