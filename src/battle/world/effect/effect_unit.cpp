// The effect unit: managers by side, the two tasks, the side-checked queries and snapshots.
#include "battle/world/effect/effect_unit.h"

#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Effect {

// Only the managers go here. The tasks call back into this unit, so UnregisterTasks has to come
// first.
Unit::~Unit() {
    Terminate();
}

void Unit::Receive(const Message& message) {
    for (auto& manager : managers_)
        if (manager) manager->HandleMessage(message);
}

// A side whose fighter is -1 holds null, which is why the loops and queries below test the manager
// before using it.
void Unit::Init(const BattleSetup& setup) {
    for (int32_t side = 0; side < 2; ++side)
        managers_[side] =
            setup.Players[side].Fighter != -1 ? std::make_unique<ActorManager>(side) : nullptr;
}

// Init only constructs the managers. Their pools and actors are made here, after Init and before
// the Reset in RegisterTasks.
void Unit::BindResources(const BattleSetup&) {
    for (auto& manager : managers_)
        if (manager) manager->Setup();
}

// The managers are emptied before the task list is looked up, so projectiles from an earlier run
// are dropped even when there is no list to register on.
void Unit::RegisterTasks() {
    for (auto& manager : managers_)
        if (manager) manager->Reset();
    Eva::EmTaskList* list = ISystem::GetInstance()->GetTaskList(0);
    if (list == nullptr) return;
    struct Task {
        uint32_t priority;
        const char* name;
        void (Unit::*body)(Eva::EmTaskHandle*);
    };
    for (const Task& task : {Task{kPreCollisionPriority, "EFC PRECOLI", &Unit::PreCollisionTask},
                             Task{kExecutePriority, "EFC EXEC", &Unit::ExecuteTask}}) {
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, task.priority, kTaskGroup, kTaskFlags);
        if (handle.IsNull()) continue;
        handle.SetName(task.name);
        handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, task.body));
    }
}

// Matching by group and unit flag needs no stored handles; kTaskFlags 0x1001 contains the 0x1000
// tested here. A killed task leaves its list on that list's next update.
void Unit::UnregisterTasks() {
    for (int32_t i = 0; i < 2; ++i)
        if (Eva::EmTaskList* list = ISystem::GetInstance()->GetTaskList(i))
            list->KillTasks(kTaskGroup, kTaskFlagUnit, Eva::kEmTaskFilterAnyFlag);
}

void Unit::Terminate() {
    for (auto& manager : managers_) manager.reset();
}

void Unit::PreCollisionTask(Eva::EmTaskHandle*) {
    PreCollision(ISystem::GetInstance()->GetSideTimeScale(-1));
}

void Unit::ExecuteTask(Eva::EmTaskHandle*) {
    Execute(ISystem::GetInstance()->GetSideTimeScale(-1));
}

void Unit::PreCollision(int32_t step) {
    for (auto& manager : managers_)
        if (manager) manager->PreCollision(step);
}

void Unit::Execute(int32_t step) {
    for (auto& manager : managers_)
        if (manager) manager->Execute(step);
}

Actor* Unit::GetFirstActor(int32_t side) const {
    const ActorManager* manager = GetManager(side);
    return manager != nullptr ? manager->GetFirstActor() : nullptr;
}

int32_t Unit::CountFlyingActors(int32_t side) const {
    const ActorManager* manager = GetManager(side);
    return manager != nullptr ? manager->CountFlying() : 0;
}

// Orbits pass IsFlying, unlike in CountFlyingActors: with one orbit and one plain projectile in
// flight, kinds 1 and 0 both answer true while the count is 1. A leaving projectile matches no
// kind.
bool Unit::HasActiveProjectile(int32_t player, int32_t kind) const {
    for (const Actor* actor = GetFirstActor(player); actor != nullptr; actor = actor->next)
        if (actor->IsFlying() && actor->GetMotionMode() == kind) return true;
    return false;
}

CollisionPool* Unit::GetCollisionPool(int32_t side, int32_t i) const {
    const ActorManager* manager = GetManager(side);
    return manager != nullptr ? manager->GetCollisionPool(i) : nullptr;
}

// Null means either no manager or all 16 actors in use. A returned actor is already on the active
// list, so the caller should launch it at once.
Actor* Unit::AllocActor(int32_t side) {
    ActorManager* manager = GetManager(side);
    return manager != nullptr ? manager->Alloc() : nullptr;
}

void Unit::ClearActors(int32_t side, bool keepItemDrops) {
    // GetManager knows only sides 0 and 1, so the value for both sides has to be tested first.
    if (side == kBothSides) {
        for (auto& manager : managers_)
            if (manager) manager->ClearActors(keepItemDrops);
    } else if (ActorManager* manager = GetManager(side)) {
        manager->ClearActors(keepItemDrops);
    }
}

// The cast turns null and actors that are not projectiles into null, so both answer false.
bool Unit::CanClash(const Action::Actor* projectile) {
    const auto* actor = dynamic_cast<const Actor*>(projectile);
    return actor != nullptr && actor->IsFlying();
}

bool Unit::LaunchProjectile(const Chara::ProjectileLaunch& launch) {
    Actor* projectile = AllocActor(launch.player);
    if (projectile == nullptr) return false;
    LaunchInfo info;
    for (int c = 0; c < 4; ++c) info.position[c] = launch.position[c];
    info.setup = ISystem::GetInstance()->GetSetup();
    info.player = launch.player;
    info.facing = launch.facing;
    info.action = launch.action;
    info.mode = 0;
    projectile->Launch(info);
    // The launch's own values are set after Launch, so they stand over anything it writes to the
    // same fields.
    projectile->SetScaleA(launch.scaleA);
    projectile->SetAuxValue2(launch.auxValue2);
    projectile->SetScaleB(launch.scaleB);
    projectile->SetBoxAttribute(launch.boxAttribute);
    projectile->SetAuxValue(launch.auxValue);
    return true;
}

// The copy keeps the incoming projectile's launch, values, enabled box classes and counters.
bool Unit::ReflectProjectile(const Action::Actor* source,
                             const Chara::ProjectileReflect& reflect) {
    const auto* incoming = dynamic_cast<const Actor*>(source);
    if (incoming == nullptr) return false;
    Actor* shot = AllocActor(reflect.player);
    if (shot == nullptr) return false;
    // A copy of the launch, so the overrides below leave the incoming projectile untouched; its
    // action and set-up carry over. This method does not end the incoming projectile either.
    LaunchInfo info = incoming->GetLaunchInfo();
    for (int c = 0; c < 4; ++c) info.position[c] = reflect.position[c];
    info.player = reflect.player;
    info.facing = reflect.facing;
    info.mode = reflect.mode;
    shot->Launch(info);
    // The boost adds to the current scale, so it builds up over repeated reflections: 1.0 with a
    // boost of 0.25 gives 1.25, and 1.5 when turned back again.
    shot->SetScaleA(incoming->GetScaleA() + reflect.scaleBoost);
    shot->SetAuxValue2(incoming->GetAuxValue2());
    shot->SetScaleB(incoming->GetScaleB() + reflect.scaleBoost);
    shot->SetBoxAttribute(reflect.boxAttribute);
    shot->SetAuxValue(reflect.auxValue);
    shot->EnableAllBoxClasses();
    shot->EnableBoxClasses(incoming->GetBoxEnableMask());
    for (int32_t i = 0; i < 32; ++i) shot->SetCounter(i, incoming->GetCounter(i));
    return true;
}

// Only the end code is set; the actor stays on the active list until its manager frees it, so a
// caller can go on using it.
void Unit::OnProjectileHit(Action::Actor* projectile) {
    if (auto* actor = dynamic_cast<Actor*>(projectile)) actor->SetEndCode(kEndHit);
}

// One key is remembered for the whole unit, so a push under another key makes the earlier one
// unanswerable.
int32_t Unit::PushMemento(const GameMementoKey& key) {
    for (auto& manager : managers_)
        if (manager) manager->SaveState(key);
    saved_ = true;
    savedKey_ = key;
    return 1;
}

int32_t Unit::PopMemento(const GameMementoKey& key) {
    // The key is checked before any manager is touched, so a wrong key changes nothing. A restore
    // leaves the key in place, and the same snapshot can be restored again.
    if (!HasMemento(key)) return 0;
    for (auto& manager : managers_)
        if (manager) manager->RestoreState(key);
    return 1;
}

bool Unit::HasMemento(const GameMementoKey& key) const {
    return saved_ && savedKey_ == key;
}

int32_t Unit::GetEffectActors(int32_t side, Com::EffectActorState* out, int32_t capacity) const {
    int32_t count = 0;
    // Capacity counts written entries, not visited actors: with flying, leaving, flying, flying
    // and a capacity of 2, the first and third are written and 2 is returned. Orbits are included.
    for (const Actor* a = GetFirstActor(side); a != nullptr && count < capacity; a = a->next) {
        if (!a->IsFlying()) continue;
        Com::EffectActorState& state = out[count++];
        float v[4];
        a->GetVelocity(v);
        for (int c = 0; c < 3; ++c) {
            state.position[c] = a->GetPosition()[c];
            state.velocity[c] = v[c];
        }
    }
    return count;
}

}  // namespace Prelk::Game::Battle::Effect
