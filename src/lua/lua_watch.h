// The watch over a Lua host's calls that no Lua path reaches: a thread of its own reads the
// processor clock of the thread that runs the state, and the wall clock, while a call is
// watched. The count hook (lua_limits.h) stops a script that runs Lua instructions; it cannot
// reach a finaliser (Lua runs those with hooks off) nor a call that blocks in C (os.execute,
// a read from a pipe). When one of those holds the state past its deadline, the watch hands the
// host the reason, from the watch's thread, and the host ends the process: nothing can take the
// state back from the thread that holds it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Prelk::Lua {

class CallWatch {
public:
    // Past the call's processor-time limit the hook stops any script that still runs Lua
    // instructions within about a millisecond; a single slow instruction (a copy of a long
    // string on a loaded machine) can take a second. The watch gives the hook this long first.
    static constexpr std::chrono::milliseconds kProcessorGrace{2000};

    // Called once, on the watch's thread, with why the watched call was held too long.
    using Expired = std::function<void(const std::string& why)>;

    explicit CallWatch(Expired expired);
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // The limits of the calls watched from now on; 0 watches nothing of that kind.
    void SetLimits(std::chrono::microseconds processor, std::chrono::milliseconds wall);
    // From the thread that runs the state. Enter and Leave nest: the watch is on from the first
    // Enter (which sets the deadlines) to the matching Leave. Within them Restart gives the
    // call about to run fresh deadlines (each stretch of a script has its own); outside them it
    // does nothing.
    void Enter();
    void Restart();
    void Leave();

    // Scoped Enter and Leave.
    class Scope {
    public:
        explicit Scope(CallWatch& watch) : watch_(watch) { watch_.Enter(); }
        ~Scope() { watch_.Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallWatch& watch_;
    };

private:
    void ArmLocked();
    void Run();

    Expired expired_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    bool fired_ = false;
    int depth_ = 0;
    std::chrono::microseconds processorLimit_{0};
    std::chrono::milliseconds wallLimit_{0};
    clockid_t clock_{};      // the processor clock of the thread that entered
    int64_t processorDeadline_ = 0;  // ns on clock_; 0: none
    std::chrono::steady_clock::time_point wallDeadline_{};
    bool wallArmed_ = false;
};

}  // namespace Prelk::Lua
