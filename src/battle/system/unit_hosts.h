// What the running battle answers the host interfaces its units own (the command recognisers'
// and the computer opponent's view of the battle, the pause menus' view). The battle system
// installs them.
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

Command::IHost* GetCommandUnitHost();
Com::IHost* GetComUnitHost();
Stage::IBattleHost* GetStageBattleHost();
Sound::IBattleHost* GetSoundBattleHost();
Game::Pause::IBattleHost* GetPauseMenuHost();

}  // namespace Prelk::Game::Battle
