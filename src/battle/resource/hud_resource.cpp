/*
 * Makes the two HUD resources with their file request already started; the texture list also has
 * its build enabled here, while the layout depends on the file check given to its base.
 */
#include "battle/resource/hud_resource.h"

namespace Prelk::Game::Battle::Hud {

SpriteResource::SpriteResource() : RawFileResource(&ResourceFileCheck<Eva::EMS_HEADER>::Check) {}

SpriteResource* SpriteResource::Create(const char* path, uint32_t flags) {
    auto* resource = new SpriteResource();
    resource->Start(path, flags);
    return resource;
}

TextureResource* TextureResource::Create(const char* path, uint32_t flags) {
    auto* resource = new TextureResource();
    resource->Request(path, flags);
    resource->EnableBuild(kHudTextureBuildParameter);
    return resource;
}

}  // namespace Prelk::Game::Battle::Hud
