// The action actor: the base of every battle actor that plays action scripts (the fighter, the
// projectiles' effect actor, the afterimage). It links an action engine, keeps the position,
// the physics record, five box pools, the small state words that scripts and the fighter set
// and test, two countdown timers, and the snapshot of all of it. Its handlers of script
// commands do nothing; derived classes give them meaning. The service functions below start
// actions, run the engine once a frame, test base conditions, play sounds and treat the script
// events nobody else handles.
#pragma once

#include <cstdint>

#include "battle/action/action_file.h"
#include "battle/action/battle_actor.h"
#include "battle/action/collision_pool.h"
#include "battle/action/engine.h"
#include "battle/action/physics.h"
#include "battle/base/memento.h"
#include "battle/base/message.h"
#include "battle/sound/battle_sound.h"

namespace Prelk::Game::Battle::Action {

inline constexpr int32_t kBoxPoolCount = 5;
inline constexpr int32_t kStateFlagWordCount = 3;
inline constexpr int32_t kCounterCount = 32;
inline constexpr int32_t kFlagWordCount = 32;

// One box of a pool as the snapshot keeps it.
struct BoxImage {
    QuadBox quad;
    BoxData data;
    int32_t state = kBoxFree;
    uint32_t ownerTag = 0;
};

class Actor : public Battle::Actor, public IMementoable {
public:
    // The snapshot: the fixed part, then one BoxImage per box of the in-use lists of the five
    // pools (live and stale alike), pool by pool in list order.
    class Memento : public Game::Memento {
    public:
        // Images that fit the memory the store gave this memento.
        uint32_t capacity = 0;
        uint32_t boxCounts[kBoxPoolCount] = {};
        float position[4] = {};
        float previousPosition[4] = {};
        float relativePosition[4] = {};
        float previousRelativePosition[4] = {};
        int32_t deferActionStart = 0;
        int32_t actionStartPending = 0;
        uint32_t scriptFlags[8] = {};
        Physics physics;
        uint32_t stateFlags[kStateFlagWordCount] = {};
        int32_t boxAttribute = 0;
        int32_t auxValue = 0;
        uint32_t boxEnableMask = 0;
        int32_t counters[kCounterCount] = {};
        uint32_t flagWords[kFlagWordCount] = {};
        int32_t timerWords[13] = {};  // scaleA to shakeTimerPeak
        int32_t markFlag = 0;
        IEngine* engine = nullptr;

        static std::size_t ImageOffset();
        BoxImage* Images();
    };

    Actor();
    ~Actor() override = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    const float* GetPosition() const override { return position_; }
    const float* GetPreviousPosition() const override { return previousPosition_; }

    virtual void SetPosition(const float* vector);
    virtual int32_t GetActorSubtype() const { return 0; }
    virtual const void* GetResourceObject(int32_t) const { return nullptr; }
    virtual const ActionFile* GetActionFile() const;
    // The script of the action in the engine's table; null when absent, out of range or
    // without an action file (no fallback to action 0).
    virtual const uint8_t* GetActionScript(int32_t id) const;
    // The first command table of that type in the action's script, null when none.
    virtual const uint8_t* FindCommandTable(int32_t id, uint16_t type) const;
    virtual IEngine* GetEngine() const { return engine_; }
    virtual int32_t GetCurrentAction() const;
    virtual int32_t GetCurrentFrame() const;
    virtual int32_t GetMirroredPart(int32_t part) const { return part; }
    virtual int32_t IsMirrored() const { return 0; }
    virtual int32_t GetFacingPart(int32_t part) const;
    virtual int32_t GetSoundBank() const { return 0; }
    virtual const float* GetRelativePosition() const { return relativePosition_; }
    virtual const float* GetPreviousRelativePosition() const { return previousRelativePosition_; }
    virtual Physics* GetPhysics() { return &physics_; }
    virtual Physics* GetPhysics2() { return &physics_; }
    virtual CollisionPool* GetBoxPool(int32_t index) const;
    virtual uint32_t GetBoxOwnerTag() const { return boxOwnerTag_; }
    virtual void SetBoxOwnerTag(uint32_t tag) { boxOwnerTag_ = tag; }
    virtual uint32_t GetBoxEnableMask() const { return boxEnableMask_; }
    virtual void EnableBoxClasses(uint32_t bits) { boxEnableMask_ |= bits; }
    virtual void DisableBoxClasses(uint32_t bits) { boxEnableMask_ &= ~bits; }
    virtual void EnableAllBoxClasses() { boxEnableMask_ = ~0u; }
    // Indexes past the arrays answer 0 and change nothing.
    virtual uint32_t GetStateFlags(int32_t index) const;
    virtual void SetStateFlagBits(int32_t index, uint32_t bits);
    virtual void ClearStateFlagBits(int32_t index, uint32_t bits);
    virtual void ResetStateFlags(int32_t index);
    virtual uint32_t GetFlagWord(int32_t index) const;
    virtual void SetFlagWordBits(int32_t index, uint32_t bits);
    virtual void ClearFlagWordBits(int32_t index, uint32_t bits);
    virtual void ResetFlagWord(int32_t index);
    virtual int32_t GetBoxAttribute() const { return boxAttribute_; }
    virtual void SetBoxAttribute(int32_t value) { boxAttribute_ = value; }
    virtual int32_t GetAuxValue() const { return auxValue_; }
    virtual void SetAuxValue(int32_t value) { auxValue_ = value; }
    virtual int32_t GetScaleA() const { return scaleA_; }
    virtual void SetScaleA(int32_t value) { scaleA_ = value; }
    virtual int32_t GetAuxValue2() const { return auxValue2_; }
    virtual void SetAuxValue2(int32_t value) { auxValue2_ = value; }
    virtual int32_t GetScaleB() const { return scaleB_; }
    virtual void SetScaleB(int32_t value) { scaleB_ = value; }
    virtual int32_t GetCounter(int32_t index) const;
    virtual void SetCounter(int32_t index, int32_t value);
    virtual void IncrementCounter(int32_t index) { SetCounter(index, GetCounter(index) + 1); }
    virtual void ResetCounter(int32_t index) { SetCounter(index, 0); }
    virtual uint32_t GetMaskWord() const { return maskWord_; }
    virtual void SetMaskBits(uint32_t bits) { maskWord_ |= bits; }
    virtual void ClearMaskBits(uint32_t bits) { maskWord_ &= ~bits; }
    virtual void SetAllMaskBits() { maskWord_ = ~0u; }
    virtual bool IsStopTimerActive() const { return stopTimerActive_ != 0; }
    virtual bool IsShakeTimerActive() const { return shakeTimerActive_ != 0; }
    virtual bool HasActionEnded() const;
    virtual int32_t GetStopTimerRemaining() const { return stopTimerRemaining_; }

    // Called by the engine after every action selection, and when an update moved the frame.
    virtual void OnActionSelected() {}
    virtual void OnFrameAdvanced() {}
    virtual void SetActionAndFrame(int32_t id, int32_t frame);
    // Whether a flow command may act (0 no).
    virtual int32_t CheckActionCondition(const ConditionRecord&) { return 0; }
    // The handlers of script commands. Those returning a value answer kScanContinue to let the
    // engine deliver the commands that follow in the same pass.
    virtual int32_t ApplyAnimationCommand(const AnimationRecord&, float) { return kScanContinue; }
    virtual int32_t ApplyBlendCommand(const BlendRecord&, const float*, float) {
        return kScanContinue;
    }
    virtual int32_t ApplyScriptFlagsCommand(const ScriptFlagsRecord&) { return kScanContinue; }
    virtual void ApplySpeedCommand(const SpeedRecord&) {}
    virtual int32_t ApplyPhysicsCommand(const PhysicsRecord&) { return kScanContinue; }
    virtual int32_t ApplyEffectCommand(const EffectRecord&, int32_t) { return kScanContinue; }
    virtual int32_t ApplyBoxCommand(const BoxRecord&, int32_t) { return kScanContinue; }
    virtual int32_t ApplyStateFlagsCommand(const StateFlagsRecord&, int32_t) {
        return kScanContinue;
    }
    virtual int32_t ApplyKeyedCommand(const KeyedRecord&, int32_t) { return kScanContinue; }
    virtual int32_t OnScriptEvent(const ScriptEventRecord&) { return kScanContinue; }
    virtual void ApplyOpponentCommand(const OpponentRecord&) {}
    // Times are 16.16.
    virtual void StartStopTimer(int32_t time);
    virtual void StartShakeTimer(int32_t time);
    virtual void Prepare() {}
    virtual void Draw(int32_t) {}
    // Back to the values after construction; the box pools are emptied, the engine and the
    // pool links stay.
    virtual void ResetActionState();

    // IMementoable: the size grows with the boxes in the pools, so owners allocate their one
    // slot again before every store.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    // Also keeps or restores the engine under the same key in the engine's own store.
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

    // The derived class creates and deletes the engine and the pools.
    void SetEngine(IEngine* engine) { engine_ = engine; }
    void SetBoxPool(int32_t index, CollisionPool* pool);

    // Starts an action: nothing for a negative id or without engine. The first frame is
    // evaluated at once only when `deferActionStart` was 0, which lasts for one start.
    static void StartAction(Actor* actor, int32_t id);

    int32_t GetDeferActionStart() const { return deferActionStart_; }
    void SetDeferActionStart(int32_t defer) { deferActionStart_ = defer; }
    int32_t IsActionStartPending() const { return actionStartPending_; }
    // Word A (also the physics lock bits) and word B, with their previous values and the bits
    // that rose and fell in the last update.
    uint32_t GetScriptFlags() const { return scriptFlags_; }
    uint32_t GetPreviousScriptFlags() const { return previousScriptFlags_; }
    uint32_t GetScriptFlagsRisen() const { return scriptFlagsRisen_; }
    uint32_t GetScriptFlagsFallen() const { return scriptFlagsFallen_; }
    uint32_t GetScriptFlags2() const { return scriptFlags2_; }
    uint32_t GetPreviousScriptFlags2() const { return previousScriptFlags2_; }
    uint32_t GetScriptFlags2Risen() const { return scriptFlags2Risen_; }
    uint32_t GetScriptFlags2Fallen() const { return scriptFlags2Fallen_; }
    int32_t GetStopTimerPeak() const { return stopTimerPeak_; }
    bool WasStopTimerActive() const { return stopTimerWasActive_ != 0; }
    int32_t GetShakeTimerRemaining() const { return shakeTimerRemaining_; }
    int32_t GetShakeTimerPeak() const { return shakeTimerPeak_; }
    bool WasShakeTimerActive() const { return shakeTimerWasActive_ != 0; }
    int32_t GetShakeSign() const { return shakeSign_; }
    int32_t GetMarkFlag() const { return markFlag_; }
    void SetMarkFlag(int32_t flag) { markFlag_ = flag; }

protected:
    float position_[4] = {};
    float previousPosition_[4] = {};
    float relativePosition_[4] = {};
    float previousRelativePosition_[4] = {};
    IEngine* engine_ = nullptr;
    int32_t deferActionStart_ = 1;
    int32_t actionStartPending_ = 0;
    uint32_t scriptFlags_ = 0;
    uint32_t previousScriptFlags_ = 0;
    uint32_t scriptFlagsRisen_ = 0;
    uint32_t scriptFlagsFallen_ = 0;
    uint32_t scriptFlags2_ = 0;
    uint32_t previousScriptFlags2_ = 0;
    uint32_t scriptFlags2Risen_ = 0;
    uint32_t scriptFlags2Fallen_ = 0;
    Physics physics_;
    CollisionPool* boxPools_[kBoxPoolCount] = {};
    uint32_t boxOwnerTag_ = 0;
    uint32_t stateFlags_[kStateFlagWordCount] = {};
    int32_t boxAttribute_ = 0;
    int32_t auxValue_ = -1;
    uint32_t boxEnableMask_ = ~0u;
    int32_t counters_[kCounterCount] = {};
    uint32_t flagWords_[kFlagWordCount] = {};
    // From scaleA to shakeTimerPeak the snapshot copies thirteen words in this order.
    int32_t scaleA_ = 0x10000;
    int32_t auxValue2_ = 0;
    int32_t scaleB_ = 0x10000;
    uint32_t maskWord_ = ~0u;
    int32_t stopTimerActive_ = 0;
    int32_t stopTimerWasActive_ = 0;
    int32_t stopTimerRemaining_ = 0;
    int32_t stopTimerPeak_ = 0;
    int32_t shakeTimerActive_ = 0;
    int32_t shakeTimerWasActive_ = 0;
    int32_t shakeSign_ = 0;
    int32_t shakeTimerRemaining_ = 0;
    int32_t shakeTimerPeak_ = 0;
    int32_t markFlag_ = 0;

private:
    uint32_t CountBoxes() const;

    friend void UpdateAction(Actor* actor, int32_t step);
    friend void ClearScriptFlags(Actor* actor);
    friend void RollScriptFlags(Actor* actor);
    friend void AddScriptFlags(Actor* actor, uint32_t wordA, uint32_t wordB);
    friend void SavePreviousPosition(Actor* actor);
    friend void UpdateRelativePosition(Actor* actor);
    friend void SavePreviousRelativePosition(Actor* actor);
    friend void TickStopTimer(Actor* actor, int32_t elapsed);
    friend void RollStopTimer(Actor* actor);
    friend void ClearStopTimer(Actor* actor);
    friend void TickShakeTimer(Actor* actor, int32_t elapsed);
    friend void RollShakeTimer(Actor* actor);
    friend void ClearShakeTimer(Actor* actor);
    friend void IntegratePhysics(Actor* actor, int32_t step);
};

// Runs the engine by a 16.16 step (by 0 right after a deferred start), then updates the rise and
// fall of the script flag words.
void UpdateAction(Actor* actor, int32_t step);
void DispatchActionEvents(Actor* actor);
void ClearScriptFlags(Actor* actor);
// At each new frame, before the frame's commands run: the words become the previous ones.
void RollScriptFlags(Actor* actor);
// The action actor's treatment of script-flags commands.
void AddScriptFlags(Actor* actor, uint32_t wordA, uint32_t wordB);
// Releases the actor's boxes in the five pools, enables every box class and zeroes the state
// words, flag words and counters.
void ClearActionState(Actor* actor);
void SavePreviousPosition(Actor* actor);
// The position less the battle's origin vector.
void UpdateRelativePosition(Actor* actor);
void SavePreviousRelativePosition(Actor* actor);
// The conditions every action actor understands; other kinds are false here.
int32_t EvaluateBaseCondition(Actor* actor, const ConditionRecord& condition);

void TickStopTimer(Actor* actor, int32_t elapsed);
void RollStopTimer(Actor* actor);
void ClearStopTimer(Actor* actor);
void TickShakeTimer(Actor* actor, int32_t elapsed);
void RollShakeTimer(Actor* actor);
void ClearShakeTimer(Actor* actor);

// Physics of an actor: the record of a physics command, the per-frame integration of the
// position by a 16.16 step under the lock bits of script flag word A, the reset, and the
// keep bits of a newly selected action.
void ApplyPhysicsRecord(Actor* actor, const PhysicsRecord& record);
void IntegratePhysics(Actor* actor, int32_t step);
void ResetPhysics(Actor* actor);
void ApplyActionStartPhysics(Actor* actor);

// Sounds through the battle sound unit; empty handles without it or for a negative cue.
Sound::Handle PlayBattleSound(int32_t bank, int32_t sheet, int32_t cue, int32_t flags,
                              const float* position);
// On the actor's own bank (side + 4) and sheet, at `position` or the actor's position.
Sound::Handle PlayActorSound(Actor* actor, int32_t cue, int32_t flags, const float* position);
// On the actor's bank with the common battle sheet.
Sound::Handle PlayCommonSound(Actor* actor, int32_t cue, int32_t flags, const float* position);

// A script event that the derived class does not handle itself: categories 0 and 2 with kind
// 0 or 1 play the sound of the first argument (the actor's own, the common one); any other
// event goes to every battle unit as a trigger message.
void HandleScriptEventDefault(Actor* actor, const ScriptEventRecord& record);

// The trigger message of a script event: its source actor and the whole 32-byte record (the
// first four words are also the base message's words).
class ScriptTriggerMessage : public TriggerMessage {
public:
    ScriptTriggerMessage(Actor* source, const ScriptEventRecord& record);
    Actor* GetSource() const { return source_; }
    const ScriptEventRecord& GetRecord() const { return record_; }

private:
    Actor* source_;
    ScriptEventRecord record_;
};

}  // namespace Prelk::Game::Battle::Action

namespace Prelk::Game::Battle {
// The sound unit's stop on the handle's bank and voice, fading (argument 1); nothing without
// the sound unit.
void StopSound(const Sound::Handle& handle);
}  // namespace Prelk::Game::Battle
