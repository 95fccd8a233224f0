#include "battle/world/stage/stage_collisions.h"

namespace Prelk::Game::Battle::Stage {

namespace {
template <class Slots>
int32_t TakeSlot(Slots& slots, int32_t* count) {
    for (int32_t i = 0; i < static_cast<int32_t>(slots.size()); ++i) {
        if (slots[i].inUse) continue;
        slots[i] = {};
        slots[i].inUse = true;
        if (i + 1 > *count) *count = i + 1;
        return i;
    }
    return -1;
}

template <class Slots>
auto* SlotAt(Slots& slots, int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(slots.size()) && slots[i].inUse ? &slots[i] : nullptr;
}
}  // namespace

int32_t CollisionSet::AddObject(const QuadBox& box, int32_t life, bool guarded) {
    const int32_t i = TakeSlot(objects_, &objectCount_);
    if (i < 0) return -1;
    ObjectCollision& o = objects_[i];
    o.box = box;
    o.maxLife = o.life = life;
    o.guarded = guarded;
    return i;
}

int32_t CollisionSet::AddHazard(const QuadBox& box) {
    const int32_t i = TakeSlot(hazards_, &hazardCount_);
    if (i >= 0) hazards_[i].box = box;
    return i;
}

int32_t CollisionSet::AddSolid(const QuadBox& box) {
    const int32_t i = TakeSlot(solids_, &solidCount_);
    if (i >= 0) solids_[i].box = box;
    return i;
}

void CollisionSet::Clear() {
    objects_ = {};
    hazards_ = {};
    solids_ = {};
    objectCount_ = hazardCount_ = solidCount_ = 0;
}

void CollisionSet::SuspendObject(int32_t i, bool on) {
    if (ObjectCollision* o = SlotAt(objects_, i)) o->suspended = on;
}

void CollisionSet::SuspendHazard(int32_t i, bool on) {
    if (HazardCollision* h = SlotAt(hazards_, i)) h->suspended = on;
}

void CollisionSet::SuspendSolid(int32_t i, bool on) {
    if (SolidCollision* s = SlotAt(solids_, i)) s->suspended = on;
}

const QuadBox* CollisionSet::GetActiveSolidBox(int32_t i) const {
    const SolidCollision* s = SlotAt(solids_, i);
    return s != nullptr && !s->suspended ? &s->box : nullptr;
}

const QuadBox* CollisionSet::GetActiveObjectBox(int32_t i) const {
    const ObjectCollision* o = SlotAt(objects_, i);
    return o != nullptr && !o->suspended ? &o->box : nullptr;
}

const QuadBox* CollisionSet::GetActiveHazardBox(int32_t i) const {
    const HazardCollision* h = SlotAt(hazards_, i);
    return h != nullptr && !h->suspended ? &h->box : nullptr;
}

const ObjectCollision* CollisionSet::GetObject(int32_t i) const {
    return SlotAt(objects_, i);
}

const HazardCollision* CollisionSet::GetHazard(int32_t i) const {
    return SlotAt(hazards_, i);
}

void CollisionSet::DamageObject(int32_t i, int32_t damage) {
    ObjectCollision* o = SlotAt(objects_, i);
    if (o == nullptr) return;
    o->life -= damage;
    o->hitFlag = 1;
    o->damageClass = damage >= kDamageClassHeavy ? 2 : damage >= kDamageClassMedium ? 1 : 0;
    if (o->guarded || o->life > 0) return;
    o->destroyed = true;
    o->suspended = true;
}

void CollisionSet::MarkHazardHit(int32_t i, int32_t side) {
    if (HazardCollision* h = SlotAt(hazards_, i)) {
        h->hitFlag = 1;
        h->hitSide = side;
    }
}

void CollisionSet::ClearHits() {
    for (ObjectCollision& o : objects_) o.hitFlag = 0;
    for (HazardCollision& h : hazards_) h.hitFlag = 0;
}

}  // namespace Prelk::Game::Battle::Stage
