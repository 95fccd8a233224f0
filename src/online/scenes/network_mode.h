// The network mode scene.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents::Network {

// Least form: leaves after 120 frames.
class NetworkMode final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit NetworkMode(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents::Network
