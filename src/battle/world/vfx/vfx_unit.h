// The visual-effects unit (battle unit 2): owns the object, particle and trace containers and
// the signal system, routes battle messages and the fighters' requests into signals, starts
// effects by resource id from the banks' effect tables, raises the periodic signal 195 per side,
// keeps the per-side pose overlays, drives the colour fades and borrows the screen parameters
// while the fight runs. Its "VFX MAIN" tasks update and draw the containers.
//
// The traces' container holds the trail ribbons of the trace engine (vfx_trace_container.h).
// A pose overlay holds the snapshot of its fighter's pose and hands it, with its value and
// strength, to a fighter that draws overlays (IPoseOverlayDrawer).
//
// The fighters reach it through the Chara interfaces: RaiseSignal is SendSignal,
// StopActorEffects is StopOwnerEffects, PlayEffect and AttachEffect play variant signals (a hit
// entry holds variant numbers), and GetColourFade reads GetColorFadeOutput.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_hit.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/view/world_links.h"
#include "battle/world/effect/effect_object_link.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_object.h"
#include "battle/world/vfx/vfx_particle.h"
#include "battle/world/vfx/vfx_signal_system.h"
#include "render/assets/em_model.h"
#include "render/assets/em_pose.h"

namespace Prelk::Eva {
class EmCamera;
}

namespace Prelk::Game::Battle::Chara {
class Actor;
}

namespace Prelk::Game::Battle::Vfx {

// One logged signal.
struct SignalLogRecord {
    int32_t signal = -1;
    const Action::Actor* source = nullptr;
    int32_t parameter = 0;
};
inline constexpr uint32_t kSignalLogSize = 32;

// One logged hit effect: played at the request's point, or bound to `attachedTo` (then the
// request is empty).
struct HitEffectRecord {
    int32_t id = -1;
    Chara::HitEffectRequest request;
    uint32_t parameter = 0;
    int32_t extra = 0;
    const Action::Actor* attachedTo = nullptr;
};
inline constexpr uint32_t kHitEffectLogSize = 32;

// A player's colour fade as the fighters read it: three colours (r, g, b, a) and the two output
// flags, 14 words.
inline constexpr int32_t kColourFadeWords = 14;
static_assert(sizeof(ColorFadeOutput) == kColourFadeWords * 4);

// Draw-mask bits.
inline constexpr uint32_t kDrawObjects = 0x1;
inline constexpr uint32_t kDrawParticles = 0x2;
inline constexpr uint32_t kDrawTraces = 0x4;

// Signals the unit raises or serves itself.
inline constexpr int32_t kSignalPeriodic = 195;
inline constexpr int32_t kSignalSystemEvent = 1002;
inline constexpr int32_t kSignalSystemEventEnd = 1003;
inline constexpr int32_t kSignalStopOwner = 1000;
inline constexpr int32_t kSignalStopPersistent = 1006;
inline constexpr int32_t kSignalStopSignal = 1008;
inline constexpr int32_t kSignalPoseRefresh = 1009;
inline constexpr int32_t kSignalAlternateForm = 641;
inline constexpr int32_t kSignalFormStance = 632;
inline constexpr int32_t kSignalFormStanceAlternate = 635;
// 50 frames of side time between periodic signals.
inline constexpr int32_t kPeriodicInterval = 0x320000;

// A fighter that draws the pose overlays: its snapshot pose at `strength` (0 to 1) with the
// overlay's value.
class IPoseOverlayDrawer {
public:
    virtual ~IPoseOverlayDrawer() = default;
    virtual void DrawPoseOverlay(int32_t value, const Eva::EmPose& snapshot,
                                 float strength) const = 0;
};

class Unit final : public Battle::IUnit,
                   public KeyedSnapshot,
                   public IVfxWorldLink,
                   public IEffectHost,
                   public Chara::IEffectSignalTarget,
                   public Chara::IHitEffectTarget,
                   public Chara::IColourFadeSource,
                   public Chara::IEffectResetTarget,
                   public Battle::Effect::IActorObjectContainerSource {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    ~Unit() override;

    // Flow state 14 and the battle start reset; trigger messages for unit 6 become signals;
    // system messages dispatch 1002 and 1003; chara messages 0..3 dispatch 1006.
    void Receive(const Message& message) override;
    void Init(const BattleSetup& setup) override;
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    // Clears every container and fade, plays the round-start signals, ends the overlays.
    void Reset();
    void ResetEffects() override { Reset(); }

    // The containers and the colour fades under the training key.
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;

    // Asks the effect unit's actors of both sides; false without it.
    bool HasEffectWithBoxAttribute(uint32_t bits) const override;
    // IVfxWorldLink: `which` is a mask of draw-mask bits.
    void SetDrawSwitch(int32_t which, bool on) override {
        SetDrawMask(static_cast<uint32_t>(which), on);
    }
    uint32_t GetDrawSwitch() const { return drawMask_; }
    void SetDrawMask(uint32_t bits, bool on) {
        drawMask_ = on ? drawMask_ | bits : drawMask_ & ~bits;
    }
    void SetDrawMaskWord(uint32_t mask) { drawMask_ = mask; }
    uint32_t GetDrawMask() const { return drawMask_; }

    // Kind 0, 1 or 2; null for any other value.
    IContainer* GetContainer(uint32_t kind) override;
    SignalSystem* GetSignalSystem() const { return signals_.get(); }
    ObjectContainer* GetObjectContainer() const { return objects_; }
    ParticleContainer* GetParticleContainer() const { return particles_; }
    // The effect actors' projectiles show their models through the object container.
    Battle::Effect::IActorObjectContainer* GetActorObjectContainer() override { return objects_; }

    // Dispatches system signal 1000 for the actor and attachment; nothing for a null actor.
    void StopOwnerEffects(const Action::Actor* actor, int32_t attachment);
    // 1 and the player's fade while one runs; 0 (output untouched) else.
    int32_t GetColorFadeOutput(ColorFadeOutput* out, int32_t player) const;
    // `words`: eight parameter words or null.
    void SendSignal(int32_t signal, const Action::Actor* actor, const int32_t* words) override;
    void PlayVariantSignal(int32_t number, const SpawnRequest& request) override;
    // The container's handle, or -1.
    int32_t StartEffect(uint32_t resourceId, const SpawnRequest& request) override;

    // The fighters' requests (see the header comment); the newest 32 of each kind are logged.
    void RaiseSignal(int32_t signal, const Action::Actor* source, int32_t parameter) override;
    void StopActorEffects(const Action::Actor* actor, int32_t kind) override;
    void PlayEffect(int32_t id, const Chara::HitEffectRequest& request, uint32_t parameter,
                    int32_t extra) override;
    void AttachEffect(const Action::Actor* actor, int32_t id) override;
    bool GetColourFade(int32_t player, float* record14) const override;

    uint32_t GetSignalCount() const { return signalCount_; }
    // `back` 0 is the newest; null past the kept signals.
    const SignalLogRecord* GetSignal(uint32_t back) const;
    uint32_t GetStopCount() const { return stopCount_; }
    const Action::Actor* GetLastStopped() const { return lastStopped_; }
    uint32_t GetHitEffectCount() const { return hitEffectCount_; }
    const HitEffectRecord* GetHitEffect(uint32_t back) const;

    // Per side: the periodic counter, the overlay's elapsed time and duration (16.16), the
    // overlay value.
    struct SideState {
        int32_t periodic = 0;
        int32_t overlayElapsed = 0;
        int32_t overlayDuration = 0;
        int32_t overlayValue = 0;
    };
    const SideState& GetSide(int32_t side) const { return sides_[side & 1]; }
    // The side's pose snapshot (a pose block of the fighter's skeletal model); null without a
    // fighter model at the binding.
    const Eva::EmPose* GetPoseSnapshot(int32_t side) const { return snapshots_[side & 1].get(); }
    // The overlay's strength now: 0 at its start, toward 1 at its end (1 - (1 - t)^2).
    float GetOverlayStrength(int32_t side) const;
    bool IsSystemEventActive() const { return systemEvent_ != 0; }

    // The task bodies (also driven directly by tests).
    void Update();
    void Render();

private:
    Unit() = default;
    void UpdateTask(Eva::EmTaskHandle*) { Update(); }
    void RenderTask(Eva::EmTaskHandle*) { Render(); }
    const Eva::EmCamera* CurrentCamera() const;
    void PlayRoundStartSignals();
    // Copies the fighter's current pose into the side's snapshot.
    void TakePoseSnapshot(const Chara::Actor* fighter);
    void DrawPoseOverlays();
    void BeginGroups();
    void EndGroups();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    std::array<std::unique_ptr<IContainer>, 3> containers_;
    ObjectContainer* objects_ = nullptr;
    ParticleContainer* particles_ = nullptr;
    std::unique_ptr<SignalSystem> signals_;
    int32_t systemEvent_ = 0;
    std::array<SideState, 2> sides_{};
    struct FreePose {
        void operator()(Eva::EmPose* pose) const { pose->Free(); }
    };
    std::array<std::unique_ptr<Eva::EmPose, FreePose>, 2> snapshots_;
    uint32_t drawMask_ = kDrawObjects | kDrawParticles | kDrawTraces;

    std::array<SignalLogRecord, kSignalLogSize> signalLog_{};
    uint32_t signalCount_ = 0;
    uint32_t stopCount_ = 0;
    const Action::Actor* lastStopped_ = nullptr;
    std::array<HitEffectRecord, kHitEffectLogSize> hitEffects_{};
    uint32_t hitEffectCount_ = 0;
};

}  // namespace Prelk::Game::Battle::Vfx
