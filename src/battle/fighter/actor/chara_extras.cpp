// The fighter's extras on its running frame: the external forces that push its hair and cloth,
// the secondary motion they push, its items (fighters 9 and 28: made at binding, dropped, taken
// back, worn and reset) and what its cancel boxes do to an opponent's projectile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "battle/action/collision_pool.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/base/unit.h"
#include "battle/fighter/body/bone_tweaks.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_hit.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/items/item_handling.h"
#include "battle/fighter/items/item_model.h"
#include "battle/fighter/extras/secondary.h"
#include "battle/fighter/extras/secondary_resource.h"
#include "data/tables/fighter_table.h"
#include "render/assets/em_model.h"

namespace Prelk::Game::Battle::Chara {

namespace {

using Game::Chara::MatrixFromFloats;

// An item over its model file, with the material set and texture list it draws with; a
// loader's set is copied for the item, the fighter's own set and list are shared.
int32_t AddItem(ItemCollection* items, int32_t kind, const Eva::EmRecordModel* model,
                Eva::EmMaterialSet* materials, const Eva::EmMaterialSet* loadedMaterials,
                Eva::EmTextureList* textures) {
    std::unique_ptr<ItemModel> itemModel = ItemModel::Create(model);
    ItemRecord record;
    record.kind = kind;
    record.materialSet = materials;
    if (loadedMaterials != nullptr && itemModel != nullptr)
        record.materialSet = itemModel->KeepMaterials(loadedMaterials);
    record.textureList = textures;
    return items->Add(record, std::move(itemModel));
}

// A cancel box's level is the record's free byte 27 and its reflect mode the condition byte 22,
// which cancel boxes never use against a fighter; the projectile box gives its level the same way.
CancelBoxAttributes ReadCancelAttributes(const Action::BoxRecord& record) {
    CancelBoxAttributes a;
    a.cancelLevel = static_cast<int8_t>(record.raw27);
    a.reflectMode = record.condition;
    a.attackId = record.attackId;
    return a;
}

// The fighter's world as its item handling sees it.
class ActorItemHost final : public IItemHandlingHost {
public:
    explicit ActorItemHost(Actor* actor) : actor_(actor) {}
    int32_t GetFighterId() const override { return actor_->Fields().charaId; }
    int32_t GetOpponentFighterId() const override {
        const Actor* other = actor_->GetOpponent();
        return other != nullptr ? other->Fields().charaId : -1;
    }
    int32_t GetPlayerIndex() const override { return actor_->Fields().playerIndex; }
    int32_t GetRegulation() const override { return actor_->GetRegulation(); }
    int32_t GetRuleVariant() const override {
        return ISystem::GetInstance()->GetSetup()->Block.Rule.Variant;
    }
    ItemCollection* GetItems() override { return actor_->GetItemCollection(); }
    void SetGimmickNodeState(int32_t node, int32_t state) override {
        actor_->SetGimmickNodeState(node, state);
    }
    Eva::EmVector4 GetPartPosition(int32_t part) const override {
        const float* p = actor_->GetPartPosition(part);
        return Eva::EmVector4{p[0], p[1], p[2], p[3]};
    }
    Eva::EmMatrix GetPartNodeWorldMatrix(int32_t part) const override {
        return actor_->GetPartNodeWorldMatrix(actor_->GetFacingPart(part));
    }
    bool IsBoneSwapHeld() const override { return actor_->IsBoneSwapHeld(); }
    void PlayFighterSound(int32_t id, int32_t flags, const float position[3]) override {
        const float at[4] = {position[0], position[1], position[2], 1.0f};
        actor_->PlayFighterSound(id, flags, at);
    }
    void ReportEvent(int32_t player, int32_t event) override {
        if (IGameManager* gm = ISystem::GetInstance()->GetGameManager())
            gm->ReportEvent(player, event);
    }

private:
    Actor* actor_;
};

// What reflection asks of the fighter F whose cancel box met the projectile P.
class ActorReflectHost final : public IReflectHost {
public:
    ActorReflectHost(Actor* fighter, Action::Actor* projectile)
        : fighter_(fighter), projectile_(projectile) {
        const float* p = projectile->GetPosition();
        for (int c = 0; c < 4; ++c) position_[c] = p[c];
    }
    void SetStateFlagBits(int32_t index, uint32_t bits) override {
        fighter_->SetStateFlagBits(index, bits);
    }
    bool GetStandingHitReaction(int32_t attackId, StandingHitReaction* out) const override {
        const Action::ActionFile* file = fighter_->GetActionFile();
        const uint8_t* table = file != nullptr ? file->GetHitTable(attackId) : nullptr;
        if (table == nullptr) return false;
        const Action::HitReactionEntry e = ReadHitEntry(table, 0);
        out->attackerGain = e.attackerGain;
        out->comboScore = e.comboScore;
        out->attackerHitStop = e.attackerHitStop;
        return true;
    }
    void AddSuperGauge(int32_t amount, int32_t flags) override {
        fighter_->AddSuperGauge(IntToFixed(amount), static_cast<uint32_t>(flags), 0);
    }
    void AddScore(int32_t player, int32_t score, int32_t flags) override {
        if (IGameManager* gm = ISystem::GetInstance()->GetGameManager())
            gm->AddScore(player, score, flags != 0);
    }
    void StartStopTimer(int32_t frames) override { fighter_->StartStopTimer(IntToFixed(frames)); }
    int32_t GetPlayerIndex() const override { return fighter_->GetPlayerIndex(); }
    int32_t GetProjectileFacing() const override { return projectile_->GetFacing(); }
    const float* GetProjectilePosition() const override { return position_; }
    void SignalEffect(int32_t signal, const float position[3]) override {
        HitEffectRequest request;
        for (int c = 0; c < 3; ++c) request.position[c] = position[c];
        request.position[3] = 1.0f;
        request.direction[1] = 1.0f;
        request.ownerPlayer = fighter_->GetPlayerIndex();
        request.ownerFacing = fighter_->GetFacing();
        request.owner = fighter_;
        PlayHitEffect(signal, request, 0, 0);
    }
    void PlayCommonSound(int32_t id, int32_t flags, const float position[3]) override {
        const float at[4] = {position[0], position[1], position[2], 1.0f};
        fighter_->PlayCommonSound(id, flags, at);
    }
    bool CreateReflectedProjectile(const ReflectRequest& request) override {
        auto* launcher =
            dynamic_cast<IProjectileLauncher*>(ISystem::GetInstance()->GetUnit(kUnitEffect));
        if (launcher == nullptr) return false;
        ProjectileReflect reflect;
        for (int c = 0; c < 4; ++c) reflect.position[c] = position_[c];
        reflect.player = fighter_->GetPlayerIndex();
        reflect.facing = request.facing;
        reflect.mode = request.kind;
        reflect.scaleBoost = FloatToFixed(request.scaleBoost);
        reflect.boxAttribute = fighter_->GetBoxAttribute();
        reflect.auxValue = fighter_->GetAuxValue();
        return launcher->ReflectProjectile(projectile_, reflect);
    }

private:
    Actor* fighter_;
    Action::Actor* projectile_;
    float position_[4] = {};
};

}  // namespace

// ---- Binding ----

void Actor::BindExtras(const BindSide& own) {
    ActorFields& f = fields_;
    // The costume resource's secondary motion, turned to this fighter's pose of the model.
    DetachSecondary();
    if (own.secondaryResource != nullptr && modelPose_ &&
        own.secondaryResource->GetModelView() != nullptr) {
        secondaryView_.reset(own.secondaryResource->GetModelView());
        // The hair and cloth swing in the drawn skeletal model when the fighter has one.
        Eva::EmModel* posed = rig_ ? rig_->GetModel() : nullptr;
        secondaryView_->AttachModel(posed, f.charaWorldMatrix);
        if (secondaryView_->GetAttachedModel() == nullptr)
            secondaryView_->Attach(modelPose_.get(), f.charaWorldMatrix);
        secondary_ = own.secondaryResource->GetSecondary();
    }
    f.secondaryMotion = secondary_;

    f.exForceLoaded = exForce_.Load(GetFighterCode(f.charaId), f.costumeId, this);
    f.exForceFrame = 0;
    f.exForceFrameCount = 0;
    if ((f.charaId == 37 || f.charaId == 38) && f.animators[0] != nullptr)
        f.exForceFrameCount = f.animators[0]->GetFrameCount();

    for (int32_t& ref : f.itemRefs) ref = -1;
    ItemCollection* items = itemCollection_;
    if (f.charaId == kItemFighterClaw) {
        f.itemKinds[0] = 22;
        f.itemKinds[1] = 31;
        f.itemValueMax[0] = IntToFixed(100);
        f.itemValueMax[1] = IntToFixed(150);
        for (int i = 0; i < 2; ++i) f.itemValue[i] = f.itemValue2[i] = f.itemValueMax[i];
        if (items != nullptr) {
            const bool second = f.costumeId != 0;
            f.itemRefs[0] = AddItem(items, second ? kItemSiv02Claw : kItemSiv01Claw, f.extraModelA,
                                    f.modelMaterials, nullptr, GetTextureListObject());
            f.itemRefs[1] = AddItem(items, second ? kItemSiv02Mask : kItemSiv01Mask, f.extraModelB,
                                    f.modelMaterials, nullptr, GetTextureListObject());
        }
    } else if (f.charaId == kItemFighterKnife) {
        f.itemKinds[0] = 22;
        f.itemValue[0] = f.itemValue2[0] = f.itemValueMax[0] = 0;
        if (items != nullptr) {
            // One knife for the battle: a second fighter 28 shares the first one's.
            int32_t knife = -1;
            for (int32_t i = 0; i < items->GetCount() && knife < 0; ++i)
                if (items->GetItem(i)->GetKind() == kItemPexKnife) knife = i;
            if (knife < 0) {
                ItemResources resources;
                Loader::GetInstance()->GetItemResources(&resources);
                knife = AddItem(
                    items, kItemPexKnife, resources.Model ? resources.Model->GetModel() : nullptr,
                    nullptr, resources.Material ? resources.Material->GetMaterialSet() : nullptr,
                    resources.Textures ? resources.Textures->GetTextureList() : nullptr);
                if (placedItemIndex_ != nullptr) *placedItemIndex_ = knife;
            }
            f.itemRefs[0] = placedItemIndex_ != nullptr ? *placedItemIndex_ : knife;
        }
    }
}

// ---- Secondary motion and external forces ----

void Actor::DetachModelView::operator()(Game::Chara::SecondaryModelView* view) const {
    view->Attach(nullptr, nullptr);
}

void Actor::DetachSecondary() {
    secondaryView_.reset();
    secondary_ = nullptr;
    fields_.secondaryMotion = nullptr;
}

void Actor::UpdateSecondary() {
    ActorFields& f = fields_;
    if (f.members.secondaryReset != 0) {
        SettleSecondary();
        f.members.secondaryReset = 0;
        return;
    }
    if (!secondary_) return;
    secondary_->Update(static_cast<float>(f.members.secondaryStep) / 65536.0f / 60.0f);
    secondary_->UpdateRoots(secondaryView_.get(), false);
}

void Actor::SettleSecondary() {
    if (!secondary_) return;
    secondary_->ResetToPose();
    for (int i = 0; i < 30; ++i) secondary_->Update(1.0f / 60.0f);
    secondary_->UpdateRoots(secondaryView_.get(), false);
}

void Actor::ApplyExternalForces() {
    ActorFields& f = fields_;
    Eva::EmAnimator* animator = f.currentBodyAnimator;
    if (f.exForceLoaded == 0 || animator == nullptr || !exForce_.Poll()) return;
    int32_t entry = animator->GetSelected();
    const int32_t index = f.members.bodyAnimatorIndex;
    if (index < 0 || index > 2) {
        if (index == 7 + 2 * f.playerIndex)
            entry += 200;
        else if (index == 8 + 2 * f.playerIndex)
            entry += 212;
        else
            return;
    }
    int32_t frame = static_cast<int32_t>(animator->GetFrame()) & 0xFFFF;
    if (f.charaId == 37 || f.charaId == 38) {
        ISystem* system = ISystem::GetInstance();
        const int32_t state = system->GetFlowState();
        if (state != 9 && (state != 5 || system->GetResult()->matchWinner == f.playerIndex)) {
            if (entry >= 0) entry = 0;
            if (++f.exForceFrame >= f.exForceFrameCount) f.exForceFrame = 0;
        }
        frame = f.exForceFrame;
    }
    Game::Chara::ForceElement forces[Game::Chara::kExForceCapacity] = {};
    exForce_.Evaluate(entry, frame, forces, Game::Chara::kExForceCapacity);
    if (!secondary_) return;
    const int32_t count = std::min(exForce_.GetElementCount(entry), Game::Chara::kExForceCapacity);
    for (int32_t i = 0; i < count; ++i) {
        if (forces[i].partMask == 0) {
            secondary_->AddExternalForce(forces[i], -1);
            continue;
        }
        for (int32_t part = 0; part < 16; ++part)
            if ((forces[i].partMask & (1u << part)) != 0)
                secondary_->AddExternalForce(forces[i], part);
    }
}

void Actor::SaveSecondary(std::vector<uint8_t>* out) const {
    out->clear();
    if (!secondary_) return;
    out->resize(secondary_->GetMementoSize());
    uint8_t* cursor = out->data();
    secondary_->SaveMemento(&cursor);
}

void Actor::RestoreSecondary(const std::vector<uint8_t>& in) {
    if (!secondary_ || in.empty() || in.size() != secondary_->GetMementoSize()) return;
    const uint8_t* cursor = in.data();
    secondary_->RestoreMemento(&cursor);
}

// ---- Items ----

Eva::EmMatrix Actor::GetPartNodeWorldMatrix(int32_t part) const {
    const int32_t node = part >= 0 && part < kPartCount ? fields_.partNodeIndex[part] : -1;
    Eva::EmMatrix out;
    const float* local = PoseNodeMatrix(node);
    return EmMatrixMultiply(out, MatrixFromFloats(local),
                            MatrixFromFloats(fields_.charaWorldMatrix));
}

bool Actor::IsBoneSwapHeld() const {
    const ActorFields& f = fields_;
    const bool playsOther =
        f.playerIndex >= 0 && f.playerIndex < 2 && GetEngine() != f.actionEngines[f.playerIndex];
    return ComputeBoneSwap(f.mirrored, playsOther, GetScriptFlags2());
}

template <class Op>
void Actor::RunItemHandling(Op op) {
    ActorFields& f = fields_;
    ActorItemHost host(this);
    ItemHandling handling(&host);
    ItemHandlingFields& h = handling.Fields();
    for (int i = 0; i < 2; ++i) {
        h.itemStock[i] = f.itemStock[i];
        h.itemKinds[i] = f.itemKinds[i];
        h.itemValue[i] = f.itemValue[i];
        h.itemValue2[i] = f.itemValue2[i];
        h.itemValueMax[i] = f.itemValueMax[i];
        h.itemRefs[i] = f.itemRefs[i];
    }
    h.itemRegenDelay = f.members.itemRegainDelay;
    h.actionVariantSet = f.actionVariantSet;
    h.actionVariantSetDefault = f.actionVariantSetDefault;
    op(handling);
    for (int i = 0; i < 2; ++i) {
        f.itemStock[i] = h.itemStock[i];
        f.itemValue[i] = h.itemValue[i];
        f.itemValue2[i] = h.itemValue2[i];
    }
    f.members.itemRegainDelay = h.itemRegenDelay;
    f.actionVariantSet = h.actionVariantSet;
    f.actionVariantSetDefault = h.actionVariantSetDefault;
}

void Actor::DropItem(int32_t side, bool throwAway) {
    RunItemHandling([&](ItemHandling& h) { h.DropItem(side, throwAway); });
}

void Actor::RetakeItem(int32_t side, bool withSound, bool withNotice) {
    RunItemHandling([&](ItemHandling& h) { h.RetakeItem(side, withSound, withNotice); });
}

void Actor::WearItems(int32_t amount, uint32_t flags) {
    lastItemWear_ = amount;
    RunItemHandling([&](ItemHandling& h) { h.WearItems(amount, flags); });
}

void Actor::ResetItems() {
    RunItemHandling([](ItemHandling& h) { h.ResetItems(); });
}

void Actor::UpdateItemSounds() {
    RunItemHandling([](ItemHandling& h) { h.UpdateItemSounds(); });
}

void Actor::PickUpItem(int32_t side) {
    const ActorFields& f = fields_;
    if (side < 0 || side > 1 || itemCollection_ == nullptr) return;
    const impl::Item* item = itemCollection_->GetItem(f.itemRefs[side]);
    if (item == nullptr || !item->IsOnFloor()) return;
    if (f.charaId == kItemFighterClaw) {
        RetakeItem(side, false, false);
    } else if (f.charaId == kItemFighterKnife) {
        // The knife is picked up only where it can be seen lying: not while the fight is faded
        // out.
        if (!item->IsOnFloorAndShown()) return;
        const Actor* other = GetOpponent();
        if (other != nullptr && other->Fields().charaId == kItemFighterKnife &&
            other->GetItemStock(side) != 0)
            return;
        RetakeItem(side, true, false);
    }
}

namespace {
// Items are dropped toward the stage's back line (z -0.55) and the body point stands at about a
// metre, so only the distance along x can ever come within these short reaches.
constexpr float kClawPickUpReach = 0.25f;
constexpr float kClawNearReach = 0.625f;
constexpr float kKnifeNearReach = 0.5f;
constexpr float kKnifeNearReachLater = 0.75f;
constexpr int32_t kClawNearRegulation = 5;
constexpr int32_t kKnifeNearRegulation = 2;

// A fighter picks an item up by walking over it: in a movement state with its feet on the
// floor, not in the air, a reaction or a scripted pose.
bool CanPickUpIn(int32_t stateKind) {
    return stateKind >= ToInt(StateKind::Stand) && stateKind <= ToInt(StateKind::Move) &&
           stateKind != ToInt(StateKind::Jump);
}
}  // namespace

// The distance along x from the body point to the fighter's own item of that side while it
// lies on the floor and the fighter does not hold it; null when there is no such item.
const impl::Item* Actor::LyingItem(int32_t side, float* distance) const {
    const ActorFields& f = fields_;
    if (side < 0 || side > 1 || itemCollection_ == nullptr) return nullptr;
    if (f.charaId != kItemFighterClaw && f.charaId != kItemFighterKnife) return nullptr;
    const impl::Item* item = itemCollection_->GetItem(f.itemRefs[side]);
    if (item == nullptr || !item->IsOnFloor() || f.itemStock[side] != 0) return nullptr;
    float at[3];
    item->GetPosition(at);
    *distance = std::fabs(at[0] - GetPartPosition(25)[0]);
    return item;
}

float Actor::KnifeReach() const {
    return fields_.regulation >= kKnifeNearRegulation ? kKnifeNearReachLater : kKnifeNearReach;
}

bool Actor::IsItemNear(int32_t side) const {
    float distance = 0.0f;
    const impl::Item* item = LyingItem(side, &distance);
    if (item == nullptr) return false;
    if (fields_.charaId == kItemFighterKnife)
        return item->IsOnFloorAndShown() && distance <= KnifeReach();
    return distance <= kClawNearReach;
}

void Actor::UpdateItemProximity() {
    ActorFields& f = fields_;
    if (f.charaId != kItemFighterClaw && f.charaId != kItemFighterKnife) return;
    f.hit.fighterFlags &= ~1u;
    for (int32_t side = 0; side < 2; ++side) {
        float distance = 0.0f;
        if (LyingItem(side, &distance) == nullptr) continue;
        if (f.charaId == kItemFighterKnife) {
            if (distance <= KnifeReach()) f.hit.fighterFlags |= 1u;
            continue;
        }
        if (f.itemValue[side] != 0) continue;
        if (f.regulation >= kClawNearRegulation && distance <= kClawNearReach)
            f.hit.fighterFlags |= 1u;
        if (distance <= kClawPickUpReach && CanPickUpIn(f.stateKind)) PickUpItem(side);
    }
}

// ---- Projectile reflection ----

int32_t Actor::ReflectProjectile(const BoxEntry* cancelBox, const BoxEntry* projectileBox) {
    if (cancelBox == nullptr || projectileBox == nullptr || cancelBox->data == nullptr ||
        projectileBox->data == nullptr || projectileBox->data->actor == nullptr)
        return 0;
    ActorReflectHost host(this, projectileBox->data->actor);
    return Chara::ReflectProjectile(ReadCancelAttributes(cancelBox->data->record),
                                    ReadCancelAttributes(projectileBox->data->record),
                                    &fields_.events.projectileBoost, &host);
}

}  // namespace Prelk::Game::Battle::Chara
