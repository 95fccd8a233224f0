// A bound on the shut-down: the main thread's waits on worker threads (the resource thread's
// builds, the file thread, the job workers) have no time limit of their own, so a worker stuck
// in one would keep the process alive for ever. Once armed, the watchdog ends the process with
// the run's exit code when the shut-down has not finished within its limit.
#pragma once

#include <chrono>
#include <cstdint>

namespace Prelk {

// Long enough for a slow machine to shut a whole game down in order.
inline constexpr std::chrono::milliseconds kShutdownWaitLimit{30'000};

// Starts (or restarts) the watch: unless disarmed within `limit`, a line naming the stuck
// shut-down goes to standard error and the process ends at once with `exitCode`, running no
// more destructors.
void ArmShutdownWatchdog(int32_t exitCode, std::chrono::milliseconds limit = kShutdownWaitLimit);
// Stops the watch armed last (nothing when none is armed).
void DisarmShutdownWatchdog();

}  // namespace Prelk
