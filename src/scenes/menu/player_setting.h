// The player title and icon setting scenes.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents::PlayerSetting {

// Least form: leaves after 120 frames.
class TitleSetting final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit TitleSetting(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class IconSetting final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit IconSetting(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents::PlayerSetting
