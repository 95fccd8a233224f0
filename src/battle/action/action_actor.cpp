// The action actor, its snapshot and its service functions.
#include "battle/action/action_actor.h"

#include <cstring>

#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/base/unit.h"

namespace Prelk::Game::Battle::Action {

namespace {

constexpr int32_t kFlowStateRoundEnd = 2;  // the flow state that condition kind 17 excludes

// The bank of a side's fighter sounds.
constexpr int32_t kActorSoundBankBase = 4;

// Asked before any sound call, so that a battle without the sound unit stays silent and the
// callers still get a handle, an empty one.
bool HasSoundUnit() {
    return ISystem::GetInstance()->GetUnit(kUnitSound) != nullptr;
}

}  // namespace

// ---- Snapshot layout ----

std::size_t Actor::Memento::ImageOffset() {
    // Rounds the size of the Memento up to the next multiple of the alignment of BoxImage. With a
    // size of 100 and an alignment of 16, (100 + 15) / 16 * 16 gives 112, so the first image
    // starts there.
    return (sizeof(Memento) + alignof(BoxImage) - 1) / alignof(BoxImage) * alignof(BoxImage);
}

BoxImage* Actor::Memento::Images() {
    // The images lie in the same memory block, directly behind the Memento, so the pointer is
    // valid only in a block as large as GetMementoSize said.
    return reinterpret_cast<BoxImage*>(reinterpret_cast<uint8_t*>(this) + ImageOffset());
}

// ---- Construction and reset ----

Actor::Actor() = default;

// Puts the actor's own state back to its start values. The engine and the pool pointers stay as
// they are; the pools are only emptied through their own Reset.
void Actor::ResetActionState() {
    for (int c = 0; c < 4; ++c) {
        position_[c] = 0.0f;
        previousPosition_[c] = 0.0f;
        relativePosition_[c] = 0.0f;
        previousRelativePosition_[c] = 0.0f;
    }
    // The first StartAction after a reset thus leaves the new action's evaluation to the next
    // UpdateAction.
    deferActionStart_ = 1;
    actionStartPending_ = 0;
    ClearScriptFlags(this);
    physics_.Reset();
    for (uint32_t& word : stateFlags_) word = 0;
    boxAttribute_ = 0;
    auxValue_ = -1;
    boxEnableMask_ = ~0u;
    for (int32_t& counter : counters_) counter = 0;
    for (uint32_t& word : flagWords_) word = 0;
    scaleA_ = 0x10000;
    auxValue2_ = 0;
    scaleB_ = 0x10000;
    maskWord_ = ~0u;
    ClearStopTimer(this);
    ClearShakeTimer(this);
    markFlag_ = 0;
    for (CollisionPool* pool : boxPools_)
        if (pool != nullptr) pool->Reset();
    boxOwnerTag_ = 0;
}

// ---- Operations ----

void Actor::SetPosition(const float* vector) {
    // Reads four floats, so the caller's array must hold that many. The previous position is left
    // alone, and SavePreviousPosition has to run first if the old value is still needed.
    for (int c = 0; c < 4; ++c) position_[c] = vector[c];
}

const ActionFile* Actor::GetActionFile() const {
    return engine_ != nullptr ? engine_->GetActionFile() : nullptr;
}

const uint8_t* Actor::GetActionScript(int32_t id) const {
    const ActionFile* file = GetActionFile();
    // A file can only come from the engine, so a non-null file also means that engine_ can be used
    // here.
    return file != nullptr ? file->GetActionScript(engine_->GetTableIndex(), id) : nullptr;
}

const uint8_t* Actor::FindCommandTable(int32_t id, uint16_t type) const {
    const CommandTables tables = GetCommandTables(GetActionScript(id));
    // Tables are tried in their stored order and the first of the wanted type wins; later ones of
    // the same type are not reached.
    for (uint32_t i = 0; i < tables.count; ++i)
        if (ReadRecord<CommandTableRecord>(tables.At(i)).type == type) return tables.At(i);
    return nullptr;
}

int32_t Actor::GetCurrentAction() const {
    // The -1 cannot be mistaken for a started action, as StartAction ignores negative ids.
    return engine_ != nullptr ? engine_->GetAction() : -1;
}

int32_t Actor::GetCurrentFrame() const {
    return engine_ != nullptr ? engine_->GetFrame() : 0;
}

int32_t Actor::GetFacingPart(int32_t part) const {
    return IsMirrored() != 0 ? GetMirroredPart(part) : part;
}

CollisionPool* Actor::GetBoxPool(int32_t index) const {
    // Callers have to expect null for two reasons: an index out of range and a slot that has no
    // pool.
    return index >= 0 && index < kBoxPoolCount ? boxPools_[index] : nullptr;
}

void Actor::SetBoxPool(int32_t index, CollisionPool* pool) {
    // Only the pointer is stored. The pool that was in the slot is neither reset nor released, and
    // an index out of range is ignored.
    if (index >= 0 && index < kBoxPoolCount) boxPools_[index] = pool;
}

uint32_t Actor::GetStateFlags(int32_t index) const {
    // EvaluateBaseCondition passes a record's argument straight in as the index, so a value out of
    // range must read as "no bits set" instead of reaching past the array.
    return index >= 0 && index < kStateFlagWordCount ? stateFlags_[index] : 0;
}

void Actor::SetStateFlagBits(int32_t index, uint32_t bits) {
    if (index >= 0 && index < kStateFlagWordCount) stateFlags_[index] |= bits;
}

void Actor::ClearStateFlagBits(int32_t index, uint32_t bits) {
    if (index >= 0 && index < kStateFlagWordCount) stateFlags_[index] &= ~bits;
}

void Actor::ResetStateFlags(int32_t index) {
    if (index >= 0 && index < kStateFlagWordCount) stateFlags_[index] = 0;
}

uint32_t Actor::GetFlagWord(int32_t index) const {
    return index >= 0 && index < kFlagWordCount ? flagWords_[index] : 0;
}

void Actor::SetFlagWordBits(int32_t index, uint32_t bits) {
    if (index >= 0 && index < kFlagWordCount) flagWords_[index] |= bits;
}

void Actor::ClearFlagWordBits(int32_t index, uint32_t bits) {
    if (index >= 0 && index < kFlagWordCount) flagWords_[index] &= ~bits;
}

void Actor::ResetFlagWord(int32_t index) {
    if (index >= 0 && index < kFlagWordCount) flagWords_[index] = 0;
}

int32_t Actor::GetCounter(int32_t index) const {
    return index >= 0 && index < kCounterCount ? counters_[index] : 0;
}

void Actor::SetCounter(int32_t index, int32_t value) {
    if (index >= 0 && index < kCounterCount) counters_[index] = value;
}

bool Actor::HasActionEnded() const {
    return engine_ != nullptr && engine_->HasEnded();
}

// Moves the engine directly and leaves the two start flags alone, so unlike StartAction it neither
// runs events nor makes the next UpdateAction hold still.
void Actor::SetActionAndFrame(int32_t id, int32_t frame) {
    if (engine_ == nullptr) return;
    engine_->SetAction(id);
    engine_->SetFrame(frame, -1);
}

void Actor::StartStopTimer(int32_t time) {
    // A time of zero or less leaves the timer inactive. A negative time stays in the fields until
    // the next tick, which raises both to 0.
    stopTimerRemaining_ = time;
    stopTimerPeak_ = time;
    stopTimerActive_ = time > 0 ? 1 : 0;
}

void Actor::StartShakeTimer(int32_t time) {
    shakeTimerRemaining_ = time;
    shakeTimerPeak_ = time;
    shakeTimerActive_ = time > 0 ? 1 : 0;
    // The facing is taken once, at the start, so an actor that turns round during the shake keeps
    // the sign it began with.
    shakeSign_ = IsMirrored();
}

// ---- Snapshot ----

uint32_t Actor::CountBoxes() const {
    uint32_t count = 0;
    for (const CollisionPool* pool : boxPools_)
        if (pool != nullptr)
            for (const BoxEntry* entry = pool->GetHead(); entry != nullptr; entry = entry->next)
                ++count;
    return count;
}

uint32_t Actor::GetMementoSize() {
    // The size depends on the boxes present at this moment. It must be asked for directly before
    // ConstructMemento, with no box added between the two.
    return static_cast<uint32_t>(Memento::ImageOffset() + CountBoxes() * sizeof(BoxImage));
}

void Actor::ConstructMemento(void* memory) {
    // Builds the object in memory that the caller owns; DestroyMemento accordingly runs the
    // destructor and frees nothing.
    auto* memento = new (memory) Memento();
    // The store asked for the size just before: the images of the present boxes fit.
    memento->capacity = CountBoxes();
}

void Actor::DestroyMemento(void* memory) {
    static_cast<Memento*>(memory)->~Memento();
}

int32_t Actor::SaveMemento(Game::Memento* base, const GameMementoKey& key) {
    if (base == nullptr) return 0;
    auto* m = static_cast<Memento*>(base);
    std::memcpy(m->position, position_, sizeof position_);
    std::memcpy(m->previousPosition, previousPosition_, sizeof position_);
    std::memcpy(m->relativePosition, relativePosition_, sizeof position_);
    std::memcpy(m->previousRelativePosition, previousRelativePosition_, sizeof position_);
    m->deferActionStart = deferActionStart_;
    m->actionStartPending = actionStartPending_;
    // RestoreMemento reads these eight words back by index, so the order here and the indices
    // there have to change together. The same goes for the thirteen timer words below.
    const uint32_t flags[8] = {scriptFlags_,       previousScriptFlags_, scriptFlagsRisen_,
                               scriptFlagsFallen_, scriptFlags2_,        previousScriptFlags2_,
                               scriptFlags2Risen_, scriptFlags2Fallen_};
    std::memcpy(m->scriptFlags, flags, sizeof flags);
    m->physics = physics_;
    std::memcpy(m->stateFlags, stateFlags_, sizeof stateFlags_);
    m->boxAttribute = boxAttribute_;
    m->auxValue = auxValue_;
    m->boxEnableMask = boxEnableMask_;
    std::memcpy(m->counters, counters_, sizeof counters_);
    std::memcpy(m->flagWords, flagWords_, sizeof flagWords_);
    const int32_t words[13] = {scaleA_,
                               auxValue2_,
                               scaleB_,
                               static_cast<int32_t>(maskWord_),
                               stopTimerActive_,
                               stopTimerWasActive_,
                               stopTimerRemaining_,
                               stopTimerPeak_,
                               shakeTimerActive_,
                               shakeTimerWasActive_,
                               shakeSign_,
                               shakeTimerRemaining_,
                               shakeTimerPeak_};
    std::memcpy(m->timerWords, words, sizeof words);
    m->markFlag = markFlag_;
    // Only the pointer is kept here. The engine's own state is stored by the engine under the same
    // key, at the end of this method.
    m->engine = engine_;
    BoxImage* images = m->Images();
    // Counts across all pools: the images are packed without gaps, and boxCounts says how many
    // belong to each pool. With counts of 2, 0 and 1, images 0 and 1 belong to the first pool and
    // image 2 to the third.
    uint32_t saved = 0;
    for (int32_t p = 0; p < kBoxPoolCount; ++p) {
        m->boxCounts[p] = 0;
        if (boxPools_[p] == nullptr) continue;
        // The capacity is fixed when the Memento is constructed; boxes beyond it are left out so
        // that nothing is written past the block.
        for (const BoxEntry* entry = boxPools_[p]->GetHead();
             entry != nullptr && saved < m->capacity; entry = entry->next) {
            BoxImage& image = images[saved++];
            image.quad = entry->quad;
            // Copies what data points to, not the pointer, so the image keeps its values when the
            // pool changes or reuses the entry.
            image.data = *entry->data;
            image.state = entry->state;
            image.ownerTag = entry->ownerTag;
            ++m->boxCounts[p];
        }
    }
    if (engine_ != nullptr) engine_->StoreMemento(key);
    return 1;
}

int32_t Actor::RestoreMemento(Game::Memento* base, const GameMementoKey& key) {
    if (base == nullptr) return 0;
    auto* m = static_cast<Memento*>(base);
    std::memcpy(position_, m->position, sizeof position_);
    std::memcpy(previousPosition_, m->previousPosition, sizeof position_);
    std::memcpy(relativePosition_, m->relativePosition, sizeof position_);
    std::memcpy(previousRelativePosition_, m->previousRelativePosition, sizeof position_);
    deferActionStart_ = m->deferActionStart;
    actionStartPending_ = m->actionStartPending;
    scriptFlags_ = m->scriptFlags[0];
    previousScriptFlags_ = m->scriptFlags[1];
    scriptFlagsRisen_ = m->scriptFlags[2];
    scriptFlagsFallen_ = m->scriptFlags[3];
    scriptFlags2_ = m->scriptFlags[4];
    previousScriptFlags2_ = m->scriptFlags[5];
    scriptFlags2Risen_ = m->scriptFlags[6];
    scriptFlags2Fallen_ = m->scriptFlags[7];
    physics_ = m->physics;
    std::memcpy(stateFlags_, m->stateFlags, sizeof stateFlags_);
    boxAttribute_ = m->boxAttribute;
    auxValue_ = m->auxValue;
    boxEnableMask_ = m->boxEnableMask;
    std::memcpy(counters_, m->counters, sizeof counters_);
    std::memcpy(flagWords_, m->flagWords, sizeof flagWords_);
    const int32_t* words = m->timerWords;
    scaleA_ = words[0];
    auxValue2_ = words[1];
    scaleB_ = words[2];
    maskWord_ = static_cast<uint32_t>(words[3]);
    stopTimerActive_ = words[4];
    stopTimerWasActive_ = words[5];
    stopTimerRemaining_ = words[6];
    stopTimerPeak_ = words[7];
    shakeTimerActive_ = words[8];
    shakeTimerWasActive_ = words[9];
    shakeSign_ = words[10];
    shakeTimerRemaining_ = words[11];
    shakeTimerPeak_ = words[12];
    markFlag_ = m->markFlag;
    // Has to happen before the call at the end, so that the engine in use when the snapshot was
    // saved is the one that restores itself. The pool pointers are not part of the snapshot; the
    // boxes go into the pools the actor has now.
    engine_ = m->engine;
    // The pools are rebuilt from the images in the saved order.
    const BoxImage* images = m->Images();
    uint32_t read = 0;
    for (int32_t p = 0; p < kBoxPoolCount; ++p) {
        CollisionPool* pool = boxPools_[p];
        if (pool != nullptr) pool->ReleaseMatching(0, 2);
        for (uint32_t i = 0; i < m->boxCounts[p]; ++i) {
            // The index moves on even when the box cannot be placed. If the first pool is gone and
            // the counts are 2 and 1, images 0 and 1 are skipped and the second pool still gets
            // image 2.
            const BoxImage& image = images[read++];
            BoxEntry* entry = pool != nullptr ? pool->Acquire() : nullptr;
            // Without a pool, or when the pool has no entry to give, this box is dropped and the
            // restore goes on.
            if (entry == nullptr) continue;
            entry->quad = image.quad;
            *entry->data = image.data;
            entry->state = image.state;
            entry->ownerTag = image.ownerTag;
        }
    }
    if (engine_ != nullptr) engine_->RestoreMemento(key);
    return 1;
}

// ---- Service functions ----

void Actor::StartAction(Actor* actor, int32_t id) {
    if (actor == nullptr || id < 0 || actor->engine_ == nullptr) return;
    actor->engine_->SetAction(id);
    actor->engine_->SetFrame(0, -1);
    // For an immediate start the new action is evaluated with a step of 0 and its events go out
    // now, before the caller continues.
    if (actor->deferActionStart_ == 0) {
        actor->engine_->Update(0);
        actor->engine_->DispatchEvents();
    }
    // This must come before the next line sets the flag back to 1. A deferred start leaves 1 here,
    // and UpdateAction uses it up; an immediate one leaves 0, so the next update advances
    // normally.
    actor->actionStartPending_ = actor->deferActionStart_;
    // Immediate starting holds for one call only; the start after it is deferred again unless the
    // flag is cleared anew.
    actor->deferActionStart_ = 1;
}

void UpdateAction(Actor* actor, int32_t step) {
    if (actor == nullptr || actor->engine_ == nullptr) return;
    // A deferred start has not been evaluated yet, so its first update takes a step of 0. With the
    // full step, the new action would move on before its frame 0 had been evaluated.
    if (actor->actionStartPending_ != 0) {
        actor->actionStartPending_ = 0;
        step = 0;
    }
    actor->engine_->Update(step);
    // Compares the bits gathered since the last RollScriptFlags with those before it. With
    // previous 0110 and current 0011, 0001 has risen and 0100 has fallen. Without a roll between
    // two updates, the same bits would count as risen again.
    actor->scriptFlagsRisen_ = actor->scriptFlags_ & ~actor->previousScriptFlags_;
    actor->scriptFlagsFallen_ = actor->previousScriptFlags_ & ~actor->scriptFlags_;
    actor->scriptFlags2Risen_ = actor->scriptFlags2_ & ~actor->previousScriptFlags2_;
    actor->scriptFlags2Fallen_ = actor->previousScriptFlags2_ & ~actor->scriptFlags2_;
}

void DispatchActionEvents(Actor* actor) {
    if (actor != nullptr && actor->GetEngine() != nullptr) actor->GetEngine()->DispatchEvents();
}

// Clears the edge words along with the flags, so no rise or fall from before remains visible. Bits
// added afterwards count as newly risen at the next UpdateAction.
void ClearScriptFlags(Actor* actor) {
    actor->scriptFlags_ = actor->previousScriptFlags_ = 0;
    actor->scriptFlagsRisen_ = actor->scriptFlagsFallen_ = 0;
    actor->scriptFlags2_ = actor->previousScriptFlags2_ = 0;
    actor->scriptFlags2Risen_ = actor->scriptFlags2Fallen_ = 0;
}

// Belongs once before each round of new flags. A second call in a row would move the emptied words
// into the previous ones, and flags that were held all along would then appear to rise again. The
// edge words keep their values until UpdateAction.
void RollScriptFlags(Actor* actor) {
    actor->previousScriptFlags_ = actor->scriptFlags_;
    actor->scriptFlags_ = 0;
    actor->previousScriptFlags2_ = actor->scriptFlags2_;
    actor->scriptFlags2_ = 0;
}

void AddScriptFlags(Actor* actor, uint32_t wordA, uint32_t wordB) {
    // Bits are only added, so several commands can each contribute to the same round;
    // RollScriptFlags empties the words for the next one.
    actor->scriptFlags_ |= wordA;
    actor->scriptFlags2_ |= wordB;
}

// Lighter than ResetActionState: it drops the boxes selected by the actor's own tag and clears
// flags and counters, but position, physics, script flags and timers carry on.
void ClearActionState(Actor* actor) {
    const uint32_t tag = actor->GetBoxOwnerTag();
    for (int32_t p = 0; p < kBoxPoolCount; ++p)
        if (CollisionPool* pool = actor->GetBoxPool(p)) pool->ReleaseMatching(tag, 1);
    actor->EnableAllBoxClasses();
    for (int32_t i = 0; i < kStateFlagWordCount; ++i) actor->ResetStateFlags(i);
    for (int32_t i = 0; i < kFlagWordCount; ++i) actor->ResetFlagWord(i);
    for (int32_t i = 0; i < kCounterCount; ++i) actor->ResetCounter(i);
}

void SavePreviousPosition(Actor* actor) {
    // Has to run before anything moves the actor in the frame, since IntegratePhysics changes
    // position_ in place.
    std::memcpy(actor->previousPosition_, actor->position_, sizeof actor->position_);
}

void UpdateRelativePosition(Actor* actor) {
    const float* origin = ISystem::GetInstance()->GetOriginVector();
    // The origin is read at the time of the call, so the result goes stale when either the origin
    // or the actor moves; the old value must be saved with SavePreviousRelativePosition
    // beforehand.
    for (int c = 0; c < 4; ++c) actor->relativePosition_[c] = actor->position_[c] - origin[c];
}

void SavePreviousRelativePosition(Actor* actor) {
    std::memcpy(actor->previousRelativePosition_, actor->relativePosition_,
                sizeof actor->relativePosition_);
}

int32_t EvaluateBaseCondition(Actor* actor, const ConditionRecord& condition) {
    const int32_t argument = condition.argument;
    // Kinds 1 to 3 test a state flag word and kinds 4 to 6 a flag word in the same way: one bit,
    // the other bit, or neither. For a word of 0x21, 0x21 & 6 is 0, so kind 3 holds while 1 and 2
    // do not. An index out of range reads as 0, which also makes the "neither" kinds true.
    switch (condition.kind) {
        case 0:
            return 1;
        case 1:
            return (actor->GetStateFlags(argument) & 2) != 0;
        case 2:
            return (actor->GetStateFlags(argument) & 4) != 0;
        case 3:
            return (actor->GetStateFlags(argument) & 6) == 0;
        case 4:
            return (actor->GetFlagWord(argument) & 2) != 0;
        case 5:
            return (actor->GetFlagWord(argument) & 4) != 0;
        case 6:
            return (actor->GetFlagWord(argument) & 6) == 0;
        case 17:
            return ISystem::GetInstance()->GetFlowState() != kFlowStateRoundEnd;
        case 19:
            return (actor->GetStateFlags(argument) & 0x20) != 0;
        default:
            // Kinds not handled here count as not met, so a record with an unknown kind blocks
            // what depends on it.
            return 0;
    }
}

void TickStopTimer(Actor* actor, int32_t elapsed) {
    int32_t& remaining = actor->stopTimerRemaining_;
    // Stops at zero: 5 left with 2 elapsed gives 3, while 1 left with 2 elapsed gives 0 and so
    // ends the timer in the same tick.
    remaining = remaining - elapsed < 0 ? 0 : remaining - elapsed;
    // The peak only follows upwards, so it keeps the starting time while the timer runs down and
    // the two can be compared.
    if (remaining > actor->stopTimerPeak_) actor->stopTimerPeak_ = remaining;
    actor->stopTimerActive_ = remaining > 0 ? 1 : 0;
}

void RollStopTimer(Actor* actor) {
    // Called before the tick, this keeps the old state, so that a difference between the two
    // fields shows the frame in which the timer started or ended.
    actor->stopTimerWasActive_ = actor->stopTimerActive_;
}

void ClearStopTimer(Actor* actor) {
    actor->stopTimerActive_ = actor->stopTimerWasActive_ = 0;
    actor->stopTimerRemaining_ = actor->stopTimerPeak_ = 0;
}

void TickShakeTimer(Actor* actor, int32_t elapsed) {
    int32_t& remaining = actor->shakeTimerRemaining_;
    remaining = remaining - elapsed < 0 ? 0 : remaining - elapsed;
    if (remaining > actor->shakeTimerPeak_) actor->shakeTimerPeak_ = remaining;
    actor->shakeTimerActive_ = remaining > 0 ? 1 : 0;
}

void RollShakeTimer(Actor* actor) {
    actor->shakeTimerWasActive_ = actor->shakeTimerActive_;
}

void ClearShakeTimer(Actor* actor) {
    actor->shakeTimerActive_ = actor->shakeTimerWasActive_ = 0;
    actor->shakeTimerRemaining_ = actor->shakeTimerPeak_ = 0;
    // The sign goes too, unlike in TickShakeTimer, which leaves it in place even when the shake
    // runs out.
    actor->shakeSign_ = 0;
}

void ApplyPhysicsRecord(Actor* actor, const PhysicsRecord& record) {
    actor->GetPhysics()->ApplyCommand(record.velocity, record.acceleration, record.operations,
                                      actor->IsMirrored() != 0);
}

void IntegratePhysics(Actor* actor, int32_t step) {
    Physics& physics = actor->physics_;
    // The locks are the script flags as they stand at this moment. Right after RollScriptFlags
    // they would be 0, so the flags of the frame must be gathered before this call.
    physics.lockFlags = actor->scriptFlags_;
    physics.Integrate(actor->position_, FixedToFloat(step));
}

void ResetPhysics(Actor* actor) {
    actor->GetPhysics()->Reset();
}

void ApplyActionStartPhysics(Actor* actor) {
    IEngine* engine = actor->GetEngine();
    if (engine == nullptr) return;
    // These are the flags of the action the engine is in now, so the new action has to be set
    // before this runs.
    const uint32_t flags = engine->GetActionFlags();
    Physics& physics = *actor->GetPhysics();
    if ((flags & kActionKeepSpeed) == 0) engine->SetSpeed(0x10000);
    // Clears a value together with what is pending for it: the waiting number and its four bits in
    // pendingOps. With a shift of 4 the mask removes 0xF0 and leaves the other fields alone.
    // Clearing the value alone would leave the queued change from the old action in place.
    const auto clear = [&physics](float& value, float& pending, int shift) {
        value = 0.0f;
        pending = 0.0f;
        physics.pendingOps &= ~(0xFu << shift);
    };
    if ((flags & kActionKeepVelocityX) == 0)
        clear(physics.velocity[0], physics.pendingVelocity[0], kOpVelocityX);
    if ((flags & kActionKeepVelocityY) == 0)
        clear(physics.velocity[1], physics.pendingVelocity[1], kOpVelocityY);
    if ((flags & kActionKeepAccelerationX) == 0)
        clear(physics.acceleration[0], physics.pendingAcceleration[0], kOpAccelerationX);
    if ((flags & kActionKeepAccelerationY) == 0)
        clear(physics.acceleration[1], physics.pendingAcceleration[1], kOpAccelerationY);
}

Sound::Handle PlayBattleSound(int32_t bank, int32_t sheet, int32_t cue, int32_t flags,
                              const float* position) {
    if (!HasSoundUnit()) return {};
    return Sound::Play(bank, sheet, cue, flags, position);
}

Sound::Handle PlayActorSound(Actor* actor, int32_t cue, int32_t flags, const float* position) {
    // A negative cue means no sound, and the caller gets an empty handle.
    if (cue < 0) return {};
    // Each player has a bank of its own, counted from the base: player index 1 gives bank 5.
    // Without a position the sound is placed at the actor.
    return PlayBattleSound(actor->GetPlayerIndex() + kActorSoundBankBase, actor->GetSoundBank(),
                           cue, flags, position != nullptr ? position : actor->GetPosition());
}

Sound::Handle PlayCommonSound(Actor* actor, int32_t cue, int32_t flags, const float* position) {
    // The unit is checked here as well as in PlayBattleSound, because GetCommonCueSheet is called
    // as an argument, before PlayBattleSound can make its own check.
    if (!HasSoundUnit() || cue < 0) return {};
    return PlayBattleSound(actor->GetPlayerIndex() + kActorSoundBankBase,
                           Sound::GetCommonCueSheet(), cue, flags,
                           position != nullptr ? position : actor->GetPosition());
}

void HandleScriptEventDefault(Actor* actor, const ScriptEventRecord& record) {
    const bool soundKind = record.kind == 0 || record.kind == 1;
    // Both category and kind must fit for a sound. A record of category 0 with kind 5, for
    // example, is broadcast like any other, while a sound record with a negative cue is simply
    // silent.
    if (record.category == 0 && soundKind) {
        PlayActorSound(actor, record.argument[0], 0, nullptr);
    } else if (record.category == 2 && soundKind) {
        PlayCommonSound(actor, record.argument[0], 0, nullptr);
    } else {
        // The message is a temporary that ends with this statement, so a receiver must not keep a
        // pointer to it.
        ISystem::GetInstance()->Broadcast(ScriptTriggerMessage(actor, record));
    }
}

ScriptTriggerMessage::ScriptTriggerMessage(Actor* source, const ScriptEventRecord& record)
    : TriggerMessage(
          static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(record.category)) |
                               static_cast<uint32_t>(record.kind) << 16),
          record.argument[0], record.argument[1], record.argument[2]),
      source_(source),
      record_(record) {}

}  // namespace Prelk::Game::Battle::Action

namespace Prelk::Game::Battle {

void StopSound(const Sound::Handle& handle) {
    // Mirrors the check made when playing: without the sound unit there is nothing to stop, and
    // the handle is not looked at.
    if (ISystem::GetInstance()->GetUnit(kUnitSound) == nullptr) return;
    Sound::Stop(handle.kind, handle.voice, 1);
}

}  // namespace Prelk::Game::Battle
