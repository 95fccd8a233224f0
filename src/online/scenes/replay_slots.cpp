// The replay slot of an offline battle.
#include "online/scenes/replay_slots.h"

#include "data/save/replay_storage.h"
#include "data/save/save_data_controller.h"

namespace Prelk::GameEvents::Network {

namespace {

// The replay's date to the minute as one number in calendar order (the fields come from the
// save data: whatever they hold still orders the same way).
uint64_t DateKey(const Game::ReplayDataMetaInfo& meta) {
    return (static_cast<uint64_t>(meta.year) << 32) | (static_cast<uint64_t>(meta.month) << 24) |
           (static_cast<uint64_t>(meta.day) << 16) | (static_cast<uint64_t>(meta.hour) << 8) |
           meta.minute;
}

// Whether a counts as older than b, or as old: a later entry of the same age then wins.
bool OlderOrSame(const Game::ReplayInfo& a, const Game::ReplayInfo& b) {
    const uint64_t da = DateKey(a.meta);
    const uint64_t db = DateKey(b.meta);
    if (da != db) return da < db;
    return a.time <= b.time;
}

}  // namespace

int32_t ChooseReplaySlot(const std::vector<Game::ReplayInfo>& infos, int32_t start) {
    if (infos.empty()) return -1;
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].state != 1) return start + static_cast<int32_t>(i);
    // Every slot holds a replay: the oldest gives way.
    size_t oldest = 0;
    for (size_t i = 1; i < infos.size(); ++i)
        if (OlderOrSame(infos[i], infos[oldest])) oldest = i;
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].Equals(infos[oldest])) return start + static_cast<int32_t>(i);
    return -1;
}

int32_t FindArcadeReplaySlot() {
    Game::SaveDataController& save = Game::SaveDataController::GetInstance();
    if (!save.IsSaveEnabled()) return -1;
    std::vector<Game::ReplayInfo> infos;
    save.GetReplayInfosOfCategory(kArcadeReplayCategory, &infos);
    return ChooseReplaySlot(infos, Game::GetReplayCategoryStart(kArcadeReplayCategory));
}

}  // namespace Prelk::GameEvents::Network
