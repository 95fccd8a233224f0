// Reaction kinds 17 to 23: dizzy, knock-down, down, get-up, hit stun, guard stun and air hit.
#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {

const StateHandlerRow kReactionHandlers[7] = {};

}  // namespace Prelk::Game::Battle::Chara
