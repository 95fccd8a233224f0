// What the battle's pause asks of the game around it: whether the platform overlay is shown,
// whether the root scene shows a message box, and whether the root scene's options have the
// latest-edition balance on (training's save and restore shortcuts work only then). The
// application installs these for as long as it runs.
#pragma once

#include "battle/system/battle_pause.h"

namespace Prelk {

Game::Battle::PauseHooks GameBattlePauseHooks();

}  // namespace Prelk
