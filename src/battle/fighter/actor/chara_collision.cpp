// The fighters' collision passes, clashes, projectile cancels, pending hits with armor, and the
// push separation with the stage walls.
#include "battle/fighter/actor/chara_collision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "battle/action/action_actor.h"
#include "battle/base/fixed16.h"
#include "battle/base/game_manager_link.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_hit.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Serves as the tolerance when CanHit compares x positions and as the length below which RecordHit
// takes a box direction for zero.
constexpr float kTiny = 1.2e-7f;
// Push boxes sit in the mask word 0 of the collision masks; hurt kind k in word k.
constexpr int32_t kPushMaskWord = 0;
// Push quad i belongs to bit i of the push mask word, so the loops over push quads test bits 0 to
// 3.
constexpr int32_t kPushBoxCount = 4;
// A hit of this kind from a projectile takes the projectile's position.
constexpr int32_t kHitKindProjectile = 3;

// The effect unit answers the collision passes for the projectiles; without one they see none.
IProjectileCollisions* Projectiles() {
    return CachedCast<IProjectileCollisions>(ISystem::GetInstance()->GetUnit(kUnitEffect));
}

IStageCollisions* Stage() {
    return CachedCast<IStageCollisions>(ISystem::GetInstance()->GetUnit(kUnitStage));
}

// Null stands for an empty list here: FindOverlap, ClashLists and TryHit return at once on a null
// pool, so callers can pass the result straight on.
CollisionPool* ProjectileList(int32_t player, int32_t list) {
    IProjectileCollisions* projectiles = Projectiles();
    return projectiles != nullptr ? projectiles->GetCollisionPool(player, list) : nullptr;
}

// Accepts a null actor so that empty afterimage slots can be passed without a test of their own.
CollisionPool* OwnList(const Action::Actor* actor, int32_t list) {
    return actor != nullptr ? actor->GetBoxPool(list) : nullptr;
}

bool IsActive(const BoxEntry* box) {
    return box != nullptr && box->state == kBoxLive;
}

// Gives null both for a box without data and for one whose data names no actor. A result other
// than null therefore proves that box->data is set, which HitTableOf relies on.
Action::Actor* OwnerOf(const BoxEntry* box) {
    return box->data != nullptr ? box->data->actor : nullptr;
}

// The actor type is checked before the static_cast, so a projectile or a null owner comes back as
// null and callers use that to skip fighter-only rules.
Actor* AsFighter(Action::Actor* actor) {
    return actor != nullptr && actor->GetActorType() == kActorTypeFighter
               ? static_cast<Actor*>(actor)
               : nullptr;
}

bool IsHalted(const Action::Actor* actor) {
    return actor != nullptr && actor->IsStopTimerActive();
}

// A box without an owner never counts as halted, so a pair is skipped only when two real owners
// have their stop timers running.
bool BothHalted(const BoxEntry* a, const BoxEntry* b) {
    return IsHalted(OwnerOf(a)) && IsHalted(OwnerOf(b));
}

// The owner's hit reaction table of the box's attack, null when absent.
const uint8_t* HitTableOf(const BoxEntry* box) {
    const Action::Actor* owner = OwnerOf(box);
    const Action::ActionFile* file = owner != nullptr ? owner->GetActionFile() : nullptr;
    return file != nullptr ? file->GetHitTable(box->data->record.attackId) : nullptr;
}

// The hit count of the box's group (the owner's counter) or of the box itself.
int32_t HitCount(const BoxEntry* box) {
    // A group of zero or above shares one counter on the owner among its boxes. A negative group,
    // or a missing owner, falls back to the box's own further[0]. SpendBoxHit and CancelProjectile
    // choose the same way, and the three must stay in step.
    const int32_t group = box->data->record.group;
    const Action::Actor* owner = OwnerOf(box);
    if (group >= 0 && owner != nullptr) return owner->GetCounter(group);
    return box->data->further[0];
}

// Sets the same bits in state flag words 0 to 2 and, for a grouped box, in the flag word of its
// group. That word also holds kGroupOffBit, so bits are added and not overwritten.
void SetContactLevel(Action::Actor* owner, int32_t group, uint32_t level) {
    if (owner == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) owner->SetStateFlagBits(i, level);
    if (group >= 0) owner->SetFlagWordBits(group, level);
}

void Midpoint(const float* a, const float* b, float* out) {
    for (int32_t c = 0; c < 4; ++c) out[c] = (a[c] + b[c]) * 0.5f;
}

// An ownerless request carries player -1 and facing 0. Callers pass -1 as receiver when no fighter
// is on the receiving end.
HitEffectRequest RequestFor(const Action::Actor* owner, const float* position, int32_t receiver) {
    HitEffectRequest request;
    std::memcpy(request.position, position, sizeof request.position);
    request.ownerPlayer = owner != nullptr ? owner->GetPlayerIndex() : -1;
    request.ownerFacing = owner != nullptr ? owner->GetFacing() : 0;
    request.receiverPlayer = receiver;
    request.owner = owner;
    return request;
}

// The count tells how many quads the array holds, and bit i of the mask word with the same kind
// switches quad i. An unknown kind gives null with a count of 0, so loops over the result do
// nothing.
const QuadBox* HurtQuads(const Actor* r, int32_t kind, int32_t* count) {
    const ActorFields& f = r->Fields();
    switch (kind) {
        case 1:
            *count = 24;
            return f.hurtQuads1;
        case 2:
            *count = 4;
            return f.hurtQuads2;
        case 3:
            *count = 24;
            return f.hurtQuads3;
        default:
            *count = 0;
            return nullptr;
    }
}

uint32_t ActiveMask(const Actor* r, int32_t word) {
    return static_cast<uint32_t>(r->Fields().effectiveCollisionMasks[word]);
}

// Edges and radius do not depend on where the quad stands, so a sideways move touches only the
// corners and the centre.
void Shift(QuadBox& q, float dx) {
    for (float(&c)[4] : q.corners) c[0] += dx;
    q.centre[0] += dx;
}

// Scales in x and y about the centre, which stays put: with the centre at x 2, a corner at x 3 and
// a factor of 1.5 the corner goes to 3.5. Edges are plain vectors and the radius a length, so both
// take the factor directly and keep matching the corners.
void ScaleQuad(QuadBox& q, float factor) {
    for (float(&c)[4] : q.corners)
        for (int32_t k = 0; k < 2; ++k) c[k] = q.centre[k] + (c[k] - q.centre[k]) * factor;
    for (float(&e)[4] : q.edges)
        for (int32_t k = 0; k < 2; ++k) e[k] *= factor;
    q.radius *= factor;
}

// Gives the upright bounds of the corners, so a turned quad yields a rectangle larger than itself.
// The push code works on these bounds and not on Overlaps.
void Extent(const QuadBox& q, float* minX, float* maxX, float* minY, float* maxY) {
    *minX = *maxX = q.corners[0][0];
    *minY = *maxY = q.corners[0][1];
    for (const float(&c)[4] : q.corners) {
        *minX = std::min(*minX, c[0]);
        *maxX = std::max(*maxX, c[0]);
        *minY = std::min(*minY, c[1]);
        *maxY = std::max(*maxY, c[1]);
    }
}

// While the battle runs faster than normal, a few fighters' first active box grows.
void ApplyBoxScaleRule(Actor* attacker, CollisionPool* list) {
    // The quads are changed in place, so the later strike clash and stage object passes of the
    // same run meet the enlarged boxes too.
    if (list == nullptr || ISystem::GetInstance()->GetTimeScale() <= kFixedOne) return;
    BoxEntry* first = list->FirstLive();
    if (first == nullptr) return;
    const int32_t id = attacker->GetCharaId();
    const int32_t body = attacker->GetBodyAnimationIndex();
    if (id == 19 && (body == 121 || body == 123 || body == 125)) {
        ScaleQuad(first->quad, 1.5f);
    } else if (id == 2 && body == 0) {
        ScaleQuad(first->quad, 3.0f);
    } else if (id == 13 && body == 0) {
        // Here the first live box keeps its size and the next live one after it is doubled.
        for (BoxEntry* b = first->next; b != nullptr; b = b->next) {
            if (!IsActive(b)) continue;
            ScaleQuad(b->quad, 2.0f);
            break;
        }
    }
}

// The first box of `list` overlapping `box` with both active and owners not both halted.
BoxEntry* FindOverlap(BoxEntry* box, CollisionPool* list) {
    if (list == nullptr) return nullptr;
    for (BoxEntry* other = list->GetHead(); other != nullptr; other = other->next) {
        // Overlap is tested last, after the cheaper checks on state and stop timers.
        if (!IsActive(other) || !IsActive(box) || BothHalted(box, other)) continue;
        if (box->quad.Overlaps(other->quad)) return other;
    }
    return nullptr;
}

// Every active box of `a` clashes with the first box of `b` it meets that may clash too.
void ClashLists(CollisionPool* a, CollisionPool* b) {
    if (a == nullptr || b == nullptr) return;
    for (BoxEntry* x = a->GetHead(); x != nullptr; x = x->next) {
        if (!IsActive(x)) continue;
        // A box of the first list clashes at most once per call because of the break. A box of the
        // second list that still has hits left can be met again by a later box of the first.
        for (BoxEntry* y = b->GetHead(); y != nullptr; y = y->next) {
            // The outer box is tested again on each step because CanHit below can mark it spent
            // while this loop is still running.
            if (!IsActive(y) || !IsActive(x) || BothHalted(x, y)) continue;
            if (!x->quad.Overlaps(y->quad)) continue;
            // With no receiver CanHit checks only the group's off bit and the owner's stop timer.
            // It can also mark a box spent, and it runs after the overlap test so that boxes which
            // do not meet are left alone.
            if (!CanHit(x, nullptr) || !CanHit(y, nullptr)) continue;
            Clash(x, y);
            break;
        }
    }
}

bool IsProjectile(const Action::Actor* actor) {
    return actor != nullptr && actor->GetActorType() == kActorTypeEffect;
}

// Without the effect unit, or for an owner that is no projectile, the answer is no. Only a real
// projectile is handed to the unit's own test.
bool CanProjectileClash(const Action::Actor* actor) {
    IProjectileCollisions* projectiles = Projectiles();
    return projectiles != nullptr && IsProjectile(actor) && projectiles->CanClash(actor);
}

// The body edge of the fighter toward the left (side 0) or right (side 1) wall: its active push
// quads, or its position without them.
float BodyEdge(const Actor* fighter, int32_t side) {
    const uint32_t mask = ActiveMask(fighter, kPushMaskWord);
    // The flag is needed because edge starts at 0, which would win the min or max for a fighter
    // standing wholly on one side of the origin. For side 0, quads reaching to -1.2 and -0.9 give
    // -1.2.
    bool any = false;
    float edge = 0.0f;
    for (int32_t i = 0; i < kPushBoxCount; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        float minX, maxX, minY, maxY;
        Extent(fighter->Fields().pushQuads[i], &minX, &maxX, &minY, &maxY);
        const float x = side == 0 ? minX : maxX;
        edge = !any ? x : (side == 0 ? std::min(edge, x) : std::max(edge, x));
        any = true;
    }
    return any ? edge : fighter->GetPosition()[0];
}

// Whether the fighter at the wall takes the other fighter along: the corner push-back, or the
// other touches it.
bool PushesOther(Actor* fighter, Actor* other, int32_t wallBitOfOther) {
    // The wall bit passed in is that of the opposite wall: at the left wall (bit 1)
    // KeepInsideWalls passes 2, at the right wall 1. Push contact noted by SeparateFighters on
    // either fighter settles the question at once.
    ActorFields& f = fighter->Fields();
    if ((fighter->Fields().hit.pushContacts & (1u << (other->GetPlayerIndex() & 31))) != 0 ||
        (other->Fields().hit.pushContacts & (1u << (fighter->GetPlayerIndex() & 31))) != 0)
        return true;
    const Action::Actor* owner = f.hit.hitOwner;
    // The push-back applies only when the hit came from the other fighter in person, that fighter
    // is not already against the opposite wall, and its script flag 0x200000 is clear. A hit
    // without an owner, such as a stage hazard's, never fits.
    const bool ownerFits = owner == other && !IsProjectile(owner) &&
                           (other->GetWallContact() & wallBitOfOther) == 0 &&
                           (other->GetScriptFlags() & 0x200000) == 0;
    const int32_t kind = f.stateKind;
    // On the ground the push-back waits until the stop timer of the fighter in stun has run out.
    if (kind == ToInt(StateKind::HitStun) || kind == ToInt(StateKind::GuardStun))
        return ownerFits && !fighter->IsAirborne(0) && !fighter->IsStopTimerActive();
    if (kind == ToInt(StateKind::AirHit)) {
        // In an air hit the other fighter comes along only for this one character and variant, and
        // only while it still performs the action stored in juggleLaunchAction.
        const bool launcher = other->GetCharaId() == 35 && other->GetActionVariantSet() == 1 &&
                              other->GetStateKind() == ToInt(StateKind::Move) &&
                              other->GetCurrentAction() == f.juggleLaunchAction;
        if (launcher) return ownerFits;
        // Asking has a lasting effect: once the launcher test fails, the stored action is dropped,
        // so later calls do not match it unless it is set again.
        f.juggleLaunchAction = -1;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Box tests

void SpendBoxHit(BoxEntry* box) {
    // Needs box->data to be set. Counts one hit and spends the box when the count reaches maxHits:
    // with maxHits 3 the first two hits return early and the third spends it. A box of hitKind 0
    // is never counted.
    BoxData& data = *box->data;
    if (data.record.hitKind == 0) return;
    Action::Actor* owner = OwnerOf(box);
    const int32_t group = data.record.group;
    int32_t count;
    if (group >= 0 && owner != nullptr) {
        owner->IncrementCounter(group);
        count = owner->GetCounter(group);
    } else {
        count = ++data.further[0];
    }
    if (count < data.record.maxHits) return;
    // The off bit reaches the group's other boxes too. They keep their live state until CanHit
    // next looks at them, sees the bit and marks them spent.
    if (group >= 0 && owner != nullptr) owner->SetFlagWordBits(group, kGroupOffBit);
    if (IsProjectile(owner))
        if (IProjectileCollisions* projectiles = Projectiles()) projectiles->OnProjectileHit(owner);
    box->state = kBoxSpent;
}

// Decides whether the box may land on r, before it is known whether they touch. The call also
// writes: it can spend the box, stores the front or back result in further[1] and sets
// facingTowardOther on a fighter owner. TryHit therefore leaves these values behind even for a box
// that then misses.
bool CanHit(BoxEntry* box, Actor* r) {
    BoxData& data = *box->data;
    const Action::BoxRecord& record = data.record;
    Action::Actor* owner = OwnerOf(box);
    if (owner != nullptr && record.group >= 0 &&
        (owner->GetFlagWord(record.group) & kGroupOffBit) != 0) {
        box->state = kBoxSpent;
        return false;
    }
    if (IsHalted(owner)) return false;
    // Boxes of hitKind 0 and calls without a receiver pass here, before any rule about the
    // receiver's posture or side.
    if (record.hitKind == 0 || r == nullptr) return true;

    const ActorFields& rf = r->Fields();
    // A negative air hit counter switches the juggle rule off. With a limit of 2, a counter of 2
    // still lets the hit through and 3 refuses it.
    if (rf.airHitCounter >= 0 && rf.airHitCounter > record.juggleLimit) return false;
    const bool airborne = r->IsAirborne(0);
    // Condition 3 needs a receiver on the ground and condition 4 one in the air. Other values set
    // no such demand.
    if (record.condition == 3 && airborne) return false;
    if (record.condition == 4 && !airborne) return false;
    // A receiver held in a throw is hit regardless of side and posture, so the remaining tests are
    // skipped.
    if (r->IsHeldInThrow()) return true;

    Actor* fighter = AsFighter(owner);
    bool front;
    if (fighter != nullptr) {
        // Starts from the input facing on each test, so a side forced by an earlier box does not
        // linger. The last step overwrites it if this box forces one.
        fighter->Fields().facingTowardOther = fighter->GetInputFacing();
        front = fighter->GetInputFacing() == fighter->GetDesiredFacing();
    } else {
        // The rear-most x of the owner and its box against the receiver's body point.
        const int32_t facing = owner != nullptr ? owner->GetFacing() : 0;
        // Example for facing 1: owner at x 2.0 with box corners from 1.0 to 2.4 gives 2.4, and a
        // receiver at 2.2 counts as in front because 2.4 is larger. For another facing the
        // smallest x is taken and must lie below the receiver's. Positions within kTiny of each
        // other count as front.
        float x = owner != nullptr ? owner->GetPosition()[0] : box->quad.centre[0];
        for (const float(&c)[4] : box->quad.corners)
            x = facing == 1 ? std::max(x, c[0]) : std::min(x, c[0]);
        const float rx = rf.partPositions[kPartCentre][0];
        front = (facing == 1 ? x > rx : x < rx) || std::fabs(x - rx) <= kTiny;
    }
    // The value -1 means that the box forces no side, which leaves the input facing written above
    // in place.
    int32_t d = -1;
    // This flag lets a hit from behind through, while without it such a hit is refused. A fighter
    // owner that is grounded, or has one of the attribute bits 0x70, is also made to use its
    // desired facing.
    if ((record.flags & kBoxOwnerFacingSide) != 0) {
        if (fighter != nullptr && (fighter->IsGrounded(0) || (fighter->GetBoxAttribute() & 0x70)))
            d = fighter->GetDesiredFacing();
    } else if (!front) {
        return false;
    }
    // Stored as 1 for a hit from behind. RecordHit reads it later to tell MatchArmor which side
    // was struck.
    data.further[1] = front ? 0 : 1;
    // A box needs kBoxOwnerFacingSide as well to land from behind, since the branch above has
    // already refused back hits without it.
    if ((record.flags & kBoxOnlyFromBehind) != 0) {
        if (front) return false;
        if (fighter != nullptr) d = fighter->GetDesiredFacing();
    }
    if ((record.flags & kBoxMissesStanding) != 0 && r->IsStanding(0)) return false;
    if ((record.flags & kBoxMissesCrouching) != 0 && r->IsCrouching(0)) return false;
    if ((record.flags & kBoxMissesAirborne) != 0 && airborne) return false;
    if ((record.flags & kBoxMissesJumpStart) != 0 && rf.stateKind == ToInt(StateKind::JumpStart) &&
        (rf.stateParam & 4) != 0)
        return false;
    if ((record.flags & kBoxMissesKnockedOut) != 0 && r->IsKnockedOut()) return false;
    // Comes after the other choices of side and so overrides them: a receiver with facing 0 gives
    // 1, and facing 1 gives 0.
    if ((record.flags & kBoxTurnsReceiver) != 0) d = 1 - rf.facing;
    if (d != -1 && fighter != nullptr) fighter->Fields().facingTowardOther = d;
    return true;
}

// Walks the list in order and stops at the first box that lands, so one call records at most one
// hit. The caller uses the result to leave out its remaining sources of attack.
bool TryHit(Actor* r, CollisionPool* list, int32_t kind) {
    if (r == nullptr || list == nullptr) return false;
    const BattleRule* rule = ISystem::GetInstance()->GetRule();
    if (rule != nullptr && rule->ContinueAllowed > 0 && kind == kListStrike &&
        Actor::GetTimeStep(r, 0) <= 0)
        return false;
    int32_t count = 0;
    // The kind selects both the quad array and the mask word, so the two always describe the same
    // set of hurt quads.
    const QuadBox* quads = HurtQuads(r, kind, &count);
    const uint32_t active = ActiveMask(r, kind);
    for (BoxEntry* box = list->GetHead(); box != nullptr; box = box->next) {
        if (!IsActive(box) || !CanHit(box, r)) continue;
        // Collects every struck quad instead of stopping at the first: quads 0 and 2 give the mask
        // 5. RecordHit averages the centres of these quads, and MatchArmor compares the mask with
        // the quads an armor entry covers.
        uint32_t m = 0;
        for (int32_t i = 0; i < count; ++i)
            if ((active & (1u << i)) != 0 && box->quad.Overlaps(quads[i])) m |= 1u << i;
        if (m == 0) continue;
        // Must run before SpendBoxHit, because the juggle rule in RecordHit needs the count of
        // hits before this one. With a juggleThreshold of 1 the first hit sees 0 and adds
        // juggleAdd, and the second sees 1 and adds nothing.
        RecordHit(r, box, m, kind);
        SpendBoxHit(box);
        return true;
    }
    return false;
}

// Writes the hit into the receiver's fields as a pending request and applies no damage or reaction
// itself. The kind must be the one m was built with, as m's bits index that kind's quads.
void RecordHit(Actor* r, BoxEntry* box, uint32_t m, int32_t kind) {
    ActorFields& f = r->Fields();
    HitFields& h = f.hit;
    // Set before the hitKind test, so a touching box of kind 0 still raises the threat although it
    // leaves no hit behind.
    h.guardThreat = 1;
    BoxData& data = *box->data;
    const Action::BoxRecord& record = data.record;
    if (record.hitKind == 0) return;
    Action::Actor* owner = OwnerOf(box);

    // The hit position and direction.
    float* p = h.hitPosition[0];
    float* dir = h.hitPosition[1];
    if (record.hitKind == kHitKindProjectile && IsProjectile(owner)) {
        std::memcpy(p, owner->GetPosition(), 4 * sizeof(float));
    } else {
        int32_t count = 0;
        const QuadBox* quads = HurtQuads(r, kind, &count);
        float sum[4] = {};
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) {
            if ((m & (1u << i)) == 0) continue;
            for (int32_t c = 0; c < 4; ++c) sum[c] += quads[i].centre[c];
            ++n;
        }
        // The point lies halfway between the mean centre of the struck quads and the box centre.
        // Struck centres at x 1 and 3 with the box at 4 give a mean of 2 and a point at 3. An
        // empty mask falls back to the box centre and avoids dividing by zero.
        for (int32_t c = 0; c < 4; ++c)
            p[c] = n > 0 ? (sum[c] / static_cast<float>(n) + box->quad.centre[c]) * 0.5f
                         : box->quad.centre[c];
    }
    // A direction given by the box wins when it has any length. Otherwise the direction runs from
    // the box centre to the contact point at unit length, or is all zero when the two coincide.
    const float* bd = data.direction;
    if (std::sqrt(bd[0] * bd[0] + bd[1] * bd[1] + bd[2] * bd[2]) >= kTiny) {
        std::memcpy(dir, bd, 4 * sizeof(float));
    } else {
        float v[4];
        for (int32_t c = 0; c < 4; ++c) v[c] = p[c] - box->quad.centre[c];
        // The fourth component is cleared because this is a direction and not a point.
        v[3] = 0.0f;
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int32_t c = 0; c < 4; ++c) dir[c] = length > 0.0f ? v[c] / length : 0.0f;
    }

    f.hitAttackId = record.attackId;
    h.hitRequestKind = record.hitKind;
    f.hitHeight = record.condition;
    h.hitAttributes = record.flags;
    f.hitRecordFlags = static_cast<uint32_t>(record.recordFlags);
    h.hitStartValue = record.startValue;
    h.hitOwnerBoxIndex = record.group;
    // The owner and the hit table are kept as pointers, so both have to stay valid until the
    // pending hit has been handled.
    h.hitOwner = owner;
    f.state.hitTable = HitTableOf(box);
    if (record.hitKind == kHitRequestThrow && owner != nullptr &&
        ISystem::GetInstance()->IsThrowFlagSet())
        owner->SetMarkFlag(1);
    h.hitJuggleAdd = HitCount(box) < record.juggleThreshold ? record.juggleAdd : 0;

    // Armor.
    const Actor* ownerFighter = AsFighter(owner);
    const bool behind = data.further[1] != 0;
    // Kinds outside 1 to 3 are pulled to the nearest end. Absorb armor uses bits 16, 32 and 64 and
    // reflex armor 128, 256 and 512, so kind 2 gives index 1 and tests 32 and then 256.
    const int32_t kindIndex = std::clamp<int32_t>(record.hitKind, 1, 3) - 1;
    const bool breaksAbsorb =
        (ownerFighter != nullptr && ownerFighter->Fields().reversalMark != 0) ||
        (record.flags & kBoxBreaksAbsorb) != 0;
    // Absorb and reflex armor are matched separately, so one hit can use up an entry of each. A
    // result of 0 leaves the state field untouched, and if both hold, the reflex entry's damage
    // scale is the one that remains.
    if (const int32_t a = MatchArmor(r, ownerFighter, 16u << kindIndex, m, breaksAbsorb, behind))
        f.absorbArmorState = a;
    if (const int32_t a = MatchArmor(r, ownerFighter, 128u << kindIndex, m,
                                     (record.flags & kBoxBreaksReflex) != 0, behind))
        f.reflexArmorState = a;
}

// Returns 0 for no armor, 1 when armor holds and 3 when the hit breaks it. The first entry that
// passes all tests decides, and later ones are not touched. hitStartValue and hitHeight are read
// from the receiver's fields, so the caller has to store them first.
int32_t MatchArmor(Actor* r, const Actor* owner, uint32_t kindBits, uint32_t m, bool breaks,
                   bool behind) {
    ActorFields& f = r->Fields();
    for (ArmorEntry& entry : f.armorEntries) {
        if (entry.active == 0 || (entry.hitKindMask & kindBits) == 0 ||
            (entry.hurtBoxMask & m) == 0)
            continue;
        // A positive startValue caps what the entry can take: at 5 it still answers a hit of 5 but
        // lets one of 6 pass it by. Zero or less means no cap.
        if (entry.startValue > 0 && entry.startValue < f.hit.hitStartValue) continue;
        const uint32_t conditions = entry.conditions;
        // Without any bit besides 0x20 the entry accepts every height, and this block is skipped.
        if ((conditions & ~0x20u) != 0) {
            // A height outside the byte matches no height bit.
            const int32_t height = f.hitHeight;
            // Height 2, for instance, needs bit 0x04. The range test also keeps the shift valid.
            if (height < 0 || height > 7 || (conditions & (1u << height)) == 0) continue;
            // Bits 0x08 and 0x10 serve twice: they admit heights 3 and 4, and they also ask that a
            // fighter owner be grounded or airborne. Projectile and hazard hits arrive with a null
            // owner and skip the second demand.
            if (owner != nullptr && (conditions & 0x08) != 0 && !owner->IsGrounded(0)) continue;
            if (owner != nullptr && (conditions & 0x10) != 0 && !owner->IsAirborne(0)) continue;
        }
        // With bit 0x20 a hit from the front finds no armor while the receiver's input facing and
        // desired facing differ. A hit from behind is not held back by this.
        if ((conditions & 0x20) != 0 && !behind && r->GetInputFacing() != r->GetDesiredFacing())
            continue;
        // A breaking hit uses up a count as well. The entry ends only on reaching exactly 0, so
        // one that starts at 0 drops to -1 and stays active.
        if (--entry.remainingHits == 0) {
            if (entry.flagBit >= 0) r->ClearMaskBits(1u << (entry.flagBit & 31));
            entry.active = 0;
        }
        // Only armor that holds changes the damage: 50 percent stores half of kFixedOne. The
        // product is formed in 64 bits so that it cannot overflow before the division.
        if (!breaks)
            f.damageScaleOnce =
                static_cast<int32_t>(int64_t{entry.damagePercent} * kFixedOne / 100);
        return breaks ? 3 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Clashes and projectiles

void Clash(BoxEntry* a, BoxEntry* b) {
    // The spark and the sound are played once for the pair, at the point between the boxes. The
    // loop that follows then treats both owners alike, each with the table of its own attack.
    float mid[4];
    Midpoint(a->quad.centre, b->quad.centre, mid);
    Action::Actor* ownerA = OwnerOf(a);
    PlayHitEffect(
        30, RequestFor(ownerA, mid, OwnerOf(b) != nullptr ? OwnerOf(b)->GetPlayerIndex() : -1), 0,
        0);
    if (ownerA != nullptr) Action::PlayCommonSound(ownerA, 116, 0, mid);
    for (BoxEntry* box : {a, b}) {
        Action::Actor* owner = OwnerOf(box);
        if (owner == nullptr) continue;
        SetContactLevel(owner, box->data->record.group, 4);
        if (const uint8_t* table = HitTableOf(box)) {
            // Both sides take the receiver's stop and shake times from entry 0 of their own table,
            // since neither of them counts as the attacker.
            const Action::HitReactionEntry e = ReadHitEntry(table, 0);
            owner->StartStopTimer(IntToFixed(e.receiverHitStop));
            owner->StartShakeTimer(IntToFixed(e.receiverShake));
            if (IsProjectile(owner)) {
                int32_t id = e.effect[0].id;
                // Ids from 0 to 999 move up by two, so 40 plays 42. Negative ids and those from
                // 1000 on stay as they are.
                if (id >= 0 && id < 1000) id += 2;
                PlayHitEffect(id, RequestFor(owner, owner->GetPosition(), -1),
                              e.effect[0].parameter, e.effect[0].extra);
            }
        }
    }
    // Each side pays one hit, so a box with hits left stays live after the clash.
    SpendBoxHit(a);
    SpendBoxHit(b);
}

void CancelProjectile(BoxEntry* box, BoxEntry* projectileBox) {
    // The cancelling fighter absorbs or sends back the projectile; a cancel level below the
    // projectile's leaves both boxes as they are.
    if (auto* fighter = dynamic_cast<Actor*>(OwnerOf(box));
        fighter != nullptr && fighter->ReflectProjectile(box, projectileBox) == 0)
        return;
    // The cancelling box pays a single hit, while the projectile loses all it has left.
    SpendBoxHit(box);
    BoxData& data = *projectileBox->data;
    Action::Actor* owner = OwnerOf(projectileBox);
    // The counter is set straight to maxHits, in the same place HitCount would read it, so the
    // projectile counts as used up however many hits remained.
    if (data.record.group >= 0 && owner != nullptr)
        owner->SetCounter(data.record.group, data.record.maxHits);
    else
        data.further[0] = data.record.maxHits;
    if (owner != nullptr) {
        // Switching off every group makes CanHit refuse the projectile's other grouped boxes as
        // well, not just the one that was touched.
        for (int32_t g = 0; g < Action::kFlagWordCount; ++g)
            owner->SetFlagWordBits(g, kGroupOffBit);
        if (IProjectileCollisions* projectiles = Projectiles()) projectiles->OnProjectileHit(owner);
    }
    projectileBox->state = kBoxSpent;
}

// Plays the sounds and effects of entry 3 at the projectile's own position and then takes one hit
// from it. The table is read before the hit is spent, because spending the last one reports the
// projectile to the effect unit.
void HitProjectile(BoxEntry* projectileBox) {
    Action::Actor* owner = OwnerOf(projectileBox);
    if (const uint8_t* table = HitTableOf(projectileBox); table != nullptr && owner != nullptr) {
        const Action::HitReactionEntry e = ReadHitEntry(table, 3);
        const float* at = owner->GetPosition();
        for (const int16_t id : e.hitSound)
            if (id >= 0) Action::PlayCommonSound(owner, id, 0, at);
        for (const Action::HitEffect& effect : e.effect)
            PlayHitEffect(effect.id, RequestFor(owner, at, -1), effect.parameter, effect.extra);
    }
    SpendBoxHit(projectileBox);
}

// ---------------------------------------------------------------------------------------------
// The passes

void RunCollisionPasses(Actor* const fighters[2]) {
    // The order matters: projectiles are cancelled or clashed before fighters are tested, so a
    // spent one can no longer hit. Strikes clash after the fighter hits, so a strike that has just
    // used its last hit takes no part in a clash.
    PassStageAttackReactions(fighters);
    PassProjectileCancel(fighters);
    PassProjectileClash(fighters);
    PassProjectileStrikeClash(fighters);
    PassFighterHits(fighters);
    PassStrikeClash(fighters);
    PassStageObjects(fighters);
    PassStageHazards(fighters);
    PassStageHurtReactions(fighters);
}

// Moving a fighter off a wall can make the pair overlap again, so both steps run twice. The second
// wall step keeps the contact bits of the first, and the second separation uses those bits to give
// the whole move to the fighter who is free.
void RunSeparation(Actor* const fighters[2]) {
    SeparateFighters(fighters);
    KeepInsideWalls(fighters, true);
    SeparateFighters(fighters);
    KeepInsideWalls(fighters, false);
}

void PassStageAttackReactions(Actor* const fighters[2]) {
    IStageCollisions* stage = Stage();
    if (stage == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        if (fighter == nullptr) continue;
        // Only the first live box of each list is reported to the stage. Attribute bit 2 holds
        // back the fighter's secondary list.
        const CollisionPool* lists[3] = {
            ProjectileList(fighter->GetPlayerIndex(), kListStrike), OwnList(fighter, kListStrike),
            (fighter->GetBoxAttribute() & 2) == 0 ? OwnList(fighter, kListSecondary) : nullptr};
        for (const CollisionPool* list : lists)
            if (list != nullptr)
                if (const BoxEntry* box = list->FirstLive()) stage->ReactToAttackBox(*box);
    }
}

// Tests each fighter's cancel boxes against the opponent's projectile strikes. One cancel box
// meets at most one projectile box per run, the first that overlaps.
void PassProjectileCancel(Actor* const fighters[2]) {
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        Actor* other = fighters[1 - side];
        if (fighter == nullptr || other == nullptr) continue;
        CollisionPool* cancels = OwnList(fighter, kListCancel);
        CollisionPool* projectiles = ProjectileList(other->GetPlayerIndex(), kListStrike);
        if (cancels == nullptr || projectiles == nullptr) continue;
        for (BoxEntry* box = cancels->GetHead(); box != nullptr; box = box->next) {
            if (!IsActive(box)) continue;
            if (BoxEntry* projectile = FindOverlap(box, projectiles))
                CancelProjectile(box, projectile);
        }
    }
}

void PassProjectileClash(Actor* const fighters[2]) {
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        Actor* other = fighters[1 - side];
        if (fighter == nullptr || other == nullptr) continue;
        const int32_t q = other->GetPlayerIndex();
        CollisionPool* own = ProjectileList(fighter->GetPlayerIndex(), kListSecondary);
        if (own == nullptr) continue;
        for (BoxEntry* box = own->GetHead(); box != nullptr; box = box->next) {
            if (!IsActive(box) || !CanProjectileClash(OwnerOf(box))) continue;
            BoxEntry* found = nullptr;
            // The opponent's secondary list is searched before its strike list, and within each
            // the projectiles before the fighter's own boxes. The first overlap ends the search.
            for (const int32_t list : {kListSecondary, kListStrike}) {
                found = FindOverlap(box, ProjectileList(q, list));
                if (found == nullptr) found = FindOverlap(box, OwnList(other, list));
                if (found != nullptr) break;
            }
            if (found == nullptr) continue;
            // The box found pays only if its owner is a projectile that may clash, while the
            // searching projectile always pays. Touching a fighter's own box therefore costs the
            // projectile a hit and the fighter nothing.
            if (CanProjectileClash(OwnerOf(found))) HitProjectile(found);
            HitProjectile(box);
        }
    }
}

void PassProjectileStrikeClash(Actor* const fighters[2]) {
    // Projectile against projectile needs one call, as ClashLists handles both sides of a pair.
    // Fighter strikes against the opponent's projectiles need one call for each fighter.
    if (fighters[0] != nullptr && fighters[1] != nullptr)
        ClashLists(ProjectileList(fighters[0]->GetPlayerIndex(), kListStrike),
                   ProjectileList(fighters[1]->GetPlayerIndex(), kListStrike));
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        Actor* other = fighters[1 - side];
        if (fighter == nullptr || other == nullptr) continue;
        ClashLists(OwnList(fighter, kListStrike),
                   ProjectileList(other->GetPlayerIndex(), kListStrike));
    }
}

void PassFighterHits(Actor* const fighters[2]) {
    // Cleared before the early return and before any TryHit, which raises it again through
    // RecordHit, so the flag speaks for the current run only.
    for (int32_t side = 0; side < 2; ++side)
        if (fighters[side] != nullptr) fighters[side]->Fields().hit.guardThreat = 0;
    if (fighters[0] == nullptr || fighters[1] == nullptr) return;
    // Each row pairs an attack list with the kind of hurt quads it is tested against: throws with
    // kind 2, strikes with 3 and the secondary list with 1. The row order gives throws priority
    // over strikes.
    const int32_t steps[3][2] = {{kListThrow, 2}, {kListStrike, 3}, {kListSecondary, 1}};
    for (const auto& step : steps) {
        const int32_t list = step[0];
        const int32_t kind = step[1];
        for (int32_t side = 0; side < 2; ++side) {
            Actor* r = fighters[side];
            Actor* a = fighters[1 - side];
            // A receiver that already waits on a hit takes no other, so an earlier row or source
            // wins.
            if (r->HasPendingHit() || ActiveMask(r, kind) == 0) continue;
            bool hit = false;
            // Sources are tried in the order projectiles, the attacker's own boxes, afterimages,
            // and the first hit ends the search. A receiver in a throw hold is spared the
            // projectiles only.
            if (!r->IsInThrowHold())
                hit = TryHit(r, ProjectileList(a->GetPlayerIndex(), list), kind);
            // Testing the stop timer here also keeps ApplyBoxScaleRule from resizing the boxes of
            // a halted attacker.
            if (!hit && !a->IsStopTimerActive()) {
                CollisionPool* own = OwnList(a, list);
                ApplyBoxScaleRule(a, own);
                hit = TryHit(r, own, kind);
            }
            if (!hit && Actor::GetTimeStep(r, 0) > 0)
                for (Afterimage* ghost : a->Fields().afterimages)
                    if (!hit && ghost != nullptr) hit = TryHit(r, OwnList(ghost, list), kind);
            // A throw that lands ends the whole pass, so the thrower cannot be hit or thrown by
            // the opponent in the same run.
            if (hit && list == kListThrow) return;
        }
    }
}

void PassStrikeClash(Actor* const fighters[2]) {
    // The second round swaps the roles, so a box of the other fighter that was passed over because
    // its partner had already clashed gets a search of its own.
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        Actor* other = fighters[1 - side];
        if (fighter == nullptr || other == nullptr) continue;
        ClashLists(OwnList(fighter, kListStrike), OwnList(other, kListStrike));
    }
}

void PassStageObjects(Actor* const fighters[2]) {
    IStageCollisions* stage = Stage();
    if (stage == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        if (fighter == nullptr) continue;
        const ActorFields& f = fighter->Fields();
        const int32_t player = fighter->GetPlayerIndex();
        for (int32_t i = 0; i < stage->GetObjectCount(); ++i) {
            const QuadBox* object = stage->GetObjectBox(i);
            if (object == nullptr) continue;
            // Earlier lists win: projectiles, then the fighter's strikes, then those of the two
            // afterimages. The secondary list is looked at only when none of these touches the
            // object.
            const CollisionPool* strikes[4] = {
                ProjectileList(player, kListStrike), OwnList(fighter, kListStrike),
                OwnList(f.afterimages[0], kListStrike), OwnList(f.afterimages[1], kListStrike)};
            BoxEntry* found = nullptr;
            for (const CollisionPool* list : strikes) {
                for (BoxEntry* b = list != nullptr ? list->GetHead() : nullptr;
                     b != nullptr && found == nullptr; b = b->next)
                    if (IsActive(b) && b->quad.Overlaps(*object)) found = b;
                if (found != nullptr) break;
            }
            if (found == nullptr)
                if (const CollisionPool* list = OwnList(fighter, kListSecondary))
                    for (BoxEntry* b = list->GetHead(); b != nullptr && found == nullptr;
                         b = b->next)
                        if (IsActive(b) && b->quad.Overlaps(*object)) found = b;
            // One box at most strikes an object per fighter. HitStageObject spends that box, so
            // the search for the next object no longer finds it.
            if (found != nullptr) HitStageObject(i, fighter, found);
        }
    }
}

void PassStageHazards(Actor* const fighters[2]) {
    IStageCollisions* stage = Stage();
    if (stage == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        if (fighter == nullptr) continue;
        const ActorFields& f = fighter->Fields();
        const uint32_t active = ActiveMask(fighter, 1);
        // The flag ends both loops, so a fighter takes at most one hazard hit per run, from the
        // lowest hazard index and then the lowest hurt quad.
        bool done = false;
        for (int32_t i = 0; i < stage->GetHazardCount() && !done; ++i) {
            const QuadBox* hazard = stage->GetHazardBox(i);
            if (hazard == nullptr) continue;
            for (int32_t j = 0; j < 24 && !done; ++j) {
                if ((active & (1u << j)) == 0 || !hazard->Overlaps(f.hurtQuads1[j])) continue;
                RecordStageHit(fighter, *hazard, 1u << j);
                // The side is 0 when the hurt quad's centre lies left of the hazard's, and 1
                // otherwise, including when they are level.
                stage->OnHazardContact(i, f.hurtQuads1[j].centre[0] < hazard->centre[0] ? 0 : 1);
                done = true;
            }
        }
    }
}

void HitStageObject(int32_t object, Actor* fighter, BoxEntry* box) {
    IStageCollisions* stage = Stage();
    // Spent outright, whatever maxHits says and without touching the counters. This happens before
    // the early return, so even a box without a hit table cannot go on to another object.
    box->state = kBoxSpent;
    const uint8_t* table = HitTableOf(box);
    if (stage == nullptr || table == nullptr) return;
    const bool guarded = stage->IsGuardedObject(object);
    // A guarded object uses entry 3 for gauge, score, effects and damage, and any other object
    // uses entry 0.
    const Action::HitReactionEntry e = ReadHitEntry(table, guarded ? 3 : 0);
    fighter->AddSuperGauge(IntToFixed(e.attackerGain), kGaugeFromHit, 0);
    if (IGameManager* manager = ISystem::GetInstance()->GetGameManager())
        manager->AddScore(fighter->GetPlayerIndex(), e.comboScore, false);
    float mid[4];
    // If the object has no box, the box centre is averaged with itself, so the effects appear at
    // the box.
    Midpoint(box->quad.centre,
             stage->GetObjectBox(object) != nullptr ? stage->GetObjectBox(object)->centre
                                                    : box->quad.centre,
             mid);
    if (guarded) {
        fighter->PlayCommonSound(110, 0, mid);
    } else {
        // Table ids are moved up by 20 for the stage sounds, so 3 plays 23. Negative ids mean no
        // sound and are skipped.
        for (const int16_t id : e.hitSound)
            if (id >= 0) fighter->PlayStageSound(id + 20, 0, mid);
    }
    Action::Actor* owner = OwnerOf(box);
    for (const Action::HitEffect& effect : e.effect)
        PlayHitEffect(effect.id, RequestFor(owner, mid, -1), effect.parameter, effect.extra);
    if (owner != nullptr) {
        SetContactLevel(owner, box->data->record.group, 4);
        owner->StartStopTimer(IntToFixed(e.attackerHitStop));
        owner->StartShakeTimer(IntToFixed(e.attackerShake));
    }
    stage->DamageObjectFrom(object, box->quad, e.damage);
}

// Builds the table once on first use and keeps it for the life of the program. That matters
// because RecordStageHit stores the bare pointer in the pending hit.
const uint8_t* GetHazardHitTable() {
    static const auto table = [] {
        std::array<uint8_t, Action::kHitTableSize> bytes{};
        for (int32_t i = 0; i < Action::kHitEntryCount; ++i) {
            Action::HitReactionEntry e{};
            // The entry starts zeroed, but 0 would be a usable id, so the effect and sound slots
            // are set to -1 to stay silent.
            e.effect[0].id = e.effect[1].id = -1;
            e.hitSound[0] = e.hitSound[1] = -1;
            // The second set (9 to 11) behaves as the first.
            if (i % 3 == 2) {
                e.reactionType = 0;
                e.receiverVoice = -1;
                e.launchVelocity[1] = 0.015f;
                e.launchVelocity[2] = 0.07f;
                e.pushDistance = 0.3f;
                e.launchAcceleration[1] = -0.005f;
            } else {
                e.reactionType = 1;
                e.reactionAction = 146;
                e.receiverVoice = 5;
            }
            std::memcpy(bytes.data() + i * sizeof e, &e, sizeof e);
        }
        return bytes;
    }();
    return table.data();
}

// Fills the same pending hit fields as RecordHit, with fixed values in place of a box record and
// without an owner.
void RecordStageHit(Actor* fighter, const QuadBox& hazard, uint32_t hurtMask) {
    ActorFields& f = fighter->Fields();
    HitFields& h = f.hit;
    h.guardThreat = 1;
    float hurt[4] = {};
    // The lowest set bit names the struck quad, and the pass hands in exactly one bit.
    for (int32_t j = 0; j < 24; ++j)
        if ((hurtMask & (1u << j)) != 0) {
            std::memcpy(hurt, f.hurtQuads1[j].centre, sizeof hurt);
            break;
        }
    float* p = h.hitPosition[0];
    float* dir = h.hitPosition[1];
    // Contact lies halfway between the centres, so the direction points from the hazard to the
    // fighter. With equal heights and depths, a hazard at x 4 and a quad at 2 give a point at 3
    // and a direction of -1.
    Midpoint(hazard.centre, hurt, p);
    float v[4];
    for (int32_t c = 0; c < 4; ++c) v[c] = p[c] - hazard.centre[c];
    v[3] = 0.0f;
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int32_t c = 0; c < 4; ++c) dir[c] = length > 0.0f ? v[c] / length : 0.0f;
    f.hitAttackId = -1;
    h.hitRequestKind = 1;
    f.hitHeight = 2;
    h.hitAttributes = 28;
    f.hitRecordFlags = 1;
    h.hitOwner = nullptr;
    h.hitOwnerBoxIndex = -1;
    h.hitStartValue = -1;
    h.hitJuggleAdd = 0;
    f.state.hitTable = GetHazardHitTable();
    // Armor is matched against all active hurt quads, not just the struck one. Since breaks is
    // true, a match returns 3, uses up one armor hit and leaves the damage scale alone.
    const uint32_t all = ActiveMask(fighter, 1);
    if (const int32_t a = MatchArmor(fighter, nullptr, 16, all, true, false))
        f.absorbArmorState = a;
    if (const int32_t a = MatchArmor(fighter, nullptr, 128, all, true, false))
        f.reflexArmorState = a;
}

void PassStageHurtReactions(Actor* const fighters[2]) {
    IStageCollisions* stage = Stage();
    if (stage == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        const Actor* fighter = fighters[side];
        if (fighter == nullptr) continue;
        const ActorFields& f = fighter->Fields();
        // Reports each fighter whether or not it was hit, with the effective mask and also the
        // plain one, so the stage can tell them apart.
        stage->ReactToHurtBoxes(*fighter, f.hurtQuads1, f.effectiveCollisionMasks[1], f.stateKind,
                                f.collisionMasks[1]);
    }
}

// ---------------------------------------------------------------------------------------------
// Push separation and walls

void MoveFighterX(Actor* fighter, float dx) {
    // The fighter's place is held in many copies, and all of them must move together. The push,
    // wall and overlap tests later in the same run read those copies directly and would otherwise
    // work with the old place.
    if (fighter == nullptr || dx == 0.0f) return;
    float position[4];
    std::memcpy(position, fighter->GetPosition(), sizeof position);
    position[0] += dx;
    fighter->SetPosition(position);
    // Brought up to date at once, as KeepInsideWalls reads the relative position for the screen
    // limit after earlier moves.
    Action::UpdateRelativePosition(fighter);
    ActorFields& f = fighter->Fields();
    // Element 12 holds the x translation of these matrices, so adding to it moves them without
    // touching rotation or scale.
    f.charaWorldMatrix[12] += dx;
    f.charaWorldMatrix2[12] += dx;
    for (int32_t i = 0; i < kPartCount; ++i) {
        f.partPositions[i][0] += dx;
        f.partMatrices[i][12] += dx;
    }
    f.groundPoint[0] += dx;
    for (QuadBox& q : f.pushQuads) Shift(q, dx);
    for (QuadBox& q : f.hurtQuads1) Shift(q, dx);
    for (QuadBox& q : f.hurtQuads2) Shift(q, dx);
    for (QuadBox& q : f.hurtQuads3) Shift(q, dx);
    // Only boxes carrying this fighter's own tag move along, and others stored in the same pools
    // stay where they are.
    const uint32_t tag = fighter->GetBoxOwnerTag();
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p)
        if (CollisionPool* pool = fighter->GetBoxPool(p))
            for (BoxEntry* box = pool->GetHead(); box != nullptr; box = box->next)
                if (box->ownerTag == tag) Shift(box->quad, dx);
}

void SeparateFighters(Actor* const fighters[2]) {
    if (!ISystem::GetInstance()->CanTimerRun()) return;
    // Contacts are rebuilt on each call, so the wall step that follows sees those of the latest
    // separation only.
    for (int32_t side = 0; side < 2; ++side)
        if (fighters[side] != nullptr) fighters[side]->Fields().hit.pushContacts = 0;
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        Actor* other = fighters[1 - side];
        if (fighter == nullptr || other == nullptr) continue;
        // A fighter in a throw hold is not pushed, but is still marked as touching the other, so
        // the pair moves together at a wall.
        if (ActiveMask(fighter, kPushMaskWord) != 0 && fighter->IsInThrowHold())
            fighter->Fields().hit.pushContacts |= 1u << (other->GetPlayerIndex() & 31);
    }
    Actor* a = fighters[0];
    Actor* b = fighters[1];
    // Without a pair to separate the solids still push.
    if (a == nullptr || b == nullptr) return PushOutOfSolids(fighters);
    const uint32_t maskA = ActiveMask(a, kPushMaskWord);
    const uint32_t maskB = ActiveMask(b, kPushMaskWord);
    if (maskA == 0 || maskB == 0 || a->IsInThrowHold() || b->IsInThrowHold())
        return PushOutOfSolids(fighters);
    // A fighter pushes without giving way when its own flag 0x800 or the opponent's 0x1000 is set.
    // If this holds for both, neither has the advantage and the overlap is halved as usual.
    const bool aPushes = (a->GetScriptFlags() & 0x800) != 0 || (b->GetScriptFlags() & 0x1000) != 0;
    const bool bPushes = (b->GetScriptFlags() & 0x800) != 0 || (a->GetScriptFlags() & 0x1000) != 0;
    for (int32_t i = 0; i < kPushBoxCount; ++i) {
        // Push box 3 of character 42 is left out between fighters, yet it still counts against
        // walls and solids.
        if ((maskA & (1u << i)) == 0 || (i == 3 && a->GetCharaId() == 42)) continue;
        for (int32_t j = 0; j < kPushBoxCount; ++j) {
            if ((maskB & (1u << j)) == 0 || (j == 3 && b->GetCharaId() == 42)) continue;
            float aMinX, aMaxX, aMinY, aMaxY, bMinX, bMaxX, bMinY, bMaxY;
            // The bounds are taken anew for each pair because an earlier pair may already have
            // moved both fighters.
            Extent(a->Fields().pushQuads[i], &aMinX, &aMaxX, &aMinY, &aMaxY);
            Extent(b->Fields().pushQuads[j], &bMinX, &bMaxX, &bMinY, &bMaxY);
            // Boxes that merely touch do not overlap, so a pair just separated is not pushed
            // again.
            if (aMaxX <= bMinX || bMaxX <= aMinX || aMaxY <= bMinY || bMaxY <= aMinY) continue;
            // With a from 0 to 2 and b from 1.5 to 3.5 the overlap is 0.5 wide and each gives way
            // by 0.25. If only a pushes, b takes the full 0.5.
            const float w = std::min(aMaxX, bMaxX) - std::max(aMinX, bMinX);
            float shareA = w * 0.5f;
            float shareB = w * 0.5f;
            if (aPushes != bPushes) {
                shareA = aPushes ? 0.0f : w;
                shareB = aPushes ? w : 0.0f;
            }
            // The one with the larger x moves toward larger x.
            const bool aRight =
                a->Fields().pushQuads[i].centre[0] > b->Fields().pushQuads[j].centre[0] ||
                (a->Fields().pushQuads[i].centre[0] == b->Fields().pushQuads[j].centre[0] &&
                 a->GetPosition()[0] >= b->GetPosition()[0]);
            const uint32_t aWall = aRight ? 2u : 1u;  // the wall each would move toward
            const uint32_t bWall = aRight ? 1u : 2u;
            // A fighter already at the wall it would be pushed toward hands its share to the
            // other, so the pair still ends up apart.
            if ((a->GetWallContact() & aWall) != 0) {
                shareB += shareA;
                shareA = 0.0f;
            }
            if ((b->GetWallContact() & bWall) != 0) {
                shareA += shareB;
                shareB = 0.0f;
            }
            MoveFighterX(a, aRight ? shareA : -shareA);
            MoveFighterX(b, aRight ? -shareB : shareB);
            // Noted for both fighters, as PushesOther reads these bits to decide who is taken
            // along at a wall.
            a->Fields().hit.pushContacts |= 1u << (b->GetPlayerIndex() & 31);
            b->Fields().hit.pushContacts |= 1u << (a->GetPlayerIndex() & 31);
        }
    }
    PushOutOfSolids(fighters);
}

void PushOutOfSolids(Actor* const fighters[2]) {
    IStageCollisions* stage = Stage();
    if (stage == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        // Airborne fighters pass through solids and are pushed out only once they are no longer
        // airborne.
        if (fighter == nullptr || fighter->IsAirborne(0)) continue;
        const uint32_t mask = ActiveMask(fighter, kPushMaskWord);
        for (int32_t s = 0; s < stage->GetSolidCount(); ++s) {
            const QuadBox* solid = stage->GetSolidBox(s);
            if (solid == nullptr) continue;
            float sMinX, sMaxX, sMinY, sMaxY;
            Extent(*solid, &sMinX, &sMaxX, &sMinY, &sMaxY);
            for (int32_t i = 0; i < kPushBoxCount; ++i) {
                if ((mask & (1u << i)) == 0) continue;
                float minX, maxX, minY, maxY;
                Extent(fighter->Fields().pushQuads[i], &minX, &maxX, &minY, &maxY);
                if (maxX <= sMinX || sMaxX <= minX || maxY <= sMinY || sMaxY <= minY) continue;
                // The side is chosen by the centres and not by the shorter way out, and level
                // centres go to the right.
                const bool left = fighter->Fields().pushQuads[i].centre[0] < solid->centre[0];
                // The solid stays put, so the fighter moves the full way: a solid from 3 to 5 and
                // a push quad from 2.5 to 3.5 give a move of -0.5.
                MoveFighterX(fighter, left ? sMinX - maxX : sMaxX - minX);
            }
        }
    }
}

void KeepInsideWalls(Actor* const fighters[2], bool first) {
    ISystem* system = ISystem::GetInstance();
    if (!system->CanFightersAct()) return;
    // Both fighters are cleared before either is handled, since PushesOther also reads the other
    // one's wall contact. In the second round the bits are kept and only added to.
    for (int32_t side = 0; side < 2; ++side) {
        if (first && fighters[side] != nullptr) fighters[side]->Fields().wallContact = 0;
    }
    for (int32_t side = 0; side < 2; ++side) {
        Actor* fighter = fighters[side];
        Actor* other = fighters[1 - side];
        if (fighter == nullptr) continue;
        ActorFields& f = fighter->Fields();
        // The screen limit replaces the wall once, while the round timer runs and the body edge
        // is inside the wall.
        float e = -kWallX - BodyEdge(fighter, 0);
        if (system->CanTimerRun() && e <= 0.0f) {
            // Exact contact with the wall is noted here, because the next line replaces the
            // distance and it would be lost.
            if (e == 0.0f) f.wallContact |= 1;
            e = -kScreenLimitX - fighter->GetRelativePosition()[0];
        }
        if (e >= 0.0f) {
            f.wallContact |= 1;
            // When the other fighter comes along it moves by the same distance, so the gap between
            // the two is kept.
            const bool along = other != nullptr && PushesOther(fighter, other, 2);
            MoveFighterX(fighter, e);
            if (along) MoveFighterX(other, e);
        }
        // Mirrors the left side with the signs turned: a wall at 10 and an edge at 10.3 give -0.3.
        // The edge is read again, as the left wall may just have moved the fighter.
        e = kWallX - BodyEdge(fighter, 1);
        if (system->CanTimerRun() && e >= 0.0f) {
            if (e == 0.0f) f.wallContact |= 2;
            e = kScreenLimitX - fighter->GetRelativePosition()[0];
        }
        if (e <= 0.0f) {
            f.wallContact |= 2;
            const bool along = other != nullptr && PushesOther(fighter, other, 1);
            MoveFighterX(fighter, e);
            if (along) MoveFighterX(other, e);
        }
    }
}

}  // namespace Prelk::Game::Battle::Chara
