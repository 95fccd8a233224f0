/*
 * Treats two resources as one: readiness needs both loaded, while one failure fails the pair.
 */
#include "ui/sprite_factory.h"

namespace Prelk::Game::Sprite {

bool Factory::IsReady() const {
    return sprites_ && textures_ && sprites_->IsLoaded() && textures_->IsLoaded();
}

bool Factory::IsFailed() const {
    return (sprites_ && sprites_->IsFailed()) || (textures_ && textures_->IsFailed());
}

}  // namespace Prelk::Game::Sprite
