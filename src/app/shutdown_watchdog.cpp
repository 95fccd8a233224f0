// The shut-down watchdog: a detached thread per watch that sleeps until it is disarmed or its
// limit passes. It shares only its own watch record, so it never touches the statics that the
// program's exit is destroying around it.
#include "app/shutdown_watchdog.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Prelk {
namespace {

struct Watch {
    std::mutex lock;
    std::condition_variable disarmed;
    bool done = false;
};

// Main thread only. Deliberately leaked: the watch armed for the program's exit must outlive
// the destruction of statics.
std::shared_ptr<Watch>* CurrentWatch() {
    static auto* watch = new std::shared_ptr<Watch>();
    return watch;
}

// Main thread only.
std::function<int32_t()>& ExitCodeSource() {
    static auto* source = new std::function<int32_t()>();
    return *source;
}

void Watchdog(std::shared_ptr<Watch> watch, int32_t exitCode, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(watch->lock);
    if (watch->disarmed.wait_for(hold, limit, [&] { return watch->done; })) return;
    std::fprintf(stderr,
                 "The shut-down did not finish within %lld ms: a worker thread is stuck. Ending "
                 "the process with exit code %d.\n",
                 static_cast<long long>(limit.count()), static_cast<int>(exitCode));
    std::fflush(stderr);
    std::_Exit(exitCode);
}

}  // namespace

void ArmShutdownWatchdog(int32_t exitCode, std::chrono::milliseconds limit) {
    DisarmShutdownWatchdog();
    auto watch = std::make_shared<Watch>();
    *CurrentWatch() = watch;
    std::thread(Watchdog, std::move(watch), exitCode, limit).detach();
}

bool IsShutdownWatchdogArmed() {
    const std::shared_ptr<Watch>& watch = *CurrentWatch();
    if (!watch) return false;
    std::lock_guard<std::mutex> hold(watch->lock);
    return !watch->done;
}

void SetShutdownExitCodeSource(std::function<int32_t()> source) {
    ExitCodeSource() = std::move(source);
}

void ArmShutdownWatchdogAtEnd(std::chrono::milliseconds limit) {
    if (!ExitCodeSource()) return;
    ArmShutdownWatchdog(ExitCodeSource()(), limit);
}

void DisarmShutdownWatchdog() {
    std::shared_ptr<Watch> watch = std::move(*CurrentWatch());
    if (!watch) return;
    std::lock_guard<std::mutex> hold(watch->lock);
    watch->done = true;
    watch->disarmed.notify_all();
}

}  // namespace Prelk
