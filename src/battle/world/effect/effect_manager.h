// One side's effect actors: a fixed pool of 16 actors with a free stack and an active list in
// launch order, and the five collision pools of 64 boxes they share. The manager moves, checks,
// steps and frees its actors every frame and sweeps their attack boxes from where each actor
// was to where it is. Nothing is allocated after Setup.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "battle/action/collision_pool.h"
#include "battle/base/memento.h"
#include "battle/world/effect/effect_actor.h"

namespace Prelk::Game::Battle {
class Message;
}

namespace Prelk::Game::Battle::Effect {

inline constexpr int32_t kActorCount = 16;
inline constexpr int32_t kPoolBoxCount = 64;

// The signal every side's projectiles end on (item drops may stay).
inline constexpr int16_t kClearCategory = 6;
inline constexpr uint16_t kClearSignal = 1001;
// The fighter message type that tells of a hit on a side (releases its orbits).
inline constexpr int32_t kCharaMessageHit = 6;

class ActorManager final : public IMementoable {
public:
    explicit ActorManager(int32_t side) : side_(side) {}
    ~ActorManager() override;
    ActorManager(const ActorManager&) = delete;
    ActorManager& operator=(const ActorManager&) = delete;

    // Creates the pools and the 16 actors (actor n carries group bit 1 << n).
    void Setup();
    // Every actor free (in index order on the free stack), the active list and the pools empty.
    void Reset();
    void HandleMessage(const Message& message);
    void PreCollision(int32_t step);
    void Execute(int32_t step);
    // Null with all 16 in use; the actor joins the end of the active list.
    Actor* Alloc();
    void Free(Actor* actor);
    // Frees every active actor; with `keepItemDrops` those in motion mode 2 stay.
    void ClearActors(bool keepItemDrops);
    // Active actors in state 1 that do not orbit.
    int32_t CountFlying() const;

    Actor* GetFirstActor() const { return head_; }
    CollisionPool* GetCollisionPool(int32_t i) const {
        return i >= 0 && i < Action::kBoxPoolCount ? pools_[i].get() : nullptr;
    }
    int32_t GetUsedCount() const { return usedCount_; }
    int32_t GetSide() const { return side_; }
    Actor* GetActor(int32_t n) const {
        return n >= 0 && n < kActorCount ? actors_[n].get() : nullptr;
    }

    // Training snapshots: the manager's one-slot store, then each actor's own.
    void SaveState(const GameMementoKey& key);
    void RestoreState(const GameMementoKey& key);

    // IMementoable: free stack, active list and used count as actor indices, then every box of
    // the five pools in list order.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

private:
    class Memento;
    int32_t IndexOf(const Actor* actor) const;
    Actor* OwnerOf(const BoxEntry& entry) const;
    void Unlink(Actor* actor);
    void Append(Actor* actor);
    // The swept quad of one live attack box.
    void UpdateHitQuad(BoxEntry& entry);
    uint32_t CountBoxes() const;

    int32_t side_;
    std::array<std::unique_ptr<Actor>, kActorCount> actors_;
    std::array<Actor*, kActorCount> freeStack_{};
    Actor* head_ = nullptr;
    Actor* tail_ = nullptr;
    int32_t usedCount_ = 0;
    std::array<std::unique_ptr<CollisionPool>, Action::kBoxPoolCount> pools_;
    MementoStore store_;
};

}  // namespace Prelk::Game::Battle::Effect
