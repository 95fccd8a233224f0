// The action engine's selection, multi-pass update, event pass and simulations.
#include "battle/action/engine.h"

#include <cmath>

#include "battle/action/action_actor.h"
#include "battle/base/fixed16.h"

namespace Prelk::Game::Battle::Action {

namespace {

constexpr int64_t kOneFrame = 0x10000;

// A 16-bit frame number as 16.16.
constexpr int32_t WholeFrames(int32_t frames) {
    // Shifting the unsigned value keeps a frame number with its top bit set from overflowing a
    // signed shift. Frame 10 becomes 0xA0000.
    return static_cast<int32_t>(static_cast<uint32_t>(frames) << 16);
}

// The integer part (toward minus infinity, as the shift does).
constexpr int32_t IntegerPart(int32_t frame) {
    // A raw -1, one tick before frame 0, gives -1 and not 0, which is how Crosses sees that frame
    // 0 is still to be delivered.
    return frame >> 16;
}

// The whole and the fractional part are converted separately. The fraction is never negative, so
// -0x8000 becomes -1 + 0.5 = -0.5.
float Fixed64ToFloat(int64_t value) {
    return static_cast<float>(value >> 16) + static_cast<float>(value & 0xFFFF) * (1.0f / 65536.0f);
}

constexpr uint32_t TypeBit(uint16_t type) {
    return 1u << type;
}

// The passes and the command types each delivers.
constexpr uint32_t kSteppingTypes =
    TypeBit(kCommandFlow) | TypeBit(kCommandSpeed) | TypeBit(kCommandOpponent);
// These are delivered once per update, for the frame it ends on. Frames the update only steps
// through do not get them, which is what LimitStepsBeforeSkip looks out for.
constexpr uint32_t kFinalFrameTypes = TypeBit(kCommandAnimation) | TypeBit(kCommandBlend) |
                                      TypeBit(kCommandScriptFlags) | TypeBit(kCommandEffect) |
                                      TypeBit(kCommandBox) | TypeBit(kCommandStateFlags) |
                                      TypeBit(kCommandKeyed);
constexpr uint32_t kEventTypes =
    TypeBit(kCommandPhysics) | TypeBit(kCommandScriptEvent) | TypeBit(kCommandCompactEvent);

// Both values must differ from kScanContinue, because Scan stops at the first other result and
// hands it to Update. Of the stepping types only the flow command can return one.
constexpr int32_t kFlowHeld = 0;
constexpr int32_t kFlowBranched = 1;

// Category and kind of the script event each compact shape becomes.
constexpr int16_t kCompactShapes[kCompactShapeCount][2] = {{2, 0}, {0, 0}, {0, 1},
                                                           {1, 0}, {1, 1}, {4, 0}};

// The end is exclusive: a range of 2 to 7 covers frames 2 to 6.
bool InRange(const FrameRange& range, int32_t c) {
    return range.start <= c && c < range.end;
}

// Events of a one-frame range fire when the frame crosses its start; longer ranges fire on
// every update inside them.
bool Crosses(const FrameRange& range, int32_t c, int32_t p) {
    if (range.start > c) return false;
    // A one-frame range at 5 fires for p = 4 and c = 5, and also for c = 7 although frame 5 was
    // jumped over; with p = 5 it does not fire again. A longer range needs c to lie inside it.
    if (int32_t{range.end} - int32_t{range.start} <= 1) return p < range.start;
    return c < range.end;
}

// One advance of the step rule: to the next integer frame when the step reaches it (the rest
// of the step remains), else by the whole step.
void Advance(float& frame, float& step, float speed) {
    // The step is in time and the frame in speed times time. From frame 1.5 with step 1 and speed
    // 2, the frame becomes 2 and 1 - 0.5 / 2 = 0.75 of the step is left. Speed must be above 0, so
    // the callers test it first.
    const float whole = std::trunc(frame);
    const float rest = 1.0f - (frame - whole);
    if (step * speed > rest) {
        frame = whole + 1.0f;
        step = step - rest / speed;
    } else {
        frame = frame + step * speed;
        step = 0.0f;
    }
}

}  // namespace

Engine::~Engine() {
    mementoStore_.Release();
}

int32_t Engine::StoreMemento(const GameMementoKey& key) {
    // The store is allocated on the first save, so an engine that never saves holds none.
    if (mementoStore_.IsEmpty()) mementoStore_.Allocate(this, 1);
    return mementoStore_.Store(key);
}

int32_t Engine::RestoreMemento(const GameMementoKey& key) {
    return mementoStore_.Restore(key);
}

// Sets speed 1 but starts no action; Select must follow. Select itself leaves the speed alone, so
// a speed command's value carries over into the next action.
void Engine::Init(const ActionFile* file, Actor* owner) {
    SetActionFile(file);
    SetOwner(owner);
    state_.speed = static_cast<int32_t>(kOneFrame);
}

void Engine::Detach() {
    state_.actionFile = nullptr;
    state_.owner = nullptr;
}

void Engine::SetOwner(Actor* owner) {
    state_.owner = owner;
    // Lookups by id go to the table chosen here. A null owner leaves the last choice in place.
    if (owner != nullptr) state_.tableIndex = owner->GetActorType() == kActorTypeEffect ? 1 : 0;
}

void Engine::SetFrame(int32_t frame, int32_t previousFrame) {
    state_.frame = frame;
    state_.previousFrame = previousFrame;
}

uint32_t Engine::GetActionFlags() const {
    return state_.script == nullptr ? 0 : ReadRecord<ActionScriptRecord>(state_.script).flags;
}

int32_t Engine::GetActionValue1() const {
    return state_.script == nullptr ? -1 : ReadRecord<ActionScriptRecord>(state_.script).value[0];
}

int32_t Engine::GetActionValue2() const {
    return state_.script == nullptr ? -1 : ReadRecord<ActionScriptRecord>(state_.script).value[1];
}

int32_t Engine::GetActionValue3() const {
    // Without an action this answers 0, where the first two values answer -1.
    return state_.script == nullptr ? 0 : ReadRecord<ActionScriptRecord>(state_.script).value[2];
}

// Select quietly falls back to action 0 for an unknown id, so a caller that must know whether the
// id exists asks here first.
bool Engine::HasAction(int32_t id) const {
    return state_.actionFile != nullptr &&
           state_.actionFile->GetActionScript(state_.tableIndex, id) != nullptr;
}

// Update reads a limit of 0 or less as no limit.
void Engine::SetStepLimit(int32_t limit, int32_t value) {
    state_.stepLimit = limit;
    state_.stepValue = value;
}

void Engine::Select(int32_t id, bool byFlow) {
    EngineState& s = state_;
    // Cleared first, so that when neither the id nor action 0 exists the engine is left without an
    // action and Update does nothing.
    s.script = nullptr;
    const ActionFile* file = s.actionFile;
    const uint8_t* script = file != nullptr ? file->GetActionScript(s.tableIndex, id) : nullptr;
    if (script == nullptr) {
        script = file != nullptr ? file->GetActionScript(s.tableIndex, 0) : nullptr;
        if (script == nullptr) return;
        id = 0;
    }
    s.script = script;
    s.action = id;
    s.frame = 0;
    s.previousFrame = -1;  // one tick before frame 0
    const auto record = ReadRecord<ActionScriptRecord>(script);
    s.endFrame = WholeFrames(record.endFrame);
    // An unset first phase starts at frame 0, and unset later phases start at the end frame. With
    // all three unset and an end frame of 10, frames 0 to 9 are in phase 1.
    s.phaseFrame1 = record.phaseFrame[0] != 0 ? WholeFrames(record.phaseFrame[0]) : 0;
    s.phaseFrame2 = record.phaseFrame[1] != 0 ? WholeFrames(record.phaseFrame[1]) : s.endFrame;
    s.phaseFrame3 = record.phaseFrame[2] != 0 ? WholeFrames(record.phaseFrame[2]) : s.endFrame;
    s.status = byFlow ? kStatusFlowSelected : kStatusSelected;
    s.previousStatus = 0;
    s.statusRisen = s.status;
    s.statusFallen = 0;
    s.loopCount = 0;
    s.loops = (record.flags & kActionLoops) != 0 ? 1 : 0;
    // Called last, so the owner sees the new action complete. After a flow branch it sees frame 0,
    // because RunFlow writes the target frame only after this returns.
    if (s.owner != nullptr) s.owner->OnActionSelected();
}

void Engine::SetPhaseBit() {
    EngineState& s = state_;
    s.status &= ~(kStatusBeforePhase1 | kStatusPhase1 | kStatusPhase2 | kStatusPhase3);
    // Tested from the last phase down, so exactly one case applies and phases that share a start
    // frame resolve to the later one.
    if (s.frame >= s.phaseFrame3)
        s.status |= kStatusPhase3;
    else if (s.frame >= s.phaseFrame2)
        s.status |= kStatusPhase2;
    else if (s.frame >= s.phaseFrame1)
        s.status |= kStatusPhase1;
    else
        s.status |= kStatusBeforePhase1;
}

// Each turn scans the current pass for flow, speed and opponent commands, then moves at most to
// the next integer frame, so none of those frames is missed. A branch or a wrap opens a new pass
// record. The final-frame commands run once at the end, and DispatchEvents must follow to deliver
// the events of the recorded passes.
void Engine::Update(int32_t step) {
    EngineState& s = state_;
    s.previousStatus = s.status;
    if (s.script == nullptr || s.owner == nullptr || s.actionFile == nullptr) return;
    float frame = FixedToFloat(s.frame);
    float previous = FixedToFloat(s.previousFrame);
    float rest = FixedToFloat(step);
    s.status &= ~(kStatusSelected | kStatusEnded | kStatusWrapped | kStatusBeforePhase1 |
                  kStatusPhase1 | kStatusPhase2 | kStatusPhase3);
    s.passCount = 0;
    int32_t current = 0;
    // The previous frame is the one the last DispatchEvents closed with, so this pass spans
    // everything since then.
    s.passes[0] = {s.script, s.frame, s.previousFrame};
    int32_t steps = 0;
    for (;;) {
        const int32_t result = Scan(s.passes[current], kSteppingTypes, false);
        if (result == kFlowBranched) {
            // The rest of the step is dropped: the new pass starts where the branch put it.
            frame = FixedToFloat(s.frame);
            previous = FixedToFloat(s.previousFrame);
            rest = 0.0f;
            // The branch may have found no action to select, or a handler may have detached the
            // owner.
            if (s.script == nullptr || s.owner == nullptr) break;
            // With the records used up, the branch target takes over the last one and the loop
            // ends. This also bounds actions that keep branching to one another.
            if (current + 1 == kMaxPasses) {
                s.passes[current] = {s.script, s.frame, s.previousFrame};
                break;
            }
            s.passes[++current] = {s.script, s.frame, s.previousFrame};
            continue;
        }
        if (result == kFlowHeld) {
            // RunFlow left previousFrame one tick before the held frame. Resting there makes the
            // next update reach that frame again and test the condition again: a hold at frame 5
            // stores 0x4FFFF.
            frame = previous = FixedToFloat(s.previousFrame);
            break;
        }
        // Read after the scan, so a speed command on this frame already governs the advance out of
        // it.
        const float speed = FixedToFloat(s.speed);
        if (rest <= 0.0f || speed <= 0.0f || (s.stepLimit > 0 && steps >= s.stepLimit)) break;
        ++steps;
        Advance(frame, rest, speed);
        // Only the frame moves; the pass keeps its previous frame and so covers the whole stretch
        // walked.
        s.passes[current].frame = FloatToFixed(frame);
        const float end = FixedToFloat(s.endFrame);
        if (frame < end) continue;
        if (s.loops != 0) {
            s.status |= kStatusWrapped;
            // What is left of the step carries on in the new pass. Its previous frame of -1 lets
            // events at frame 0 fire again on every round.
            frame = frame - end;
            ++s.loopCount;
            previous = -1.0f;
            const PassRecord wrapped{s.script, FloatToFixed(frame), FloatToFixed(-1.0f)};
            if (current + 1 == kMaxPasses) {
                s.passes[current] = wrapped;
                break;
            }
            s.passes[++current] = wrapped;
            continue;
        }
        s.status |= kStatusEnded;
        // The action rests on its last frame, 9 for an end of 10, but never behind the previous
        // frame. Later updates arrive at the same 9 again.
        frame = end - 1.0f > previous ? end - 1.0f : previous;
        s.passes[current].frame = FloatToFixed(frame);
        break;
    }
    s.passCount = current + 1;
    s.frame = FloatToFixed(frame);
    s.previousFrame = FloatToFixed(previous);
    SetPhaseBit();
    // Nothing moved: a held flow, an ended action at rest or a zero speed. The risen and fallen
    // bits keep their old values, and no final-frame command is delivered.
    if (s.frame == s.previousFrame) return;
    s.statusRisen = s.status & ~s.previousStatus;
    s.statusFallen = s.previousStatus & ~s.status;
    // Comes before the final scan, so whatever the owner prepares for the frame is ready when its
    // commands arrive. The owner is tested again because handlers have run since the top.
    if (s.owner != nullptr) s.owner->OnFrameAdvanced();
    Scan(s.passes[current], kFinalFrameTypes, false);
}

// Call once after each Update. The pass records stay in place, so a second call would deliver the
// same events again, while another Update first would overwrite them.
void Engine::DispatchEvents() {
    EngineState& s = state_;
    if (s.script == nullptr || s.owner == nullptr || s.actionFile == nullptr) return;
    // A result that stops one pass record goes on with the next.
    for (int32_t i = 0; i < s.passCount && i < kMaxPasses; ++i)
        Scan(s.passes[i], kEventTypes, true);
    s.previousFrame = s.frame;
}

// The pass is taken by value, and its own script supplies the tables. A handler that selects
// another action or rewrites the records does not change what this scan walks.
int32_t Engine::Scan(PassRecord pass, uint32_t typeMask, bool crossing) {
    if (pass.script == nullptr) return kScanContinue;
    const int32_t c = IntegerPart(pass.frame);
    const int32_t p = IntegerPart(pass.previousFrame);
    const CommandTables tables = GetCommandTables(pass.script);
    for (uint32_t i = 0; i < tables.count; ++i) {
        const CommandList list = GetCommandList(tables.At(i));
        if (list.count == 0 || (typeMask & TypeBit(list.type)) == 0) continue;
        for (uint32_t k = 0; k < list.count; ++k) {
            const FrameRange range = list.Range(k);
            if (!(crossing ? Crosses(range, c, p) : InRange(range, c))) continue;
            // Tested for each command, since the one before may have detached the owner.
            if (state_.owner == nullptr) return kScanContinue;
            const int32_t result = Deliver(pass, list.type, list.Record(k), k, range.start);
            // Commands later in table order are not delivered for this pass.
            if (result != kScanContinue) return result;
        }
    }
    return kScanContinue;
}

int32_t Engine::Deliver(const PassRecord& pass, uint16_t type, const uint8_t* at, uint32_t index,
                        uint32_t rangeStart) {
    Actor* owner = state_.owner;
    // Action 1 with index 0 gives 0x10000, action 0 with index 1 gives 1. AddBox finds a command's
    // existing box by this key.
    const auto key = static_cast<int32_t>((static_cast<uint32_t>(state_.action) << 16) | index);
    // Frames elapsed since the range began, for animation and blend commands.
    const int64_t elapsed = int64_t{state_.frame} - int64_t{rangeStart} * kOneFrame;
    switch (type) {
        case kCommandFlow:
            return RunFlow(pass, ReadRecord<FlowRecord>(at));
        case kCommandAnimation: {
            const auto record = ReadRecord<AnimationRecord>(at);
            int64_t t = elapsed;
            const int64_t first = int64_t{record.firstFrame} * kOneFrame;
            int64_t last = int64_t{record.endFrame} * kOneFrame;
            // At least one frame long, which also keeps the loop's division below away from zero.
            if (last < first + kOneFrame) last = first + kOneFrame;
            if ((record.flags & kAnimationLoops) != 0) {
                const int64_t length = last - first;
                // The count of whole loops in 16.16, fraction cut off. With 10 frames and 23
                // elapsed it is 2, and 2 x 10 is taken off, leaving 3.
                const int64_t whole = ((t * kOneFrame) / length) & ~int64_t{0xFFFF};
                t -= (whole * length) >> 16;
            }
            // Stops at the start of the last frame: a 10-frame animation after 14 frames without
            // looping shows frame 9. A looping one likewise stays at 9 between 9 and 10.
            const int64_t value = first + t < last - kOneFrame ? first + t : last - kOneFrame;
            return owner->ApplyAnimationCommand(record, Fixed64ToFloat(value));
        }
        case kCommandBlend: {
            const auto record = ReadRecord<BlendRecord>(at);
            // The scan delivers only from the range start on, so the elapsed time is never far
            // below 0; bounding it keeps the product inside 64 bits whatever a handler did to
            // the frame.
            const int64_t t = elapsed < INT32_MIN ? INT32_MIN : elapsed;
            float weights[6];
            for (int i = 0; i < 6; ++i) {
                // A rate per frame times the elapsed frames, both in 16.16, so the shift restores
                // the scale: 0.25 after 2 frames gives 0.5. From 4 frames on the clamp holds it at
                // 1.
                const int64_t weight = (int64_t{FloatToFixed(record.rates[i])} * t) >> 16;
                const float w = Fixed64ToFloat(weight);
                weights[i] = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
            }
            return owner->ApplyBlendCommand(record, weights, Fixed64ToFloat(t));
        }
        case kCommandScriptFlags:
            return owner->ApplyScriptFlagsCommand(ReadRecord<ScriptFlagsRecord>(at));
        case kCommandSpeed: {
            const auto record = ReadRecord<SpeedRecord>(at);
            owner->ApplySpeedCommand(record);
            // Written after the owner's handler, so the record's speed wins over one the handler
            // may have set.
            state_.speed = FloatToFixed(record.speed);
            return kScanContinue;
        }
        case kCommandPhysics:
            return owner->ApplyPhysicsCommand(ReadRecord<PhysicsRecord>(at));
        case kCommandEffect:
            return owner->ApplyEffectCommand(ReadRecord<EffectRecord>(at), key);
        case kCommandBox:
            return owner->ApplyBoxCommand(ReadRecord<BoxRecord>(at), key);
        case kCommandStateFlags:
            return owner->ApplyStateFlagsCommand(ReadRecord<StateFlagsRecord>(at), key);
        case kCommandKeyed:
            return owner->ApplyKeyedCommand(ReadRecord<KeyedRecord>(at), key);
        case kCommandScriptEvent:
            return owner->OnScriptEvent(ReadRecord<ScriptEventRecord>(at));
        case kCommandOpponent:
            owner->ApplyOpponentCommand(ReadRecord<OpponentRecord>(at));
            return kScanContinue;
        case kCommandCompactEvent: {
            const auto compact = ReadRecord<CompactEventRecord>(at);
            // An unknown shape is skipped, which also keeps the table index in range.
            if (compact.shape < 0 || compact.shape >= kCompactShapeCount) return kScanContinue;
            // Starts all zero, so fields not set here read as 0. Group 2 with number 15 gives
            // argument 2015; a negative number is passed on unchanged and the group is ignored.
            ScriptEventRecord event{};
            event.category = kCompactShapes[compact.shape][0];
            event.kind = static_cast<uint16_t>(kCompactShapes[compact.shape][1]);
            // Group x 1000 + number wraps like the 32-bit words it is made of.
            event.argument[0] =
                compact.number >= 0
                    ? static_cast<int32_t>(static_cast<uint32_t>(compact.group) * 1000u +
                                           static_cast<uint32_t>(compact.number))
                    : compact.number;
            event.argument[1] = compact.value[0];
            event.argument[2] = compact.value[1];
            return owner->OnScriptEvent(event);
        }
        default:
            return kScanContinue;
    }
}

int32_t Engine::RunFlow(const PassRecord& pass, const FlowRecord& record) {
    EngineState& s = state_;
    if (s.owner->CheckActionCondition(record.condition) == 0) return kScanContinue;
    // A negative action means the current one, a negative frame the frame the pass is on.
    const int32_t targetAction = record.targetAction < 0 ? s.action : record.targetAction;
    int32_t target = record.targetFrame < 0 ? pass.frame : WholeFrames(record.targetFrame);
    int32_t result = kFlowBranched;
    if (targetAction != s.action) {
        // Select sets the frame to 0, so the target frame is written after it. It also applies
        // when Select fell back to action 0.
        Select(targetAction, true);
    } else if (IntegerPart(target) == IntegerPart(pass.frame)) {
        target &= ~0xFFFF;
        result = kFlowHeld;
    }
    s.frame = target;
    // For target frame 12 this is 0xBFFFF, whose integer part is 11, so one-frame events at 12
    // still fire after the jump.
    s.previousFrame = static_cast<int32_t>(static_cast<uint32_t>(target) - 1u);  // one tick before
    return result;
}

// Reads the speed without delivering anything to the owner. The last matching command in table
// order wins, as in a real scan; without a match the given speed is returned.
int32_t Engine::SpeedAt(const uint8_t* script, int32_t frame, int32_t speed) const {
    const CommandTables tables = GetCommandTables(script);
    for (uint32_t i = 0; i < tables.count; ++i) {
        const CommandList list = GetCommandList(tables.At(i));
        if (list.type != kCommandSpeed) continue;
        for (uint32_t k = 0; k < list.count; ++k)
            if (InRange(list.Range(k), frame))
                speed = FloatToFixed(ReadRecord<SpeedRecord>(list.Record(k)).speed);
    }
    return speed;
}

// Plays the updates forward on local copies and leaves the engine state unchanged. Loops and flow
// commands make the path depend on more than the frame, so it gives no answer for them.
int32_t Engine::CountUpdatesToPhase3(int32_t step, int32_t fromFrame) {
    const EngineState& s = state_;
    if (s.script == nullptr) return 0;
    if (s.loops != 0) return kCannotTell;
    const CommandTables tables = GetCommandTables(s.script);
    for (uint32_t i = 0; i < tables.count; ++i)
        if (ReadRecord<CommandTableRecord>(tables.At(i)).type == kCommandFlow) return kCannotTell;
    if (step <= 0) return 0;
    float frame = FixedToFloat(fromFrame < 0 ? s.frame : fromFrame);
    const float fullStep = FixedToFloat(step);
    const auto arrived = [&] { return FloatToFixed(frame) >= s.phaseFrame3; };
    if (arrived()) return 0;
    int32_t speed = s.speed;
    // The speed commands of one integer frame always leave the same speed: scan each once.
    int32_t scannedFrame = 0;
    bool scanned = false;
    int32_t count = 0;
    for (;;) {
        float rest = fullStep;
        for (;;) {
            const int32_t whole = IntegerPart(FloatToFixed(frame));
            if (!scanned || whole != scannedFrame) {
                speed = SpeedAt(s.script, whole, speed);
                scannedFrame = whole;
                scanned = true;
            }
            const float v = FixedToFloat(speed);
            // A stopped action never arrives; the answer is the number of updates finished so far.
            if (v <= 0.0f) return count;
            Advance(frame, rest, v);
            // An update ends when its step is used up, inside a frame or on a boundary.
            const bool ended = rest <= 0.0f;
            // Only finished updates count. With speed 1 from frame 0 and phase 3 at 5, a step of 1
            // gives 5; a step of 2 gives 2, as the third update arrives with step left over.
            if (ended) ++count;
            if (arrived()) return count;
            if (ended) break;
        }
        if (count > kPhase3SimulationLimit) return kCannotTell;
    }
}

// Walks the coming step ahead and lowers *limit, counted in advances like Update's steps, so that
// the update stops before it would jump over a final-frame command. The caller's value stays when
// nothing would be skipped.
void Engine::LimitStepsBeforeSkip(int32_t step, int32_t* limit) {
    EngineState& s = state_;
    s.passes[0] = {s.script, s.frame, s.previousFrame};
    // With no passes on record, DispatchEvents delivers nothing until the next Update.
    s.passCount = 0;
    if (s.script == nullptr || limit == nullptr) return;
    const CommandTables tables = GetCommandTables(s.script);
    const int32_t delivered = IntegerPart(s.previousFrame);
    // Whether some command of the final-frame types lies wholly after the last delivered frame
    // and at or before `whole`: an update landing there would never deliver it.
    const auto skipsRange = [&](int32_t whole) {
        // Nothing has been delivered yet in this action, so nothing counts as skipped.
        if (delivered < 0) return false;
        for (uint32_t i = 0; i < tables.count; ++i) {
            const CommandList list = GetCommandList(tables.At(i));
            if (list.count == 0 || (kFinalFrameTypes & TypeBit(list.type)) == 0) continue;
            for (uint32_t k = 0; k < list.count; ++k) {
                const FrameRange range = list.Range(k);
                if (delivered < range.start && whole >= range.end) return true;
            }
        }
        return false;
    };
    float frame = FixedToFloat(s.frame);
    float rest = FixedToFloat(step);
    const float end = FixedToFloat(s.endFrame);
    int32_t speed = s.speed;
    int32_t advances = 0;
    // Every advance but the last reaches a new integer frame; the scans of one frame always
    // answer the same, so each frame is scanned once.
    int32_t scannedFrame = 0;
    bool scanned = false;
    while (rest > 0.0f) {
        const int32_t whole = IntegerPart(FloatToFixed(frame));
        if (!scanned || whole != scannedFrame) {
            scanned = true;
            scannedFrame = whole;
            if (advances > 0 && skipsRange(whole)) {
                // With frame 3 delivered and a range of 5 to 6, the third advance reaches 6 and
                // the limit becomes 2, which ends the update on frame 5.
                if (advances - 1 < *limit) *limit = advances - 1;
                return;
            }
            for (uint32_t i = 0; i < tables.count; ++i) {
                const CommandList list = GetCommandList(tables.At(i));
                if (list.type != kCommandSpeed) continue;
                // Crosses compares with the last delivered frame, so a one-frame speed command
                // already delivered is not applied again; its effect is already in the starting
                // speed.
                for (uint32_t k = 0; k < list.count; ++k)
                    if (Crosses(list.Range(k), whole, delivered))
                        speed = FloatToFixed(ReadRecord<SpeedRecord>(list.Record(k)).speed);
            }
        }
        const float v = FixedToFloat(speed);
        if (v <= 0.0f) return;
        ++advances;
        Advance(frame, rest, v);
        if (s.loops == 0 && frame >= end) return;
    }
}

int32_t Engine::SaveMemento(Game::Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    // Copies the whole state, pass records included. The script, file and owner are kept as plain
    // pointers, so they must still exist when the state is restored.
    static_cast<Memento*>(memento)->state = state_;
    return 1;
}

int32_t Engine::RestoreMemento(Game::Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    // Replaces everything at once, owner and action file included, without calling the owner's
    // selection handler.
    state_ = static_cast<Memento*>(memento)->state;
    return 1;
}

}  // namespace Prelk::Game::Battle::Action
