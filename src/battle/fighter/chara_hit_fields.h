// A fighter's words for hits received and collisions of the frame: the guard threat the
// collision passes raise, push and wall contacts, and the pending hit. Part of the fighter's
// memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

struct HitFields {
    int32_t guardThreat;    // an attack box reached the fighter this frame
    uint32_t pushContacts;  // bit per player index pushed against this frame
};

}  // namespace Prelk::Game::Battle::Chara
