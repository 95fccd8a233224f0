// The computer opponent unit (battle unit 10). Least form: keeps its random seed only; the
// opponent's decisions are left out.
#pragma once

#include <cstdint>

#include "battle/unit.h"

namespace Prelk::Game::Battle::Com {

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    virtual int32_t GetRandomSeed() const { return seed_; }
    virtual void SetRandomSeed(int32_t seed) { seed_ = seed; }

private:
    int32_t seed_ = 0;
};

}  // namespace Prelk::Game::Battle::Com
