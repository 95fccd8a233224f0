// The stage unit (battle unit 1). Least form: an empty unit; the stage, its objects, scripts and
// drawing are left out.
#pragma once

#include "battle/unit.h"

namespace Prelk::Game::Battle::Stage {

class Unit final : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
};

}  // namespace Prelk::Game::Battle::Stage
