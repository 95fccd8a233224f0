// The sprite system's resource interfaces and the least sprite factory: a package's sprite
// layout and texture list, each loaded by someone else (the battle HUD loads them as battle
// resources), held together so the HUD units can build their sprites once both are ready.
#pragma once

#include <memory>
#include <utility>

namespace Prelk::Eva {
class EmTextureList;
}

namespace Prelk::Game::Sprite {

// The layout data of a sprite package.
class ISpriteResource {
public:
    virtual ~ISpriteResource() = default;
    // The layout file's bytes; null while there is no file.
    virtual const void* GetData() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool IsFailed() const = 0;
};

// The textures of a sprite package.
class ITextureResource {
public:
    virtual ~ITextureResource() = default;
    virtual Eva::EmTextureList* GetTextureList() const = 0;
    virtual Eva::EmTextureList* GetTextures() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool IsFailed() const = 0;
};

// A sprite package: its layout and its textures. Least form: it holds both and answers whether
// they are usable; sprite nodes and players are made by the HUD units that come later.
class Factory {
public:
    Factory(std::shared_ptr<ISpriteResource> sprites, std::shared_ptr<ITextureResource> textures)
        : sprites_(std::move(sprites)), textures_(std::move(textures)) {}

    const std::shared_ptr<ISpriteResource>& GetSpriteResource() const { return sprites_; }
    const std::shared_ptr<ITextureResource>& GetTextureResource() const { return textures_; }
    // Both parts loaded.
    bool IsReady() const;
    bool IsFailed() const;

private:
    std::shared_ptr<ISpriteResource> sprites_;
    std::shared_ptr<ITextureResource> textures_;
};

}  // namespace Prelk::Game::Sprite
