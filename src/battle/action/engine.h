// The action engine: plays one action of an action script file at a time for its owner actor.
// It advances a fractional 16.16 frame by a speed on every update, obeys flow commands that
// branch or hold, reports the phase of the action and whether it ended or looped, and hands
// every other command to the owner on the frames its ranges cover. It knows nothing of what
// those commands mean.
#pragma once

#include <cstdint>
#include <new>

#include "battle/action/action_file.h"
#include "battle/base/memento.h"

namespace Prelk::Game::Battle::Action {

class Actor;

// Status bits.
inline constexpr uint32_t kStatusSelected = 0x01;      // selected by SetAction from outside
inline constexpr uint32_t kStatusEnded = 0x02;         // reached its end without looping
inline constexpr uint32_t kStatusWrapped = 0x04;       // looped in the last update
inline constexpr uint32_t kStatusFlowSelected = 0x08;  // selected by a flow command
inline constexpr uint32_t kStatusBeforePhase1 = 0x10;
inline constexpr uint32_t kStatusPhase1 = 0x20;
inline constexpr uint32_t kStatusPhase2 = 0x40;
inline constexpr uint32_t kStatusPhase3 = 0x80;

// Owner handlers answer this to let a scan go on; any other value ends it.
inline constexpr int32_t kScanContinue = 2;

// An update writes at most this many pass records; a branch or wrap that would need another
// ends the update with the frame it set, so branch loops and zero-length looping actions end.
inline constexpr int32_t kMaxPasses = 8;

// `CountUpdatesToPhase3` answers this when it cannot tell (a looping action, flow tables, or no
// arrival within kPhase3SimulationLimit updates).
inline constexpr int32_t kCannotTell = 1000;
inline constexpr int32_t kPhase3SimulationLimit = 1 << 20;

// One stretch of frames an update went through: a branch or a wrap starts a new one.
struct PassRecord {
    const uint8_t* script = nullptr;
    int32_t frame = 0;          // 16.16
    int32_t previousFrame = 0;  // 16.16

    friend bool operator==(const PassRecord&, const PassRecord&) = default;
};

class IEngine {
public:
    // Keeps or brings back the engine under a key in its own one-slot store; 0 when nothing is
    // stored under the key or the store could not be made.
    virtual int32_t StoreMemento(const GameMementoKey& key) = 0;
    virtual int32_t RestoreMemento(const GameMementoKey& key) = 0;
    virtual void Delete() = 0;
    virtual void Init(const ActionFile* file, Actor* owner) = 0;
    // Unbinds file and owner before the file goes.
    virtual void Detach() = 0;
    virtual void Update(int32_t step) = 0;
    virtual void DispatchEvents() = 0;
    virtual const ActionFile* GetActionFile() const = 0;
    virtual void SetActionFile(const ActionFile* file) = 0;
    virtual Actor* GetOwner() const = 0;
    // Also picks the table: 1 for an owner of actor type 2 (a projectile), else 0.
    virtual void SetOwner(Actor* owner) = 0;
    virtual int32_t GetTableIndex() const = 0;
    virtual int32_t GetAction() const = 0;
    // An absent id selects action 0 (and reports 0); without action 0 no script is selected.
    virtual void SetAction(int32_t id) = 0;
    // 16.16 values.
    virtual int32_t GetFrame() const = 0;
    virtual int32_t GetPreviousFrame() const = 0;
    virtual void SetFrame(int32_t frame, int32_t previousFrame) = 0;
    virtual int32_t GetSpeed() const = 0;
    virtual void SetSpeed(int32_t speed) = 0;
    virtual uint32_t GetActionFlags() const = 0;
    virtual int32_t GetActionValue1() const = 0;
    virtual int32_t GetActionValue2() const = 0;
    virtual int32_t GetActionValue3() const = 0;
    virtual int32_t GetPhaseFrame1() const = 0;
    virtual int32_t GetPhaseFrame2() const = 0;
    virtual int32_t GetPhaseFrame3() const = 0;
    virtual int32_t GetEndFrame() const = 0;
    virtual uint32_t GetStatus() const = 0;
    virtual uint32_t GetStatusRisen() const = 0;
    virtual uint32_t GetStatusFallen() const = 0;
    virtual int32_t GetLoopCount() const = 0;
    // How many updates of `step` (16.16) from `fromFrame` (negative: the present frame) until
    // the frame reaches phase frame 3; kCannotTell for looping actions or actions with flow
    // tables, 0 for a step of 0 or less.
    virtual int32_t CountUpdatesToPhase3(int32_t step, int32_t fromFrame) = 0;
    virtual bool HasEnded() const = 0;
    virtual bool HasAction(int32_t id) const = 0;
    // Lowers `limit` so that an update of `step` does not pass over a whole command range.
    virtual void LimitStepsBeforeSkip(int32_t step, int32_t* limit) = 0;
    virtual void SetStepLimit(int32_t limit, int32_t value) = 0;

protected:
    virtual ~IEngine() = default;
};

// Everything an engine is, and what its snapshot copies.
struct EngineState {
    const ActionFile* actionFile = nullptr;
    const uint8_t* script = nullptr;
    Actor* owner = nullptr;
    int32_t tableIndex = -1;
    int32_t action = -1;
    int32_t frame = 0;
    int32_t previousFrame = 0;  // events are delivered up to here
    int32_t endFrame = 0;
    int32_t phaseFrame1 = 0;
    int32_t phaseFrame2 = 0;
    int32_t phaseFrame3 = 0;
    PassRecord passes[kMaxPasses];
    int32_t passCount = 0;
    int32_t speed = 0;
    uint32_t status = 0;
    uint32_t previousStatus = 0;
    uint32_t statusRisen = 0;
    uint32_t statusFallen = 0;
    int32_t loopCount = 0;
    int32_t loops = 0;
    int32_t stepValue = 0;
    int32_t stepLimit = 0;

    friend bool operator==(const EngineState&, const EngineState&) = default;
};

class Engine final : public IEngine, public IMementoable {
public:
    class Memento : public Game::Memento {
    public:
        EngineState state;
    };

    Engine() = default;
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int32_t StoreMemento(const GameMementoKey& key) override;
    int32_t RestoreMemento(const GameMementoKey& key) override;
    void Delete() override { delete this; }
    void Init(const ActionFile* file, Actor* owner) override;
    void Detach() override;
    void Update(int32_t step) override;
    void DispatchEvents() override;
    const ActionFile* GetActionFile() const override { return state_.actionFile; }
    void SetActionFile(const ActionFile* file) override { state_.actionFile = file; }
    Actor* GetOwner() const override { return state_.owner; }
    void SetOwner(Actor* owner) override;
    int32_t GetTableIndex() const override { return state_.tableIndex; }
    int32_t GetAction() const override { return state_.action; }
    void SetAction(int32_t id) override { Select(id, false); }
    int32_t GetFrame() const override { return state_.frame; }
    int32_t GetPreviousFrame() const override { return state_.previousFrame; }
    void SetFrame(int32_t frame, int32_t previousFrame) override;
    int32_t GetSpeed() const override { return state_.speed; }
    void SetSpeed(int32_t speed) override { state_.speed = speed; }
    uint32_t GetActionFlags() const override;
    int32_t GetActionValue1() const override;
    int32_t GetActionValue2() const override;
    int32_t GetActionValue3() const override;
    int32_t GetPhaseFrame1() const override { return state_.phaseFrame1; }
    int32_t GetPhaseFrame2() const override { return state_.phaseFrame2; }
    int32_t GetPhaseFrame3() const override { return state_.phaseFrame3; }
    int32_t GetEndFrame() const override { return state_.endFrame; }
    uint32_t GetStatus() const override { return state_.status; }
    uint32_t GetStatusRisen() const override { return state_.statusRisen; }
    uint32_t GetStatusFallen() const override { return state_.statusFallen; }
    int32_t GetLoopCount() const override { return state_.loopCount; }
    int32_t CountUpdatesToPhase3(int32_t step, int32_t fromFrame) override;
    bool HasEnded() const override { return (state_.status & kStatusEnded) != 0; }
    bool HasAction(int32_t id) const override;
    void LimitStepsBeforeSkip(int32_t step, int32_t* limit) override;
    void SetStepLimit(int32_t limit, int32_t value) override;

    // The pass records of the last update, for the owner's inspection.
    int32_t GetPassCount() const { return state_.passCount; }
    const PassRecord& GetPass(int32_t i) const { return state_.passes[i & (kMaxPasses - 1)]; }
    const uint8_t* GetScript() const { return state_.script; }
    const EngineState& GetState() const { return state_; }

    // IMementoable: a fixed-size copy of the state.
    uint32_t GetMementoSize() override { return sizeof(Memento); }
    void ConstructMemento(void* memory) override { new (memory) Memento(); }
    void DestroyMemento(void* memory) override { static_cast<Memento*>(memory)->~Memento(); }
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

private:
    void Select(int32_t id, bool byFlow);
    // Walks the commands of one pass record (a copy: handlers may change the engine) whose
    // types are in `typeMask`; the first handler result other than kScanContinue ends the walk
    // and is returned.
    int32_t Scan(PassRecord pass, uint32_t typeMask, bool crossing);
    int32_t Deliver(const PassRecord& pass, uint16_t type, const uint8_t* record, uint32_t index,
                    uint32_t rangeStart);
    int32_t RunFlow(const PassRecord& pass, const FlowRecord& record);
    void SetPhaseBit();
    // The speed that the speed commands of a script leave at an integer frame (range rule).
    int32_t SpeedAt(const uint8_t* script, int32_t frame, int32_t speed) const;

    EngineState state_;
    MementoStore mementoStore_;
};

}  // namespace Prelk::Game::Battle::Action
