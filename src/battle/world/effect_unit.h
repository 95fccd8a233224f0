// The effect unit (battle unit 7), which runs projectiles and effect actors. Least form: keeps a
// training snapshot key only; the actors are left out.
#pragma once

#include "battle/unit.h"

namespace Prelk::Game::Battle::Effect {

class Unit final : public Battle::IUnit, public KeyedSnapshot {
public:
    static Battle::IUnit* Create() { return new Unit(); }
};

}  // namespace Prelk::Game::Battle::Effect
