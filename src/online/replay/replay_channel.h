// The replay channel mode scene.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents::Network::ReplayChannel {

// Least form: leaves after 120 frames.
class ModeEvent final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit ModeEvent(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents::Network::ReplayChannel
