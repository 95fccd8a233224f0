// A fighter's words for timed gauges, stun upkeep, cockpit record and the other per-frame members. Part of the fighter's memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

struct MemberFields {
    int32_t unused;  // placeholder until the first field
};

}  // namespace Prelk::Game::Battle::Chara
