// The stage's collision bodies, all quads in the fight plane: Coli objects (touch zones that
// record who hit them, from where and how), object collisions (breakable objects of the bonus
// stages with life, damage classes, scores and a child that wakes after a hit), barrier
// collisions (walls that push grounded fighters out) and attack collisions (hazards that hit the
// fighters). Four fixed pools of 128, each body generation-counted so that a script's stale
// handle finds nothing. Hit marks describe one frame: the quad update of the next frame clears
// them. The whole manager is plain values: the battle's snapshot copies it as it is.
#pragma once

#include <array>
#include <cstdint>

#include "battle/action/quad_box.h"
#include "battle/world/stage/stage_prop_ref.h"

namespace Prelk::Game::Battle::Stage {

inline constexpr int32_t kCollisionPoolSize = 128;
// Damage classes of a hit on an object: below 50, from 50, from 80.
inline constexpr int32_t kDamageClassMedium = 50;
inline constexpr int32_t kDamageClassHeavy = 80;
// Body states: tested, or suspended (also after a hit) and not tested.
inline constexpr int32_t kBodyActive = 2;
inline constexpr int32_t kBodySuspended = 1;
// A child collision is tested again this many frames after its parent's hit.
inline constexpr float kChildRearmFrames = 25.0f;

// Record kinds and node values.
inline constexpr int32_t kCollisionObject = 1;
inline constexpr int32_t kCollisionBarrier = 2;
inline constexpr int32_t kCollisionAttack = 3;
inline constexpr int32_t kNodeWorld = -2;
inline constexpr int32_t kNodeStageOrigin = -1;

// Coli flags: what may hit a Coli object.
inline constexpr uint32_t kColiBodyNormal = 0x1;
inline constexpr uint32_t kColiBodyGuard = 0x2;
inline constexpr uint32_t kColiBodyDamage = 0x4;
inline constexpr uint32_t kColiBodyBlow = 0x8;
inline constexpr uint32_t kColiBodyBound = 0x10;
inline constexpr uint32_t kColiBodyDown = 0x20;
inline constexpr uint32_t kColiBodyAll = 0x3f;
inline constexpr uint32_t kColiAttack = 0x100;
inline constexpr uint32_t kColiStage = 0x200;
// Hit kinds recorded: 0..5 the body flags in order, 6 an attack, 7 another Coli object.
inline constexpr int32_t kColiHitAttack = 6;
inline constexpr int32_t kColiHitStage = 7;

// An object, barrier or attack collision.
struct CollisionParam {
    bool inUse = false;
    uint32_t generation = 0;
    int32_t state = kBodyActive;
    int32_t kind = 0;
    int32_t node = kNodeWorld;
    PropRef holder;
    char name[32] = {};
    float centre[4] = {};
    float vertices[4][4] = {};
    QuadBox box;
    int32_t hitFlag = 0;
    int32_t hitSide = 0;  // -1, 0 or 1: the sign of the hitter's X minus the collision's X
    int32_t suspended = 0;
    float rearmTimer = 0.0f;
    // Object collisions.
    int32_t maxLife = 0;
    int32_t life = 0;
    int32_t scores[3] = {};  // per damage class
    int32_t bonusScore = 0;
    int32_t damageClass = 0;  // of the last hit
    int32_t destroyed = 0;
    int32_t dummy = 0;  // loses life, never breaks, never scores
    // The child collision (pool 1..3, slot, generation); pool 0 none.
    int32_t childPool = 0;
    int32_t childSlot = 0;
    uint32_t childGeneration = 0;
};
// The names the fighters' passes and older tests use for the three kinds.
using ObjectCollision = CollisionParam;
using HazardCollision = CollisionParam;
using SolidCollision = CollisionParam;

struct ColiObject {
    bool inUse = false;
    uint32_t generation = 0;
    int32_t state = kBodyActive;
    float position[4] = {};
    float points[4][4] = {};
    QuadBox box;
    int32_t node = kNodeWorld;
    // The prop whose bone `node` the Coli object follows (its owner).
    PropRef owner;
    uint32_t flags = 0;
    float radius = 0.0f;  // 0 or less: any distance
    float hitDirection[4] = {};
    int32_t hitKind = -1;
    float hitDistance = 0.0f;
    int32_t hitFlag = 0;
    // The manager's active list, in creation order.
    int32_t prev = -1;
    int32_t next = -1;
};

// What a scored hit adds to the game manager: kind 0 the class score (announced), 1 the
// damage, 2 the bonus.
class IStageScoreSink {
public:
    virtual void AddStageScore(int32_t kind, int32_t amount) = 0;

protected:
    ~IStageScoreSink() = default;
};

// A body reference of pools 1..3.
struct CollisionRef {
    int32_t pool = 0;
    int32_t slot = -1;
};

class CollisionManager {
public:
    // ---- Coli objects ----
    // -1 when all 128 are in use; else the slot, reset, active, at the tail of the list.
    int32_t CreateColi();
    // Nothing for a slot not in use.
    void RemoveColi(int32_t slot);
    ColiObject* GetColi(int32_t slot, uint32_t generation);
    ColiObject* GetColiAt(int32_t slot);
    const ColiObject* GetColiAt(int32_t slot) const;
    int32_t GetColiCount() const { return coliCount_; }
    int32_t GetFirstColi() const { return coliHead_; }

    // ---- Object (1), barrier (2) and attack (3) collisions ----
    // -1 when the pool is full; else the slot with its record reset, the kind and the name (at
    // most 31 characters; null none).
    int32_t Acquire(int32_t pool, const char* name);
    // Releasing clears every parent's link to the body. Nothing for a slot not in use.
    void Release(int32_t pool, int32_t slot);
    CollisionParam* Get(int32_t pool, int32_t slot, uint32_t generation);
    CollisionParam* GetAt(int32_t pool, int32_t slot);
    const CollisionParam* GetAt(int32_t pool, int32_t slot) const;
    void SetChild(int32_t slot, int32_t childPool, int32_t childSlot);
    void Suspend(int32_t pool, int32_t slot, bool on);

    // ---- The fighters' side ----
    // Pool slots 0 up to the highest in use.
    int32_t GetSlotLimit(int32_t pool) const;
    // The quad of an active body; null for a free or inactive slot.
    const QuadBox* GetActiveBox(int32_t pool, int32_t slot) const;
    // A fighter's kind-1 hurt quads (mask bits 0..23) in its state kind.
    void HitColiWithFighter(const QuadBox* quads, int32_t stateKind, uint32_t mask);
    // The attack bodies from `first` on (live ones only) against Coli objects taking attacks.
    template <class Entry>
    void HitColiWithAttack(const Entry* first, int32_t liveState);
    void HitColiWithColi();
    // The damage rule; 0 for a dummy (or not an object), 1 otherwise.
    int32_t DamageObjectCollision(int32_t slot, float attackerX, int32_t damage,
                                  IStageScoreSink* scores);
    bool IsDummyObjectCollision(int32_t slot) const;
    void MarkCollisionHit(int32_t pool, int32_t slot, float hitterX);
    bool CheckHitAnyObjectCollision() const;

    // ---- The stage update ----
    // Every quad rebuilt from its points and the anchor (the stage origin for node -1, the
    // holder's bone for a node of 0 or more, else the world's origin), hit marks cleared, woken
    // children counted on by the frame step. Runs after the props' updates, so the bones are
    // this frame's.
    void Update(const float stageOrigin[3], float frameStep,
                const IPropNodes* holders = nullptr);

    // The convenience forms of the older stage tables: a body with its quad as given.
    int32_t AddObject(const QuadBox& box, int32_t life, bool dummy);
    int32_t AddHazard(const QuadBox& box);
    int32_t AddSolid(const QuadBox& box);
    void Clear();
    const CollisionParam* GetObject(int32_t i) const { return GetAt(kCollisionObject, i); }
    const CollisionParam* GetHazard(int32_t i) const { return GetAt(kCollisionAttack, i); }
    void SuspendObject(int32_t i, bool on) { Suspend(kCollisionObject, i, on); }
    void SuspendHazard(int32_t i, bool on) { Suspend(kCollisionAttack, i, on); }
    void SuspendSolid(int32_t i, bool on) { Suspend(kCollisionBarrier, i, on); }

    template <class Hasher>
    void VisitStateWords(Hasher& h) const;

private:
    static int32_t ColiFlagOf(int32_t stateKind, int32_t* hitKind);
    void RecordHit(ColiObject& coli, const float hitterCentre[4], int32_t kind);
    std::array<CollisionParam, kCollisionPoolSize>& Pool(int32_t pool) { return pools_[pool - 1]; }
    const std::array<CollisionParam, kCollisionPoolSize>& Pool(int32_t pool) const {
        return pools_[pool - 1];
    }
    int32_t AddWithBox(int32_t pool, const QuadBox& box);

    std::array<ColiObject, kCollisionPoolSize> colis_{};
    int32_t coliHead_ = -1;
    int32_t coliTail_ = -1;
    int32_t coliCount_ = 0;
    std::array<std::array<CollisionParam, kCollisionPoolSize>, 3> pools_{};
    int32_t limits_[3] = {};
};

// The older name.
using CollisionSet = CollisionManager;

template <class Entry>
void CollisionManager::HitColiWithAttack(const Entry* first, int32_t liveState) {
    for (int32_t i = coliHead_; i >= 0; i = colis_[i].next) {
        ColiObject& coli = colis_[i];
        if (coli.state != kBodyActive || (coli.flags & kColiAttack) == 0) continue;
        for (const Entry* b = first; b != nullptr && coli.state == kBodyActive; b = b->next)
            if (b->state == liveState && coli.box.Overlaps(b->quad))
                RecordHit(coli, b->quad.centre, kColiHitAttack);
    }
}

template <class Hasher>
void CollisionManager::VisitStateWords(Hasher& h) const {
    const auto word = [&h](auto v) {
        uint32_t bits = 0;
        static_assert(sizeof v == 4);
        __builtin_memcpy(&bits, &v, 4);
        h.Word(bits);
    };
    const auto quad = [&word](const QuadBox& q) {
        for (const auto& c : q.corners)
            for (float f : c) word(f);
    };
    word(coliCount_);
    for (int32_t i = coliHead_; i >= 0; i = colis_[i].next) {
        const ColiObject& c = colis_[i];
        word(i);
        word(c.state);
        word(c.flags);
        word(c.hitKind);
        word(c.hitFlag);
        word(c.hitDistance);
        quad(c.box);
    }
    for (int32_t pool = 1; pool <= 3; ++pool)
        for (int32_t i = 0; i < limits_[pool - 1]; ++i) {
            const CollisionParam& p = Pool(pool)[i];
            if (!p.inUse) continue;
            word(pool << 16 | i);
            word(p.state);
            word(p.hitFlag);
            word(p.hitSide);
            word(p.suspended);
            word(p.rearmTimer);
            word(p.life);
            word(p.damageClass);
            word(p.destroyed);
            quad(p.box);
        }
}

}  // namespace Prelk::Game::Battle::Stage
