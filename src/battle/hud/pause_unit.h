// The pause unit (battle unit 11). Least form: never open, so the battle's rendering is never
// suspended; the pause menus are left out.
#pragma once

#include <cstdint>

#include "battle/unit.h"

namespace Prelk::Game::Battle::Pause {

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    // Not 0 while the open menu suspends the battle's rendering.
    virtual int32_t GetRenderAnswer() { return 0; }
};

}  // namespace Prelk::Game::Battle::Pause
