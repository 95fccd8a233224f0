// Where the computer opponent finds the running battle.
#include "battle/com/com_host.h"

namespace Prelk::Game::Battle::Com {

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

}  // namespace Prelk::Game::Battle::Com
