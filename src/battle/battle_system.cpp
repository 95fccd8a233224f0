// Battle system life cycle.
#include "battle/battle_system.h"

#include "render/hatching_texture.h"

namespace Prelk {

uint8_t SceneFramingFlag = 0;

namespace Game::Battle {

System* System::GetInstance() {
    static System instance;
    return &instance;
}

void System::Initialize() {
    initialized_ = true;
    // The hatching texture's result is kept by its holder; a missing file only leaves the
    // ink-style shading without its texture.
    if (HatchingTexture* hatching = HatchingTexture::Create()) hatching->Load();
}

void System::Shutdown() {
    HatchingTexture::Destroy();
    initialized_ = false;
}

}  // namespace Game::Battle
}  // namespace Prelk
