// The replay slot of an offline battle.
#include "online/scenes/replay_slots.h"

#include <vector>

#include "data/save/replay_storage.h"
#include "data/save/save_data_controller.h"

namespace Prelk::GameEvents::Network {

int32_t FindArcadeReplaySlot() {
    Game::SaveDataController& save = Game::SaveDataController::GetInstance();
    if (!save.IsSaveEnabled()) return -1;
    std::vector<Game::ReplayInfo> infos;
    save.GetReplayInfosOfCategory(kArcadeReplayCategory, &infos);
    if (infos.empty()) return -1;
    const int32_t start = Game::GetReplayCategoryStart(kArcadeReplayCategory);
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].state != 1) return start + static_cast<int32_t>(i);
    // Every slot holds a replay: the oldest gives way (of equal times, the last in the list).
    size_t oldest = 0;
    for (size_t i = 1; i < infos.size(); ++i)
        if (infos[i].time <= infos[oldest].time) oldest = i;
    return start + static_cast<int32_t>(oldest);
}

}  // namespace Prelk::GameEvents::Network
