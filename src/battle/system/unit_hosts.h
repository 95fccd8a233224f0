// What the running battle answers the host interfaces its units own (the command recognisers'
// and the computer opponent's view of the battle, the stage's, the sound's, the pause menus' and
// the training display's). The battle system installs them.
#pragma once

namespace Prelk::Game::Pause {
class IBattleHost;
}

namespace Prelk::Game::Battle {

namespace Command {
class IHost;
}
namespace Com {
class IHost;
}
namespace Stage {
class IBattleHost;
}
namespace Sound {
class IBattleHost;
}
namespace Hud::Training {
class IBattleHost;
}

Command::IHost* GetCommandUnitHost();
Com::IHost* GetComUnitHost();
Stage::IBattleHost* GetStageBattleHost();
Sound::IBattleHost* GetSoundBattleHost();
Game::Pause::IBattleHost* GetPauseMenuHost();
Hud::Training::IBattleHost* GetTrainingHudHost();

}  // namespace Prelk::Game::Battle
