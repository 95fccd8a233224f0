// The boot scene's least form: of the boot's set-up it performs what the game can do today.
#include "scenes/offline/boot/game_boot.h"

#include "sound/sound_manager.h"

namespace Prelk::GameEvents {

void GameBoot::Start() {
    // The game SE sheet of the current edition, (re)loaded once the content folders are known.
    Game::Sound::LoadGameSe();
    TimedExitEvent::Start();
}

}  // namespace Prelk::GameEvents
