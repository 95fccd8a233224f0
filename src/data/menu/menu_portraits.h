// The fighter portraits the menus draw: the versus screen, the character selects and the online
// pre-battle screens share one portrait object that the root scene keeps for the whole run, so a
// portrait once loaded stays cached between screens. Two sides (0 left, 1 right) of two layers
// each: layer 1 is the side's current portrait, layer 0 the one before, so a screen can fade from
// the old portrait to the new.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/core/em_render_state.h"

namespace Prelk::Eva {
class EmTexture;
class EmRenderView;
}  // namespace Prelk::Eva

namespace Prelk::Game::Sprite {
class ITextureResource;
}

namespace Prelk::Game::Menu {

// What the select and versus screens ask of the fighter portraits: two sides (0 left, 1 right)
// of two layers each (1 the current portrait, 0 the one before); slots 0-43 are the fighters,
// 44 the random choice, 45 the hidden opponent.
class ICharacter {
public:
    virtual ~ICharacter() = default;
    virtual void Initialize() = 0;
    virtual void ReleaseAll() = 0;
    virtual bool IsReady() = 0;
    virtual void Stop() = 0;
    virtual void Render() = 0;
    virtual void Reset() = 0;
    // Drops the portraits still loading and empties the four display slots.
    virtual void Cancel() = 0;
    virtual void Update() = 0;
    virtual void RequestPortrait(int32_t slot) = 0;
    virtual void PreloadAll() = 0;
    virtual void SetFighter(int32_t slot, int32_t side, bool dim) = 0;
    virtual void SetDim(int32_t side, int32_t layer, bool dim) = 0;
    virtual void SetVisible(bool visible, int32_t side) = 0;
    virtual void SetRect(const float rect[4], int32_t side, int32_t layer) = 0;
    virtual void SetColor(uint32_t argb, int32_t side, int32_t layer) = 0;
};

// The portrait textures by slot: the fighters in roster order, then the random choice and the
// hidden opponent. A slot holds its texture resource from the first request until released.
class PortraitCache {
public:
    static constexpr int32_t kSlots = 46;
    static constexpr int32_t kRandomSlot = 44;
    static constexpr int32_t kHiddenSlot = 45;

    PortraitCache();
    ~PortraitCache();
    PortraitCache(const PortraitCache&) = delete;
    PortraitCache& operator=(const PortraitCache&) = delete;

    // The slot's code ("RND", "EXT" or the fighter's), null outside 0-45.
    static const char* GetCode(int32_t slot);
    // "ui\chara_select\chara\sel_<code>.tex.emz", empty outside 0-45.
    static std::string GetFileName(int32_t slot);

    // Starts loading the slot unless it holds a resource already (an index outside 0-45 is
    // ignored).
    void Request(int32_t slot);
    bool IsRequested(int32_t slot) const;
    // Its resource is built. A resource that failed counts as loaded too, without a picture: a
    // screen waiting for it would otherwise wait for ever.
    bool IsLoaded(int32_t slot) const;
    // The picture of the slot for a side: the first texture for side 0, the second for side 1
    // when there is one. Null while loading, after a failure, and outside 0-45.
    Eva::EmTexture* GetTexture(int32_t slot, int32_t side) const;
    void Release(int32_t slot);
    void ReleaseAll();
    // Releases the slots still loading; loaded ones stay cached.
    void ReleaseLoading();

private:
    std::unique_ptr<Sprite::ITextureResource> slots_[kSlots];
};

// One drawing entry: a side's layer.
struct PortraitEntry {
    static constexpr uint32_t kResetColor = 0x00FFFFFFu;  // white, transparent until coloured

    Eva::EmTexture* picture = nullptr;
    bool visible = false;
    int32_t fighter = -1;
    // Centre x and y in screen pixels; the other two are carried, not drawn.
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t color = kResetColor;
    // Colours set later are darkened.
    bool dim = false;
};

// The states a portrait draws in (the menus' portraits and the pause panels' one): its sort key,
// sampler 0 filtering linearly with border addressing, no depth test or write, alpha blending,
// counter-clockwise culling, and the view's screen set to the sprite layer's reference screen so
// that coordinates are its pixels. The end of the scope puts the screen, the sampler, the depth
// states and the caller's sort key back.
class PortraitDrawScope {
public:
    PortraitDrawScope(Eva::EmRenderView* view, const Eva::EmSortKeyParts& key);
    ~PortraitDrawScope();
    PortraitDrawScope(const PortraitDrawScope&) = delete;
    PortraitDrawScope& operator=(const PortraitDrawScope&) = delete;

    static constexpr uint32_t kSampler = 0;

private:
    Eva::EmRenderView* view_;
    int32_t savedWidth_ = 0;
    int32_t savedHeight_ = 0;
};

// The colour a dimmed entry takes for the given one: every channel at a quarter, the alpha kept.
uint32_t DimPortraitColor(uint32_t argb);

class Character final : public ICharacter {
public:
    static constexpr int32_t kSides = 2;
    static constexpr int32_t kLayers = 2;
    // Where the portraits draw: layer 0 of the HUD's group.
    static constexpr uint32_t kSortGroup = 23;

    Character();
    ~Character() override;

    void Initialize() override {}
    void ReleaseAll() override;
    bool IsReady() override;
    void Stop() override {}
    void Render() override;
    void Reset() override;
    void Cancel() override;
    void Update() override {}
    void RequestPortrait(int32_t slot) override;
    void PreloadAll() override;
    void SetFighter(int32_t slot, int32_t side, bool dim) override;
    void SetDim(int32_t side, int32_t layer, bool dim) override;
    void SetVisible(bool visible, int32_t side) override;
    void SetRect(const float rect[4], int32_t side, int32_t layer) override;
    void SetColor(uint32_t argb, int32_t side, int32_t layer) override;

    int32_t GetCancelCount() const { return cancels_; }
    const PortraitEntry& GetEntry(int32_t side, int32_t layer) const {
        return entries_[side & 1][layer & 1];
    }
    const PortraitCache& GetCache() const { return *cache_; }

private:
    static bool InRange(int32_t value) { return value == 0 || value == 1; }

    std::unique_ptr<PortraitCache> cache_;
    PortraitEntry entries_[kSides][kLayers];
    int32_t cancels_ = 0;
};

}  // namespace Prelk::Game::Menu
