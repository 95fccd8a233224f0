// The logo scenes shown at start, one per partner logo.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// Least form: leaves after 60 frames.
class GameLogoTarsil final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 60;
    explicit GameLogoTarsil(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 60 frames.
class GameLogoDolby final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 60;
    explicit GameLogoDolby(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 60 frames.
class GameLogoCRI final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 60;
    explicit GameLogoCRI(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 60 frames.
class GameLogoScaleform final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 60;
    explicit GameLogoScaleform(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 60 frames.
class GameLogoNvidia final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 60;
    explicit GameLogoNvidia(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
