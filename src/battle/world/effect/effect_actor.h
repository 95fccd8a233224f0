// The effect actor: one projectile of a fighter. It plays one action of its fighter's projectile
// table (table 1 of the action script) with its own action engine, moves by the action physics
// and carries its attack boxes in the five collision pools its manager shares among its 16
// actors. It flies (state 1) until its script ends, it lands, its hits are spent or it leaves
// the middle of the stage; a leaving actor (state 2) finishes once far outside the play area; a
// finished actor (state 3) goes back to its manager's pool at the end of the frame. An orbiting
// actor (motion mode 1) circles its fighter until its timer runs out or the fighter is hit; an
// item-drop actor (mode 2) turns into its fighter's floor item when it ends. Its model is a VFX
// actor object that its model keys choose.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "battle/action/action_actor.h"
#include "battle/action/engine.h"
#include "battle/base/memento.h"
#include "battle/world/effect/effect_object_link.h"

namespace Prelk::Game {
struct BattleSetup;
}

namespace Prelk::Game::Battle::Chara::impl {
class Item;
}

namespace Prelk::Game::Battle::Effect {

// Actor states.
inline constexpr int32_t kStateFree = 0;
inline constexpr int32_t kStateFlying = 1;
inline constexpr int32_t kStateLeaving = 2;
inline constexpr int32_t kStateFinished = 3;

// Motion modes.
inline constexpr int32_t kMotionPhysics = 0;
inline constexpr int32_t kMotionOrbit = 1;
inline constexpr int32_t kMotionItemDrop = 2;

// End codes: 1 ended or left the area, 2 and 3 spent by the hit handling, 4 landed.
inline constexpr int32_t kEndScript = 1;
inline constexpr int32_t kEndHit = 2;
inline constexpr int32_t kEndLanded = 4;

// The pools whose boxes keep an actor alive (its attack boxes).
inline constexpr int32_t kAttackPoolA = 1;
inline constexpr int32_t kAttackPoolB = 3;

// Play-area limits of the end check.
inline constexpr float kLandingMargin = 0.25f;
inline constexpr float kLeaveDistance = 3.5f;
inline constexpr float kAreaHalfWidth = 10.0f;
inline constexpr float kAreaHeight = 7.5f;

// The orbit: a turn every 60 frames around the fighter's reference point raised by 1.2; lane 1 is
// half a turn ahead and tilted the other way. It lasts 300 frames at power 1.0, up to 600.
inline constexpr int32_t kOrbitTurnFrames = 60;
inline constexpr int32_t kOrbitLaneLead = 30;
inline constexpr float kOrbitRise = 1.2f;
inline constexpr float kOrbitFrames = 600.0f;
// Where a projectile aims and its dropped item lands: the target fighter's point 25.
inline constexpr int32_t kAimPoint = 25;
// The hit sound a launch starts with: cue 126 on the common battle sheet.
inline constexpr int32_t kDefaultHitSoundCue = 126;

// Box flag bit of a projectile box that keeps sweeping while its actor is frozen.
inline constexpr uint16_t kBoxMovesWhileFrozen = 0x8000;

// Script events of the effect actor's own (category 0).
inline constexpr uint16_t kEventMotionMode = 100;
inline constexpr uint16_t kEventHitSound = 101;
inline constexpr uint16_t kEventAim = 102;

struct LaunchInfo {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const BattleSetup* setup = nullptr;
    int32_t player = 0;  // the launching player
    int32_t facing = 0;  // 1 mirrored
    int32_t action = 0;  // in the launching player's projectile table
    int32_t mode = 0;    // 0 normal, 1 reflected, 2 reflected upward
};

// What the manager gives each of its actors once.
struct ActorConfig {
    CollisionPool* pools[Action::kBoxPoolCount] = {};
    IActorObjectContainer* objects = nullptr;  // null without a visual-effects unit
    int32_t side = -1;
    uint32_t groupBit = 0;
};

// The actor's own words, saved byte for byte by its snapshot.
struct ActorWords {
    int32_t state = kStateFree;
    int32_t motionMode = kMotionPhysics;
    int32_t motionParameter = 0;
    int32_t side = -1;
    int32_t launchingPlayer = -1;
    int32_t endCode = 0;
    int32_t hitFlag = 0;
    int32_t orbitTimer = 0;  // 16.16
    int32_t hitSoundMode = 0;
    int32_t hitSoundCue = 126;
    int32_t cueSheet = -1;  // the launching fighter's sound bank
    Sound::Handle heldSound;
    LaunchInfo launch;
    // The actor object on show: its number in the bank, animation and 16.16 frame, handle.
    int32_t objectNumber = -1;
    int32_t animationIndex = -1;
    int32_t animationFrame = -1;
    int32_t objectHandle = -1;
    // The landing variants' base, the current action's signal word (low 16 bits used).
    int32_t signalBase = 0;
};
static_assert(std::is_trivially_copyable_v<ActorWords>);

class Actor final : public Action::Actor {
public:
    class Memento : public Game::Memento {
    public:
        ActorWords words;
        uint32_t actionActorSize = 0;
        Action::Actor::Memento* ActionActorMemento();
    };

    Actor();
    ~Actor() override;

    // Creates the engine and takes the pools, side and group bit.
    void Configure(const ActorConfig& config);
    // Starts the projectile: position, player, facing and mode from the record; the engine is
    // bound to the launching player's action script (from the fighter unit) and plays the
    // record's action of the projectile table.
    void Launch(const LaunchInfo& info);
    // Back to free: the held sound stops, the boxes go, state 0.
    void Reset();

    // ---- The manager's frame steps ----
    // Before the collision phase: the previous position, and the stop counters' running flags
    // latched as stopped-at-frame-start.
    void BeginFrame();
    // The stop counters count down.
    void CountDown(int32_t step);
    // The motion step (physics unless stopped at frame start) and the offset from the base
    // position; the caller skips it while the actor is frozen.
    void Move(int32_t step);
    void CheckEnd();
    // The script advances and the frame's commands and events apply.
    void StepScript(int32_t step);
    // A hit on the fighter ends an orbit: the next action plays and the actor leaves.
    void ReleaseOrbit();
    // The first stop counter still runs.
    bool IsFrozen() const { return IsStopTimerActive(); }
    bool WasStoppedAtFrameStart() const { return WasStopTimerActive(); }

    // ---- Queries ----
    int32_t GetState() const { return words_.state; }
    int32_t GetMotionMode() const { return words_.motionMode; }
    int32_t GetEndCode() const { return words_.endCode; }
    void SetEndCode(int32_t code) { words_.endCode = code; }
    const LaunchInfo& GetLaunchInfo() const { return words_.launch; }
    bool IsFlying() const { return words_.state == kStateFlying; }
    bool HasHit() const { return words_.hitFlag != 0; }
    int32_t GetOrbitTimer() const { return words_.orbitTimer; }
    int32_t GetMotionParameter() const { return words_.motionParameter; }
    int32_t GetObjectHandle() const { return words_.objectHandle; }
    IActorObjectContainer* GetObjectContainer() const { return objects_; }
    // The object update: the actor object follows the actor's position, velocity and animation.
    void UpdateObject(const Eva::EmCamera* camera);
    // The actor objects of the actor's side's bank (the launching player's for the animation).
    int32_t GetResourceCount() const;
    const void* GetResource(int32_t n) const;
    const ActorWords& GetWords() const { return words_; }
    ActorWords& Words() { return words_; }
    uint32_t GetGroupBit() const { return groupBit_; }
    // A live attack box of pool i: live, of this actor, its hit count below its record's hit
    // limit (the hit handling counts a box without group in its first further word, a group's
    // hits in the actor's counter of that group).
    const BoxEntry* FindLiveHitBox(int32_t pool) const;
    void GetVelocity(float out[4]) const { physics_.GetVelocity(out); }
    // Where a dropped item starts: the identity turned nowhere, at the actor's own position
    // (from the fight's state alone, never from the shown object).
    Eva::EmMatrix DropMatrix() const;

    // The manager's active list.
    Actor* previous = nullptr;
    Actor* next = nullptr;

    // ---- The action actor's operations ----
    int32_t GetActorType() const override { return kActorTypeEffect; }
    int32_t GetPlayerIndex() const override { return words_.side; }
    int32_t GetOwnerIndex() const override { return words_.launchingPlayer; }
    int32_t GetFacing() const override { return words_.launch.facing; }
    int32_t IsMirrored() const override { return words_.launch.facing == 1 ? 1 : 0; }
    int32_t GetSoundBank() const override { return words_.cueSheet; }
    void OnActionSelected() override;
    void OnFrameAdvanced() override;
    // Only condition kind 0 holds.
    int32_t CheckActionCondition(const Action::ConditionRecord& condition) override;
    int32_t ApplyScriptFlagsCommand(const Action::ScriptFlagsRecord& record) override;
    // A model key: part is the actor-object number, animation its animation, at `frame`.
    int32_t ApplyAnimationCommand(const Action::AnimationRecord& record, float frame) override;
    int32_t ApplyPhysicsCommand(const Action::PhysicsRecord& record) override;
    // Boxes are changed by the launch mode, then added as usual (states 0 and 1 only).
    int32_t ApplyBoxCommand(const Action::BoxRecord& record, int32_t key) override;
    int32_t OnScriptEvent(const Action::ScriptEventRecord& record) override;

    // ---- Snapshots: the actor's own one-slot store ----
    void SaveState(const GameMementoKey& key);
    void RestoreState(const GameMementoKey& key);
    bool HasSnapshot(const GameMementoKey& key);

    // IMementoable. The pools are the manager's: the actor's memento holds no boxes.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

private:
    void Finish(int32_t endCode) {
        words_.state = kStateFinished;
        words_.endCode = endCode;
    }
    void PlayHitSound();
    // The landing signal of the box's attack to the visual-effects unit.
    void SignalLanding(const BoxEntry& box, float floor, const float* velocity);
    void PlaySoundEvent(int32_t cue, int32_t option);
    // A cue of 1000 or more stops the held sound first and becomes the new held sound.
    void PlayCue(int32_t sheet, int32_t cue, int32_t flags);
    void MoveOnOrbit(int32_t step);
    void SetOrbitTimer();
    // The fighter unit's floor item takes the actor's place and falls toward the target.
    void DropItem();
    // Ends the object on show (end code and signal base for its landing variant).
    void KillObject(int32_t endCode);
    // Runs `body` with the pool links cleared, so the action actor's memento leaves the
    // shared pools alone.
    template <class Body>
    auto WithoutPools(Body body);

    ActorWords words_;
    uint32_t groupBit_ = 0;
    CollisionPool* configPools_[Action::kBoxPoolCount] = {};
    IActorObjectContainer* objects_ = nullptr;
    std::unique_ptr<Action::Engine> ownEngine_;
    MementoStore store_;
};

// An item-drop projectile's end: the item takes the drop matrix turned a quarter toward the
// facing and falls (arc 1.0, 7 turns, gravity 9.8) to the floor toward `targetX`.
void ThrowDroppedItem(Chara::impl::Item& item, Eva::EmMatrix m, int32_t facing, float targetX,
                      bool bonusRule);

// The box record a launch mode gives: mode 1 lays both vectors flat along x, mode 2 tilts them
// by 30 degrees upward; the flag word's hit-height nibbles follow.
Action::BoxRecord ApplyLaunchMode(const Action::BoxRecord& record, int32_t mode);

}  // namespace Prelk::Game::Battle::Effect
