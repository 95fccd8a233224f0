// The stage unit (battle unit 1). Least form: the stage's texture pool and lens flare, which the
// stage cache fills while the stage is built, the stage pack it takes from the stage loader when
// it binds its resources, the base matrix it hands the lights, the "STAGE MAIN" update task's
// frame counters and what the world step sets (slow-motion fade, draw switch); the stage's
// objects, running scripts, sound and drawing are left out. The flat stage answers the fighters'
// floor and collision questions: the floor is at 0 unless a raised floor is set, the walls are
// the battle bounds the fighters keep to plus the solid walls of its collision set, and its
// objects and hazards are the few bodies of that set (none unless added); it has no reactive touch
// zones, so it only counts the attack and hurt boxes it is shown. It also holds the ground's slope
// and the turn-enable area the stage's set-up gives, which the fighters and items read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "battle/base/unit.h"
#include "battle/fighter/chara_actor_targets.h"
#include "battle/fighter/chara_collision.h"
#include "battle/fighter/chara_members.h"
#include "battle/view/world_links.h"
#include "battle/world/stage/stage_collisions.h"
#include "engine/em_math.h"

namespace Prelk::Eva {
class EmTaskHandle;
}

namespace Prelk::Game::Battle::Stage {

class LensFlare;
class TexturePool;

class Unit final : public Battle::IUnit,
                   public IStageWorldLink,
                   public Chara::IStageComboTarget,
                   public Chara::IStageFloorSource,
                   public Chara::IStageGroundSource,
                   public Chara::IStageCollisions {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    ~Unit() override;

    // Creates the texture pool and the lens flare, remembers the stage and becomes the running
    // stage unit.
    void Init(const BattleSetup& setup) override;
    // Takes the built stage pack from the stage loader.
    void BindResources(const BattleSetup& setup) override;
    // The stage's build has finished or is not running.
    bool IsReady() override;
    // Hands the lights the base matrix and adds "STAGE MAIN" to the battle's update list.
    void RegisterTasks() override;
    void UnregisterTasks() override;
    // Ends the stage's build and waits until it is gone before the pool and the flare go.
    void Terminate() override;
    // Flow state 14 starts a round, flow value 17 the battle.
    void Receive(const Message& message) override;

    // What the world step sets every frame.
    void SetSlowMotionFade(float level) override { slowMotionFade_ = level; }
    // The running combo's hit count the fighters report (no stage reacts to it yet).
    void SetComboCount(int32_t count) override { comboCount_ = count; }
    int32_t GetComboCount() const { return comboCount_; }
    void SetDrawSwitch(int32_t flags) override { drawSwitch_ = flags; }
    float GetSlowMotionFade() const { return slowMotionFade_; }
    int32_t GetDrawSwitch() const { return drawSwitch_; }
    // The stage's placement in the world (identity for the flat stage), and its inverse.
    const Eva::EmMatrix& GetBaseMatrix() const { return baseMatrix_; }
    int32_t GetFrameCount() const { return frameCount_; }
    float GetBattleFrame() const { return battleFrame_; }
    float GetRoundFrame() const { return roundFrame_; }

    TexturePool* GetTexturePool() const { return texturePool_; }
    LensFlare* GetLensFlare() const { return lensFlare_; }
    int32_t GetStage() const { return stage_; }
    // The stage pack (owned by the stage loader).
    void SetStagePack(const uint8_t* data, size_t size);
    const uint8_t* GetStagePack() const { return pack_; }
    size_t GetStagePackSize() const { return packSize_; }
    void SetLensFlarePosition(const float position[4]);
    const float* GetLensFlarePosition() const { return lensFlarePosition_; }

    // ---- What the fighters ask (stage_unit_collisions.cpp) ----
    // The raised floor: `height` over min <= x <= max (both ends inside).
    void SetFloorArea(float height, float min, float max);
    // Chara::IStageFloorSource: the raised floor's height when x (the point's first word) lies
    // in its range, which marks the floor hit for this frame; else 0.
    float GetFloorHeight(const float* point) const override;
    bool IsFloorHit() const { return floorHit_.load(std::memory_order_relaxed) != 0; }

    // The turn-enable area: inside it (both ends included) a fighter keeps the facing its input
    // gives instead of turning toward the opponent. Off until set.
    void SetTurnArea(float min, float max);
    // Chara::IStageGroundSource.
    bool IsInTurnArea(float x) const override;
    // The ground's slope angle in radians (0 until set); items lying on the two sloped stages
    // follow it.
    void SetGroundSlope(float radians) { groundSlope_ = radians; }
    float GetGroundSlope() const override { return groundSlope_; }

    CollisionSet& GetCollisions() { return collisions_; }
    const CollisionSet& GetCollisions() const { return collisions_; }
    // Chara::IStageCollisions.
    void ReactToAttackBox(const BoxEntry& box) override;
    void ReactToHurtBoxes(const Chara::Actor& fighter, const QuadBox* quads, int32_t mask,
                          int32_t stateKind, int32_t secondMask) override;
    int32_t GetObjectCount() const override { return collisions_.GetObjectCount(); }
    const QuadBox* GetObjectBox(int32_t i) const override {
        return collisions_.GetActiveObjectBox(i);
    }
    bool IsGuardedObject(int32_t i) const override;
    void DamageObject(int32_t i, int32_t damage) override { collisions_.DamageObject(i, damage); }
    int32_t GetHazardCount() const override { return collisions_.GetHazardCount(); }
    const QuadBox* GetHazardBox(int32_t i) const override {
        return collisions_.GetActiveHazardBox(i);
    }
    void OnHazardContact(int32_t i, int32_t side) override { collisions_.MarkHazardHit(i, side); }
    int32_t GetSolidCount() const override { return collisions_.GetSolidCount(); }
    const QuadBox* GetSolidBox(int32_t i) const override {
        return collisions_.GetActiveSolidBox(i);
    }
    // How many attack boxes and hurt-box sets the passes have shown the stage.
    uint32_t GetAttackBoxReports() const { return attackBoxReports_; }
    uint32_t GetHurtReports() const { return hurtReports_; }

private:
    Unit();
    void RecomputeBaseTransform();
    void Update(Eva::EmTaskHandle* task);

    int32_t stage_ = -1;
    TexturePool* texturePool_ = nullptr;
    LensFlare* lensFlare_ = nullptr;
    const uint8_t* pack_ = nullptr;
    size_t packSize_ = 0;
    float lensFlarePosition_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Eva::EmMatrix baseMatrix_;
    Eva::EmMatrix inverseBaseMatrix_;
    float slowMotionFade_ = 0.0f;
    int32_t comboCount_ = 0;
    int32_t drawSwitch_ = 15;
    int32_t frameCount_ = 0;
    float battleFrame_ = 0.0f;
    float roundFrame_ = 0.0f;
    CollisionSet collisions_;
    uint32_t attackBoxReports_ = 0;
    uint32_t hurtReports_ = 0;
    bool floorEnabled_ = false;
    float floorHeight_ = 0.0f;
    float floorMin_ = 0.0f;
    float floorMax_ = 0.0f;
    bool turnAreaEnabled_ = false;
    float turnAreaMin_ = 0.0f;
    float turnAreaMax_ = 0.0f;
    float groundSlope_ = 0.0f;
    // Set by the fighters' floor queries (from their jobs), cleared by the update.
    mutable std::atomic<int32_t> floorHit_{0};
};

}  // namespace Prelk::Game::Battle::Stage

namespace Prelk::Game::Battle {
// The running stage unit (between its Init and its Terminate); null otherwise. The stage cache
// reads it on the resource thread while a build runs, which the unit's Terminate waits out.
Stage::Unit* GetStageUnit();
}  // namespace Prelk::Game::Battle
