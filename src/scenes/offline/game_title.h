// The title screen, the opening movie and the attract demo's way in. The title prepares the
// demo battle (its exit 1) as soon as it starts, so the battle loads behind the title; after the
// prompt wait and 600 frames without a start press it leaves for the demo once the battle's load
// has finished.
#pragma once

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/game_demo.h"

namespace Prelk::GameEvents {

inline constexpr int32_t kTitlePromptFrames = 30;
inline constexpr int32_t kTitleAttractFrames = 600;
inline constexpr uint32_t kTitlePostUpdatePriority = 0x10000000;
// The face button 0x40, START and SELECT; the pad system's decide button is added.
inline constexpr uint32_t kTitleStartButtons = 0x40 | 0x1000 | 0x2000;

// Least form of the title: the prompt wait, the attract countdown and the prepared demo. A start
// press drops the prepared demo and leaves with exit code 0 (the sign-in and save-data steps are
// still to come).
class GameTitleWin32 final : public Event::EventBase {
public:
    explicit GameTitleWin32(const Event::EventCreateParam* param);

    void Start() override;
    void Stop() override;

    int32_t GetPromptFramesLeft() const { return promptLeft_; }
    int32_t GetAttractFramesLeft() const { return attractLeft_; }
    bool IsWaitingForStart() const { return waitingForStart_; }

private:
    void PostUpdate(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle postUpdateTask_;
    int32_t promptLeft_ = kTitlePromptFrames;
    int32_t attractLeft_ = kTitleAttractFrames;
    bool waitingForStart_ = false;
};

// Least form: leaves after 90 frames.
class Opening final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 90;
    explicit Opening(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
