// A bound on the shut-down: the main thread's waits on worker threads (the resource thread's
// builds, the file thread, the job workers) have no time limit of their own, so a worker stuck
// in one would keep the process alive for ever. Once armed, the watchdog ends the process with
// the run's exit code when the shut-down has not finished within its limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace Prelk {

// Long enough for a slow machine to shut a whole game down in order.
inline constexpr std::chrono::milliseconds kShutdownWaitLimit{30'000};

// Starts (or restarts) the watch: unless disarmed within `limit`, a line naming the stuck
// shut-down goes to standard error and the process ends at once with `exitCode`, running no
// more destructors.
void ArmShutdownWatchdog(int32_t exitCode, std::chrono::milliseconds limit = kShutdownWaitLimit);
// Stops the watch armed last (nothing when none is armed).
void DisarmShutdownWatchdog();
// Whether a watch is armed and not yet disarmed (tests).
bool IsShutdownWatchdogArmed();

// The exit code the run would end with if it ended now. GameMain installs it for its run; the
// application's end (UserApp::OnEnd, inside the main loop, before the scenes finalise) arms the
// watch with it, so that a worker stuck under a scene's finalisation cannot keep the process
// alive either. Null removes it.
void SetShutdownExitCodeSource(std::function<int32_t()> source);
// Arms the watch with the source's code; nothing without a source (tests that drive the
// application directly have no run to end).
void ArmShutdownWatchdogAtEnd(std::chrono::milliseconds limit = kShutdownWaitLimit);

}  // namespace Prelk
