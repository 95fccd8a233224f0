// The least answers about unlocks: nothing is kept, nothing is locked.
#include "scenes/menu/menu_unlocks.h"

namespace Prelk::Game {

// Answers each unlock question with a fixed value and ignores the progress data, while the visit
// flags sit in one static object shared by all callers. Selecting or unlocking has no effect, so a
// later query gives the same answer as before.
int32_t GetSelectedTitle(const ProgressData&) {
    return 0;
}
int32_t GetSelectedIcon(const ProgressData&) {
    return 0;
}
void SetSelectedTitle(ProgressData&, int32_t) {}
void SetSelectedIcon(ProgressData&, int32_t) {}
bool IsTitleUnlocked(const ProgressData&, int32_t) {
    return true;
}
bool IsIconUnlocked(const ProgressData&, int32_t) {
    return true;
}
// False means nothing changed, whatever was asked.
bool SetTitleUnlocked(ProgressData&, int32_t, bool) {
    return false;
}
bool SetIconUnlocked(ProgressData&, int32_t, bool) {
    return false;
}

bool IsBonusStageUnlocked(const ProgressData&, int32_t) {
    return true;
}
bool IsBonusSwitchUnlocked(const ProgressData&) {
    return true;
}

MenuVisitFlags& GetMenuVisitFlags() {
    static MenuVisitFlags flags;
    return flags;
}

bool MarkMenuVisited() {
    MenuVisitFlags& flags = GetMenuVisitFlags();
    // Taken before the flags are set. The first call gives true and later ones false, unless a
    // caller clears first or second; plain has no say.
    const bool changed = flags.first == 0 || flags.second == 0;
    flags.plain = 1;
    flags.first = 1;
    flags.second = 1;
    return changed;
}

}  // namespace Prelk::Game
