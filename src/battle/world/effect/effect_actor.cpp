// The effect actor's launch, frame steps, end check, script handlers and snapshot.
#include "battle/world/effect/effect_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/base/unit.h"
#include "battle/com/com_host.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_actor_targets.h"
#include "battle/fighter/actor/chara_hit.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/items/item.h"

namespace Prelk::Game::Battle::Effect {
namespace {

// Added to the side to give the sound kind for PlayBattleSound: side 0 plays as kind 4, side 1 as
// kind 5.
constexpr int32_t kSoundKindBase = 4;
// Cues from this number up are held sounds. PlayCue takes the remainder, so 1012 plays cue 12 and
// its handle is kept.
constexpr int32_t kHeldSoundBase = 1000;
constexpr uint32_t kSetVelocityXYZ = 0x111;
constexpr float kTiny = 1.1920929e-7f;
constexpr float kDefaultExtent = 0.15f;

// Null when there is no fighter unit. Launch hands the result straight to the engine, and CheckEnd
// finishes an actor whose engine has no script.
const Action::ActionFile* FindProjectileScript(int32_t player) {
    const auto* source =
        CachedCast<const Com::IFighterDataSource>(ISystem::GetInstance()->GetUnit(kUnitChara));
    return source != nullptr ? source->GetFighterData(player).actions : nullptr;
}

const Battle::Actor* FindFighter(int32_t side) {
    return CachedCast<const Battle::Actor>(ISystem::GetInstance()->GetActor(side));
}

const Chara::Actor* FindCharaFighter(int32_t side) {
    const Chara::IActor* actor = ISystem::GetInstance()->GetActor(side);
    return actor != nullptr ? actor->AsCharaActor() : nullptr;
}

// The stage's floor under a point; 0 without a stage unit.
float FloorHeightAt(const float* point) {
    const auto* stage =
        CachedCast<const Chara::IStageFloorSource>(ISystem::GetInstance()->GetUnit(kUnitStage));
    return stage != nullptr ? stage->GetFloorHeight(point) : 0.0f;
}

// v turned about the unit axis k by a (radians).
void RotateAbout(const float* k, float a, const float* v, float* out) {
    // Rodrigues' formula, so k must have length 1. With k = (0, 0, 1), v = (1, 0, 0) and a quarter
    // turn, dot is 0 and cross is (0, 1, 0), which gives out = (0, 1, 0).
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                            k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; ++i) out[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0f - c);
}

// Lets go of the actor's boxes with their hit counts cleared, so a reused box starts unhit.
void ReleaseOwnBoxes(Action::Actor* actor) {
    // A box counts as owned when it carries every bit of the tag. The counts are cleared before
    // ClearActionState, while the boxes can still be found by that tag.
    const uint32_t tag = actor->GetBoxOwnerTag();
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p)
        if (CollisionPool* pool = actor->GetBoxPool(p))
            for (BoxEntry* e = pool->GetHead(); e != nullptr; e = e->next)
                if ((e->ownerTag & tag) == tag)
                    for (int32_t& word : e->data->further) word = 0;
    Action::ClearActionState(actor);
}

float Length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

// The base class's memento lies directly behind this one in the same block. GetMementoSize adds up
// both parts, so the size, construct, save and restore steps must keep to this layout.
Action::Actor::Memento* Actor::Memento::ActionActorMemento() {
    return reinterpret_cast<Action::Actor::Memento*>(reinterpret_cast<uint8_t*>(this) +
                                                     sizeof(Memento));
}

Actor::Actor() = default;

Actor::~Actor() {
    if (ownEngine_) ownEngine_->Detach();
}

// Must run before Launch if a script is to play: Launch skips the script without an engine, and
// CheckEnd then finishes the actor. The actor owns the engine and passes the base a plain pointer
// to it.
void Actor::Configure(const ActorConfig& config) {
    ownEngine_ = std::make_unique<Action::Engine>();
    SetEngine(ownEngine_.get());
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p) {
        // Each pool pointer is kept twice. The base works on its own copy, which WithoutPools
        // blanks for a while and then refills from configPools_.
        configPools_[p] = config.pools[p];
        SetBoxPool(p, config.pools[p]);
    }
    words_.side = config.side;
    objects_ = config.objects;
    // The same bit marks this actor's boxes as their owner tag, and FindLiveHitBox compares
    // against it for equality.
    groupBit_ = config.groupBit;
    SetBoxOwnerTag(config.groupBit);
}

void Actor::Launch(const LaunchInfo& info) {
    ActorWords& w = words_;
    // The launch reset: the stop counters and the state words go; the engine and pools stay.
    ClearStopTimer(this);
    ClearShakeTimer(this);
    ResetPhysics(this);
    w.motionMode = kMotionPhysics;
    w.motionParameter = 0;
    w.orbitTimer = 0;
    w.launch = info;
    w.launchingPlayer = info.player;
    // The previous position is set to the launch point too, so the first frame shows no jump from
    // where the last flight ended. The relative position is worked out from position_ before it is
    // saved as the previous one.
    float p[4] = {info.position[0], info.position[1], info.position[2], 1.0f};
    std::memcpy(position_, p, sizeof p);
    std::memcpy(previousPosition_, p, sizeof p);
    Action::UpdateRelativePosition(this);
    SavePreviousRelativePosition(this);
    w.heldSound.Invalidate();  // a held sound of the last flight plays on unowned
    // With -1 here the first animation key naming an object differs from the stored number, so
    // ApplyAnimationCommand creates a new object even if the last flight used the same one.
    w.objectNumber = -1;
    w.animationIndex = -1;
    w.animationFrame = -1;
    w.hitSoundMode = 0;
    w.hitSoundCue = kDefaultHitSoundCue;
    w.hitFlag = 0;
    w.state = kStateFlying;
    w.endCode = 0;
    // The script and cue sheet come from the launching player, while boxes, orbit and sound kind
    // go by the configured side. Without a fighter the cast yields null and the sheet is -1.
    const Battle::Actor* fighter = FindFighter(info.player);
    const auto* action = dynamic_cast<const Action::Actor*>(fighter);
    w.cueSheet = action != nullptr ? action->GetSoundBank() : -1;
    if (ownEngine_) {
        ownEngine_->Init(FindProjectileScript(info.player), this);
        // The first frame runs with the unit's next script step, after the launcher has
        // handed over its scales and box attribute.
        SetDeferActionStart(1);
        StartAction(this, info.action);
    }
}

// Returns the actor to the free state. The steps that need old values come first: the held sound
// is stopped before its handle is dropped, and the object is ended with the end code of this
// flight.
void Actor::Reset() {
    StopSound(words_.heldSound);
    words_.heldSound.Invalidate();
    ReleaseOwnBoxes(this);
    ClearScriptFlags(this);
    ResetPhysics(this);
    ClearStopTimer(this);
    ClearShakeTimer(this);
    // A landed actor's object plays its landing variant where its last motion meets the floor.
    KillObject(words_.endCode);
    words_.objectNumber = -1;
    words_.animationIndex = -1;
    words_.animationFrame = -1;
    // With a null script the engine has nothing left to run until the next Launch gives it one.
    if (ownEngine_) ownEngine_->Init(nullptr, this);
    words_.state = kStateFree;
    words_.motionMode = kMotionPhysics;
    words_.hitFlag = 0;
}

// ---- Frame steps ----

void Actor::BeginFrame() {
    // Has to come before Move in a frame, because Move overwrites position_ and the relative
    // position.
    SavePreviousPosition(this);
    SavePreviousRelativePosition(this);
    RollStopTimer(this);
    RollShakeTimer(this);
}

void Actor::CountDown(int32_t step) {
    TickStopTimer(this, step);
    TickShakeTimer(this, step);
}

void Actor::Move(int32_t step) {
    // The orbit ignores the stop timer and goes on circling while physics would be held. Physics
    // is not integrated during an orbit, so velocity has no effect on the position until the orbit
    // is released.
    if (words_.motionMode == kMotionOrbit) {
        MoveOnOrbit(step);
    } else if (!WasStoppedAtFrameStart()) {
        IntegratePhysics(this, step);
    }
    Action::UpdateRelativePosition(this);
}

// Returns the first box in list order that can still hit, or null without a pool. With maxHits 2,
// a count of 1 leaves the box live and a count of 2 rules it out.
const BoxEntry* Actor::FindLiveHitBox(int32_t pool) const {
    const CollisionPool* p = GetBoxPool(pool);
    if (p == nullptr) return nullptr;
    for (const BoxEntry* e = p->GetHead(); e != nullptr; e = e->next)
        if (e->state == kBoxLive && e->ownerTag == groupBit_) {
            // A box without group counts its own hits; a group's hits are the owner's counter.
            const int8_t group = e->data->record.group;
            const int32_t hits = group < 0 ? e->data->further[0] : GetCounter(group);
            if (hits < static_cast<int32_t>(e->data->record.maxHits)) return e;
        }
    return nullptr;
}

void Actor::MoveOnOrbit(int32_t step) {
    // The angle uses the time left before this step, so it runs downward as the timer falls. The
    // timer stops at 0, which CheckEnd takes as the signal to release the orbit.
    int64_t t = words_.orbitTimer;
    words_.orbitTimer = std::max(words_.orbitTimer - step, 0);
    // Scales the axis to length 1, as RotateAbout requires.
    const float inv = 1.0f / std::sqrt(2.0f);
    float axis[3] = {0.0f, inv, inv};
    if (words_.motionParameter == 1) {
        // The second lane tilts the other way and runs ahead by a fixed lead. The lead goes into
        // the local t, so both lanes still end by the same timer.
        axis[1] = -inv;
        t += IntToFixed(kOrbitLaneLead);
    }
    const int64_t turn = IntToFixed(kOrbitTurnFrames);
    // The part of a turn still left, in radians. A quarter turn left gives pi/2; on the first lane
    // the offset is then (0, 0.707, -0.707), which the scaling below makes 0.849 up and 0.566 back
    // in z, before kOrbitRise.
    const float a = static_cast<float>(t % turn) / static_cast<float>(turn) * 6.28318531f;
    const Chara::IActor* owner = ISystem::GetInstance()->GetActor(words_.side);
    float anchor[3];
    // Without an anchor the position stays as it was, but the timer has already counted down, so
    // the orbit still ends on time.
    if (owner == nullptr || !owner->GetReferencePoint(anchor)) return;
    const float unit[3] = {1.0f, 0.0f, 0.0f};
    float offset[3];
    RotateAbout(axis, a, unit, offset);
    // Facing 1 mirrors the path in x; height and depth stay the same.
    if (words_.launch.facing == 1) offset[0] = -offset[0];
    position_[0] = anchor[0] + offset[0] * 0.8f;
    position_[1] = anchor[1] + kOrbitRise + offset[1] * 1.2f;
    position_[2] = anchor[2] + offset[2] * 0.8f;
}

void Actor::SetOrbitTimer() {
    const Chara::Actor* owner = FindCharaFighter(words_.side);
    if (owner == nullptr) return;
    const float v = FixedToFloat(owner->GetScaleA());
    // The owner's scale sets how long the orbit lasts. A scale of 1.0 or less gives half of
    // kOrbitFrames, 1.25 gives three quarters, and 1.5 or more gives all of them. Without an owner
    // the timer keeps its value.
    const float u = std::clamp((v - 1.0f) * 2.0f, 0.0f, 1.0f);
    words_.orbitTimer = FloatToFixed((u + 1.0f) * 0.5f * kOrbitFrames);
}

void Actor::DropItem() {
    auto* fighters = CachedCast<Chara::Unit>(ISystem::GetInstance()->GetUnit(kUnitChara));
    Chara::ItemCollection* items = fighters != nullptr ? fighters->GetItemCollection() : nullptr;
    if (items == nullptr) return;
    Chara::impl::Item* item = items->GetItem(*fighters->GetPlacedItemIndexAddress());
    if (item == nullptr) return;
    // The item starts where the projectile is, upright. The shown object's matrix is not used:
    // whether the object exists, and how its record turns it, depends on the visual-effects
    // banks having loaded and on the quality setting, and the item's path is part of the fight.
    Eva::EmMatrix m = DropMatrix();
    const Battle::Actor* owner = FindFighter(words_.side);
    const float x0 = m.m[3][0];
    // Without an owner the target is the item's own x, so outside the bonus rule the throw has no
    // sideways distance.
    const float target = owner != nullptr ? owner->GetPartPosition(kAimPoint)[0] : x0;
    const BattleSetup* setup = ISystem::GetInstance()->GetSetup();
    ThrowDroppedItem(*item, m, words_.launch.facing, target,
                     setup != nullptr && setup->Block.Rule.Variant == 3);
}

Eva::EmMatrix Actor::DropMatrix() const {
    Eva::EmMatrix m;
    m.SetIdentity();
    // Row 3 holds the translation, which is where ThrowDroppedItem reads the start point.
    for (int32_t k = 0; k < 3; ++k) m.m[3][k] = position_[k];
    return m;
}

void ThrowDroppedItem(Chara::impl::Item& item, Eva::EmMatrix m, int32_t facing, float targetX,
                      bool bonusRule) {
    // The rotation turns a quarter about y toward the facing; the translation stays.
    const float angle = (facing == 1 ? 1.0f : -1.0f) * 1.57079633f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int r = 0; r < 3; ++r) {
        const float x = m.m[r][0];
        const float z = m.m[r][2];
        m.m[r][0] = x * c - z * s;
        m.m[r][2] = x * s + z * c;
    }
    item.AttachToHand(m);
    item.SetArcHeight(1.0f);
    item.SetSpinTurns(7.0f);
    item.SetGravity(9.8f);
    // From x0 = 1.0, a target at 4.5 is 3.5 away, is held to 2.0 and lands at 3.0. A target at 0.2
    // is within reach and is hit exactly.
    const float x0 = m.m[3][0];
    // Toward the target by at most 2.0; the bonus stage's rule throws it 2.0 out from the
    // centre on its side.
    float x = x0 + std::clamp(targetX - x0, -2.0f, 2.0f);
    // Here the landing point is plus or minus 2.0 measured from the centre, not from the item. An
    // item at exactly 0 goes to the negative side.
    if (bonusRule) x = x0 > 0.0f ? 2.0f : -2.0f;
    item.SetTarget(x, 0.02f, -0.55f);
    item.SetCommand(Chara::kItemCommandThrow);
}

// The handle is dropped even when there was nothing to end, so calling this twice is harmless. The
// object also receives the low 16 bits of the current action's signal base.
void Actor::KillObject(int32_t endCode) {
    if (objects_ != nullptr && words_.objectHandle >= 0)
        objects_->KillActorObject(words_.objectHandle, endCode, words_.signalBase & 0xFFFF);
    words_.objectHandle = -1;
}

void Actor::UpdateObject(const Eva::EmCamera* camera) {
    if (objects_ == nullptr || words_.objectHandle < 0) return;
    ActorObjectPose pose;
    std::memcpy(pose.position, position_, sizeof pose.position);
    // The shown object is pointed along the current velocity. On a script frame without an
    // animation key the index passed on is -1.
    GetVelocity(pose.direction);
    pose.animation = words_.animationIndex;
    pose.frame = words_.animationFrame;
    objects_->UpdateActorObject(words_.objectHandle, pose, camera);
}

int32_t Actor::GetResourceCount() const {
    return objects_ != nullptr ? objects_->GetActorObjectCount(words_.side) : 0;
}

const void* Actor::GetResource(int32_t n) const {
    return objects_ != nullptr ? objects_->GetActorObjectAnimation(n, words_.side) : nullptr;
}

// Checks for a missing or ended script first, whatever the state. After that a flying actor can be
// spent, land or move out of range, and a leaving one waits until it is outside the area.
void Actor::CheckEnd() {
    ActorWords& w = words_;
    if (ownEngine_ == nullptr || ownEngine_->GetScript() == nullptr || ownEngine_->HasEnded()) {
        if (w.motionMode == kMotionItemDrop) DropItem();
        Finish(kEndScript);
        return;
    }
    if (w.state == kStateFlying) {
        const bool live =
            FindLiveHitBox(kAttackPoolA) != nullptr || FindLiveHitBox(kAttackPoolB) != nullptr;
        // End codes 2 and 3 count only once no box can hit any more. A box with one of its three
        // hits used is still live, so the code is cleared and the flight goes on.
        if (w.endCode == 2 || w.endCode == 3) {
            if (!live) {
                if (w.motionMode == kMotionItemDrop) DropItem();
                // The end code is left in place, so Reset still passes it to the shown object.
                w.state = kStateFinished;
                return;
            }
            w.endCode = 0;
        }
        // An orbiting actor skips the floor and distance tests below; its timer alone decides when
        // it moves on.
        if (w.motionMode == kMotionOrbit) {
            if (w.orbitTimer <= 0) ReleaseOrbit();
            return;
        }
        float v[4];
        GetVelocity(v);
        // Landing is tested only while falling, which also guarantees that SignalLanding divides
        // by a vertical speed other than 0.
        if (v[1] < 0.0f) {
            const float floor = FloorHeightAt(position_);
            if (position_[1] < floor + kLandingMargin) {
                // The live box decides the landing effect, with pool A taking precedence over pool
                // B. If neither has one, the actor lands without effect or sound.
                const BoxEntry* box = FindLiveHitBox(kAttackPoolA);
                if (box == nullptr) box = FindLiveHitBox(kAttackPoolB);
                if (box != nullptr) {
                    SignalLanding(*box, floor, v);
                    PlayHitSound();
                }
                Finish(kEndLanded);
                return;
            }
        }
        // A projectile standing still never counts as leaving, however far out it is.
        if (Length3(v) == 0.0f) return;
        const float* origin = ISystem::GetInstance()->GetOriginVector();
        const float ox = position_[0] - origin[0];
        const float oy = position_[1] - origin[1];
        // A rising projectile is measured diagonally, any other by x alone. At 3 across and 4 up
        // from the origin, that is 5 when rising but 3 when level or falling.
        const float d = v[1] > 0.0f ? std::sqrt(ox * ox + oy * oy) : std::fabs(ox);
        // A projectile far out but moving back toward the origin in x stays in flight. One moving
        // straight up or down is not counted as coming back.
        const bool towardBase = (ox < 0.0f && v[0] > 0.0f) || (ox > 0.0f && v[0] < 0.0f);
        if (d < kLeaveDistance || towardBase) return;
        // An item carrier ends here, with the item thrown from its current place. Other
        // projectiles fly on as leaving, and ApplyBoxCommand adds no new boxes in that state.
        if (w.motionMode == kMotionItemDrop) {
            DropItem();
            w.state = kStateFinished;
        } else
            w.state = kStateLeaving;
        return;
    }
    if (w.state == kStateLeaving) {
        const float x = position_[0];
        // Only the two sides and the top bound the area; being low does not end the flight here.
        if (x > -kAreaHalfWidth && x < kAreaHalfWidth && position_[1] < kAreaHeight) return;
        Finish(kEndScript);
    }
}

void Actor::StepScript(int32_t step) {
    UpdateAction(this, step);
    DispatchActionEvents(this);
}

void Actor::ReleaseOrbit() {
    // The release action must directly follow the orbit action in the script's numbering. Physics
    // takes over from here, and as the state is leaving, CheckEnd no longer tests for landing.
    StartAction(this, GetCurrentAction() + 1);
    words_.motionMode = kMotionPhysics;
    words_.state = kStateLeaving;
}

// ---- Script handlers ----

void Actor::OnActionSelected() {
    // Clears what belonged to the previous action, so its boxes and their hit counts do not carry
    // over. The signal base is then read from the new action for a later KillObject.
    ApplyActionStartPhysics(this);
    ClearScriptFlags(this);
    ReleaseOwnBoxes(this);
    words_.signalBase = ownEngine_ != nullptr ? ownEngine_->GetActionValue3() : 0;
}

void Actor::OnFrameAdvanced() {
    // The frame's model keys set the animation again.
    words_.animationIndex = -1;
    words_.animationFrame = 0;
    RollScriptFlags(this);
    MarkBoxesStale(this);
    words_.hitFlag = 0;
}

int32_t Actor::CheckActionCondition(const Action::ConditionRecord& condition) {
    // Only condition kind 0 is met; any other kind fails.
    return condition.kind == 0 ? 1 : 0;
}

int32_t Actor::ApplyScriptFlagsCommand(const Action::ScriptFlagsRecord& record) {
    AddScriptFlags(this, record.wordA, record.wordB);
    // Bit 0x2 of the key's first byte marks the script frame as a hit; the mark lasts until the
    // script moves to its next frame.
    if ((record.wordA & 0x2u) != 0) words_.hitFlag = 1;
    return Action::kScanContinue;
}

int32_t Actor::ApplyAnimationCommand(const Action::AnimationRecord& record, float frame) {
    ActorWords& w = words_;
    const int32_t n = record.part;
    // A key naming the object already shown just changes its animation. A different number ends
    // the old object with code 0 and creates the new one at the current position.
    if (n != w.objectNumber && objects_ != nullptr) {
        KillObject(0);
        ActorObjectSpawn spawn;
        std::memcpy(spawn.position, position_, sizeof spawn.position);
        // The first physics record of the action gives the object's direction.
        if (const uint8_t* table = FindCommandTable(GetCurrentAction(), Action::kCommandPhysics)) {
            const Action::CommandList list = Action::GetCommandList(table);
            if (list.count > 0 && list.records != nullptr) {
                const auto physics = Action::ReadRecord<Action::PhysicsRecord>(list.Record(0));
                // Records are written for one facing, so facing 1 flips x: a velocity of 2 becomes
                // -2. Without a physics record the spawn keeps its default direction.
                spawn.direction[0] = w.launch.facing == 1 ? -physics.velocity[0]
                                                          : physics.velocity[0];
                spawn.direction[1] = physics.velocity[1];
                spawn.direction[2] = physics.velocity[2];
                spawn.direction[3] = 0.0f;
            }
        }
        // Owner and resources are given separately, because the launching player may differ from
        // the side this actor is configured for.
        spawn.ownerPlayer = w.side;
        spawn.resourcePlayer = w.launchingPlayer;
        spawn.ownerSide = w.launch.facing;
        spawn.owner = this;
        w.objectHandle = objects_->CreateActorObject(n, spawn);
    }
    // Set with or without an object host, so of these words only the handle depends on whether
    // anything is shown.
    w.objectNumber = n;
    w.animationIndex = record.animation;
    w.animationFrame = FloatToFixed(frame);
    return Action::kScanContinue;
}

int32_t Actor::ApplyPhysicsCommand(const Action::PhysicsRecord& record) {
    ApplyPhysicsRecord(this, record);
    return Action::kScanContinue;
}

// Boxes are added in the free and flying states, so a leaving or finished actor gets no new ones.
// The launch mode is applied to a copy, and the script's record stays as it is.
int32_t Actor::ApplyBoxCommand(const Action::BoxRecord& record, int32_t key) {
    if (words_.state == kStateFree || words_.state == kStateFlying)
        AddBox(this, ApplyLaunchMode(record, words_.launch.mode), key);
    return Action::kScanContinue;
}

void Actor::PlayCue(int32_t sheet, int32_t cue, int32_t flags) {
    if (cue < 0) return;
    // There is one held sound at a time: a new one stops the last, and its handle is kept so that
    // Reset can stop it. Cue 2012 also reduces to 12. Negative cues have already been turned away.
    const bool held = cue >= kHeldSoundBase;
    if (held) {
        StopSound(words_.heldSound);
        cue %= kHeldSoundBase;
        flags |= 2;
    }
    const Sound::Handle handle =
        Action::PlayBattleSound(kSoundKindBase + words_.side, sheet, cue, flags, position_);
    if (held) words_.heldSound = handle;
}

void Actor::PlaySoundEvent(int32_t cue, int32_t option) {
    PlayCue(words_.cueSheet, cue, option > 0 ? 4 : 0);
}

void Actor::SignalLanding(const BoxEntry& box, float floor, const float* velocity) {
    if (ISystem::GetInstance()->GetUnit(kUnitVfx) == nullptr) return;
    const Action::ActionFile* file = GetActionFile();
    const uint8_t* table = file != nullptr ? file->GetHitTable(box.data->record.attackId) : nullptr;
    if (table == nullptr) return;
    // The landing effect of the box's attack: the first effect of its standing entry, in the
    // variant ending in 9, where the flight meets the floor.
    const auto entry = Action::ReadRecord<Action::HitReactionEntry>(table);
    const int32_t e = entry.effect[0].id;
    if (e < 0) return;
    // Number of velocity steps to the floor. At height 0.10 over floor 0 with vertical speed -0.05
    // it is 2, so the effect lies two steps ahead. Below the floor it turns negative and leads
    // back to the crossing point.
    const float t = (floor - position_[1]) / velocity[1];
    Chara::HitEffectRequest request;
    request.position[0] = position_[0] + velocity[0] * t;
    request.position[1] = floor;
    request.position[2] = position_[2] + velocity[2] * t;
    request.position[3] = 1.0f;
    for (int c = 0; c < 3; ++c) request.direction[c] = velocity[c];
    request.ownerPlayer = words_.side;
    request.ownerFacing = words_.launch.facing;
    request.owner = this;
    // Replaces the last digit of the effect number with 9: 124 becomes 124 - 4 + 9 = 129.
    Chara::PlayHitEffect(e - e % 10 + 9, request, 0, 0);
}

void Actor::PlayHitSound() {
    // Mode 0 takes the cue from the common sheet, as Launch sets it, and mode 1 from the launching
    // fighter's sheet. The script event accepts no other modes.
    if (words_.hitSoundMode == 0)
        PlayCue(Sound::GetCommonCueSheet(), words_.hitSoundCue, 0);
    else if (words_.hitSoundMode == 1)
        PlayCue(words_.cueSheet, words_.hitSoundCue, 0);
}

int32_t Actor::OnScriptEvent(const Action::ScriptEventRecord& record) {
    const int32_t* a = record.argument;
    if (record.category != 0) {
        HandleScriptEventDefault(this, record);
        return Action::kScanContinue;
    }
    switch (record.kind) {
        case 0:
        case 1:
            PlaySoundEvent(a[0], a[1]);
            break;
        case kEventMotionMode:
            // Repeating the current mode does nothing, so a script that sends the key again does
            // not restart the orbit timer or change the lane.
            if (a[0] != words_.motionMode) {
                words_.motionMode = a[0];
                words_.motionParameter = a[1];
                if (a[0] == kMotionOrbit) SetOrbitTimer();
            }
            break;
        case kEventHitSound:
            if (a[0] == 0 || a[0] == 1) {
                words_.hitSoundMode = a[0];
                words_.hitSoundCue = a[1];
            }
            break;
        case kEventAim: {
            // The lower bound of 1 keeps the division valid for an argument of 0 or less.
            const float n = std::max(static_cast<float>(a[0]), 1.0f);
            float v[3] = {0.0f, 0.0f, 0.0f};
            const auto* owner =
                CachedCast<const Chara::Actor>(ISystem::GetInstance()->GetActor(words_.side));
            const Battle::Actor* target =
                owner != nullptr ? FindFighter(owner->GetOpponentIndex()) : nullptr;
            // Sets the sideways speed that covers the distance in n steps: a target 6.0 away with
            // n = 30 gives 0.2. The difference already carries its sign, so facing is not needed.
            // Without a target the command is sent with all zeros.
            if (target != nullptr)
                v[0] = (target->GetPartPosition(kAimPoint)[0] - position_[0]) / n;
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            physics_.ApplyCommand(v, zero, kSetVelocityXYZ, false);
            break;
        }
        default:
            HandleScriptEventDefault(this, record);
            break;
    }
    return Action::kScanContinue;
}

Action::BoxRecord ApplyLaunchMode(const Action::BoxRecord& record, int32_t mode) {
    Action::BoxRecord r = record;
    const float length = Length3(record.offset);
    if (mode == 1) {
        // Lays the whole length of the offset along x and keeps its sign: (-3, 4, 0) becomes (-5,
        // 0, 0). Bits 4 to 7 of the flags are cleared.
        r.offset[0] = record.offset[0] < 0.0f ? -length : length;
        r.offset[1] = r.offset[2] = 0.0f;
        r.flags = static_cast<uint16_t>(r.flags & ~0xF0u);
    } else if (mode == 2) {
        const float signedLength = record.offset[0] < 0.0f ? -length : length;
        // Angle and length change sign together, so the result points upward on either side: (3,
        // 4, 0) becomes about (4.33, 2.5, 0) and (-3, 4, 0) becomes (-4.33, 2.5, 0).
        const float theta = (record.offset[0] >= 0.0f ? 30.0f : -30.0f) * 3.14159265f / 180.0f;
        r.offset[0] = signedLength * std::cos(theta);
        r.offset[1] = signedLength * std::sin(theta);
        r.offset[2] = 0.0f;
        // Copies the low four bits into bits 4 to 7, so 0x23 becomes 0x33.
        r.flags = static_cast<uint16_t>((r.flags & ~0xF0u) | ((r.flags & 0xFu) << 4));
    }
    return r;
}

// ---- Snapshots ----

template <class Body>
auto Actor::WithoutPools(Body body) {
    // Runs body while the base sees no pools, so this actor's memento is sized, saved and restored
    // without them. The configured pools are put back afterwards. The body must return a value,
    // even if its caller ignores it.
    for (CollisionPool*& pool : boxPools_) pool = nullptr;
    auto result = body();
    for (int32_t p = 0; p < Action::kBoxPoolCount; ++p) boxPools_[p] = configPools_[p];
    return result;
}

uint32_t Actor::GetMementoSize() {
    const uint32_t base = WithoutPools([this] { return Action::Actor::GetMementoSize(); });
    return static_cast<uint32_t>(sizeof(Memento)) + base;
}

void Actor::ConstructMemento(void* memory) {
    auto* memento = new (memory) Memento();
    // Measured with the pools hidden, as in GetMementoSize, so the recorded size matches the space
    // set aside behind this header.
    memento->actionActorSize = WithoutPools([this] { return Action::Actor::GetMementoSize(); });
    WithoutPools([this, memento] {
        Action::Actor::ConstructMemento(memento->ActionActorMemento());
        return 0;
    });
}

void Actor::DestroyMemento(void* memory) {
    auto* memento = static_cast<Memento*>(memory);
    // The inner memento goes first, since it is located through the outer one.
    Action::Actor::DestroyMemento(memento->ActionActorMemento());
    memento->~Memento();
}

int32_t Actor::SaveMemento(Game::Memento* base, const GameMementoKey& key) {
    auto* memento = static_cast<Memento*>(base);
    if (memento == nullptr) return 0;
    // Copies all the actor's words at once. The engine, pools and object host are held outside
    // them and are not replaced by a restore.
    memento->words = words_;
    return WithoutPools(
        [&] { return Action::Actor::SaveMemento(memento->ActionActorMemento(), key); });
}

int32_t Actor::RestoreMemento(Game::Memento* base, const GameMementoKey& key) {
    auto* memento = static_cast<Memento*>(base);
    if (memento == nullptr) return 0;
    words_ = memento->words;
    return WithoutPools(
        [&] { return Action::Actor::RestoreMemento(memento->ActionActorMemento(), key); });
}

void Actor::SaveState(const GameMementoKey& key) {
    store_.Allocate(this, 1);
    store_.Store(key);
}

void Actor::RestoreState(const GameMementoKey& key) {
    store_.Restore(key);
}

bool Actor::HasSnapshot(const GameMementoKey& key) {
    return store_.Find(key) != nullptr;
}

}  // namespace Prelk::Game::Battle::Effect
