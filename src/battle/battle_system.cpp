// Battle system life cycle.
#include "battle/battle_system.h"

namespace Prelk {

uint8_t SceneFramingFlag = 0;

namespace Game::Battle {

System* System::GetInstance() {
    static System instance;
    return &instance;
}

void System::Initialize() {
    initialized_ = true;
}

void System::Shutdown() {
    initialized_ = false;
}

}  // namespace Game::Battle
}  // namespace Prelk
