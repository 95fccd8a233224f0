// Between an online match that broke into an arcade run and the run itself: takes a ranked
// match's points into the progress data, then goes on with the run's next stage or, when the
// first player's run is complete, to its ending.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk::GameEvents {

class ArcadeProgressCheck final : public Event::EventBaseWithEC {
public:
    // The run goes on with the next stage / the run is complete.
    static constexpr int32_t kExitNextStage = 0;
    static constexpr int32_t kExitEnding = 1;

    explicit ArcadeProgressCheck(const Event::EventCreateParam* param) : EventBaseWithEC(param) {}

    void Initialize() override;
    // Once the match validator has no load running.
    int IsInitialized() override;
    void Start() override;
    void Stop() override {}
    int IsReadyToFinalize() override { return 1; }
    void Finalize() override;

private:
    void Exit(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
};

}  // namespace Prelk::GameEvents
