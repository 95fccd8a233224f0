// The first scene of the root scene and the storage notice (the sign-out notice is
// signout_event.h).
// For now each becomes ready at once, announces itself and leaves through its flow-table exit;
// the boot also reloads the game SE sheet on its way.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// Least form: (re)loads the game SE sheet, then leaves after 1 frame.
class GameBoot final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 1;
    explicit GameBoot(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
    void Start() override;
};

// Least form: leaves after 30 frames.
class StorageNoticeEvent final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 30;
    explicit StorageNoticeEvent(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
