// The scene that follows an accepted invitation.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// Least form: leaves after 60 frames.
class InvitationFlow final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 60;
    explicit InvitationFlow(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
