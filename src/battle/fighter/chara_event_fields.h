// A fighter's words for script events deferred to a later frame. Part of the fighter's memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

struct EventFields {
    int32_t unused;  // placeholder until the first field
};

}  // namespace Prelk::Game::Battle::Chara
