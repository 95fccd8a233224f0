// The title screen, the opening movie and the demonstration battle.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// Least form: stays until the scene changes.
class GameTitleWin32 final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = -1;
    explicit GameTitleWin32(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 90 frames.
class Opening final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 90;
    explicit Opening(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class GameDemo final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit GameDemo(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
