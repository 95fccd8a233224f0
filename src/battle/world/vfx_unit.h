// The visual-effects unit (battle unit 2). Least form: keeps a training snapshot key only; the
// effects, their signals and drawing are left out.
#pragma once

#include "battle/unit.h"

namespace Prelk::Game::Battle::Vfx {

class Unit final : public Battle::IUnit, public KeyedSnapshot {
public:
    static Battle::IUnit* Create() { return new Unit(); }
};

}  // namespace Prelk::Game::Battle::Vfx
