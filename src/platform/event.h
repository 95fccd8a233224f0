// Manual-reset event the platform uses to hand frames between the main and rendering threads.
// Wait resets the event after it was signalled, so it serves one waiting thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Prelk::Afx {

class Event {
public:
    Event() = default;
    ~Event() { Close(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Creates the event, not signalled. Nonzero on success.
    int32_t Create();
    // Nonzero when there was an event to close.
    int32_t Close();
    // Nonzero on success; 0 when the event was not created.
    int32_t Set();
    // Waits without time-out for the event, then resets it; 0, or -1 when not created.
    int32_t Wait();
    bool IsCreated() const { return state_ != nullptr; }
    // Whether the event is signalled now (for inspection).
    bool IsSet() const;

private:
    struct State {
        std::mutex lock;
        std::condition_variable signalled;
        bool set = false;
    };
    std::unique_ptr<State> state_;
};

}  // namespace Prelk::Afx
