/*
 * Holds the stage's quads in fixed slot arrays, tests Coli objects for contact, applies damage to
 * breakable objects and rebuilds the quads on each Update. Coli objects are chained in a list that
 * the tests walk, while the other three pools are scanned by slot up to a mark that rises as slots
 * are taken. A contact is only written into the body that was struck, so it has to be read before
 * the next Update clears it. Releasing a slot keeps its generation and taking it again raises it,
 * which is how an old handle stops matching.
 */
#include "battle/world/stage/stage_collisions.h"

#include <cmath>
#include <cstring>

namespace Prelk::Game::Battle::Stage {

namespace {

// Handles carry 24 bits of generation.
constexpr uint32_t kGenerationMask = 0xFFFFFFu;

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kCollisionPoolSize;
}

// Must pass before Pool is called, because that indexes with pool - 1 and does no check of its
// own.
bool ValidPool(int32_t pool) {
    return pool >= kCollisionObject && pool <= kCollisionAttack;
}

int32_t Sign(float v) {
    return v > 0.0f ? 1 : v < 0.0f ? -1 : 0;
}

}  // namespace

int32_t CollisionManager::CreateColi() {
    for (int32_t i = 0; i < kCollisionPoolSize; ++i) {
        ColiObject& c = colis_[i];
        if (c.inUse) continue;
        // Read before the reset below wipes it. The first use of a slot gives 1, and 0xFFFFFF
        // wraps to 0.
        const uint32_t generation = (c.generation + 1) & kGenerationMask;
        c = ColiObject{};
        c.inUse = true;
        c.generation = generation;
        // The lowest free slot is taken but linked last. With 0, 1 and 2 in use, removing 0 and
        // creating again gives slot 0 and the list order 1, 2, 0.
        c.prev = coliTail_;
        if (coliTail_ >= 0)
            colis_[coliTail_].next = i;
        else
            coliHead_ = i;
        coliTail_ = i;
        ++coliCount_;
        return i;
    }
    return -1;
}

// The slot's own links are reset too, so a caller walking the list must read `next` before
// removing the current entry.
void CollisionManager::RemoveColi(int32_t slot) {
    ColiObject* c = GetColiAt(slot);
    if (c == nullptr) return;
    if (c->prev >= 0)
        colis_[c->prev].next = c->next;
    else
        coliHead_ = c->next;
    if (c->next >= 0)
        colis_[c->next].prev = c->prev;
    else
        coliTail_ = c->prev;
    // If this fell back to 0, the next CreateColi would hand out generation 1 again and a handle
    // from the slot's first use would match.
    const uint32_t generation = c->generation;
    *c = ColiObject{};
    c->generation = generation;
    --coliCount_;
}

ColiObject* CollisionManager::GetColi(int32_t slot, uint32_t generation) {
    ColiObject* c = GetColiAt(slot);
    return c != nullptr && c->generation == generation ? c : nullptr;
}

ColiObject* CollisionManager::GetColiAt(int32_t slot) {
    return ValidSlot(slot) && colis_[slot].inUse ? &colis_[slot] : nullptr;
}

const ColiObject* CollisionManager::GetColiAt(int32_t slot) const {
    return ValidSlot(slot) && colis_[slot].inUse ? &colis_[slot] : nullptr;
}

int32_t CollisionManager::Acquire(int32_t pool, const char* name) {
    if (!ValidPool(pool)) return -1;
    auto& bodies = Pool(pool);
    for (int32_t i = 0; i < kCollisionPoolSize; ++i) {
        CollisionParam& p = bodies[i];
        if (p.inUse) continue;
        const uint32_t generation = (p.generation + 1) & kGenerationMask;
        p = CollisionParam{};
        p.inUse = true;
        p.generation = generation;
        p.kind = pool;
        // Copies at most 31 bytes into the freshly zeroed record, so the last byte stays the
        // terminator.
        if (name != nullptr) std::strncpy(p.name, name, sizeof p.name - 1);
        // Release does not lower this mark. Taking slot 4 makes it 5 and freeing that slot leaves
        // it at 5, so loops up to the limit must still skip free slots.
        if (i + 1 > limits_[pool - 1]) limits_[pool - 1] = i + 1;
        return i;
    }
    return -1;
}

void CollisionManager::Release(int32_t pool, int32_t slot) {
    CollisionParam* p = GetAt(pool, slot);
    if (p == nullptr) return;
    const uint32_t generation = p->generation;
    *p = CollisionParam{};
    p->generation = generation;
    // A parent must not wake whatever takes the slot next.
    for (CollisionParam& parent : Pool(kCollisionObject))
        if (parent.inUse && parent.childPool == pool && parent.childSlot == slot)
            parent.childPool = 0;
}

CollisionParam* CollisionManager::Get(int32_t pool, int32_t slot, uint32_t generation) {
    CollisionParam* p = GetAt(pool, slot);
    return p != nullptr && p->generation == generation ? p : nullptr;
}

CollisionParam* CollisionManager::GetAt(int32_t pool, int32_t slot) {
    return ValidPool(pool) && ValidSlot(slot) && Pool(pool)[slot].inUse ? &Pool(pool)[slot]
                                                                        : nullptr;
}

const CollisionParam* CollisionManager::GetAt(int32_t pool, int32_t slot) const {
    return ValidPool(pool) && ValidSlot(slot) && Pool(pool)[slot].inUse ? &Pool(pool)[slot]
                                                                        : nullptr;
}

// Only an object collision can be a parent. A child that is not in use stores pool 0, which drops
// any earlier link; the generation is kept so that a later hit can check it is still the same
// body.
void CollisionManager::SetChild(int32_t slot, int32_t childPool, int32_t childSlot) {
    CollisionParam* p = GetAt(kCollisionObject, slot);
    if (p == nullptr) return;
    const CollisionParam* child = GetAt(childPool, childSlot);
    p->childPool = child != nullptr ? childPool : 0;
    p->childSlot = child != nullptr ? childSlot : 0;
    p->childGeneration = child != nullptr ? child->generation : 0;
}

// Sets both words because they differ in Update: state alone decides whether the body is tested,
// while a non-zero `suspended` also stops the timer from waking it. Turning it off makes the body
// active at once, without the 25-frame wait.
void CollisionManager::Suspend(int32_t pool, int32_t slot, bool on) {
    if (CollisionParam* p = GetAt(pool, slot)) {
        p->suspended = on ? 1 : 0;
        p->state = on ? kBodySuspended : kBodyActive;
    }
}

int32_t CollisionManager::GetSlotLimit(int32_t pool) const {
    return ValidPool(pool) ? limits_[pool - 1] : 0;
}

const QuadBox* CollisionManager::GetActiveBox(int32_t pool, int32_t slot) const {
    const CollisionParam* p = GetAt(pool, slot);
    return p != nullptr && p->state == kBodyActive ? &p->box : nullptr;
}

// State kind 22, for example, gives kColiBodyGuard and hit kind 1; a kind outside the table counts
// as kColiBodyNormal with hit kind 0.
int32_t CollisionManager::ColiFlagOf(int32_t stateKind, int32_t* hitKind) {
    struct Row {
        int32_t stateKind;
        uint32_t flag;
        int32_t hitKind;
    };
    static constexpr Row kRows[] = {{22, kColiBodyGuard, 1}, {21, kColiBodyDamage, 2},
                                    {23, kColiBodyBlow, 3},  {18, kColiBodyBound, 4},
                                    {19, kColiBodyDown, 5}};
    for (const Row& r : kRows)
        if (r.stateKind == stateKind) {
            *hitKind = r.hitKind;
            return static_cast<int32_t>(r.flag);
        }
    *hitKind = 0;
    return static_cast<int32_t>(kColiBodyNormal);
}

void CollisionManager::RecordHit(ColiObject& coli, const float hitterCentre[4], int32_t kind) {
    float v[3];
    for (int32_t k = 0; k < 3; ++k) v[k] = hitterCentre[k] - coli.box.centre[k];
    const float d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Leaves before anything is written, so a hitter out of range neither marks nor suspends the
    // object. A distance equal to the radius still counts.
    if (coli.radius > 0.0f && d > coli.radius) return;
    // The nearer hitter of the frame wins.
    if (coli.hitKind == -1 || d < coli.hitDistance) {
        // A hitter offset of (3, 4, 0) has distance 5 and gives the direction (0.6, 0.8, 0). At
        // distance 0 the zero vector is stored, avoiding a division by zero.
        for (int32_t k = 0; k < 3; ++k) coli.hitDirection[k] = d != 0.0f ? v[k] / d : v[k];
        coli.hitDirection[3] = 0.0f;
        coli.hitKind = kind;
        coli.hitDistance = d;
    }
    coli.hitFlag = 1;
    // Update clears the marks but not this state, so the object is left out of later tests until
    // something sets it active again.
    coli.state = kBodySuspended;
}

// `quads` needs a valid entry for each mask bit set from 0 to 23; higher bits are ignored.
void CollisionManager::HitColiWithFighter(const QuadBox* quads, int32_t stateKind, uint32_t mask) {
    if (quads == nullptr) return;
    int32_t kind = 0;
    const auto flag = static_cast<uint32_t>(ColiFlagOf(stateKind, &kind));
    for (int32_t i = coliHead_; i >= 0; i = colis_[i].next) {
        ColiObject& coli = colis_[i];
        if (coli.state != kBodyActive || (coli.flags & flag) == 0) continue;
        // A quad beyond the radius leaves the object active and the next one is tried; a recorded
        // hit suspends it and ends the loop.
        for (int32_t b = 0; b < 24 && coli.state == kBodyActive; ++b)
            if ((mask & (1u << b)) != 0 && coli.box.Overlaps(quads[b]))
                RecordHit(coli, quads[b].centre, kind);
    }
}

void CollisionManager::HitColiWithColi() {
    const auto testable = [](const ColiObject& c) {
        return c.state == kBodyActive && (c.flags & kColiStage) != 0 && c.hitFlag == 0;
    };
    for (int32_t p = coliHead_; p >= 0; p = colis_[p].next) {
        if (!testable(colis_[p])) continue;
        // Starting after p tests each pair once and no object against itself.
        for (int32_t r = colis_[p].next; r >= 0; r = colis_[r].next) {
            if (!testable(colis_[r]) || !colis_[p].box.Overlaps(colis_[r].box)) continue;
            const QuadBox pBox = colis_[p].box;
            // Each side applies its own radius, so one may record the contact while the other does
            // not.
            RecordHit(colis_[p], colis_[r].box.centre, kColiHitStage);
            RecordHit(colis_[r], pBox.centre, kColiHitStage);
            break;
        }
    }
}

// Does not look at state or `destroyed`, so callers should pass only slots that can be hit now; a
// broken object would pay again. With life 100 and scores 10, 20, 30, bonus 500, a hit of 50
// leaves 50 and pays 50 damage; a hit of 80 then leaves -30 and pays 30, 500 and 80.
int32_t CollisionManager::DamageObjectCollision(int32_t slot, float attackerX, int32_t damage,
                                                IStageScoreSink* scores) {
    CollisionParam* p = GetAt(kCollisionObject, slot);
    if (p == nullptr) return 0;
    p->life -= damage;
    p->hitFlag = 1;
    p->damageClass = damage >= kDamageClassHeavy ? 2 : damage >= kDamageClassMedium ? 1 : 0;
    p->hitSide = Sign(attackerX - p->box.centre[0]);
    // Comes after life and marks are written, so a dummy still shows the hit, but before breaking,
    // scoring and the child.
    if (p->dummy != 0) return 0;
    if (p->life <= 0) {
        p->destroyed = 1;
        // Keeps Update from counting the broken object back to active as it does a sleeping child.
        p->suspended = 1;
        p->state = kBodySuspended;
        if (scores != nullptr && p->scores[p->damageClass] > 0)
            scores->AddStageScore(0, p->scores[p->damageClass]);
        if (scores != nullptr && p->bonusScore > 0) scores->AddStageScore(2, p->bonusScore);
    }
    if (scores != nullptr && damage > 0) scores->AddStageScore(1, damage);
    // Runs on a hit that does not break the object as well, so each hit on the parent starts the
    // child's wait again. A child suspended by Suspend, or broken itself, still does not wake,
    // since its `suspended` word is left alone.
    if (p->childPool != 0) {
        CollisionParam* child = GetAt(p->childPool, p->childSlot);
        if (child != nullptr && child->generation == p->childGeneration) {
            child->state = kBodySuspended;
            child->rearmTimer = 0.0f;
        }
    }
    return 1;
}

bool CollisionManager::IsDummyObjectCollision(int32_t slot) const {
    const CollisionParam* p = GetAt(kCollisionObject, slot);
    return p != nullptr && p->dummy != 0;
}

// Leaves life and state alone, so the body goes on being tested.
void CollisionManager::MarkCollisionHit(int32_t pool, int32_t slot, float hitterX) {
    if (CollisionParam* p = GetAt(pool, slot)) {
        p->hitFlag = 1;
        p->hitSide = Sign(hitterX - p->box.centre[0]);
    }
}

bool CollisionManager::CheckHitAnyObjectCollision() const {
    for (const CollisionParam& p : Pool(kCollisionObject))
        if (p.inUse && p.hitFlag != 0) return true;
    return false;
}

// Frame order matters: contacts must be read before this call, and the boxes tested after it are
// the ones built here.
void CollisionManager::Update(const float stageOrigin[3], float frameStep,
                              const IPropNodes* holders) {
    const auto anchor = [stageOrigin, holders](const PropRef& holder, int32_t node,
                                               float out[3]) {
        out[0] = out[1] = out[2] = 0.0f;
        if (node == kNodeStageOrigin) {
            for (int32_t k = 0; k < 3; ++k) out[k] = stageOrigin[k];
        } else if (node >= 0 && holder.held && holders != nullptr &&
                   !holders->GetPropNode(holder, node, out)) {
            // Whatever a failed lookup left in `out` is dropped, and the body is placed from the
            // world's origin. Without `holders` the same happens to each body tied to a bone.
            out[0] = out[1] = out[2] = 0.0f;
        }
    };
    for (int32_t i = coliHead_; i >= 0; i = colis_[i].next) {
        ColiObject& c = colis_[i];
        c.hitFlag = 0;
        c.hitKind = -1;
        c.hitDistance = 0.0f;
        for (float& v : c.hitDirection) v = 0.0f;
        float at[3];
        anchor(c.owner, c.node, at);
        float points[4][4];
        for (int32_t p = 0; p < 4; ++p) {
            // Points are offsets: a point at 1 with position 10 and anchor 5 lands at 16.
            for (int32_t k = 0; k < 3; ++k) points[p][k] = c.position[k] + at[k] + c.points[p][k];
            points[p][3] = 1.0f;
        }
        c.box.Build(points);
    }
    for (int32_t pool = kCollisionObject; pool <= kCollisionAttack; ++pool)
        for (int32_t i = 0; i < limits_[pool - 1]; ++i) {
            CollisionParam& p = Pool(pool)[i];
            if (!p.inUse) continue;
            p.hitFlag = 0;
            float at[3];
            anchor(p.holder, p.node, at);
            float points[4][4];
            for (int32_t v = 0; v < 4; ++v) {
                for (int32_t k = 0; k < 3; ++k) points[v][k] = p.vertices[v][k] + p.centre[k] + at[k];
                points[v][3] = 1.0f;
            }
            p.box.Build(points);
            // This pair of values means a child put to sleep by its parent's hit. With a frame
            // step of 1 the 25th Update makes it active again, with its box already rebuilt; a
            // step of 0.5 takes 50. The timer is set back to 0 by the next parent hit, not here.
            if (p.suspended == 0 && p.state == kBodySuspended) {
                p.rearmTimer += frameStep;
                if (p.rearmTimer >= kChildRearmFrames) p.state = kBodyActive;
            }
        }
}

int32_t CollisionManager::AddWithBox(int32_t pool, const QuadBox& box) {
    const int32_t slot = Acquire(pool, nullptr);
    if (slot < 0) return -1;
    CollisionParam& p = Pool(pool)[slot];
    // Stored at once so the body can be tested before the first Update.
    p.box = box;
    for (int32_t k = 0; k < 3; ++k) p.centre[k] = box.centre[k];
    p.centre[3] = 1.0f;
    for (int32_t v = 0; v < 4; ++v) {
        // Update adds the centre back, so corners are kept relative to it: a corner at 12 with
        // centre 10 is stored as 2 and rebuilt at 12. The node stays kNodeWorld, which adds no
        // anchor.
        for (int32_t k = 0; k < 3; ++k) p.vertices[v][k] = box.corners[v][k] - box.centre[k];
        p.vertices[v][3] = 1.0f;
    }
    return slot;
}

// Scores and bonus stay 0, so breaking such an object pays its damage only.
int32_t CollisionManager::AddObject(const QuadBox& box, int32_t life, bool dummy) {
    const int32_t slot = AddWithBox(kCollisionObject, box);
    if (slot >= 0) {
        CollisionParam& p = Pool(kCollisionObject)[slot];
        p.maxLife = p.life = life;
        p.dummy = dummy ? 1 : 0;
    }
    return slot;
}

int32_t CollisionManager::AddHazard(const QuadBox& box) {
    return AddWithBox(kCollisionAttack, box);
}

int32_t CollisionManager::AddSolid(const QuadBox& box) {
    return AddWithBox(kCollisionBarrier, box);
}

void CollisionManager::Clear() {
    // Released one by one so the generations go on and no old handle finds a new body.
    while (coliHead_ >= 0) RemoveColi(coliHead_);
    // Limits drop to 0 only after each slot is free, as Update and the hashing would pass over any
    // body beyond them.
    for (int32_t pool = kCollisionObject; pool <= kCollisionAttack; ++pool) {
        for (int32_t i = 0; i < kCollisionPoolSize; ++i) Release(pool, i);
        limits_[pool - 1] = 0;
    }
}

}  // namespace Prelk::Game::Battle::Stage
