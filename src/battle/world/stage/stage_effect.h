// The stage's own particle effects (chimney smoke, sparks on a cable): up to 128 slots, each
// playing one instance of the engine's effect manager with optional pooled materials and a
// texture list of the stage, placed in the world, on the stage base or on a prop's bone. Scripts reach a slot by
// its id, (slot + 1) x 256 + generation, so an id of a reused slot finds nothing. Material sets
// made from the same "#EMM" data are shared and counted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"

namespace Prelk::Eva {
class EmEffectInstance;
class EmMaterialSet;
class EmRenderView;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle::Stage {

class Object;
class ObjectManager;

inline constexpr int32_t kEffectSlotCount = 128;
inline constexpr int32_t kEffectMaterialPoolSize = 64;
// Slot flags.
inline constexpr uint32_t kEffectLoop = 0x1;     // restarted when it ends
inline constexpr uint32_t kEffectMoveAll = 0x2;  // the whole effect moves with its holder
inline constexpr uint32_t kEffectTmp = 0x4;      // killed at each round start
// Draw groups of the effects whose first material draws at a low resolution.
inline constexpr uint32_t kEffectGroupLowRez = 26;
inline constexpr uint32_t kEffectGroupLowRezSmoke = 27;

// Material sets made from "#EMM" data, shared by the effects that name the same data.
class EffectMaterialPool {
public:
    EffectMaterialPool() = default;
    ~EffectMaterialPool();
    EffectMaterialPool(const EffectMaterialPool&) = delete;
    EffectMaterialPool& operator=(const EffectMaterialPool&) = delete;

    // The data's set with one more user; a new set for new data. Null for null data, a full
    // pool or data that does not load.
    Eva::EmMaterialSet* Acquire(const void* materialData, size_t size);
    // One user less; the last one deletes the set. A set not in the pool is ignored.
    void Release(Eva::EmMaterialSet* set);
    int32_t GetUsedCount() const { return used_; }
    int32_t GetReferences(const Eva::EmMaterialSet* set) const;

private:
    struct Entry {
        const void* materialData = nullptr;
        Eva::EmMaterialSet* set = nullptr;
        int32_t references = 0;
    };
    Entry entries_[kEffectMaterialPoolSize];
    int32_t used_ = 0;
};

struct EffectSlot {
    float translation[4] = {};
    float rotation[4] = {};  // radians about x, y, z
    const void* effectData = nullptr;
    const void* materialData = nullptr;
    size_t materialSize = 0;
    Eva::EmEffectInstance* instance = nullptr;
    Eva::EmMaterialSet* materialSet = nullptr;
    Eva::EmTextureList* textureList = nullptr;
    // The prop the effect follows, by its checked handle: a holder destroyed since leaves the
    // effect in its own frame (the world or the stage base).
    bool held = false;
    uint32_t holderSlot = 0;
    uint32_t holderGeneration = 0;
    int32_t holderBone = -1;
    int32_t baseType = 0;  // 0 the world, otherwise the stage base
    uint32_t flags = 0;
    uint32_t id = 0;
    char name[32] = {};
    int32_t prev = -1;
    int32_t next = -1;
    bool live = false;
};

class EffectManager {
public:
    EffectManager();
    ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Null when all 128 slots are in use; else the slot with its generation raised, its
    // resources set, at the tail of the live list.
    EffectSlot* CreateEffect(const void* effectData, const void* materialData,
                             size_t materialSize, Eva::EmTextureList* textureList);
    // The live slot with exactly this id.
    EffectSlot* Find(uint32_t id);
    // New resources: a changed effect drops its instance, changed material data its set; then
    // a new instance and set for what is given.
    void SetResources(EffectSlot* slot, const void* effectData, const void* materialData,
                      size_t materialSize, Eva::EmTextureList* textureList);
    // Instance and set go; the slot is freed by the next update.
    void Release(EffectSlot* slot);
    // Flags cleared and the instance stopped: what was emitted dies out.
    void Kill(EffectSlot* slot);
    // The effect follows the holder's bone (null: no holder).
    void Hold(EffectSlot* slot, const Object* holder, int32_t bone);
    // Where holders are looked up; without it no effect follows a holder.
    void SetHolderSource(const ObjectManager* objects) { holders_ = objects; }
    // The holder's bone world matrix; false without a live holder.
    bool GetHolderMatrix(const EffectSlot& slot, Eva::EmMatrix* out) const;

    // Ended instances go (looping ones start again), the rest are placed and advanced by the
    // frame step; slots without an instance are freed.
    void Update(float frameStep, const Eva::EmMatrix& stageBase);
    void Draw(Eva::EmRenderView* view, const Eva::EmMatrix& stageBase);
    // Round start: temporary effects go at once.
    void KillRoundEffects();
    void ReleaseAll();

    EffectMaterialPool& GetMaterialPool() { return materials_; }
    int32_t GetUsedCount() const { return used_; }
    int32_t GetFirst() const { return head_; }
    const EffectSlot& GetSlot(int32_t i) const { return slots_[i]; }

private:
    void UpdateSlot(EffectSlot& slot, float frameStep, const Eva::EmMatrix& stageBase);
    void ReleaseResources(EffectSlot& slot);
    void Free(int32_t index);

    EffectSlot slots_[kEffectSlotCount];
    int32_t freeStack_[kEffectSlotCount];
    int32_t used_ = 0;
    int32_t head_ = -1;
    int32_t tail_ = -1;
    EffectMaterialPool materials_;
    const ObjectManager* holders_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Stage
