// The main menu scene.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// Least form: stays until the scene changes.
class MainMenu final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = -1;
    explicit MainMenu(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
