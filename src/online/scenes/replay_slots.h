// Where the offline battles (arcade and versus) keep their replays: category 3 of the replay
// storage.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents::Network {

inline constexpr int32_t kArcadeReplayCategory = 3;

// The slot for a new arcade or versus replay: the category's first slot that holds no replay,
// else the slot of its oldest replay; -1 while saving is off or when the category is empty.
int32_t FindArcadeReplaySlot();

}  // namespace Prelk::GameEvents::Network
