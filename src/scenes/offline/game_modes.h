// The offline mode scenes still in their least form (the arcade mode is arcade_mode.h, the
// versus mode vs_mode.h, the training mode training_mode.h, the bonus stages bonus_mode.h, the
// trial mode trial_mode.h, the benchmark game_benchmark.h; the manual is
// scenes/menu/game_manual.h; the movies, credits and closing screens of an arcade run
// movie_scenes.h, credit.h and closing_screens.h): the online matches a challenger leads into,
// as the modes register them. For
// now each becomes ready at once, announces itself and leaves through its flow-table exit 0. And
// the terminal scene, which ends the mode it runs in.
#pragma once

#include "scene/timed_exit_event.h"

namespace Prelk::GameEvents {

// The ranked match, team battle and tournament as the arcade and training modes enter them for
// a challenger. Least form: after 120 frames the match is over (exit 0) and the mode goes on.
class OnlineMatchLeast final : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    explicit OnlineMatchLeast(const Event::EventCreateParam* param)
        : TimedExitEvent(param, kFrames) {}
};

// Ends the flow it runs in: on its first update it reports (0, 0) to its controller's listener,
// so the mode that contains it leaves by its root flow row with exit code 0. Modes reach it
// through rows such as "RankedMatchMode, 1, Terminal".
class TerminalEvent final : public Event::EventBase {
public:
    explicit TerminalEvent(const Event::EventCreateParam* param) : EventBase(param) {}
    void Start() override;
    void Stop() override { updateTask_.Kill(); }

private:
    void Update(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
};

}  // namespace Prelk::GameEvents
