// The HUD unit (battle unit 3). Least form: always ready, keeps a training snapshot key; the
// cockpit, announcements and every HUD part are left out.
#pragma once

#include "battle/unit.h"

namespace Prelk::Game::Battle::Hud {

class Unit final : public Battle::IUnit, public KeyedSnapshot {
public:
    static Battle::IUnit* Create() { return new Unit(); }
};

}  // namespace Prelk::Game::Battle::Hud
