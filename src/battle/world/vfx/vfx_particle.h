// Particles: the battle's handles on running instances of the engine's particle effects (a hit
// spark, a dust cloud, a glow around a hand). A particle wraps one effect instance in the effect
// base (owner, position that follows it, speed from the battle's time scale, events, snapshots);
// the container keeps all of a battle's particles in a fixed pool of 256 with a list of the
// active ones in emission order, and hands out handles slot | 0x1000000.
//
// Instances are made by the engine's effect manager from the bank element's template; their
// drawing records the particle quads into the command stream under the effect sort groups.
// Everything here is visual: it stays out of the battle's state hash, and the instances draw
// from the effect manager's own generator.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_effect_container.h"
#include "battle/world/vfx/vfx_resource.h"

namespace Prelk::Eva {
class EmEffectInstance;
class EmMaterialSet;
}

namespace Prelk::Game::Battle::Vfx {

inline constexpr uint32_t kParticleCapacity = 256;
inline constexpr int32_t kParticleHandleKind = 0x1000000;
// The effect flag only particles read: drawn in the camera's axes.
inline constexpr uint32_t kEffectCameraRelative = 0x20000000;
inline constexpr uint32_t kParticleSortOrder = 8;
// The default material set's one material is made for this program.
inline constexpr char kParticleDefaultProgram[] = "VfxDecalColor";

class Particle final : public Effect {
public:
    Particle() = default;
    ~Particle() override;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;

    void SetMatrix(const Eva::EmMatrix& matrix) override;
    uint32_t GetResourceId() const override { return resourceId_; }

    // Takes the element (its material set, or `defaults` when it has none) and the instance.
    void Bind(const ParticleElement* element, Eva::EmEffectInstance* instance,
              Eva::EmMaterialSet* defaults);
    // Frees the slot: the instance is destroyed, the clocks and links cleared, the effect reset.
    void Kill(int32_t flag);
    // One frame; 0 when the particle must go.
    int32_t Update(const Eva::EmCamera* camera);
    void Draw(const Eva::EmCamera* camera);
    // The graceful end: stop events, the emitters stop and the live particles run out.
    void Stop();
    bool IsActive() const { return instance_ != nullptr; }
    Eva::EmEffectInstance* GetInstance() const { return instance_; }
    int32_t GetElapsed() const { return elapsed_; }
    const ParticleElement* GetElement() const { return element_; }
    Eva::EmMaterialSet* GetMaterials() const { return materials_; }

    Particle* prev = nullptr;
    Particle* next = nullptr;

private:
    friend class ParticleContainer;
    // The draw matrix of steps shared by Update and Draw; false without a camera where the
    // particle is read in the camera's axes.
    bool DrawMatrix(const Eva::EmCamera* camera, Eva::EmMatrix* m) const;
    void UpdateTransform(const Eva::EmCamera* camera);

    const ParticleElement* element_ = nullptr;
    uint32_t resourceId_ = 0;
    Eva::EmMaterialSet* materials_ = nullptr;
    Eva::EmEffectInstance* instance_ = nullptr;
    int32_t elapsed_ = 0;
};

class ParticleContainer final
    : public EffectContainer<Particle, &Particle::next, &Particle::prev> {
public:
    ParticleContainer();
    ~ParticleContainer() override;

    void Init(int32_t capacity) override;
    void Shutdown() override;
    int32_t GetKind() const override { return kElementParticle; }
    void UpdateAll(const Eva::EmCamera* camera) override;
    void DrawAll(const Eva::EmCamera* camera) override;
    int32_t Emit(uint32_t resourceId, const SpawnRequest& request, const EffectRecord* record,
                 const Eva::EmCamera* camera) override;
    void KillByHandle(int32_t handle, int32_t flag) override;
    Effect* Get(int32_t handle) override;
    void SaveSnapshot(const GameMementoKey& key) override;
    void RestoreSnapshot(const GameMementoKey& key) override;

    // Where elements come from: the visual-effects loader unless replaced (tests and fuzz
    // targets start effects of elements they built).
    using ElementLookup = std::function<const ParticleElement*(uint32_t id, int32_t owner)>;
    void SetElementLookup(ElementLookup lookup) { lookup_ = std::move(lookup); }
    Eva::EmMaterialSet* GetDefaultMaterials() const { return defaults_; }

private:
    ElementLookup lookup_;
    Eva::EmMaterialSet* defaults_ = nullptr;

    // The training snapshot: one slot, the particles in list order with their instance states.
    struct SavedParticle {
        uint32_t slot = 0;
        const ParticleElement* element = nullptr;
        uint32_t resourceId = 0;
        Eva::EmMaterialSet* materials = nullptr;
        int32_t elapsed = 0;
        bool hadInstance = false;
        Effect::Memento effect{};
        std::vector<uint8_t> instanceState;
    };
    bool saved_ = false;
    GameMementoKey savedKey_{};
    BattleSetup savedSetup_{};
    uint32_t savedCursor_ = 0;
    std::vector<SavedParticle> savedParticles_;
};

}  // namespace Prelk::Game::Battle::Vfx
