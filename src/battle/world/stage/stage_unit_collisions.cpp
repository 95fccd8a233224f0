// The stage unit's answers to the fighters: the floor under a point, the turn-enable area and the
// collision bodies; the bonus stage's floor questions and forced jump; the collisions' place in
// the training snapshot.
#include <atomic>

#include "battle/world/stage/stage_unit.h"

#include "battle/base/game_manager_link.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_unit_collisions_scripts.h"
#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

// There is one raised floor at a time: a second call replaces the first one's height and range.
// The bounds are stored as given, so a min above max leaves no x inside.
void Unit::SetFloorArea(float height, float min, float max) {
    floorEnabled_ = true;
    floorHeight_ = height;
    floorMin_ = min;
    floorMax_ = max;
}

// Const for its callers, yet a hit is recorded in the mutable floorHit_. With height 1.5 over -2
// to 2, x = 2 returns 1.5 and sets the mark, while x = 2.1 returns 0 and leaves the mark as it
// was.
float Unit::GetFloorHeight(const float* point) const {
    if (!floorEnabled_ || point == nullptr) return 0.0f;
    const float x = point[0];
    if (x < floorMin_ || x > floorMax_) return 0.0f;
    // Relaxed order is enough because the flag publishes no other data, and concurrent queries all
    // store the same 1.
    floorHit_.store(1, std::memory_order_relaxed);
    return floorHeight_;
}

void Unit::SetTurnArea(float min, float max) {
    turnAreaEnabled_ = true;
    turnAreaMin_ = min;
    turnAreaMax_ = max;
}

bool Unit::IsInTurnArea(float x) const {
    return turnAreaEnabled_ && x >= turnAreaMin_ && x <= turnAreaMax_;
}

void Unit::ReactToAttackBox(const BoxEntry& box) {
    ++attackBoxReports_;
    collisions_.HitColiWithAttack(&box, kBoxLive);
}

// The fighter and the second mask are not used: the Coli objects are tested against the quads, the
// state kind and the first mask alone.
void Unit::ReactToHurtBoxes(const Chara::Actor&, const QuadBox* quads, int32_t mask,
                            int32_t stateKind, int32_t) {
    ++hurtReports_;
    collisions_.HitColiWithFighter(quads, stateKind, static_cast<uint32_t>(mask));
}

bool Unit::IsGuardedObject(int32_t i) const {
    return collisions_.IsDummyObjectCollision(i);
}

void Unit::DamageObject(int32_t i, int32_t damage) {
    // The object's own centre stands in for the attacker's x; a slot without an object passes 0.
    const CollisionParam* object = collisions_.GetAt(kCollisionObject, i);
    // Without the attacker the hit has no side.
    collisions_.DamageObjectCollision(i, object != nullptr ? object->box.centre[0] : 0.0f, damage,
                                      this);
}

void Unit::DamageObjectFrom(int32_t i, const QuadBox& attacker, int32_t damage) {
    collisions_.DamageObjectCollision(i, attacker.centre[0], damage, this);
}

void Unit::OnHazardContact(int32_t i, int32_t side) {
    const CollisionParam* hazard = collisions_.GetAt(kCollisionAttack, i);
    if (hazard == nullptr) return;
    // The side becomes a contact point one unit from the centre: a hazard centred at x = 3 is
    // marked at 2 for side 0 and at 4 for any other side.
    collisions_.MarkCollisionHit(kCollisionAttack, i,
                                 hazard->box.centre[0] + (side == 0 ? -1.0f : 1.0f));
}

void Unit::AddStageScore(int32_t kind, int32_t amount) {
    // Without a system or a game manager the score is dropped.
    ISystem* system = ISystem::GetInstance();
    if (IGameManager* manager = system != nullptr ? system->GetGameManager() : nullptr)
        manager->AddMainPlayerPoints(kind, amount, false);
}

namespace {

// Null also when the side holds an actor that is not a Chara::Actor, so callers need only one
// check.
const Chara::Actor* Fighter(int32_t side) {
    ISystem* system = ISystem::GetInstance();
    return system != nullptr ? dynamic_cast<const Chara::Actor*>(system->GetActor(side)) : nullptr;
}

}  // namespace

// The first side whose fighter stands on the ground over the raised floor; -1 when none or
// when no fighter met the floor this frame.
static int32_t FighterOverRaisedFloor(const Unit& unit) {
    // This test must come before the loop: GetFloorHeight sets the same mark, so asking it first
    // would make the unit's own question count as a fighter's.
    if (!unit.IsFloorHit()) return -1;
    for (int32_t side = 0; side < 2; ++side) {
        const Chara::Actor* fighter = Fighter(side);
        if (fighter == nullptr || fighter->IsAirborne(0)) continue;
        // Strictly above 0, since 0 is also the answer for a point off the raised floor.
        if (unit.GetFloorHeight(fighter->GetPosition()) > 0.0f) return side;
    }
    return -1;
}

bool Unit::IsHitHeightArea() const {
    return FighterOverRaisedFloor(*this) >= 0;
}

// The side found is not passed on: one broadcast goes out per call, even when both fighters stand
// on the floor.
bool Unit::SendForceJumpEvent() {
    if (FighterOverRaisedFloor(*this) < 0) return false;
    ISystem* system = ISystem::GetInstance();
    if (system == nullptr) return false;
    system->Broadcast(StageMessage(kStageMessageForceJump));
    return true;
}

int32_t Unit::GetCharaSide() const {
    // Side 1 is read only when side 0 has no fighter.
    for (int32_t side = 0; side < 2; ++side)
        if (const Chara::Actor* fighter = Fighter(side)) return fighter->GetFacing() != 0 ? 1 : -1;
    return 0;
}

// There is a single saved copy, so a push under a new key discards the one before. The Coli links
// are not part of it, which is why they carry a generation.
int32_t Unit::PushMemento(const GameMementoKey& key) {
    savedCollisions_ = collisions_;
    savedKey_ = key;
    collisionsSaved_ = true;
    return 1;
}

// The saved copy stays after a pop, so the same key can be restored repeatedly.
int32_t Unit::PopMemento(const GameMementoKey& key) {
    if (!HasMemento(key)) return 0;
    collisions_ = savedCollisions_;
    return 1;
}

bool Unit::HasMemento(const GameMementoKey& key) const {
    return collisionsSaved_ && savedKey_ == key;
}

int32_t Unit::CreateColi(Object* owner) {
    const int32_t slot = collisions_.CreateColi();
    // A failed creation and an ownerless Coli object both end here, without a link being set up.
    if (slot < 0 || owner == nullptr) return slot;
    ColiObject* coli = collisions_.GetColiAt(slot);
    coli->owner.held = true;
    // The owner is kept as slot and generation, not as a pointer, so it can be resolved again
    // later through the object manager.
    ObjectManager::GetHandle(owner, &coli->owner.slot, &coli->owner.generation);
    ColiLink& link = coliLinks_[slot];
    // A link the training snapshot left behind on another prop leaves it first.
    if (Object* previous = link.GetColiOwner()) previous->DetachColi(&link);
    link.unit = this;
    link.slot = slot;
    // Ties the link to this use of the slot: if the slot later holds another generation, the link
    // no longer matches and cannot remove the newcomer.
    link.generation = coli->generation;
    owner->AttachColi(&link);
    return slot;
}

// The link leaves its owner before the slot is freed, so the prop's list keeps no entry for a
// removed Coli object.
void Unit::RemoveColi(int32_t slot) {
    if (collisions_.GetColiAt(slot) == nullptr) return;
    ColiLink& link = coliLinks_[slot];
    if (Object* owner = link.GetColiOwner()) owner->DetachColi(&link);
    collisions_.RemoveColi(slot);
}

bool Unit::GetPropNode(const PropRef& holder, int32_t node, float out[3]) const {
    if (objects_ == nullptr || !holder.held) return false;
    const Object* object = objects_->Resolve(holder.slot, holder.generation);
    Eva::EmMatrix m;
    if (object == nullptr || !object->GetBoneWorld(node, &m)) return false;
    // Row 3 of the bone's world matrix holds its translation. On every false return above, out is
    // left untouched.
    for (int32_t k = 0; k < 3; ++k) out[k] = m.m[3][k];
    return true;
}

void Unit::ColiLink::ReleaseFromObject(Object& owner) {
    owner.DetachColi(this);
    // Only the Coli object this link was made for: the snapshot may have taken it back.
    if (unit != nullptr && unit->collisions_.GetColi(slot, generation) != nullptr)
        unit->collisions_.RemoveColi(slot);
}

void Unit::ColiLink::PushHandle(const Eva::EmLuaState& L) const {
    // A script gets nil once the link's own Coli object is gone, even if the slot is in use again.
    if (unit == nullptr || unit->collisions_.GetColi(slot, generation) == nullptr) {
        L.PushNil();
        return;
    }
    Stage::PushHandle(L, {kColiHandleKind, generation, static_cast<uint32_t>(slot)});
}

}  // namespace Prelk::Game::Battle::Stage
