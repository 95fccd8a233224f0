/*
 * Keeps a fighter's two item slots in step across three places: the stock and value words, the
 * gimmick node that stands for the slot, and the item object in the host's collection. Wear takes
 * a slot's value down and, once it is used up, goes through the drop path, which clears the words
 * and may throw the item. The round reset reuses the same drop and retake paths by fighter id.
 * Item sounds at landing are found by polling the items' transition, not by a callback. Projectile
 * reflection at the end shares none of this state and works through its own host.
 */
#include "battle/fighter/items/item_handling.h"

namespace Prelk::Game::Battle::Chara {

namespace {
constexpr int32_t kOne = 65536;
// Under these regulations WearItems raises small amounts to 5.0 and sets itemValue2 about 5 %
// above the remaining value instead of about 1 %.
bool IsHardRegulation(int32_t r) {
    return r == 7 || r == 9 || r == 11 || r == 13 || r == 15;
}
}  // namespace

int32_t ItemHandling::GetItemStock(int32_t side) const {
    return side >= 0 && side < 2 ? f_.itemStock[side] : 0;
}

// Does not check `side`, so callers pass 0 or 1 only. A slot whose reference is still -1 yields
// null, as does a battle without items.
impl::Item* ItemHandling::FindItem(int32_t side) const {
    ItemCollection* items = host_->GetItems();
    return items != nullptr ? items->GetItem(f_.itemRefs[side]) : nullptr;
}

// The knife fighter's slots use nodes 0 and 1, other fighters' use 4 and 5: side 1 of the claw
// fighter is node 5.
int32_t ItemHandling::GimmickNode(int32_t side) const {
    return host_->GetFighterId() == kItemFighterKnife ? side : side + 4;
}

void ItemHandling::PlayAtItem(int32_t sound, const impl::Item* item) {
    float position[3];
    item->GetPosition(position);
    host_->PlayFighterSound(sound, 0, position);
}

void ItemHandling::DropItem(int32_t side, bool throwAway) {
    if (side < 0 || side > 1) return;
    // Read before the stock is cleared: only a slot that was held may throw its item, so a
    // repeated drop clears the words and the node but sends no second throw.
    const int32_t had = GetItemStock(side);
    f_.itemStock[side] = 0;
    f_.itemValue[side] = 0;
    f_.itemValue2[side] = 0;
    host_->SetGimmickNodeState(GimmickNode(side), -1);
    const int32_t fighter = host_->GetFighterId();
    impl::Item* item = had != 0 ? FindItem(side) : nullptr;
    if (item != nullptr) {
        const Eva::EmVector4 c = host_->GetPartPosition(25);
        float x = 0.0f;
        if (host_->GetRuleVariant() == 3) {
            // This variant ignores the distance from the centre: the item lands at 2 or -2 on the
            // fighter's own side, and x = 0 counts as the negative side.
            x = c.x > 0.0f ? 2.0f : -2.0f;
        } else {
            // Near the centre the step crosses it: x = 1.0 gives -0.5, and x = 0 gives -1.5.
            x = c.x < 0.0f ? c.x + 1.5f : c.x - 1.5f;  // 1.5 toward the stage centre
        }
        const float z = -0.55f;
        if (fighter == kItemFighterKnife && throwAway) {
            Eva::EmMatrix m = host_->GetPartNodeWorldMatrix(f_.itemKinds[side]);
            // Row 3, the translation, is left alone, so the knife turns in place.
            if (!host_->IsBoneSwapHeld()) {
                // Half round about y: x and z axes reversed.
                for (int c2 = 0; c2 < 3; ++c2) {
                    m.m[0][c2] = -m.m[0][c2];
                    m.m[2][c2] = -m.m[2][c2];
                }
            }
            // Start matrix, arc and target are all set before the throw command, because the
            // flight is worked out from them.
            item->AttachToHand(m);
            item->SetArcHeight(1.0f);
            item->SetSpinTurns(7.0f);
            item->SetGravity(9.8f);
            item->SetTarget(x, 0.02f, z);
            item->SetCommand(kItemCommandThrow);
            PlayAtItem(61, item);
        } else if (fighter == kItemFighterClaw && throwAway) {
            item->AttachToHand(host_->GetPartNodeWorldMatrix(f_.itemKinds[side]));
            item->SetArcHeight(1.0f);
            // The two sides fly differently: side 0 spins 7 turns and ends at height 0.3, side 1
            // turns once and ends at 0. Their throw sounds differ too, 60 and 63.
            item->SetSpinTurns(side == 0 ? 7.0f : 1.0f);
            item->SetGravity(9.8f);
            item->SetTarget(x, side == 0 ? 0.3f : 0.0f, z);
            item->SetCommand(kItemCommandThrow);
            PlayAtItem(side == 0 ? 60 : 63, item);
        }
    }
    // Outside the item check, so the variant falls back to 0 even when the slot was already empty
    // or no item was found.
    if (fighter == kItemFighterKnife) {
        f_.actionVariantSet = 0;
        f_.actionVariantSetDefault = 0;
    }
}

void ItemHandling::RetakeItem(int32_t side, bool withSound, bool withNotice) {
    if (side < 0 || side > 1) return;
    const int32_t had = GetItemStock(side);
    f_.itemStock[side] = 1;
    f_.itemValue[side] = f_.itemValue2[side] = f_.itemValueMax[side];
    host_->SetGimmickNodeState(GimmickNode(side), 0);
    const int32_t fighter = host_->GetFighterId();
    // The take-back command goes out only if the slot was empty. Retaking a held item just refills
    // both values to the maximum.
    impl::Item* item = had == 0 ? FindItem(side) : nullptr;
    if (item != nullptr) {
        item->SetCommand(kItemCommandTakeBack);
        if (fighter == kItemFighterKnife) f_.actionVariantSet = f_.actionVariantSetDefault = 1;
    }
    if (withSound) {
        const Eva::EmMatrix m = host_->GetPartNodeWorldMatrix(f_.itemKinds[side]);
        // The sound comes from the translation row of the part the item is attached to, not from
        // where the item lay.
        const float position[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
        if (fighter == kItemFighterClaw) {
            host_->PlayFighterSound(side == 0 ? 62 : 65, 0, position);
        } else if (fighter == kItemFighterKnife) {
            host_->PlayFighterSound(60, 0, position);
        }
    }
    if (withNotice) host_->ReportEvent(host_->GetPlayerIndex(), 5);
}

void ItemHandling::WearItems(int32_t amount, uint32_t flags) {
    // Leaves before anything changes, so such a hit does not restart the regeneration delay
    // either.
    if (host_->GetFighterId() == kItemFighterKnife && (flags & 0x100u) != 0) return;
    const bool hard = IsHardRegulation(host_->GetRegulation());
    if (hard && amount < 5 * kOne) amount = 5 * kOne;
    const int64_t k = hard ? 68812 : 66191;
    for (int32_t i = 0; i < 2; ++i) {
        if (GetItemStock(i) == 0) continue;
        f_.itemValue[i] -= amount;
        if (f_.itemValue[i] > 0) {
            // The product needs 64 bits: 95.0 is 6225920, and times 68812 it is far beyond 32
            // bits. The result is about 99.75, then capped at the maximum.
            const int64_t regained = (int64_t{f_.itemValue[i]} * k) >> 16;
            f_.itemValue2[i] = static_cast<int32_t>(
                regained < f_.itemValueMax[i] ? regained : int64_t{f_.itemValueMax[i]});
        } else {
            // Reached at exactly 0 as well as below it; DropItem zeroes both values, so no
            // negative value stays behind.
            DropItem(i, true);
        }
    }
    // Restarted at 60.0 by each wear, not added up, and also when neither slot is held.
    f_.itemRegenDelay = 60 * kOne;
}

void ItemHandling::ResetItems() {
    const int32_t fighter = host_->GetFighterId();
    for (int32_t i = 0; i < 2; ++i) {
        if (fighter == kItemFighterClaw) {
            RetakeItem(i, false, false);
        } else if (fighter == kItemFighterKnife) {
            DropItem(i, false);
        }
    }
    f_.itemRegenDelay = 0;
}

void ItemHandling::UpdateItemSounds() {
    const int32_t fighter = host_->GetFighterId();
    // Both fighters of a mirror match of the knife fighter share one knife: player 1 leaves
    // its landing sound to player 0 so it plays once.
    if (fighter == kItemFighterKnife && host_->GetPlayerIndex() == 1 &&
        host_->GetOpponentFighterId() == kItemFighterKnife) {
        return;
    }
    for (int32_t i = 0; i < 2; ++i) {
        const impl::Item* item = FindItem(i);
        // Transition 3 is the landing and lasts one step of the collection. Nothing here remembers
        // a played sound, so a second call in the same step would repeat it.
        if (item == nullptr || item->GetTransition() != 3) continue;
        if (fighter == kItemFighterClaw) {
            PlayAtItem(i == 0 ? 61 : 64, item);
        } else if (fighter == kItemFighterKnife) {
            PlayAtItem(63, item);
        }
    }
}

int32_t ReflectProjectile(const CancelBoxAttributes& a, const CancelBoxAttributes& b,
                          int32_t* projectileBoost, IReflectHost* host) {
    // Equal levels cancel: 2 against 2 goes on, 1 against 2 returns 0 before the host is touched.
    if (a.cancelLevel < b.cancelLevel) return 0;
    const int32_t mode = a.reflectMode;
    for (int32_t i = 0; i < 3; ++i) host->SetStateFlagBits(i, 2);
    StandingHitReaction e;
    // An attack id that names no reaction table gives no gauge, score or stop.
    if (host->GetStandingHitReaction(a.attackId, &e)) {
        host->AddSuperGauge(e.attackerGain, 0);
        host->AddScore(host->GetPlayerIndex(), e.comboScore, 0);
        host->StartStopTimer(e.attackerHitStop);
    }
    const float* position = host->GetProjectilePosition();
    host->SignalEffect(mode == 0 ? 310 : 311, position);
    host->PlayCommonSound(mode == 0 ? 195 : 194, 0, position);
    if (mode == 0) {
        // The boost stops at 7, and a null pointer just skips the count.
        if (projectileBoost != nullptr && *projectileBoost < 7) ++*projectileBoost;
    } else {
        ReflectRequest request;
        // Facing is 0 or 1, so subtracting from 1 turns it round.
        request.facing = 1 - host->GetProjectileFacing();
        request.kind = mode == 2 ? 2 : 1;
        request.scaleBoost = mode == 3 ? 0.1f : 0.0f;
        host->CreateReflectedProjectile(request);
    }
    return 1;
}

}  // namespace Prelk::Game::Battle::Chara
