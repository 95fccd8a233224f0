// The fighters' collision passes: attack boxes against hurt boxes (pending hits with armor),
// clashes of two attacks, projectile cancels and clashes, the exchange with the stage, and the
// push separation of the two fighters with the stage walls and the corner push-back.
//
// Attack box lists are the action actor's box pools: 1 secondary (projectile-type) boxes,
// 2 throws, 3 strikes, 4 projectile-cancelling boxes. A box is active while its entry is live;
// a spent box stays in its list with state 0 until its command ends. Per box, the box data's
// `further[0]` counts the hits of a box without group and `further[1]` is the behind marker;
// per owner, counter g counts the hits of attack group g and bit 0 of flag word g switches the
// group off (the contact levels 2 and 4 of the group's box contact flags sit above it).
#pragma once

#include <cstdint>

#include "battle/action/collision_pool.h"

namespace Prelk::Game::Battle {
class CollisionPool;
struct BoxEntry;
}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Battle::Chara {

class Actor;

// Attack box lists.
inline constexpr int32_t kListSecondary = 1;
inline constexpr int32_t kListThrow = 2;
inline constexpr int32_t kListStrike = 3;
inline constexpr int32_t kListCancel = 4;
// Box flags the hit tests read.
inline constexpr uint16_t kBoxBreaksAbsorb = 0x08;
inline constexpr uint16_t kBoxBreaksReflex = 0x10;
inline constexpr uint16_t kBoxOwnerFacingSide = 0x20;
inline constexpr uint16_t kBoxMissesStanding = 0x40;
inline constexpr uint16_t kBoxMissesCrouching = 0x80;
inline constexpr uint16_t kBoxMissesAirborne = 0x100;
inline constexpr uint16_t kBoxOnlyFromBehind = 0x200;
inline constexpr uint16_t kBoxMissesJumpStart = 0x400;
inline constexpr uint16_t kBoxTurnsReceiver = 0x2000;
inline constexpr uint16_t kBoxMissesKnockedOut = 0x4000;
// A spent box: in its list, no longer active.
inline constexpr int32_t kBoxSpent = 0;
inline constexpr uint32_t kGroupOffBit = 0x1;

// The stage walls for the body edge and the screen limits for the centre-relative x.
inline constexpr float kWallX = 7.5f;
inline constexpr float kScreenLimitX = 2.5f;

// What the passes ask of the effect unit (battle unit 7) about the players' projectiles; a unit
// that does not offer it has no projectiles.
class IProjectileCollisions {
public:
    virtual ~IProjectileCollisions() = default;
    // The attack box list `list` (1 to 4) of player `player`'s projectiles; null when none. The
    // hit count of a projectile box without group is its box data's `further[0]`.
    virtual CollisionPool* GetCollisionPool(int32_t player, int32_t list) const = 0;
    // Whether the projectile may clash with another projectile.
    virtual bool CanClash(const Action::Actor* projectile) = 0;
    // The projectile's box has spent its last hit.
    virtual void OnProjectileHit(Action::Actor* projectile) = 0;
};

// What the passes show the stage unit (battle unit 1); a unit that does not offer it ignores
// them. The stage's objects, hazards and solid boxes are the stage's own.
class IStageCollisions {
public:
    virtual ~IStageCollisions() = default;
    // An active attack box of a fighter or of its projectiles (pass 1).
    virtual void ReactToAttackBox(const BoxEntry& box) = 0;
    // A fighter's kind-1 hurt quads with their active mask, its state kind and second mask.
    virtual void ReactToHurtBoxes(const Actor& fighter, const QuadBox* quads, int32_t mask,
                                  int32_t stateKind, int32_t secondMask) = 0;
    // Objects that attacks hit (pass 7): index 0 up; null past the last, and for an object that
    // is not active.
    virtual int32_t GetObjectCount() const = 0;
    virtual const QuadBox* GetObjectBox(int32_t i) const = 0;
    // A guarded object answers with the guard entry and sound 110.
    virtual bool IsGuardedObject(int32_t i) const = 0;
    virtual void DamageObject(int32_t i, int32_t damage) = 0;
    // The same with the attacking box, whose side of the object the stage keeps.
    virtual void DamageObjectFrom(int32_t i, const QuadBox& /*attacker*/, int32_t damage) {
        DamageObject(i, damage);
    }
    // Hazards that hit fighters (pass 8), and the side (0 left, 1 right of the hazard's centre)
    // a fighter touched one from.
    virtual int32_t GetHazardCount() const = 0;
    virtual const QuadBox* GetHazardBox(int32_t i) const = 0;
    virtual void OnHazardContact(int32_t i, int32_t side) = 0;
    // Solid boxes (walls) that push grounded fighters out along x after the separation; a stage
    // without them answers 0.
    virtual int32_t GetSolidCount() const { return 0; }
    virtual const QuadBox* GetSolidBox(int32_t) const { return nullptr; }
};

// ---- Entry points of the fighter unit ----
// The nine passes of the collision task, in their fixed order, over the two fighters by player
// index (either may be null).
void RunCollisionPasses(Actor* const fighters[2]);
// The routing task's separation: SeparateFighters, KeepInsideWalls (first), SeparateFighters,
// KeepInsideWalls (not first).
void RunSeparation(Actor* const fighters[2]);

// ---- The passes ----
void PassStageAttackReactions(Actor* const fighters[2]);
void PassProjectileCancel(Actor* const fighters[2]);
void PassProjectileClash(Actor* const fighters[2]);
void PassProjectileStrikeClash(Actor* const fighters[2]);
void PassFighterHits(Actor* const fighters[2]);
void PassStrikeClash(Actor* const fighters[2]);
void PassStageObjects(Actor* const fighters[2]);
void PassStageHazards(Actor* const fighters[2]);
void PassStageHurtReactions(Actor* const fighters[2]);
void SeparateFighters(Actor* const fighters[2]);
// The last step of the separation: each grounded fighter's push boxes leave the stage's solid
// boxes along x, away from the solid's centre.
void PushOutOfSolids(Actor* const fighters[2]);
void KeepInsideWalls(Actor* const fighters[2], bool first);

// ---- The tests and their consequences ----
// Whether the box may hit `receiver` (null: whether it may hit at all); may spend the box, set
// its behind marker and turn its fighter owner's facing toward the other.
bool CanHit(BoxEntry* box, Actor* receiver);
// The first active box of `list` that may hit the receiver and overlaps its active hurt boxes
// of `kind` (1 to 3) records its hit; false when none.
bool TryHit(Actor* receiver, CollisionPool* list, int32_t kind);
// The pending hit of `receiver` from `box` over the hurt boxes of mask `hurtMask` (of kind).
void RecordHit(Actor* receiver, BoxEntry* box, uint32_t hurtMask, int32_t kind);
// 0 when no armor entry takes the hit, 1 when one absorbs it, 3 when the hit breaks it.
int32_t MatchArmor(Actor* receiver, const Actor* owner, uint32_t kindBits, uint32_t hurtMask,
                   bool breaks, bool behind);
void SpendBoxHit(BoxEntry* box);
void Clash(BoxEntry* a, BoxEntry* b);
void CancelProjectile(BoxEntry* box, BoxEntry* projectileBox);
void HitProjectile(BoxEntry* projectileBox);
// Stage object `object` takes the fighter's box.
void HitStageObject(int32_t object, Actor* fighter, BoxEntry* box);
// The pending hit of a stage hazard: ownerless, low, with the built-in hazard table.
void RecordStageHit(Actor* fighter, const QuadBox& hazard, uint32_t hurtMask);
// The built-in reaction table of stage hazards (12 entries of 80 bytes).
const uint8_t* GetHazardHitTable();

// Moves a fighter along x with its parts, quads and attack boxes.
void MoveFighterX(Actor* fighter, float dx);

}  // namespace Prelk::Game::Battle::Chara
