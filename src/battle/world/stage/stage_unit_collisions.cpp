// The stage unit's answers to the fighters: the floor under a point, the turn-enable area and the
// collision bodies.
#include <atomic>

#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle::Stage {

void Unit::SetFloorArea(float height, float min, float max) {
    floorEnabled_ = true;
    floorHeight_ = height;
    floorMin_ = min;
    floorMax_ = max;
}

float Unit::GetFloorHeight(const float* point) const {
    if (!floorEnabled_ || point == nullptr) return 0.0f;
    const float x = point[0];
    if (x < floorMin_ || x > floorMax_) return 0.0f;
    floorHit_.store(1, std::memory_order_relaxed);
    return floorHeight_;
}

void Unit::SetTurnArea(float min, float max) {
    turnAreaEnabled_ = true;
    turnAreaMin_ = min;
    turnAreaMax_ = max;
}

bool Unit::IsInTurnArea(float x) const {
    return turnAreaEnabled_ && x >= turnAreaMin_ && x <= turnAreaMax_;
}

void Unit::ReactToAttackBox(const BoxEntry&) {
    ++attackBoxReports_;
}

void Unit::ReactToHurtBoxes(const Chara::Actor&, const QuadBox*, int32_t, int32_t, int32_t) {
    ++hurtReports_;
}

bool Unit::IsGuardedObject(int32_t i) const {
    const ObjectCollision* object = collisions_.GetObject(i);
    return object != nullptr && object->guarded;
}

}  // namespace Prelk::Game::Battle::Stage
