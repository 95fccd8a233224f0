// The HUD's package helpers over the sprite factory.
#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud {

// GetFactory can return an empty handle, so the helpers here take its raw pointer unchecked and
// answer a null factory with null.
const Eva::EmSpriteLayout* GetLayout(const Sprite::Factory* factory) {
    return factory != nullptr ? factory->GetLayout() : nullptr;
}

Eva::EmTextureList* GetTextures(const Sprite::Factory* factory) {
    return factory != nullptr ? factory->GetTextures() : nullptr;
}

// The empty handle stands for a null factory as well as for an unknown name, so a caller cannot
// tell them apart by the result.
NodeHandle CreateNode(const Sprite::Factory* factory, const char* name) {
    return factory != nullptr ? factory->CreateNode(name) : NodeHandle();
}

NodeHandle CreateIndexedNode(const Sprite::Factory* factory, const char* name, int32_t index) {
    return factory != nullptr ? factory->CreateIndexedNode(name, index) : NodeHandle();
}

PlayerHandle CreatePlayer(const Sprite::Factory* factory, const char* action) {
    return factory != nullptr ? factory->CreatePlayer(action) : PlayerHandle();
}

}  // namespace Prelk::Game::Battle::Hud
