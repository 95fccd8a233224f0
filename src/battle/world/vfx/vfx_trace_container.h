// Traces: trail ribbons that follow a point of their owner (a fist, a foot, a weapon tip) and
// fade behind it. A Trace wraps one ribbon set of the trace engine in an Effect; all traces of a
// battle live in the TraceContainer, a fixed pool of 64 slots with an active list, which the
// visual-effects unit updates, draws and snapshots. Handles are slot | 0x2000000.
//
// The engine holds only 32 live traces, so Emit answers -1 at 32 even with free slots. Traces are
// visual: they are kept in training snapshots but are outside the battle's state hash.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_effect_container.h"
#include "battle/world/vfx/vfx_resource.h"
#include "battle/world/vfx/vfx_trace_engine.h"

namespace Prelk::Eva {
class EmMaterialSet;
}

namespace Prelk::Game::Battle::Vfx {

inline constexpr uint32_t kTraceCapacity = 64;
inline constexpr int32_t kTraceHandleKind = 0x2000000;
inline constexpr uint32_t kTraceSortOrder = 4;
// The default material set's one material is made for this program.
inline constexpr char kTraceDefaultProgram[] = "VfxDecalColorFix";

class Trace final : public Effect {
public:
    Trace() = default;
    ~Trace() override;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    uint32_t GetResourceId() const override { return resourceId_; }

    // Takes the element (its material set, or `defaults` when it has none) and the engine trace;
    // the lifetime is the trace's GetLifetime in 16.16 frames, 0 when it does not fit (an
    // unlimited trace then draws with progress 0).
    void Bind(const TraceElement* element, TraceHandle* trace, Eva::EmMaterialSet* defaults);
    // Frees the slot: the engine trace is destroyed, the clocks and links cleared, the effect
    // reset.
    void Kill(int32_t flag);
    // One frame; 0 when the trace must go.
    int32_t Update(const Eva::EmCamera* camera);
    void Draw(const Eva::EmCamera* camera);
    // The graceful end: stop events, the ribbon turned loose where it lies until its points age
    // out.
    void Stop();
    bool IsActive() const { return trace_ != nullptr; }
    TraceHandle* GetTrace() const { return trace_; }
    int32_t GetLifetime() const { return lifetime_; }
    int32_t GetElapsed() const { return elapsed_; }
    const TraceElement* GetElement() const { return element_; }
    // The shader program of the element's first material; -1 without one.
    int32_t GetShaderProgram() const;

    Trace* prev = nullptr;
    Trace* next = nullptr;

private:
    friend class TraceContainer;
    void UpdateTransform(const Eva::EmCamera* camera);
    // The local-space origin: the effect's x on the trace's ground line.
    Eva::EmVector4 LocalOrigin(float shift) const;

    const TraceElement* element_ = nullptr;
    uint32_t resourceId_ = 0;
    Eva::EmMaterialSet* materials_ = nullptr;
    TraceHandle* trace_ = nullptr;
    int32_t lifetime_ = 0;
    int32_t elapsed_ = 0;
};

class TraceContainer final : public EffectContainer<Trace, &Trace::next, &Trace::prev> {
public:
    TraceContainer();
    ~TraceContainer() override;

    void Init(int32_t capacity) override;
    void Shutdown() override;
    int32_t GetKind() const override { return kElementTrace; }
    void DrawAll(const Eva::EmCamera* camera) override;
    int32_t Emit(uint32_t resourceId, const SpawnRequest& request, const EffectRecord* record,
                 const Eva::EmCamera* camera) override;
    void KillByHandle(int32_t handle, int32_t flag) override;
    Effect* Get(int32_t handle) override;
    void SaveSnapshot(const GameMementoKey& key) override;
    void RestoreSnapshot(const GameMementoKey& key) override;

    // Where elements come from: the visual-effects loader unless replaced (tests start traces
    // of elements they built).
    using ElementLookup = std::function<const TraceElement*(uint32_t id, int32_t owner)>;
    void SetElementLookup(ElementLookup lookup) { lookup_ = std::move(lookup); }
    Eva::EmMaterialSet* GetDefaultMaterials() const { return defaults_; }
    // Strips drawn by DrawAll since the container was made (for the demo's log).
    uint32_t GetDrawnCount() const { return drawn_; }

private:
    ElementLookup lookup_;
    Eva::EmMaterialSet* defaults_ = nullptr;
    uint32_t drawn_ = 0;

    // The training snapshot: one slot, the traces in list order (at most 64) with their engine
    // states.
    struct SavedTrace {
        uint32_t slot = 0;
        const TraceElement* element = nullptr;
        uint32_t resourceId = 0;
        Eva::EmMaterialSet* materials = nullptr;
        int32_t lifetime = 0;
        int32_t elapsed = 0;
        bool hadTrace = false;
        Effect::Memento effect{};
        std::vector<uint8_t> engineState;
    };
    bool saved_ = false;
    GameMementoKey savedKey_{};
    BattleSetup savedSetup_{};
    uint32_t savedCursor_ = 0;
    std::vector<SavedTrace> savedTraces_;
};

}  // namespace Prelk::Game::Battle::Vfx
