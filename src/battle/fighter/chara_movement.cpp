// Movement kinds 0 to 16: standing, crouching, jumping, landing, turning, walking, dashing,
// guarding and performing a move.
#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {

const StateHandlerRow kMovementHandlers[17] = {};

bool Actor::CheckMovementCommand(int32_t /*mask*/) { return false; }
bool Actor::IsGuardAllowed() const { return false; }
void Actor::StartQueuedMove() {}

}  // namespace Prelk::Game::Battle::Chara
