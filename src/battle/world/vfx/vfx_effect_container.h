// The container every effect kind keeps its effects in: a fixed pool of slots found free from a
// rotating cursor, the live effects chained between a head and a tail sentinel in the order they
// started, and the container operations that walk that chain (visibility, owner stops, clears,
// the update that drops finished effects, kills by id), the start's owner and unique-emitter
// rules, the owner index of a bank and the draw that puts the scene's world matrix back.
// Objects, particles and traces each add only what differs: their effects, handles, elements,
// draws and snapshots.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_effect_chain.h"
#include "battle/world/vfx/vfx_resource.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {
class EmMaterialSet;
}

namespace Prelk::Game::Battle::Vfx {

// The sort groups effects draw in by blend kind and material (the render-pass groups).
inline constexpr uint32_t kGroupBgVfx = 7;
inline constexpr uint32_t kGroupAfterVfx = 32;
inline constexpr uint32_t kGroupVfxBg = 16;
inline constexpr uint32_t kGroupVfx = 24;
inline constexpr uint32_t kGroupLowRez = 26;
inline constexpr uint32_t kGroupLowRezSmoke = 27;

// The group of a particle or trace: its record's blend kind (2 also raises render-pass effect
// flag 2), else its first material's low-resolution flags, else the plain effects' group.
uint32_t ChooseEffectGroup(const EffectRecord* record, const Eva::EmMaterialSet* materials);
// The group of an object: its record's blend kind alone (2 also raises effect flag 2).
uint32_t ChooseObjectGroup(const EffectRecord* record);

// A material set of one unnamed material made for `program`, the stand-in of elements without
// a set of their own; null when it cannot be made.
Eva::EmMaterialSet* MakeDefaultMaterials(const char* program);

// The bank's owner index of a resource: the set-up's stage for the stage bank, the fighter of
// the resource player's block for a fighter bank (-1 for another player), 0 for the common bank.
int32_t EffectOwnerIndex(const BattleSetup& setup, uint32_t resourceId, int32_t resourcePlayer);

// T is the effect class; Next and Prev its chain links.
template <class T, T* T::*Next, T* T::*Prev>
class EffectContainer : public IContainer {
public:
    void SetBattleSetup(const BattleSetup* setup) override {
        if (setup != nullptr) setup_ = *setup;
    }
    void SetVisibleByFlags(uint32_t mask, bool visible) override {
        Chain::SetVisibleByFlags(&head_, &tail_, mask, visible);
    }
    void StopByOwner(uint32_t bits, const Action::Actor* owner, int32_t attachment) override {
        Chain::StopByOwner(&head_, &tail_, bits, owner, attachment);
    }
    void ClearTransient() override {
        Chain::ClearTransient(&head_, &tail_);
        if (clearTransientRewinds_) cursor_ = 0;
    }
    void ClearAll() override {
        Chain::KillAll(&head_, &tail_);
        cursor_ = 0;
    }
    void UpdateAll(const Eva::EmCamera* camera) override {
        Chain::UpdateAll(&head_, &tail_, camera);
    }
    void KillById(uint32_t resourceId, int32_t ownerPlayer, int32_t flag) override {
        Chain::KillById(&head_, &tail_, resourceId, ownerPlayer, flag);
    }

    uint32_t GetCapacity() const { return static_cast<uint32_t>(pool_.size()); }
    uint32_t GetCursor() const { return cursor_; }
    uint32_t GetActiveCount() const { return Chain::Count(&head_, &tail_); }
    T* GetSlot(uint32_t slot) { return slot < pool_.size() ? pool_[slot].get() : nullptr; }
    // The active effects in the order they started.
    T* GetFirst() const { return head_.*Next != &tail_ ? head_.*Next : nullptr; }
    T* GetNext(const T* t) const { return t->*Next != &tail_ ? t->*Next : nullptr; }

protected:
    using Chain = EffectChain<T, Next, Prev>;
    using Slots = EffectSlots<T>;

    // `clearTransientRewinds`: ClearTransient puts the cursor back at 0 (objects leave it).
    explicit EffectContainer(bool clearTransientRewinds)
        : clearTransientRewinds_(clearTransientRewinds) {
        head_.*Prev = &head_;
        tail_.*Next = &tail_;
        Chain::Reset(&head_, &tail_);
    }

    // `capacity` slots (`byDefault` when not positive), the chain empty and the cursor at 0;
    // nothing when the pool is already there.
    void BuildPool(int32_t capacity, uint32_t byDefault) {
        if (!pool_.empty()) return;
        const uint32_t count = capacity > 0 ? static_cast<uint32_t>(capacity) : byDefault;
        pool_.reserve(count);
        for (uint32_t i = 0; i < count; ++i) pool_.push_back(std::make_unique<T>());
        Chain::Reset(&head_, &tail_);
        cursor_ = 0;
    }
    void FreePool() { pool_.clear(); }

    // The start's rules before any slot is taken: an effect attached to an owner needs one, and
    // a record that allows one effect per emitter ends the earlier matching ones silently. False
    // when the start is refused.
    bool Admit(uint32_t resourceId, const SpawnRequest& request, const EffectRecord& record) {
        const int32_t attach = record.AttachKind;
        if ((attach == kAttachOwner || attach == kAttachFighter || attach == kAttachObject) &&
            request.owner == nullptr)
            return false;
        if ((record.Flags & kEffectUniqueEmitter) != 0)
            for (T* t = head_.*Next; t != &tail_;) {
                T* next = t->*Next;
                if (t->TestFlags(kEffectUniqueEmitter) != 0 &&
                    t->Matches(resourceId, request.ownerPlayer, request.attachment)) {
                    Chain::Unlink(t);
                    t->Kill(1);
                }
                t = next;
            }
        return true;
    }
    int32_t OwnerIndex(uint32_t resourceId, int32_t resourcePlayer) const {
        return EffectOwnerIndex(setup_, resourceId, resourcePlayer);
    }
    T* FindFreeSlot() { return Slots::FindFree(pool_, &cursor_); }
    // The slot after the one taken, wrapping at the capacity.
    void AdvanceCursor(uint32_t taken) {
        cursor_ = (taken + 1) % static_cast<uint32_t>(pool_.size());
    }
    void Append(T* t) { Chain::Append(&tail_, t); }
    static void Unlink(T* t) { Chain::Unlink(t); }
    // Stop events unless stopping, removal events, unlink, Kill.
    static void Remove(T* t, int32_t flag) { Chain::Remove(t, flag); }
    int32_t SlotOf(const T* t) const { return Slots::SlotOf(pool_, t); }
    T* ByHandle(int32_t handle, uint32_t kind) const { return Slots::ByHandle(pool_, handle, kind); }

    // Draws every listed effect; the scene's world matrix, which the draws load, comes back.
    template <class Draw>
    void DrawChain(Draw draw) {
        Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
        if (view == nullptr) return;
        const Eva::EmMatrix saved = view->GetShaderGlobals()->world;
        for (T* t = head_.*Next; t != &tail_; t = t->*Next) draw(t);
        view->GetShaderGlobals()->SetWorld(saved);
    }

    BattleSetup setup_{};
    std::vector<std::unique_ptr<T>> pool_;
    T head_;
    T tail_;
    uint32_t cursor_ = 0;

private:
    bool clearTransientRewinds_;
};

}  // namespace Prelk::Game::Battle::Vfx
