// The `Coli` and `Bonus` script libraries over the stage unit's collision manager. Handles are
// kind-tagged and generation-checked: removing, releasing or linking through a stale, foreign
// or released handle does nothing.
#include "battle/world/stage/stage_unit_collisions_scripts.h"

#include <strings.h>

#include <algorithm>

#include "battle/world/stage/stage_collisions.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_script_args.h"
#include "battle/world/stage/stage_script_object.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_state.h"

namespace Prelk::Game::Battle::Stage {

namespace {

using Eva::EmLuaState;

// Script functions here read their arguments from the Lua stack, look the target up through the
// current stage unit's collision manager, read or change a few of its fields, then clear the stack
// and push their results. Handle arguments go through ArgColi, ColiSlot or ArgCollision, which
// check kind and generation on every call, so no object pointer is kept between calls. Without a
// stage unit or a live target, setters change nothing and getters answer with a neutral value. The
// two tables at the end bind the script names to these functions.
CollisionManager* Manager() {
    Unit* unit = GetStageUnit();
    return unit != nullptr ? &unit->GetCollisions() : nullptr;
}

// The return value is the number of results Lua takes from the stack, so 0 hands the script
// nothing. SetTop(0) drops the arguments too, which is why callers read them first.
int Done(const EmLuaState& L) {
    L.SetTop(0);
    return 0;
}

int PushBool(const EmLuaState& L, bool value) {
    L.SetTop(0);
    L.PushBoolean(value ? 1 : 0);
    return 1;
}

// The value goes out as a float, so whole numbers are exact only up to 16777216 in magnitude.
int PushInt(const EmLuaState& L, int32_t value) {
    L.SetTop(0);
    L.PushNumber(static_cast<float>(value));
    return 1;
}

// ---- Coli ----

ColiObject* ArgColi(const EmLuaState& L, int index) {
    ScriptHandle h;
    CollisionManager* m = Manager();
    if (m == nullptr || !ArgHandle(L, index, kColiHandleKind, &h)) return nullptr;
    // A removed object's slot can be taken again. The generation in the handle tells the old
    // occupant from the new one, so an old handle gives null here and not somebody else's object.
    return m->GetColi(static_cast<int32_t>(h.slot), h.generation);
}

// Gives the slot and not the object because removal works by slot. No stage, a handle of another
// kind and a stale generation all give -1.
int32_t ColiSlot(const EmLuaState& L, int index) {
    ScriptHandle h;
    CollisionManager* m = Manager();
    if (m == nullptr || !ArgHandle(L, index, kColiHandleKind, &h)) return -1;
    return m->GetColi(static_cast<int32_t>(h.slot), h.generation) != nullptr
               ? static_cast<int32_t>(h.slot)
               : -1;
}

// Coli.Create(owner, node) gives a handle, or nil when there is no stage or no free slot. The node
// is settled completely before SetTop(0), since the owner and the name come from the arguments
// that call drops.
int ColiCreate(lua_State* state) {
    const EmLuaState L(state);
    Object* owner = ArgObject(L, 1);
    // Without an owner a node is the world's origin unless it names the stage's; with one a
    // number is used as it is and a bone name it lacks is its first bone.
    int32_t node = kNodeWorld;
    if (ArgIsNumber(L, 2)) {
        node = ArgInteger(L, 2);
        // Without an owner there are no bones to index: 3 turns into kNodeWorld, while the stage
        // origin's number (-1) is kept.
        if (owner == nullptr && node != kNodeStageOrigin) node = kNodeWorld;
    } else if (const char* name = ArgString(L, 2)) {
        // The two reserved names ignore case and are matched before any bone, so a bone with such
        // a name can't be picked by it. A negative answer from ArgNode is raised to 0, because
        // left as it is a -1 would read as the stage's origin.
        if (strcasecmp(name, "STAGE") == 0)
            node = kNodeStageOrigin;
        else if (strcasecmp(name, "WORLD") != 0 && owner != nullptr)
            node = std::max(ArgNode(L, 2, owner), 0);
    }
    L.SetTop(0);
    Unit* unit = GetStageUnit();
    const int32_t slot = unit != nullptr ? unit->CreateColi(owner) : -1;
    if (slot < 0) {
        L.PushNil();
        return 1;
    }
    ColiObject* coli = unit->GetCollisions().GetColiAt(slot);
    coli->node = node;
    // The handle takes the slot's generation as it stands after creation; later calls compare it
    // with the slot's current one.
    PushHandle(L, {kColiHandleKind, coli->generation, static_cast<uint32_t>(slot)});
    return 1;
}

int ColiRemove(lua_State* state) {
    const EmLuaState L(state);
    const int32_t slot = ColiSlot(L, 1);
    // No null check is needed: ColiSlot gives a slot only when Manager() found the stage unit
    // within this same call.
    if (slot >= 0) GetStageUnit()->RemoveColi(slot);
    return Done(L);
}

// Takes three consecutive arguments starting at `first` and writes four floats. The fourth is 1 so
// that a 4x4 transform applies its translation to the point.
void ReadPoint(const EmLuaState& L, int first, float out[4]) {
    out[0] = ArgNumber(L, first);
    out[1] = ArgNumber(L, first + 1);
    out[2] = ArgNumber(L, first + 2);
    out[3] = 1.0f;
}

int ColiSetPoint(lua_State* state) {
    const EmLuaState L(state);
    // The four corners are arguments 2 to 13, three each: for p = 2 the reading starts at 2 + 3 *
    // 2 = 8. A stale handle leaves the points as they were.
    if (ColiObject* c = ArgColi(L, 1))
        for (int p = 0; p < 4; ++p) ReadPoint(L, 2 + 3 * p, c->points[p]);
    return Done(L);
}

int ColiSetPosition(lua_State* state) {
    const EmLuaState L(state);
    // This is an offset from the object's node, not a place in the world. The object's quad takes
    // it up at the next collision update.
    if (ColiObject* c = ArgColi(L, 1)) ReadPoint(L, 2, c->position);
    return Done(L);
}

int ColiSetRadius(lua_State* state) {
    const EmLuaState L(state);
    if (ColiObject* c = ArgColi(L, 1)) c->radius = ArgNumber(L, 2);
    return Done(L);
}

int ColiSetSuspend(lua_State* state) {
    const EmLuaState L(state);
    // The argument is a number here, with any nonzero value suspending, while
    // Bonus.SuspendCollision takes a boolean. Writing kBodyActive is also how a script rearms an
    // object that went quiet after a hit.
    if (ColiObject* c = ArgColi(L, 1))
        c->state = ArgInteger(L, 2) != 0 ? kBodySuspended : kBodyActive;
    return Done(L);
}

int ColiGetSuspend(lua_State* state) {
    const EmLuaState L(state);
    const ColiObject* c = ArgColi(L, 1);
    // A dead handle answers false, the same as an active object, so false doesn't prove that the
    // object exists.
    return PushBool(L, c != nullptr && c->state == kBodySuspended);
}

int ColiIsHit(lua_State* state) {
    const EmLuaState L(state);
    const ColiObject* c = ArgColi(L, 1);
    // The script gets a number, 0 when there was no hit. Lua treats 0 as true in a condition, so
    // scripts have to compare it. The mark lasts until the next collision update.
    return PushInt(L, c != nullptr ? c->hitFlag : 0);
}

int ColiGetDirection(lua_State* state) {
    const EmLuaState L(state);
    const ColiObject* c = ArgColi(L, 1);
    L.SetTop(0);
    // Three numbers are pushed in either case, so the script can unpack them without a check; a
    // dead handle gives 0, 0, 0.
    for (int k = 0; k < 3; ++k) L.PushNumber(c != nullptr ? c->hitDirection[k] : 0.0f);
    return 3;
}

int ColiGetType(lua_State* state) {
    const EmLuaState L(state);
    const ColiObject* c = ArgColi(L, 1);
    // No hit has to be -1, because 0 is a real kind: a fighter in a plain state.
    return PushInt(L, c != nullptr ? c->hitKind : -1);
}

// The flag is a template argument because a Lua C function receives nothing but the state, so each
// script name needs a function of its own. Flag may hold several bits: setting kColiBodyAll and
// then clearing kColiBodyGuard leaves the other body bits on.
template <uint32_t Flag>
int ColiSetFlag(lua_State* state) {
    const EmLuaState L(state);
    if (ColiObject* c = ArgColi(L, 1))
        c->flags = ArgInteger(L, 2) != 0 ? c->flags | Flag : c->flags & ~Flag;
    return Done(L);
}

// ---- Bonus ----

constexpr uint32_t kPoolKinds[4] = {0, kObjectCollisionHandleKind, kBarrierCollisionHandleKind,
                                    kAttackCollisionHandleKind};

// A collision of any of the three kinds (or of `onlyPool` when given).
CollisionParam* ArgCollision(const EmLuaState& L, int index, int32_t onlyPool = 0,
                             CollisionRef* ref = nullptr) {
    CollisionManager* m = Manager();
    if (m == nullptr) return nullptr;
    // The pool number indexes kPoolKinds, whose entry 0 is a filler. That leaves 0 free to mean
    // "any pool" in onlyPool.
    for (int32_t pool = kCollisionObject; pool <= kCollisionAttack; ++pool) {
        if (onlyPool != 0 && pool != onlyPool) continue;
        ScriptHandle h;
        // A handle carries one kind, so at most one pool matches. Once it does, the lookup's
        // answer is final, and a stale handle returns null without trying the other pools.
        if (!ArgHandle(L, index, kPoolKinds[pool], &h)) continue;
        CollisionParam* p = m->Get(pool, static_cast<int32_t>(h.slot), h.generation);
        // `ref` is written only on success, so callers must test the returned pointer before they
        // use its pool and slot.
        if (p != nullptr && ref != nullptr) *ref = {pool, static_cast<int32_t>(h.slot)};
        return p;
    }
    return nullptr;
}

template <int32_t Pool>
int CreateCollision(lua_State* state) {
    const EmLuaState L(state);
    const char* name = ArgString(L, 1);
    // Lua keeps a string's memory only while something refers to it, so the name is copied before
    // SetTop(0) drops the argument. At most 31 characters are taken and the zeroed buffer supplies
    // the terminator: a name of 40 is cut to its first 31, and a missing one becomes empty.
    char copied[32] = {};
    if (name != nullptr)
        for (int i = 0; i < 31 && name[i] != '\0'; ++i) copied[i] = name[i];
    L.SetTop(0);
    CollisionManager* m = Manager();
    const int32_t slot = m != nullptr ? m->Acquire(Pool, copied) : -1;
    if (slot < 0) {
        L.PushNil();
        return 1;
    }
    PushHandle(L, {kPoolKinds[Pool], m->GetAt(Pool, slot)->generation,
                   static_cast<uint32_t>(slot)});
    return 1;
}

// Passing Pool on to ArgCollision makes a release refuse handles of the other pools: a barrier
// handle given to the object release finds nothing and the barrier stays.
template <int32_t Pool>
int ReleaseCollision(lua_State* state) {
    const EmLuaState L(state);
    CollisionRef ref;
    if (ArgCollision(L, 1, Pool, &ref) != nullptr) Manager()->Release(ref.pool, ref.slot);
    return Done(L);
}

int SetChildCollision(lua_State* state) {
    const EmLuaState L(state);
    CollisionRef parent;
    CollisionRef child;
    // The parent has to be an object collision, while the child may come from any of the three
    // pools. Both handles must be live or no link is made.
    if (ArgCollision(L, 1, kCollisionObject, &parent) != nullptr &&
        ArgCollision(L, 2, 0, &child) != nullptr)
        Manager()->SetChild(parent.slot, child.pool, child.slot);
    return Done(L);
}

int SetDummyCollisionFlag(lua_State* state) {
    const EmLuaState L(state);
    if (CollisionParam* p = ArgCollision(L, 1)) p->dummy = ArgBoolean(L, 2) ? 1 : 0;
    return Done(L);
}

int SetCollisionVertex(lua_State* state) {
    const EmLuaState L(state);
    if (CollisionParam* p = ArgCollision(L, 1))
        for (int v = 0; v < 4; ++v) ReadPoint(L, 2 + 3 * v, p->vertices[v]);
    return Done(L);
}

int SetCollisionCenter(lua_State* state) {
    const EmLuaState L(state);
    if (CollisionParam* p = ArgCollision(L, 1)) ReadPoint(L, 2, p->centre);
    return Done(L);
}

// Ties a collision to a bone of an object, or sets it free when argument 2 is no live object. The
// holder is kept as slot and generation, not as a pointer, so a destroyed holder can be noticed;
// the collision then falls back to the world.
int HoldCollision(lua_State* state) {
    const EmLuaState L(state);
    if (CollisionParam* p = ArgCollision(L, 1)) {
        const Object* holder = ArgObject(L, 2);
        const int32_t node = holder != nullptr ? ArgNode(L, 3, holder) : -1;
        // The old tie is wiped first, so letting go and changing holders take the same path and
        // nothing of the former holder remains.
        p->holder = PropRef{};
        p->node = kNodeWorld;
        if (holder != nullptr) {
            p->holder.held = true;
            ObjectManager::GetHandle(holder, &p->holder.slot, &p->holder.generation);
            // A bone that isn't found leaves the node at kNodeWorld although the holder is
            // recorded. Coli.Create differs: there an unknown name means bone 0.
            if (node >= 0) p->node = node;
        }
    }
    return Done(L);
}

int SuspendCollision(lua_State* state) {
    const EmLuaState L(state);
    CollisionRef ref;
    if (ArgCollision(L, 1, 0, &ref) != nullptr) Manager()->Suspend(ref.pool, ref.slot, ArgBoolean(L, 2));
    return Done(L);
}

int IsSuspendCollision(lua_State* state) {
    const EmLuaState L(state);
    const CollisionParam* p = ArgCollision(L, 1);
    return PushBool(L, p != nullptr && p->state == kBodySuspended);
}

int SetObjectCollisionParameter(lua_State* state) {
    const EmLuaState L(state);
    if (CollisionParam* p = ArgCollision(L, 1)) {
        // Life starts full, so with a positive value GetLifeRatio gives 1 right after this call.
        p->maxLife = p->life = ArgInteger(L, 2);
        for (int i = 0; i < 3; ++i) p->scores[i] = ArgInteger(L, 3 + i);
        p->bonusScore = ArgInteger(L, 6);
        // Only a positive life brings a destroyed collision back; with 0 the destroyed mark stays.
        // The hit mark is dropped in both cases.
        if (p->life > 0) p->destroyed = 0;
        p->hitFlag = 0;
    }
    return Done(L);
}

int GetLifeRatio(lua_State* state) {
    const EmLuaState L(state);
    const CollisionParam* p = ArgCollision(L, 1);
    // The maxLife test prevents a division by zero: a collision whose parameters were never set
    // reads 0, like a dead handle. With 150 of 300 the ratio is 0.5.
    const float ratio = p != nullptr && p->maxLife > 0
                            ? static_cast<float>(p->life) / static_cast<float>(p->maxLife)
                            : 0.0f;
    L.SetTop(0);
    L.PushNumber(ratio);
    return 1;
}

int SetLife(lua_State* state) {
    const EmLuaState L(state);
    if (CollisionParam* p = ArgCollision(L, 1)) {
        const int32_t life = ArgInteger(L, 2);
        // Life can't exceed the maximum: 500 on a maximum of 300 stores 300. The destroyed mark
        // isn't touched here; SetObjectCollisionParameter is the call that clears it.
        p->life = life > p->maxLife ? p->maxLife : life;
    }
    return Done(L);
}

int IsDestroyed(lua_State* state) {
    const EmLuaState L(state);
    const CollisionParam* p = ArgCollision(L, 1);
    return PushBool(L, p != nullptr && p->destroyed != 0);
}

int GetDamageType(lua_State* state) {
    const EmLuaState L(state);
    const CollisionParam* p = ArgCollision(L, 1);
    return PushInt(L, p != nullptr ? p->damageClass : 0);
}

int IsHitCollision(lua_State* state) {
    const EmLuaState L(state);
    const CollisionParam* p = ArgCollision(L, 1);
    return PushBool(L, p != nullptr && p->hitFlag != 0);
}

int GetHitDirection(lua_State* state) {
    const EmLuaState L(state);
    const CollisionParam* p = ArgCollision(L, 1);
    // The result is a side, not a vector as in Coli.GetDirection: -1 for a hit from the left, 1
    // for one from the right, 0 for none.
    return PushInt(L, p != nullptr ? p->hitSide : 0);
}

int CheckHitAnyObjectCollision(lua_State* state) {
    const EmLuaState L(state);
    const CollisionManager* m = Manager();
    return PushBool(L, m != nullptr && m->CheckHitAnyObjectCollision());
}

int IsHitHeightArea(lua_State* state) {
    const EmLuaState L(state);
    const Unit* unit = GetStageUnit();
    return PushBool(L, unit != nullptr && unit->IsHitHeightArea());
}

int SendForceJumpEvent(lua_State* state) {
    const EmLuaState L(state);
    // The unit decides whether the jump is allowed. Its answer is dropped, so the script can't
    // tell a refused jump from one that was sent.
    if (Unit* unit = GetStageUnit()) unit->SendForceJumpEvent();
    return Done(L);
}

int SendStageClearSignal(lua_State* state) {
    const EmLuaState L(state);
    const bool complete = ArgBoolean(L, 1);
    if (Unit* unit = GetStageUnit()) unit->SendStageClear(complete);
    return Done(L);
}

int IsCompleteClear(lua_State* state) {
    const EmLuaState L(state);
    const Unit* unit = GetStageUnit();
    // 9 is the kind that SendStageClear(true) leaves; a clear signalled with false leaves 10 and
    // isn't complete.
    return PushBool(L, unit != nullptr && unit->GetClearKind() == 9);
}

int GetCharaSide(lua_State* state) {
    const EmLuaState L(state);
    const Unit* unit = GetStageUnit();
    return PushInt(L, unit != nullptr ? unit->GetCharaSide() : 0);
}

}  // namespace

// Lua reads the list up to the pair of nulls, so new entries go before it. The names are what
// scripts call, and renaming one breaks them.
const luaL_Reg kColiLibrary[] = {
    {"Create", &ColiCreate},
    {"Remove", &ColiRemove},
    {"SetPoint", &ColiSetPoint},
    {"SetPosition", &ColiSetPosition},
    {"SetRadius", &ColiSetRadius},
    {"SetSuspend", &ColiSetSuspend},
    {"GetSuspend", &ColiGetSuspend},
    {"IsHit", &ColiIsHit},
    {"GetDirection", &ColiGetDirection},
    {"GetType", &ColiGetType},
    {"SetFlagBodyNormal", &ColiSetFlag<kColiBodyNormal>},
    {"SetFlagBodyGuard", &ColiSetFlag<kColiBodyGuard>},
    {"SetFlagBodyBlow", &ColiSetFlag<kColiBodyBlow>},
    {"SetFlagBodyBound", &ColiSetFlag<kColiBodyBound>},
    {"SetFlagBodyDamage", &ColiSetFlag<kColiBodyDamage>},
    {"SetFlagBodyDown", &ColiSetFlag<kColiBodyDown>},
    {"SetFlagBodyAll", &ColiSetFlag<kColiBodyAll>},
    {"SetFlagAttack", &ColiSetFlag<kColiAttack>},
    {"SetFlagStage", &ColiSetFlag<kColiStage>},
    {nullptr, nullptr},
};

// The create and release rows of a pool must carry the same template argument, since a release
// accepts only handles of its own pool's kind.
const luaL_Reg kBonusLibrary[] = {
    {"CreateObjectCollision", &CreateCollision<kCollisionObject>},
    {"ReleaseObjectCollision", &ReleaseCollision<kCollisionObject>},
    {"SetChildCollision", &SetChildCollision},
    {"SetDummyCollisionFlag", &SetDummyCollisionFlag},
    {"CreateBarrierCollision", &CreateCollision<kCollisionBarrier>},
    {"ReleaseBarrierCollision", &ReleaseCollision<kCollisionBarrier>},
    {"CreateAttackCollision", &CreateCollision<kCollisionAttack>},
    {"ReleaseAttackCollision", &ReleaseCollision<kCollisionAttack>},
    {"SetCollisionVertex", &SetCollisionVertex},
    {"SetCollisionCenter", &SetCollisionCenter},
    {"HoldCollision", &HoldCollision},
    {"SuspendCollision", &SuspendCollision},
    {"IsSuspendCollision", &IsSuspendCollision},
    {"SetObjectCollisionParameter", &SetObjectCollisionParameter},
    {"GetLifeRatio", &GetLifeRatio},
    {"SetLife", &SetLife},
    {"IsDestroyed", &IsDestroyed},
    {"GetDamageType", &GetDamageType},
    {"IsHitCollision", &IsHitCollision},
    {"GetHitDirection", &GetHitDirection},
    {"CheckHitAnyObjectCollision", &CheckHitAnyObjectCollision},
    {"IsHitHeightArea", &IsHitHeightArea},
    {"SendForceJumpEvent", &SendForceJumpEvent},
    {"SendStageClearSignal", &SendStageClearSignal},
    {"IsCompleteClear", &IsCompleteClear},
    {"GetCharaSide", &GetCharaSide},
    {nullptr, nullptr},
};

}  // namespace Prelk::Game::Battle::Stage
