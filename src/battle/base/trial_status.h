// What the battle tells the calling trial scene while a trial runs: the index of the step to
// perform next (0 when the trial or a step list starts again, the step count once all are done).
// The scene's step list implements it; the battle block carries it (not owned).
#pragma once

#include <cstdint>

namespace Prelk::Game {

class TrialStatus {
public:
    virtual ~TrialStatus() = default;
    virtual void OnStep(int32_t index) = 0;
};

}  // namespace Prelk::Game
