// What screens ask of the display.
#include "ui/display_queries.h"

#include "platform/afx_system.h"

namespace Prelk::Game {

namespace {
// The aspect ratio from which the automatic mode counts as wide: 14:9 as a float.
constexpr float kWideAspect = 1.5555556f;
}  // namespace

bool IsWideScreenFor(int32_t aspectMode, float aspectRatio) {
    if (aspectMode == 2 || aspectMode == 3) return true;
    if (aspectMode == 0) return aspectRatio >= kWideAspect;
    return false;
}

bool IsWideScreen() {
    Afx::System* system = Afx::System::GetInstance();
    if (system == nullptr) return true;
    return IsWideScreenFor(system->GetAspectMode(), system->GetAspectRatio());
}

}  // namespace Prelk::Game
