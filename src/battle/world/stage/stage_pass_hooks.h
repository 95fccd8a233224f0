// The stage's render-pass hooks: the battle scene's reflection, background-shadow, velocity,
// lens-flare and second-MRT passes call them to draw the stage inside the pass. Main thread only.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Stage {

// The hook slots the stage draws in.
inline constexpr int32_t kStagePassHookSlots[7] = {1, 2, 3, 4, 10, 11, 13};

// Installs the stage's hook in each of its slots; removing puts null in them.
void InstallStagePassHooks();
void RemoveStagePassHooks();
// The slot holds the stage's own hook.
bool IsStagePassHookInstalled(int32_t slot);

}  // namespace Prelk::Game::Battle::Stage
