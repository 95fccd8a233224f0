// The HUD's battle resources: a sprite layout file and a texture list, each seen by the sprite
// system through its resource interface, so a sprite factory can be made from the two.
#pragma once

#include <cstdint>

#include "battle/resource/battle_resource.h"
#include "render/assets/em_model.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::Eva {
// Sprite layouts start with the "#EMS" signature. A type of its own, so its file check (the
// sprite layout check) is not the animations'.
struct EMS_HEADER : EmLeastHeader {};
static_assert(sizeof(EMS_HEADER) == sizeof(EmLeastHeader));
inline constexpr char kEmSpriteSignature[4] = {'#', 'E', 'M', 'S'};
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle {

template <>
struct ResourceFileCheck<Eva::EMS_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        // The whole layout is checked once here; its nodes and players then read it in place.
        std::string reason;
        if (Eva::EmSpriteLayout::Check(bytes, size, &reason) != nullptr) return true;
        if (error != nullptr) *error = "not a sprite layout: " + reason;
        return false;
    }
};

}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Battle::Hud {

// The parameter a HUD texture list is built with.
inline constexpr int32_t kHudTextureBuildParameter = 3;

// A sprite layout: a file resource of the layout's bytes, built without a build flag once the
// header checks out.
class SpriteResource final : public RawFileResource, public Sprite::ISpriteResource {
public:
    // Requests the file; the caller registers the resource with the manager.
    static SpriteResource* Create(const char* path, uint32_t flags = kBattleFileFlags);

    // The layout's bytes once built (never unchecked bytes).
    const void* GetData() const override { return RawFileResource::GetData(); }
    bool IsReady() const override { return GetState() == kResourceBuilt; }
    bool IsError() const override { return GetState() == kResourceFailed; }
    // The checked layout once built, else null.
    const Eva::EmSpriteLayout* GetLayout() const {
        return GetData() != nullptr ? Eva::EmSpriteLayout::FromChecked(GetData()) : nullptr;
    }

private:
    SpriteResource();
};

// A HUD texture list, shared through the texture cache like every texture resource; its build
// is allowed from the start.
class TextureResource final : public Battle::TextureResource, public Sprite::ITextureResource {
public:
    // Requests the file and allows the build with the HUD's parameter; the caller registers it.
    static TextureResource* Create(const char* path, uint32_t flags = kBattleFileFlags);

    Eva::EmTextureList* GetTextureList() const override {
        return Battle::TextureResource::GetTextureList();
    }
    Eva::EmTextureList* GetTextures() const override { return GetTextureList(); }
    bool IsReady() const override { return GetState() == kResourceBuilt; }
    bool IsError() const override { return GetState() == kResourceFailed; }

private:
    TextureResource() = default;
};

}  // namespace Prelk::Game::Battle::Hud
