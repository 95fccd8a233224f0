// The stage's own collision bodies that the fighters' collision passes meet: breakable objects
// that attacks damage, hazards that hit fighters and solid walls that push grounded fighters out,
// each a quad in the fight plane in a fixed table. Hit marks describe one frame: the stage clears
// them at its next update.
#pragma once

#include <array>
#include <cstdint>

#include "battle/action/quad_box.h"

namespace Prelk::Game::Battle::Stage {

inline constexpr int32_t kObjectSlots = 8;
inline constexpr int32_t kHazardSlots = 8;
inline constexpr int32_t kSolidSlots = 8;
// Damage classes of a hit on an object: below 50, from 50, from 80.
inline constexpr int32_t kDamageClassMedium = 50;
inline constexpr int32_t kDamageClassHeavy = 80;

struct ObjectCollision {
    bool inUse = false;
    QuadBox box;
    int32_t maxLife = 0;
    int32_t life = 0;
    // A guarded object answers hits with the guard entry and is never destroyed.
    bool guarded = false;
    bool destroyed = false;
    bool suspended = false;
    int32_t hitFlag = 0;
    int32_t damageClass = 0;  // of the last hit
};

struct HazardCollision {
    bool inUse = false;
    QuadBox box;
    bool suspended = false;
    int32_t hitFlag = 0;
    int32_t hitSide = -1;  // 0 touched from the left of its centre, 1 from the right
};

struct SolidCollision {
    bool inUse = false;
    QuadBox box;
    bool suspended = false;
};

class CollisionSet {
public:
    // The first free slot gets the body; -1 when the table is full.
    int32_t AddObject(const QuadBox& box, int32_t life, bool guarded);
    int32_t AddHazard(const QuadBox& box);
    int32_t AddSolid(const QuadBox& box);
    void Clear();
    // Suspended bodies are not tested (the passes see null).
    void SuspendObject(int32_t i, bool on);
    void SuspendHazard(int32_t i, bool on);
    void SuspendSolid(int32_t i, bool on);

    // The slots the passes walk: 0 up to the highest slot in use.
    int32_t GetObjectCount() const { return objectCount_; }
    int32_t GetHazardCount() const { return hazardCount_; }
    int32_t GetSolidCount() const { return solidCount_; }
    // Null outside the table, for a free slot and for a body that is not active.
    const QuadBox* GetActiveObjectBox(int32_t i) const;
    const QuadBox* GetActiveHazardBox(int32_t i) const;
    const QuadBox* GetActiveSolidBox(int32_t i) const;
    const ObjectCollision* GetObject(int32_t i) const;
    const HazardCollision* GetHazard(int32_t i) const;

    // The damage rule: life drops, the hit is marked with its class; an unguarded object whose
    // life runs out is destroyed and no longer tested.
    void DamageObject(int32_t i, int32_t damage);
    void MarkHazardHit(int32_t i, int32_t side);
    // The stage's update: every hit mark goes.
    void ClearHits();

private:
    std::array<ObjectCollision, kObjectSlots> objects_{};
    std::array<HazardCollision, kHazardSlots> hazards_{};
    std::array<SolidCollision, kSolidSlots> solids_{};
    int32_t objectCount_ = 0;
    int32_t hazardCount_ = 0;
    int32_t solidCount_ = 0;
};

}  // namespace Prelk::Game::Battle::Stage
