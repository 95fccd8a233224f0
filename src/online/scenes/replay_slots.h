// Where the offline battles (arcade and versus) keep their replays: category 3 of the replay
// storage.
#pragma once

#include <cstdint>
#include <vector>

#include "data/save/replay_info.h"

namespace Prelk::GameEvents::Network {

inline constexpr int32_t kArcadeReplayCategory = 3;

// The slot for a new arcade or versus replay: the category's first slot that holds no replay,
// else the slot of its oldest replay; -1 while saving is off or when the category is empty.
int32_t FindArcadeReplaySlot();

// The rule over a category's list (slot `start` first): its first entry that holds no replay,
// else its oldest replay. Oldest is the earliest replay date (to the minute), then of one
// minute the smaller save stamp, then the later in the list; the slot given is that of the
// first entry equal to it. -1 for an empty list.
int32_t ChooseReplaySlot(const std::vector<Game::ReplayInfo>& infos, int32_t start);

}  // namespace Prelk::GameEvents::Network
