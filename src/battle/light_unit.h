// The light unit (battle unit 5). Least form: no lights; its state word is 0.
#pragma once

#include <cstdint>

#include "battle/unit.h"

namespace Prelk::Game::Battle::Light {

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    virtual int32_t GetLightState() const { return 0; }
};

}  // namespace Prelk::Game::Battle::Light
