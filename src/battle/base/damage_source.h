// What the training display shows of a fighter's damage, and the side of a fighter that
// answers it: the fighters sit below the training manager that asks, so the question lives here.
#pragma once

#include <cstdint>

#include "battle/base/fixed16.h"

namespace Prelk::Game::Battle::Training {

// 16.16 except the hit count.
struct DamageFigures {
    Fixed16 lastDamage;
    Fixed16 lastDamagePercent;
    Fixed16 comboDamage;
    Fixed16 maxComboDamage;
    int32_t maxComboHits = 0;
    Fixed16 stun;
    Fixed16 stunMax;
};

// The fighter's side of the training manager's GetDamageInfo; the fighter actor answers it.
class IDamageSource {
public:
    virtual ~IDamageSource() = default;
    virtual DamageFigures GetDamageFigures() const = 0;
};

}  // namespace Prelk::Game::Battle::Training
