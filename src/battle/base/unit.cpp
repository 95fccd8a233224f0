// The battle unit base.
#include "battle/base/unit.h"

namespace Prelk::Game::Battle {

IUnit::~IUnit() {
    if (hub_ != nullptr) hub_->Remove(this);
}

void IUnit::MoveToHub(MessageHub* hub) {
    if (hub_ != nullptr) hub_->Remove(this);
    hub_ = hub;
    if (hub_ != nullptr) hub_->Add(this);
}

}  // namespace Prelk::Game::Battle
