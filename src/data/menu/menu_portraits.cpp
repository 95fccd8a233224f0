// The portrait cache and the four drawing entries.
#include "data/menu/menu_portraits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "data/tables/fighter_table.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::Game::Menu {

namespace {

// GetFileName appends the rest: the code RND gives ui\chara_select\chara\sel_RND.tex.emz.
constexpr const char* kPortraitFolder = "ui\\chara_select\\chara\\";
constexpr uint32_t kSampler = 0;
constexpr uint32_t kAddressBorder = 4;
constexpr uint32_t kDepthLessEqual = 4;
constexpr uint32_t kFilterPoint = 1;
constexpr uint32_t kFilterLinear = 2;

// Guards the accesses to the slot array; the cache's methods treat a number outside it as a slot
// that was not requested.
bool IsSlot(int32_t slot) {
    return slot >= 0 && slot < PortraitCache::kSlots;
}

// The unique_ptr takes over the raw pointer the hook answers. If that is null the slot stays
// empty, so a later Request asks again.
std::unique_ptr<Sprite::ITextureResource> CreatePortraitTexture(const std::string& path) {
    const MenuHooks& hooks = GetMenuHooks();
    if (hooks.createPortraitTexture != nullptr)
        return std::unique_ptr<Sprite::ITextureResource>(hooks.createPortraitTexture(path.c_str()));
    return std::make_unique<Sprite::TextureResource>(path.c_str());
}

// Scales a channel to a quarter and cuts the fraction off: 255 becomes 63.75 and then 63, and 3
// becomes 0.
uint32_t DimChannel(uint32_t channel) {
    const float scaled = static_cast<float>(channel) / 255.0f * 0.25f * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return std::min<uint32_t>(255, static_cast<uint32_t>(std::trunc(scaled)));
}

}  // namespace

// ---- PortraitCache ----

PortraitCache::PortraitCache() = default;

PortraitCache::~PortraitCache() {
    ReleaseAll();
}

// The two special slots are answered before the fighter table is consulted. Null means there is no
// code, and GetFileName turns that into an empty name.
const char* PortraitCache::GetCode(int32_t slot) {
    if (slot == kRandomSlot) return "RND";
    if (slot == kHiddenSlot) return "EXT";
    return IsSlot(slot) ? GetFighterCode(slot) : nullptr;
}

std::string PortraitCache::GetFileName(int32_t slot) {
    const char* code = GetCode(slot);
    return code != nullptr ? std::string(kPortraitFolder) + "sel_" + code + ".tex.emz"
                           : std::string();
}

// One texture resource per slot serves both sides, and asking again for a filled slot does
// nothing, so callers need not check first.
void PortraitCache::Request(int32_t slot) {
    if (!IsSlot(slot) || slots_[slot] != nullptr) return;
    slots_[slot] = CreatePortraitTexture(GetFileName(slot));
}

bool PortraitCache::IsRequested(int32_t slot) const {
    return IsSlot(slot) && slots_[slot] != nullptr;
}

// A failed load counts as loaded, otherwise a missing file would keep Character::IsReady false for
// good. GetTexture still answers null for it.
bool PortraitCache::IsLoaded(int32_t slot) const {
    if (!IsRequested(slot)) return false;
    const Sprite::ITextureResource& resource = *slots_[slot];
    return resource.IsReady() || resource.IsError();
}

// The texture still belongs to the slot's resource: a caller may keep the pointer only until that
// slot is released.
Eva::EmTexture* PortraitCache::GetTexture(int32_t slot, int32_t side) const {
    if (!IsRequested(slot) || !slots_[slot]->IsReady()) return nullptr;
    Eva::EmTextureList* list = slots_[slot]->GetTextureList();
    if (list == nullptr || list->GetCount() < 1) return nullptr;
    // Side 1 has a picture of its own when the portrait carries two.
    return list->GetTexture(side == 1 && list->GetCount() > 1 ? 1 : 0);
}

void PortraitCache::Release(int32_t slot) {
    if (IsSlot(slot)) slots_[slot].reset();
}

void PortraitCache::ReleaseAll() {
    for (int32_t slot = 0; slot < kSlots; ++slot) Release(slot);
}

// Drops the requests that are neither ready nor failed. GetTexture gave null for these, so no
// entry holds a picture of theirs.
void PortraitCache::ReleaseLoading() {
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (IsRequested(slot) && !IsLoaded(slot)) Release(slot);
}

// ---- Character ----

uint32_t DimPortraitColor(uint32_t argb) {
    // The loop dims all four channels, alpha too, and the last line puts the original alpha back:
    // 0xFFFFFFFF becomes 0xFF3F3F3F.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= DimChannel((argb >> shift) & 0xFFu) << shift;
    return (out & 0x00FFFFFFu) | (argb & 0xFF000000u);
}

Character::Character() : cache_(std::make_unique<PortraitCache>()) {}

Character::~Character() {
    ReleaseAll();
}

void Character::ReleaseAll() {
    cache_->ReleaseAll();
    // The entries' pictures belonged to the released textures: none may be drawn again.
    for (auto& side : entries_)
        for (PortraitEntry& entry : side) entry.picture = nullptr;
}

// Waits for the current fighter of each side and for the random portrait. A slot that was never
// requested does not hold it up, nor do other portraits still loading.
bool Character::IsReady() {
    for (const auto& side : entries_) {
        const int32_t fighter = side[1].fighter;
        if (cache_->IsRequested(fighter) && !cache_->IsLoaded(fighter)) return false;
    }
    return !cache_->IsRequested(PortraitCache::kRandomSlot) ||
           cache_->IsLoaded(PortraitCache::kRandomSlot);
}

// Clears only what is drawn; the textures stay in the cache for the next SetFighter.
void Character::Reset() {
    for (auto& side : entries_)
        for (PortraitEntry& entry : side) entry = PortraitEntry{};
}

// Portraits already loaded are kept, so choosing them again needs no new load.
void Character::Cancel() {
    cache_->ReleaseLoading();
    Reset();
    ++cancels_;
}

void Character::RequestPortrait(int32_t slot) {
    cache_->Request(slot);
}

void Character::PreloadAll() {
    // The random portrait first (the select screens show it at once), then every slot in the
    // alphabetical order of the codes.
    RequestPortrait(PortraitCache::kRandomSlot);
    std::vector<int32_t> order;
    for (int32_t slot = 0; slot < PortraitCache::kSlots; ++slot)
        if (PortraitCache::GetCode(slot) != nullptr) order.push_back(slot);
    // The null codes were left out above, as strcmp cannot take them. Slots sharing a code keep
    // their numeric order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
        return std::strcmp(PortraitCache::GetCode(a), PortraitCache::GetCode(b)) < 0;
    });
    // Should the random slot be in the list too, its second request does nothing.
    for (int32_t slot : order) RequestPortrait(slot);
}

// Layer 1 holds the side's current portrait and layer 0 the one before it. An unknown slot number
// is still stored, but it finds no picture.
void Character::SetFighter(int32_t slot, int32_t side, bool dim) {
    if (!InRange(side)) return;
    RequestPortrait(slot);
    PortraitEntry* entries = entries_[side];
    // The old picture has to move down before layer 1 is overwritten. Only picture and dimming
    // move; rectangle, colour and visibility stay with their layer.
    entries[0].picture = entries[1].picture;
    entries[0].dim = entries[1].dim;
    entries[1].fighter = slot;
    // Null while the texture is loading; Render looks again each time it draws the entry.
    entries[1].picture = cache_->GetTexture(slot, side);
    entries[1].dim = dim;
}

void Character::SetDim(int32_t side, int32_t layer, bool dim) {
    if (InRange(side) && InRange(layer)) entries_[side][layer].dim = dim;
}

void Character::SetVisible(bool visible, int32_t side) {
    if (!InRange(side)) return;
    for (PortraitEntry& entry : entries_[side]) entry.visible = visible;
}

// Four values are copied, but Render reads only the first two, as the centre, and takes the size
// from the picture.
void Character::SetRect(const float rect[4], int32_t side, int32_t layer) {
    if (rect == nullptr || !InRange(side) || !InRange(layer)) return;
    std::copy(rect, rect + 4, entries_[side][layer].rect);
}

// Dimming is worked into the stored colour here, so SetFighter or SetDim must come first; a later
// change of the flag shows only after the next SetColor.
void Character::SetColor(uint32_t argb, int32_t side, int32_t layer) {
    if (!InRange(side) || !InRange(layer)) return;
    PortraitEntry& entry = entries_[side][layer];
    entry.color = entry.dim ? DimPortraitColor(argb) : argb;
}

// Changes the view's state for the lifetime of the object, so the view must outlive it.
PortraitDrawScope::PortraitDrawScope(Eva::EmRenderView* view, const Eva::EmSortKeyParts& key)
    : view_(view) {
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    state->SetSortKeyParts(key.layer, key.group, key.subGroup, key.order);
    state->SetSamplerFilter(kSampler, kFilterLinear, kFilterLinear, kFilterLinear, 1);
    state->SetSamplerAddress(kSampler, kAddressBorder, kAddressBorder);
    state->SetDepthFunc(kDepthLessEqual);
    state->SetDepthState(0, 0);
    state->SetBlendState(0, Eva::kEmBlendAlpha);
    state->SetCullMode(Eva::kEmCullCounterClockwise);
    // The old size must be read before SetScreenSize replaces it, since the destructor gives it
    // back.
    view->GetScreenSize(&savedWidth_, &savedHeight_);
    Eva::EmSpriteScreen screen;
    Eva::EmSpriteRenderer::GetInstance()->GetScreen(&screen);
    view->SetScreenSize(static_cast<int32_t>(screen.width), static_cast<int32_t>(screen.height));
}

// The screen size and the sort key return to what they were. Sampler and depth state are set to
// fixed values, not remembered ones, and depth function, blending and culling stay as the
// constructor set them.
PortraitDrawScope::~PortraitDrawScope() {
    Eva::EmRenderState* state = view_->GetRenderState();
    view_->SetScreenSize(savedWidth_, savedHeight_);
    state->SetSamplerFilter(kSampler, kFilterPoint, kFilterPoint, kFilterLinear, 1);
    state->SetSamplerAddress(kSampler, Eva::kEmAddressWrap, Eva::kEmAddressWrap);
    state->SetDepthState(1, 1);
    state->PopSortKey();
    // Comes after the pop so that it works on the restored key.
    state->ApplySortKey();
}

void Character::Render() {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    // Must stay ahead of the scope, whose constructor uses the view at once.
    if (view == nullptr) return;
    // The entries' centres are screen pixels of the sprite layer's virtual screen.
    const PortraitDrawScope scope(view, Eva::EmSortKeyParts{0, kSortGroup, 0, 0});
    for (int32_t side = 0; side < kSides; ++side) {
        // Layer 0 goes first, so the previous portrait is submitted before the current one.
        for (int32_t layer = 0; layer < kLayers; ++layer) {
            PortraitEntry& entry = entries_[side][layer];
            if (!entry.visible) continue;
            // A portrait that finished loading after SetFighter shows up by itself.
            if (layer == 1 && entry.picture == nullptr)
                entry.picture = cache_->GetTexture(entry.fighter, side);
            // Still loading, failed or never set: the entry is passed over for this frame.
            if (entry.picture == nullptr) continue;
            entry.picture->Bind(view, kSampler);
            // The picture is drawn at its own size around the centre: 200 by 100 pixels at (300,
            // 400) covers 200 to 400 across and 350 to 450 down.
            const float halfWidth = static_cast<float>(entry.picture->GetWidth()) / 2.0f;
            const float halfHeight = static_cast<float>(entry.picture->GetHeight()) / 2.0f;
            const Eva::EmRect rect{entry.rect[0] - halfWidth, entry.rect[1] - halfHeight,
                                   entry.rect[0] + halfWidth, entry.rect[1] + halfHeight};
            // Side 1 faces the other way.
            const Eva::EmUvRect uv = side == 1 ? Eva::EmUvRect{1.0f, 0.0f, 0.0f, 1.0f}
                                               : Eva::EmUvRect{0.0f, 0.0f, 1.0f, 1.0f};
            // The same colour at every corner tints the picture evenly.
            const uint32_t colors[Eva::kEmCornerCount] = {entry.color, entry.color, entry.color,
                                                          entry.color};
            Eva::EmDrawScreenRect(view, rect, uv, colors, 0.0f);
        }
    }
}

}  // namespace Prelk::Game::Menu
