// The game's sprite resources and factory: a sprite layout, a texture list, or one bound file
// holding both, each loaded from a file or wrapped from memory; and the factory that builds node
// trees and action players from a ready pair. Completions only publish: the layout check, the
// texture list and the bound file's parse happen when the owner polls IsReady on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "ui/sprite/sprite_draw_list.h"

namespace Prelk::Eva {
class EmFileRequest;
class EmSpriteLayout;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Sprite {

// The flags sprite files are requested with.
inline constexpr uint32_t kSpriteFileFlags = 0x4001;

// The layout of a sprite package.
class ISpriteResource {
public:
    virtual ~ISpriteResource() = default;
    // The checked layout's bytes; null until ready.
    virtual const void* GetData() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsError() const = 0;
};

// The textures of a sprite package.
class ITextureResource {
public:
    virtual ~ITextureResource() = default;
    // Both give the list; null until ready.
    virtual Eva::EmTextureList* GetTextureList() const = 0;
    virtual Eva::EmTextureList* GetTextures() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsError() const = 0;
};

// Resources and factories are shared by the screens that build from them.
using SpriteResourceHandle = std::shared_ptr<ISpriteResource>;
using TextureResourceHandle = std::shared_ptr<ITextureResource>;
struct ResourcePair {
    SpriteResourceHandle sprite;
    TextureResourceHandle texture;
};

// A bound file: one bundle holding a texture bundle and a layout.
class IBindResource {
public:
    virtual ~IBindResource() = default;
    // The pair once the file is parsed; null while both are empty.
    virtual const ResourcePair* GetResources() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsError() const = 0;
};

class SpriteResource final : public ISpriteResource {
public:
    // Requests the file at once.
    explicit SpriteResource(const char* path);
    // Layout bytes in the caller's memory, which must outlive the resource; checked at once.
    SpriteResource(const void* data, size_t size);
    ~SpriteResource() override;
    SpriteResource(const SpriteResource&) = delete;
    SpriteResource& operator=(const SpriteResource&) = delete;

    const void* GetData() const override;
    bool IsReady() const override;
    bool IsError() const override;
    const Eva::EmSpriteLayout* GetLayout() const;

private:
    void Poll() const;
    void Accept(const void* data, size_t size) const;

    mutable Eva::EmFileRequest* request_ = nullptr;
    mutable const void* data_ = nullptr;
    mutable bool invalid_ = false;
};

class TextureResource final : public ITextureResource {
public:
    explicit TextureResource(const char* path);
    // Builds the list from a texture bundle in memory at once.
    TextureResource(const void* data, size_t size);
    ~TextureResource() override;
    TextureResource(const TextureResource&) = delete;
    TextureResource& operator=(const TextureResource&) = delete;

    Eva::EmTextureList* GetTextureList() const override;
    Eva::EmTextureList* GetTextures() const override { return GetTextureList(); }
    bool IsReady() const override;
    bool IsError() const override;

private:
    void Poll() const;
    void Build(const void* data, size_t size) const;

    mutable Eva::EmFileRequest* request_ = nullptr;
    mutable Eva::EmTextureList* list_ = nullptr;
    mutable bool invalid_ = false;
};

class BindResource final : public IBindResource {
public:
    explicit BindResource(const char* path);
    // A bound file in the caller's memory, which must outlive the resource; parsed at once.
    BindResource(const void* data, size_t size);
    ~BindResource() override;
    BindResource(const BindResource&) = delete;
    BindResource& operator=(const BindResource&) = delete;

    const ResourcePair* GetResources() const override;
    bool IsReady() const override;
    bool IsError() const override;

    // The first entry, in entry order, whose name contains the text; -1 for a null bundle or
    // text, a bundle that does not open, or one without a name table.
    static int32_t FindEntry(const void* bundle, size_t size, const char* text);

private:
    void Poll() const;
    void Parse(const void* data, size_t size) const;

    mutable Eva::EmFileRequest* request_ = nullptr;
    mutable ResourcePair pair_;
    mutable bool parsed_ = false;
    mutable bool invalid_ = false;
};

// Builds nodes and players from a package's layout and textures.
class Factory {
public:
    Factory(SpriteResourceHandle sprites, TextureResourceHandle textures)
        : sprites_(std::move(sprites)), textures_(std::move(textures)) {}
    // Takes the bound file's pair as it is now: a factory made before the file was parsed stays
    // without resources.
    explicit Factory(std::shared_ptr<IBindResource> bind);

    const SpriteResourceHandle& GetSpriteResource() const { return sprites_; }
    const TextureResourceHandle& GetTextureResource() const { return textures_; }
    const std::shared_ptr<IBindResource>& GetBindResource() const { return bind_; }
    bool IsReady() const;
    bool IsError() const;

    // The checked layout and the texture list; null while either resource is not ready.
    const Eva::EmSpriteLayout* GetLayout() const;
    Eva::EmTextureList* GetTextures() const;
    // Empty handles for a null name, missing or unready resources, an unknown name or an empty
    // pool.
    NodeHandle CreateNode(const char* name) const;
    // The tree of the named node's child number `index`.
    NodeHandle CreateIndexedNode(const char* name, int32_t index) const;
    PlayerHandle CreatePlayer(const char* action) const;

private:
    std::shared_ptr<IBindResource> bind_;
    SpriteResourceHandle sprites_;
    TextureResourceHandle textures_;
};

}  // namespace Prelk::Game::Sprite
