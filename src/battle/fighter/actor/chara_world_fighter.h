// The battle's fighters as the world sees them (the camera, the lights and the world step read
// them through IWorldFighter): the fighter unit's actor of a side, or null without one. The
// battle system installs this as the world's fighter source.
#pragma once

#include <cstdint>

#include "battle/view/world_links.h"

namespace Prelk::Game::Battle::Chara {

IWorldFighter* GetBattleWorldFighter(int32_t side);

}  // namespace Prelk::Game::Battle::Chara
