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

}  // namespace
}  // namespace Prelk
