// The effect unit (battle unit 7): the fighters' projectiles. One actor manager per side that has
// a fighter, each with 16 effect actors and five collision pools of 64 boxes. "EFC PRECOLI" runs
// before the fighters' collision phase, "EFC EXEC" after it. A fighter fires a projectile by
// taking a free actor of its side (AllocActor) and launching it; the collision phase reads the
// projectiles' attack boxes through GetCollisionPool. Training saves and restores everything
// under its key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "battle/base/unit.h"
#include "battle/com/com_host.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/world/effect/effect_actor.h"
#include "battle/world/effect/effect_manager.h"

namespace Prelk::Eva {
class EmTaskHandle;
}

namespace Prelk::Game::Battle::Effect {

inline constexpr uint32_t kPreCollisionPriority = 0x2100000;
inline constexpr uint32_t kExecutePriority = 0x2400000;
inline constexpr uint32_t kTaskGroup = 16;
inline constexpr uint32_t kTaskFlags = 0x1001;  // the unit's flag bit, halting with the battle
inline constexpr uint32_t kTaskFlagUnit = 0x1000;
// ClearActors' side that names both sides.
inline constexpr int32_t kBothSides = Chara::kProjectilesOfBothSides;

class Unit final : public Battle::IUnit,
                   public ISnapshotUnit,
                   public Com::IEffectActorSource,
                   public Chara::IProjectileCollisions,
                   public Chara::IProjectileStateSource,
                   public Chara::IProjectileLauncher {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    ~Unit() override;

    void Receive(const Message& message) override;
    // A manager for each side whose set-up names a fighter.
    void Init(const BattleSetup& setup) override;
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    // Sides outside 0..1 or without a manager answer null or 0; pool indices are 0..4.
    Actor* GetFirstActor(int32_t side) const;
    int32_t CountFlyingActors(int32_t side) const;
    CollisionPool* GetCollisionPool(int32_t side, int32_t i) const override;
    Actor* AllocActor(int32_t side);
    // Side kBothSides, 0 or 1; any other side does nothing.
    void ClearActors(int32_t side, bool keepItemDrops);
    ActorManager* GetManager(int32_t side) const {
        return side == 0 || side == 1 ? managers_[side].get() : nullptr;
    }

    // The two frame steps by a 16.16 step, side 0's manager first (the tasks pass the
    // battle's world step).
    void PreCollision(int32_t step);
    void Execute(int32_t step);

    // Chara::IProjectileCollisions: a flying projectile may clash; one whose box spent its last
    // hit ends (end code 2) once none of its attack boxes is left.
    bool CanClash(const Action::Actor* projectile) override;
    void OnProjectileHit(Action::Actor* projectile) override;

    // Chara::IProjectileStateSource: one of the player's projectiles is flying in motion mode
    // `kind` (1 an orbit); false for a player without a manager.
    bool HasActiveProjectile(int32_t player, int32_t kind) const override;

    // Chara::IProjectileLauncher: the fighters fire and turn back projectiles of their side.
    bool LaunchProjectile(const Chara::ProjectileLaunch& launch) override;
    bool ReflectProjectile(const Action::Actor* source,
                           const Chara::ProjectileReflect& reflect) override;
    void ClearProjectiles(int32_t side, bool keepItemDrops) override {
        ClearActors(side, keepItemDrops);
    }

    // ISnapshotUnit.
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;
    bool HasMemento(const GameMementoKey& key) const override;

    // Com::IEffectActorSource: the flying actors of a side.
    int32_t GetEffectActors(int32_t side, Com::EffectActorState* out,
                            int32_t capacity) const override;

private:
    void PreCollisionTask(Eva::EmTaskHandle* handle);
    void ExecuteTask(Eva::EmTaskHandle* handle);

    std::array<std::unique_ptr<ActorManager>, 2> managers_;
    bool saved_ = false;
    GameMementoKey savedKey_;
};

}  // namespace Prelk::Game::Battle::Effect
