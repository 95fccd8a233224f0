#include "online/scenes/replay_slots.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "data/save/replay_storage.h"
#include "data/save/save_data_controller.h"

namespace Prelk::GameEvents::Network {
namespace {

// One slot of a category: whether it holds a replay, its date (day, hour, minute of one month),
// its save stamp and its checksum.
struct Slot {
    uint8_t state;
    uint8_t day, hour, minute;
    int64_t stamp;
    uint32_t crc;
};

struct SlotCase {
    const char* name;
    std::vector<Slot> slots;
    int32_t chosen;  // offset from the category's first slot, -1 none
};

void PrintTo(const SlotCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<Game::ReplayInfo> Infos(const std::vector<Slot>& slots) {
    std::vector<Game::ReplayInfo> infos;
    for (const Slot& s : slots) {
        Game::ReplayInfo info(static_cast<int32_t>(infos.size()));
        info.state = s.state;
        info.meta.year = 2026;
        info.meta.month = 5;
        info.meta.day = s.day;
        info.meta.hour = s.hour;
        info.meta.minute = s.minute;
        info.time = s.stamp;
        info.crc = s.crc;
        infos.push_back(info);
    }
    return infos;
}

class ReplaySlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(ReplaySlotTest, AFreeSlotElseTheOldestReplayGivesWay) {
    const int32_t start = Game::GetReplayCategoryStart(kArcadeReplayCategory);
    const int32_t chosen = ChooseReplaySlot(Infos(GetParam().slots), start);
    EXPECT_EQ(chosen, GetParam().chosen < 0 ? -1 : start + GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplaySlotTest,
    ::testing::Values(
        SlotCase{"empty category", {}, -1},
        SlotCase{"first free slot, even before an older replay",
                 {{1, 9, 10, 0, 500, 1}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 10, 2}, {0, 1, 0, 0, 0, 0}},
                 1},
        SlotCase{"a state other than 1 counts as free", {{1, 9, 10, 0, 500, 1}, {2, 1, 0, 0, 0, 0}}, 1},
        SlotCase{"all full: the earliest date",
                 {{1, 9, 10, 0, 500, 1}, {1, 8, 23, 59, 400, 2}, {1, 9, 9, 59, 300, 3}},
                 1},
        // The date orders first: a stamp from a clock set back does not make a replay older.
        SlotCase{"the date before the stamp",
                 {{1, 9, 10, 0, 100, 1}, {1, 9, 9, 0, 900, 2}},
                 1},
        SlotCase{"one minute: the smaller save stamp",
                 {{1, 9, 10, 0, 700, 1}, {1, 9, 10, 0, 650, 2}, {1, 9, 10, 0, 690, 3}},
                 1},
        SlotCase{"one minute and one stamp: the later in the list",
                 {{1, 9, 10, 0, 650, 1}, {1, 9, 10, 0, 650, 2}, {1, 9, 10, 1, 600, 3}},
                 1},
        // The oldest's slot is that of the first entry equal to it (the same checksum).
        SlotCase{"a copy of the oldest earlier in the list",
                 {{1, 9, 11, 0, 800, 7}, {1, 9, 10, 0, 650, 2}, {1, 9, 9, 0, 600, 7}},
                 0}));

TEST(ArcadeReplaySlot, NoSlotWhileSavingIsOff) {
    Game::SaveDataController& save = Game::SaveDataController::GetInstance();
    ASSERT_FALSE(save.IsSaveEnabled());
    EXPECT_EQ(FindArcadeReplaySlot(), -1);
}

}  // namespace
}  // namespace Prelk::GameEvents::Network
