// A fighter's words for look-at tracking and the body quads built from the box-size table. Part of the fighter's memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

struct LookFields {
    int32_t unused;  // placeholder until the first field
};

}  // namespace Prelk::Game::Battle::Chara
