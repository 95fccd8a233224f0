// The battle flow (least form).
#include "battle/flow.h"

namespace Prelk::Game::Battle {

void Flow::Reset() {
    *this = Flow{};
}

void Flow::Update(int32_t timeScale) {
    previousStateTime_ = stateTime_;
    previousStepTime_ = stepTime_;
    stateTime_ += timeScale;
    stepTime_ += timeScale;
}

}  // namespace Prelk::Game::Battle
