// Where the command recognisers find the running battle.
#include "battle/command/command_host.h"

namespace Prelk::Game::Battle::Command {

namespace {
// Constant-initialised: the battle system installs its host while the program starts up.
IHost* battleHost = nullptr;
}  // namespace

IHost* GetBattleHost() {
    return battleHost;
}

void SetBattleHost(IHost* host) {
    battleHost = host;
}

}  // namespace Prelk::Game::Battle::Command
