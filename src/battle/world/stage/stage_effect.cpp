/*
 * Runs a fixed set of effect slots from creation to drawing, and shares loaded material sets among
 * them by reference count. Live slots form a doubly linked list in creation order, while free
 * indices wait on a stack. A null instance marks a slot as finished: releasing or ending an effect
 * only clears the pointer, and the second pass of Update returns the slot. Update places and
 * advances the instances, and Draw then picks a world matrix by the same holder, stage base or
 * world choice, so both must be given matching bases and change together.
 */
#include "battle/world/stage/stage_effect.h"

#include <cmath>
#include <cstring>

#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_manager.h"
#include "engine/em_material.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Stage {

namespace {

constexpr uint32_t kLowRezSubGroup = 1;
// Vertex constants 47 and 48: the effects' colour scale, left at one.
constexpr uint32_t kEffectColorConstant = 47;

// Null until the engine's manager exists and is initialized. The callers check for this, so slots
// can be created and freed without it, but they get no instance.
Eva::EmEffectManager* Effects() {
    Eva::EmEffectManager* manager = Eva::EmEffectManager::GetInstance();
    return manager != nullptr && manager->IsInitialized() ? manager : nullptr;
}

Eva::EmShaderGlobals* SceneGlobals() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    Eva::EmRenderView* view = system != nullptr ? system->GetRenderView() : nullptr;
    return view != nullptr ? view->GetShaderGlobals() : nullptr;
}

Eva::EmEffectInstance* NewInstance(const void* data) {
    Eva::EmEffectManager* effects = Effects();
    return data != nullptr && effects != nullptr ? effects->CreateInstance(data, 0, 0) : nullptr;
}

// Takes the pointer by reference and clears it even when the engine's manager is gone, because
// Update reads a null instance as a slot to be freed.
void DestroyInstance(Eva::EmEffectInstance*& instance) {
    if (instance == nullptr) return;
    if (Eva::EmEffectManager* effects = Effects()) effects->DestroyInstance(instance);
    instance = nullptr;
}

// The quaternion of rotations about x, y and z from the half angles.
Eva::EmQuaternion RotationQuaternion(const float r[4]) {
    // Only the first three values are read. A quarter turn about z alone gives c = 0.785, so z and
    // w both come out near 0.707 while x and y stay 0.
    const float a = r[0] * 0.5f, b = r[1] * 0.5f, c = r[2] * 0.5f;
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    return {sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
            ca * cb * cc + sa * sb * sc};
}

}  // namespace

// ---- EffectMaterialPool ----

EffectMaterialPool::~EffectMaterialPool() {
    for (Entry& e : entries_) delete e.set;
}

// Data is matched by address, not by content, so equal bytes at two addresses make two sets. The
// search for a sharer comes before the check for a full pool, so a full pool still serves data it
// already holds.
Eva::EmMaterialSet* EffectMaterialPool::Acquire(const void* materialData, size_t size) {
    if (materialData == nullptr) return nullptr;
    for (Entry& e : entries_)
        if (e.set != nullptr && e.materialData == materialData) {
            ++e.references;
            return e.set;
        }
    if (used_ >= kEffectMaterialPoolSize) return nullptr;
    for (Entry& e : entries_) {
        if (e.set != nullptr) continue;
        // The entry is filled only after a successful load, so a failure leaves it free and the
        // count unchanged.
        Eva::EmMaterialSet* set = Eva::EmMaterialSet::Load(materialData, size);
        if (set == nullptr) return nullptr;
        e = {materialData, set, 1};
        ++used_;
        return set;
    }
    return nullptr;
}

void EffectMaterialPool::Release(Eva::EmMaterialSet* set) {
    if (set == nullptr) return;
    for (Entry& e : entries_) {
        if (e.set != set) continue;
        // With two users the first release leaves 1 and keeps the set; the second reaches 0,
        // deletes it and empties the entry for other data.
        if (--e.references <= 0) {
            delete e.set;
            e = Entry{};
            --used_;
        }
        return;
    }
}

int32_t EffectMaterialPool::GetReferences(const Eva::EmMaterialSet* set) const {
    for (const Entry& e : entries_)
        if (set != nullptr && e.set == set) return e.references;
    return 0;
}

// ---- EffectManager ----

EffectManager::EffectManager() {
    // Slot 0 starts with id 256 and slot 127 with 32768, so no slot ever has id 0. The stack is
    // filled in ascending order, which makes the first effects take slots 0, 1, 2 and so on.
    for (int32_t i = 0; i < kEffectSlotCount; ++i) {
        slots_[i].id = static_cast<uint32_t>(i + 1) * 256u;
        freeStack_[i] = i;
    }
}

// The body runs before the members are destroyed, so the slots can still hand their sets back to
// materials_.
EffectManager::~EffectManager() {
    ReleaseAll();
}

EffectSlot* EffectManager::CreateEffect(const void* effectData, const void* materialData,
                                        size_t materialSize, Eva::EmTextureList* textureList) {
    if (used_ >= kEffectSlotCount) return nullptr;
    // used_ is both the number of slots in use and the stack position: entries from used_ upward
    // are the free indices.
    const int32_t index = freeStack_[used_++];
    EffectSlot& slot = slots_[index];
    // The generation is the id's low byte and wraps inside it.
    slot.id = (slot.id & ~0xFFu) | ((slot.id + 1) & 0xFFu);
    slot.live = true;
    // A slot is returned even if no instance could be made; unless it is given one before then,
    // the next Update frees it.
    SetResources(&slot, effectData, materialData, materialSize, textureList);
    slot.prev = tail_;
    slot.next = -1;
    if (tail_ >= 0)
        slots_[tail_].next = index;
    else
        head_ = index;
    tail_ = index;
    return &slot;
}

EffectSlot* EffectManager::Find(uint32_t id) {
    for (int32_t i = head_; i >= 0; i = slots_[i].next)
        if (slots_[i].id == id) return &slots_[i];
    return nullptr;
}

void EffectManager::SetResources(EffectSlot* slot, const void* effectData,
                                 const void* materialData, size_t materialSize,
                                 Eva::EmTextureList* textureList) {
    if (slot == nullptr) return;
    // Both comparisons need the old pointers, so they come before the new values are stored.
    // Unchanged effect data keeps a running instance going instead of restarting it.
    if (effectData != slot->effectData) DestroyInstance(slot->instance);
    if (materialData != slot->materialData) {
        materials_.Release(slot->materialSet);
        slot->materialSet = nullptr;
    }
    // Also true when the data is the same but no set is held, so a set that was released or failed
    // to load is tried again.
    const bool newMaterial = materialData != slot->materialData || slot->materialSet == nullptr;
    slot->effectData = effectData;
    slot->materialData = materialData;
    slot->materialSize = materialSize;
    slot->textureList = textureList;
    if (slot->instance == nullptr) slot->instance = NewInstance(effectData);
    if (newMaterial && slot->materialSet == nullptr)
        slot->materialSet = materials_.Acquire(materialData, materialSize);
}

// The data pointers stay in the slot, so SetResources with the same data can build the instance
// and set again before the slot is freed.
void EffectManager::ReleaseResources(EffectSlot& slot) {
    DestroyInstance(slot.instance);
    materials_.Release(slot.materialSet);
    slot.materialSet = nullptr;
    slot.textureList = nullptr;
}

void EffectManager::Release(EffectSlot* slot) {
    if (slot != nullptr) ReleaseResources(*slot);
}

void EffectManager::Kill(EffectSlot* slot) {
    if (slot == nullptr) return;
    // Without the loop flag UpdateSlot does not start the instance again once it finishes. The
    // temporary flag goes too, so KillRoundEffects leaves a killed effect to die out by itself.
    slot->flags = 0;
    if (slot->instance != nullptr)
        if (Eva::EmEffectManager* effects = Effects()) effects->StopInstance(slot->instance);
}

void EffectManager::Hold(EffectSlot* slot, const Object* holder, int32_t bone) {
    if (slot == nullptr) return;
    slot->held = holder != nullptr;
    slot->holderSlot = slot->holderGeneration = 0;
    // A slot and generation are kept instead of the pointer, and GetHolderMatrix resolves them
    // anew at each use.
    if (holder != nullptr) ObjectManager::GetHandle(holder, &slot->holderSlot, &slot->holderGeneration);
    slot->holderBone = bone;
}

bool EffectManager::GetHolderMatrix(const EffectSlot& slot, Eva::EmMatrix* out) const {
    if (!slot.held || holders_ == nullptr) return false;
    const Object* holder = holders_->Resolve(slot.holderSlot, slot.holderGeneration);
    if (holder == nullptr) return false;
    if (holder->GetBoneWorld(slot.holderBone, out)) return true;
    // A holder without that bone carries the effect at its own place; one without a model has
    // no place to carry it.
    const Eva::EmMatrix* world = holder->GetWorld();
    if (world == nullptr) return false;
    *out = *world;
    return true;
}

void EffectManager::Free(int32_t index) {
    EffectSlot& slot = slots_[index];
    // Resources and links are dealt with before the reset below, which wipes the pointers and
    // neighbours they depend on.
    ReleaseResources(slot);
    if (slot.prev >= 0)
        slots_[slot.prev].next = slot.next;
    else
        head_ = slot.next;
    if (slot.next >= 0)
        slots_[slot.next].prev = slot.prev;
    else
        tail_ = slot.prev;
    // The id outlives the reset so that the next CreateEffect raises its generation; starting over
    // would let an old id match the new effect.
    const uint32_t id = slot.id;
    slot = EffectSlot{};
    slot.id = id;
    // The last slot freed is the first one reused: with three in use, freeing writes
    // freeStack_[2], the entry the next CreateEffect reads.
    freeStack_[--used_] = index;
}

void EffectManager::UpdateSlot(EffectSlot& slot, float frameStep, const Eva::EmMatrix& stageBase) {
    if (slot.instance == nullptr) return;
    // A looping effect is replaced and placed within the same call. Otherwise the instance stays
    // null, and Update frees the slot in its second pass.
    if (slot.instance->IsFinished()) {
        DestroyInstance(slot.instance);
        if ((slot.flags & kEffectLoop) == 0 || slot.effectData == nullptr) return;
        slot.instance = NewInstance(slot.effectData);
        if (slot.instance == nullptr) return;
    }
    Eva::EmMatrix base;
    base.SetIdentity();
    Eva::EmMatrix holder;
    const bool held = GetHolderMatrix(slot, &holder);
    if (held && (slot.flags & kEffectMoveAll) == 0) {
        // Emitted in world coordinates from the holder's bone: what was emitted stays behind
        // when the holder moves on.
        Eva::EmMatrix rotation;
        EmMatrixRotationXYZ(rotation, slot.rotation[0], slot.rotation[1], slot.rotation[2]);
        EmMatrixMultiply(base, holder, rotation);
        const Eva::EmVector4 local{slot.translation[0], slot.translation[1], slot.translation[2],
                                   1.0f};
        // The offset is taken along the holder's own axes, since it goes through holder and not
        // through base, which also contains the slot's rotation.
        const Eva::EmVector4 position = EmVector4Transform(local, holder);
        Eva::EmQuaternion q;
        EmQuaternionFromMatrix(q, base);
        slot.instance->SetRotationQuaternion(q, false);
        slot.instance->SetPosition(position);
    } else {
        // Here the instance keeps its local rotation and translation, and the chosen base carries
        // it. A holder that no longer resolves falls through to the stage base or the world.
        if (held)
            base = holder;
        else if (slot.baseType != 0)
            base = stageBase;
        slot.instance->SetRotationQuaternion(RotationQuaternion(slot.rotation), false);
        slot.instance->SetPosition(
            {slot.translation[0], slot.translation[1], slot.translation[2], 1.0f});
    }
    slot.instance->SetTimeScale(frameStep, 60.0f);
    if (Eva::EmEffectManager* effects = Effects()) effects->UpdateInstance(slot.instance, base);
}

void EffectManager::Update(float frameStep, const Eva::EmMatrix& stageBase) {
    // The instances' updates may load their own world matrix; the scene's comes back after.
    Eva::EmShaderGlobals* globals = SceneGlobals();
    const Eva::EmMatrix saved = globals != nullptr ? globals->world : Eva::EmMatrix{};
    for (int32_t i = head_; i >= 0; i = slots_[i].next) UpdateSlot(slots_[i], frameStep, stageBase);
    // The next index is read first because Free resets the slot's links to -1.
    for (int32_t i = head_; i >= 0;) {
        const int32_t next = slots_[i].next;
        if (slots_[i].instance == nullptr) Free(i);
        i = next;
    }
    if (globals != nullptr) globals->SetWorld(saved);
}

void EffectManager::Draw(Eva::EmRenderView* view, const Eva::EmMatrix& stageBase) {
    Eva::EmEffectManager* effects = Effects();
    if (view == nullptr || effects == nullptr) return;
    Eva::EmShaderGlobals* globals = view->GetShaderGlobals();
    Eva::EmRenderState* state = view->GetRenderState();
    const Eva::EmMatrix saved = globals->world;
    Eva::EmViewOverrideScope overrides(view);
    effects->SetDrawMode(0, nullptr);
    static const float kOnes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int32_t i = head_; i >= 0; i = slots_[i].next) {
        EffectSlot& slot = slots_[i];
        if (slot.instance == nullptr) continue;
        bool pushed = false;
        if (slot.materialSet != nullptr) {
            const Eva::EmMaterial* first = slot.materialSet->GetMaterial(0);
            // Only the first material decides the draw group, and kLowRez wins if both flags are
            // set.
            if (first != nullptr && (first->flags.Has(Eva::EmMaterialFlags::kLowRez) ||
                                     first->flags.Has(Eva::EmMaterialFlags::kLowRezSmoke))) {
                state->PushSortKey();
                pushed = true;
                state->SetSortSubGroup(kLowRezSubGroup);
                state->SetSortGroup(first->flags.Has(Eva::EmMaterialFlags::kLowRez)
                                        ? kEffectGroupLowRez
                                        : kEffectGroupLowRezSmoke);
                state->ApplySortKey();
            }
        }
        overrides.Set(slot.materialSet, slot.textureList);
        Eva::EmMatrix world;
        world.SetIdentity();
        Eva::EmMatrix holder;
        // Mirrors UpdateSlot: an effect already placed in world coordinates must keep the identity
        // here, or the holder's matrix would be applied twice.
        if (GetHolderMatrix(slot, &holder)) {
            // A held effect that does not move whole already holds world coordinates.
            if ((slot.flags & kEffectMoveAll) != 0) world = holder;
        } else if (slot.baseType != 0) {
            world = stageBase;
        }
        globals->SetWorld(world);
        state->SetVsConstants(kEffectColorConstant, kOnes, 2);
        effects->DrawInstance(view, slot.instance);
        // Popped only if this slot pushed, so the sort key is back to its earlier value before the
        // next slot draws.
        if (pushed) {
            state->PopSortKey();
            state->ApplySortKey();
        }
    }
    globals->SetWorld(saved);
}

void EffectManager::KillRoundEffects() {
    // Frees directly instead of waiting for Update, so the ids of these effects find nothing as
    // soon as this returns.
    for (int32_t i = head_; i >= 0;) {
        const int32_t next = slots_[i].next;
        if ((slots_[i].flags & kEffectTmp) != 0) Free(i);
        i = next;
    }
}

// Ends because Free moves head_ on to the following slot, down to -1 for an empty list.
void EffectManager::ReleaseAll() {
    while (head_ >= 0) Free(head_);
}

}  // namespace Prelk::Game::Battle::Stage
