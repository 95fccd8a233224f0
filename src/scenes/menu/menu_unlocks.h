// What the menus read and write of the player's unlocks: the selected player title and icon,
// whether a title or an icon may be chosen, and the first-visit flags. The progress data does not
// keep unlocks yet, so these are the least answers: the default title and icon (0) are selected,
// every title and icon is unlocked, and the first-visit flags live for the run only.
#pragma once

#include <cstdint>

namespace Prelk::Game {

class ProgressData;

// Player titles and icons the title storage configuration may unlock or lock again.
inline constexpr int32_t kStorageTitleFirst = 1066;
inline constexpr int32_t kStorageTitleLast = 1095;
inline constexpr int32_t kStorageIconFirst = 2000;
inline constexpr int32_t kStorageIconLast = 2063;

int32_t GetSelectedTitle(const ProgressData& progress);
int32_t GetSelectedIcon(const ProgressData& progress);
// 0 selects the default.
void SetSelectedTitle(ProgressData& progress, int32_t id);
void SetSelectedIcon(ProgressData& progress, int32_t id);
bool IsTitleUnlocked(const ProgressData& progress, int32_t id);
bool IsIconUnlocked(const ProgressData& progress, int32_t id);
// Unlocks (with the unlock message queued) or locks again; true when it changed.
bool SetTitleUnlocked(ProgressData& progress, int32_t id, bool unlocked);
bool SetIconUnlocked(ProgressData& progress, int32_t id, bool unlocked);

// Bonus stages 0 and 1, and the switch that adds the bonus stages to arcade.
bool IsBonusStageUnlocked(const ProgressData& progress, int32_t stage);
bool IsBonusSwitchUnlocked(const ProgressData& progress);

// The main menu's first-visit flags: the plain one, and two whose first change to 1 asks for a
// save.
struct MenuVisitFlags {
    int32_t plain = 0;
    int32_t first = 0;
    int32_t second = 0;
};
MenuVisitFlags& GetMenuVisitFlags();
// Sets all three; true when one of the two that ask for a save became 1 now.
bool MarkMenuVisited();

}  // namespace Prelk::Game
