// What the world step asks of the battle sound unit (unit 6); the world finds it with
// FindSoundLink (battle/view/world_links.h).
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

// Sound unit (unit 6).
class ISoundWorldLink {
public:
    virtual ~ISoundWorldLink() = default;
    virtual void SetMusicTension(int32_t level) = 0;  // 0, 1 or 2
};

}  // namespace Prelk::Game::Battle
