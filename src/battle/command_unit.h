// The command unit (battle unit 8), which turns pad input into each side's input word. Least
// form: keeps a training snapshot key only; the input path and the recognisers are left out.
#pragma once

#include "battle/unit.h"

namespace Prelk::Game::Battle::Command {

class Unit final : public Battle::IUnit, public KeyedSnapshot {
public:
    static Battle::IUnit* Create() { return new Unit(); }
};

}  // namespace Prelk::Game::Battle::Command
