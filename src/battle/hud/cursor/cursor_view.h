// The cursors: per player a cursor that follows the fighter with a label, and two item cursors
// (a weapon marker with a label, or a knife marker) for the items the fighter has in play. Each
// is placed every frame at the screen position it was given; the item cursors are drawn first,
// the player cursors over them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"

namespace Prelk::Game::Battle::Hud::Cursor {

inline constexpr int32_t kPlayerShift = 16;
// Layer bits of player 0 (player 1: shifted up 16 bits): the player cursor, item slots 0 and 1.
inline constexpr uint32_t CharaLayer(int32_t player) {
    return 1u << (kPlayerShift * player);
}
inline constexpr uint32_t ItemLayer(int32_t player, int32_t slot) {
    return (1u << (slot + 1)) << (kPlayerShift * player);
}
inline constexpr uint32_t kItemGroup = 0x60006;
inline constexpr uint32_t kCharaGroup = 0x10001;
// Sort keys of the two passes (layer, group, sub-group, order): items, then players over them.
inline constexpr uint32_t kItemPassKey[4] = {3, 33, 12, 0};
inline constexpr uint32_t kCharaPassKey[4] = {3, 33, 12, 1};
// Item cursor kinds.
inline constexpr int32_t kWeaponMarker = 0;
inline constexpr int32_t kKnifeMarker = 1;

// What both cursor kinds share: the label from the text package, the screen position, and
// whether the followed point can be placed at all.
class Marker : public Control {
public:
    Marker(std::shared_ptr<Sprite::Factory> factory, std::shared_ptr<Sprite::Factory> text,
           DrawList* drawList, uint32_t layer);

    void Stop() override;
    void SetLabelFrame(int32_t frame) { labelFrame_ = frame; }
    int32_t GetLabelFrame() const { return labelFrame_; }
    // Normalised device coordinates, -1..1 on both axes.
    void SetPosition(float x, float y) {
        x_ = x;
        y_ = y;
    }
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    // A point behind the camera is not drawn until it comes back in front.
    void SetInView(bool inView) { inView_ = inView; }
    bool IsInView() const { return inView_; }
    SingleNodeControl* GetLabel() const { return label_.get(); }

protected:
    // The label's start, required by both kinds.
    bool StartLabel() { return label_ != nullptr && label_->Start() != 0; }
    // Places the node with the motion's transform on the marker's screen position; the label
    // takes the same transform when it is shown.
    void Place(Eva::EmSpriteNode* node, Eva::EmSpriteActionPlayer* motion, bool withLabel,
               bool setFrame);

    std::unique_ptr<SingleNodeControl> label_;
    int32_t labelFrame_ = 0;
    float x_ = 0.0f;
    float y_ = 0.0f;
    bool inView_ = true;
};

// A player's cursor: the node "player" moved by the action "player_act".
class Chara final : public Marker {
public:
    Chara(std::shared_ptr<Sprite::Factory> factory, std::shared_ptr<Sprite::Factory> text,
          DrawList* drawList, uint32_t layer);
    uint32_t Start() override;
    void Update() override;
    Eva::EmSpriteNode* GetNode() const { return node_.get(); }

private:
    NodeHandle node_;
    PlayerHandle motion_;
};

// An item's cursor: "weapon" moved by "weapon_act" with a label, or "knife" moved by
// "knife_act" without one.
class Item final : public Marker {
public:
    Item(std::shared_ptr<Sprite::Factory> factory, std::shared_ptr<Sprite::Factory> text,
         DrawList* drawList, uint32_t layer);
    uint32_t Start() override;
    void Update() override;
    // A running cursor restarts with the new kind's node.
    void SetKind(int32_t kind);
    int32_t GetKind() const { return kind_; }
    Eva::EmSpriteNode* GetWeaponNode() const { return weapon_.get(); }
    Eva::EmSpriteNode* GetKnifeNode() const { return knife_.get(); }

private:
    NodeHandle weapon_;
    NodeHandle knife_;
    PlayerHandle weaponMotion_;
    PlayerHandle knifeMotion_;
    int32_t kind_ = kWeaponMarker;
};

class View final : public ControlView {
public:
    View(std::shared_ptr<Sprite::Factory> cursor, std::shared_ptr<Sprite::Factory> text);
    ~View() override;

    // Marks the view started; the cursors start when they are shown.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render() override;

    void UpdateView() override;
    DisplayMasks& GetDisplayMasks() override { return masks_; }

    // Whatever runs before each update (the unit follows the battle there).
    using BeforeUpdate = void (*)(View* view, void* context);
    void SetBeforeUpdate(BeforeUpdate hook, void* context) {
        beforeUpdate_ = hook;
        beforeContext_ = context;
    }

    // Players other than 0 and 1 and item slots other than 0 and 1 do nothing (false, null).
    void ShowChara(int32_t player, int32_t labelFrame);
    void HideChara(int32_t player);
    bool IsCharaShown(int32_t player) const;
    void SetCharaPosition(int32_t player, float x, float y);
    void SetCharaInView(int32_t player, bool inView);
    bool ShowItem(int32_t player, uint32_t slot, bool knife, int32_t labelFrame);
    bool HideItem(int32_t player, uint32_t slot);
    bool IsItemShown(int32_t player, uint32_t slot) const;
    bool SetItemLabelFrame(int32_t player, uint32_t slot, int32_t frame);
    bool SetItemPosition(int32_t player, uint32_t slot, float x, float y);
    bool SetItemInView(int32_t player, uint32_t slot, bool inView);
    void SetMask(int32_t index, bool visible, uint32_t bits) { masks_.Set(index, visible, bits); }

    Chara* GetChara(int32_t player) const;
    Item* GetItem(int32_t player, uint32_t slot) const;

private:
    struct Player {
        std::unique_ptr<Chara> chara;
        std::array<std::unique_ptr<Item>, 2> items;
    };
    std::array<Player, 2> players_;
    DisplayMasks masks_;
    BeforeUpdate beforeUpdate_ = nullptr;
    void* beforeContext_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Hud::Cursor
