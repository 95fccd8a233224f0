// The network mode scene.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include <cstdint>

#include "scene/timed_exit_event.h"

namespace Prelk::Event {
class EventBase;
}

namespace Prelk::GameEvents::Network {

// Least form: leaves after 120 frames.
class NetworkMode final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit NetworkMode(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Walks the nested controllers from the event down to the innermost current event and cancels
// the scene each of them has waiting, so that nothing queued before an interruption (an
// accepted invitation) starts after it. Least form: the scenes' own reset notice is not sent.
void ResetEventTree(Event::EventBase* event, int32_t flag);

}  // namespace Prelk::GameEvents::Network
