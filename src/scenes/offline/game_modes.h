// The offline mode scenes still in their least form (the versus mode is vs_mode.h), the
// benchmark and the manual.
// For now each becomes ready at once, announces itself and leaves through its flow-table exit.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// Least form: leaves after 120 frames.
class ArcadeMode final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit ArcadeMode(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class TrainingMode final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit TrainingMode(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class TrialMode final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit TrialMode(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class BonusMode final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit BonusMode(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class GameBenchmark final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit GameBenchmark(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

// Least form: leaves after 120 frames.
class GameManual final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit GameManual(const Event::EventCreateParam* param) : TimedExitEvent(param, kFrames) {}
};

}  // namespace Prelk::GameEvents
