// The fighter's side of its items and of projectile reflection: the item stock and durability
// values, dropping, retaking and wearing items, the item sounds, the round reset, and what a
// cancel box does to an opponent projectile it meets (absorb it, or send a new one back).
// The fighter's world (sounds, gimmick nodes, part matrices, the game manager, the effect units)
// is reached through a host interface; the fighter actor runs it over its own item words
// (chara_extras.cpp).
#pragma once

#include <cstdint>

#include "battle/fighter/items/item.h"

namespace Prelk::Game::Battle::Chara {

inline constexpr int32_t kItemFighterClaw = 9;    // claw and mask
inline constexpr int32_t kItemFighterKnife = 28;  // knife

class IItemHandlingHost {
public:
    virtual ~IItemHandlingHost() = default;
    virtual int32_t GetFighterId() const = 0;
    virtual int32_t GetOpponentFighterId() const = 0;
    virtual int32_t GetPlayerIndex() const = 0;
    virtual int32_t GetRegulation() const = 0;
    virtual int32_t GetRuleVariant() const = 0;
    virtual ItemCollection* GetItems() = 0;  // null when the battle has none
    virtual void SetGimmickNodeState(int32_t node, int32_t state) = 0;
    virtual Eva::EmVector4 GetPartPosition(int32_t part) const = 0;
    // The world matrix of the model node of the facing part of `part`.
    virtual Eva::EmMatrix GetPartNodeWorldMatrix(int32_t part) const = 0;
    // The bone swap of the bone tweaks, which keeps a dropped knife from being turned.
    virtual bool IsBoneSwapHeld() const { return false; }
    virtual void PlayFighterSound(int32_t id, int32_t flags, const float position[3]) = 0;
    virtual void ReportEvent(int32_t player, int32_t event) = 0;
};

// Values are 16.16 fixed point.
struct ItemHandlingFields {
    int32_t itemStock[2] = {};
    int32_t itemKinds[2] = {};  // the part each item is attached to
    int32_t itemValue[2] = {};
    int32_t itemValue2[2] = {};
    int32_t itemValueMax[2] = {};
    int32_t itemRefs[2] = {-1, -1};
    int32_t itemRegenDelay = 0;
    int32_t actionVariantSet = 0;
    int32_t actionVariantSetDefault = 0;
};

class ItemHandling {
public:
    explicit ItemHandling(IItemHandlingHost* host) : host_(host) {}
    ItemHandlingFields& Fields() { return f_; }
    const ItemHandlingFields& Fields() const { return f_; }

    // Sides outside 0..1 are ignored (the stock reads 0).
    int32_t GetItemStock(int32_t side) const;
    void DropItem(int32_t side, bool throwAway);
    void RetakeItem(int32_t side, bool withSound, bool withNotice);
    void WearItems(int32_t amount, uint32_t flags);
    void ResetItems();
    void UpdateItemSounds();

private:
    impl::Item* FindItem(int32_t side) const;
    int32_t GimmickNode(int32_t side) const;
    void PlayAtItem(int32_t sound, const impl::Item* item);

    IItemHandlingHost* host_;
    ItemHandlingFields f_;
};

// ---- Projectile reflection ----

// The parts of a box's attribute record reflection reads.
struct CancelBoxAttributes {
    int8_t cancelLevel = 0;
    int8_t reflectMode = 0;  // 0 absorb, 1 to 3 reflect
    int32_t attackId = -1;
};

// Entry 0 (standing hit) of a hit reaction table.
struct StandingHitReaction {
    int32_t attackerGain = 0;
    int32_t comboScore = 0;
    int32_t attackerHitStop = 0;
};

// What the new projectile is made from: the projectile's launch record, facing flipped.
struct ReflectRequest {
    int32_t facing = 0;
    int32_t kind = 1;
    float scaleBoost = 0.0f;  // added to scaleA and scaleB
};

class IReflectHost {
public:
    virtual ~IReflectHost() = default;
    virtual void SetStateFlagBits(int32_t index, uint32_t bits) = 0;
    // False when the attack id names no reaction table.
    virtual bool GetStandingHitReaction(int32_t attackId, StandingHitReaction* out) const = 0;
    virtual void AddSuperGauge(int32_t amount, int32_t flags) = 0;
    virtual void AddScore(int32_t player, int32_t score, int32_t flags) = 0;
    virtual void StartStopTimer(int32_t frames) = 0;
    virtual int32_t GetPlayerIndex() const = 0;
    virtual int32_t GetProjectileFacing() const = 0;
    virtual const float* GetProjectilePosition() const = 0;
    // Visual effects 310 (absorbed) or 311 (reflected) at the projectile; nothing without the unit.
    virtual void SignalEffect(int32_t signal, const float position[3]) = 0;
    virtual void PlayCommonSound(int32_t id, int32_t flags, const float position[3]) = 0;
    // Creates the fighter's new projectile; false without the effect unit.
    virtual bool CreateReflectedProjectile(const ReflectRequest& request) = 0;
};

// 1 when the cancel happens: absorbed (`projectileBoost` + 1, at most 7) or reflected.
int32_t ReflectProjectile(const CancelBoxAttributes& cancelBox,
                          const CancelBoxAttributes& projectileBox, int32_t* projectileBoost,
                          IReflectHost* host);

}  // namespace Prelk::Game::Battle::Chara
