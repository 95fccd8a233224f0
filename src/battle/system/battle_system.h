// The battle system: the one running battle. It copies and completes the request's set-up, has
// the loaders load the data, creates the twelve units, runs them in the two battle task lists,
// begins rounds, drives the flow and the battle's time control, keeps the round and result
// records and takes everything down again. Every unit reaches its siblings and the battle's
// parameters through it. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"
#include "battle/base/memento.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/resource/load_request.h"
#include "battle/system/battle_pause.h"
#include "battle/system/battle_system_hosts.h"
#include "battle/system/flow.h"
#include "engine/em_random.h"
#include "input/pad_list.h"

namespace Prelk {

// Set while a battle (or a logo movie) frames the picture itself; the application then draws
// no letterbox.
extern uint8_t SceneFramingFlag;

namespace Eva {
class EmTaskList;
class EmTaskHandle;
}  // namespace Eva

namespace Game {
class Request;
}

namespace Game::Battle {

class IUnit;
class IMessageReceivable;
class MessageHub;
class GameManager;
class ModeRuleWrapper;
class ISceneContext;
namespace Chara {
class IActor;
class IUnit;
}
namespace Camera {
struct State;
}

using RecordCallback = void (*)(int32_t, int32_t);

// Life-cycle states.
inline constexpr int32_t kSystemIdle = 0;
inline constexpr int32_t kSystemSetUp = 1;
inline constexpr int32_t kSystemLoading = 2;
inline constexpr int32_t kSystemLoaded = 3;
inline constexpr int32_t kSystemRunning = 5;
inline constexpr int32_t kSystemFinished = 6;
inline constexpr int32_t kSystemStopped = 7;

// Unit phases while loading.
inline constexpr int32_t kPhaseWaitData = 2;
inline constexpr int32_t kPhaseBind = 3;
inline constexpr int32_t kPhaseWaitUnits = 5;
inline constexpr int32_t kPhaseDone = 6;


// Battle tasks: the groups the battle kills and halts, the flag of tasks that halt with the
// battle, of render tasks that pause during a round's finish effect, and the system tasks' own.
inline constexpr uint32_t kBattleTaskGroups = 0x37FF;
inline constexpr uint32_t kSystemTaskGroup = 0x1;
inline constexpr uint32_t kTaskFlagHalts = 0x1;
inline constexpr uint32_t kTaskFlagFinishPause = 0x2;
inline constexpr uint32_t kTaskFlagSystem = 0x100;
inline constexpr uint32_t kUnitTaskFlags = 0xFF00;

inline constexpr uint32_t kDisplayMaskDefault = 0x1110F;
inline constexpr int32_t kJobWorkerCount = 2;
inline constexpr float kNoKeptGameSpeed = 12345.0f;

// A failed load request: its kind (0 common, 1 fighter, 2 stage, 3 whole set-up) and the
// loader's error code; code 0 while nothing failed. `files` names the files the resource thread
// reported as failed by then ("path: reason", "; " between them), empty when none was.
struct LoadError {
    int32_t kind = -1;
    int32_t code = 0;
    std::string files;
};
// What failed, in one line for a person: "the <kind> data (error <code>): <files>".
std::string DescribeLoadError(const LoadError& error);

// What a rematch changes: the scene's context object, the pair and the main side's value 22.
struct RestartRecord {
    ISceneContext* context = nullptr;
    int32_t pair[2] = {0, 0};
    int32_t sideParam22 = 0;
};

// The depth-of-field range of a special introduction: from the camera's eye and target and the
// visible fighters' reference points (those in front of the eye count); beyond 20 the default
// range without depth of field.
struct FocusRange {
    float nearPlane = 0.1f;
    float farPlane = 20.0f;
    bool enabled = false;
};
FocusRange IntroductionFocusRange(const float* eye, const float* target, const float (*points)[3],
                                  int32_t count);

class System final : public IMementoable, public ISystem {
public:
    static System* GetInstance();

    // The units' creators, by unit index; null restores the built-in one. A creator that
    // returns null leaves the battle without that unit.
    using UnitCreator = IUnit* (*)();
    static void SetUnitCreator(int32_t index, UnitCreator creator);
    // The job workers the next battle starts (0: every job runs on the main thread); a negative
    // count restores the default of two.
    static void SetJobWorkerCount(int32_t count);

    ~System() override;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // ---- Life cycle ----
    // Once per program: loaders, resource manager, replay system, a full reset, resident data,
    // render parameters, the hatching texture. The first error of the loaders or the replay
    // system is returned.
    int32_t Initialize();
    // Tears a battle down, then releases what Initialize started; harmless when nothing was
    // started.
    void Shutdown();
    bool IsInitialized() const { return initialized_; }
    // Takes the request (which must outlive the battle); the mode-rule wrapper, or null when
    // the request could not be requested or the heap has no room.
    ModeRuleWrapper* Setup(Request* request);
    // Polled every frame until true. A failed load request is reported by GetLoadError.
    bool Load();
    const LoadError& GetLoadError() const { return loadError_; }
    bool IsLoadFailed() const { return loadError_.code != 0; }
    void Start();
    bool IsFinished() const { return state_ == kSystemFinished; }
    void Stop();
    void Teardown();
    void PrepareUnitsExit();
    bool AreUnitsExitReady();
    // A rematch without loading; the record may be null.
    void Restart(const RestartRecord* record, bool reseed);
    void FadeOutBattleSound(float frames);
    void Update();
    // Not 0 when the pause menu suspends the battle's rendering.
    int32_t Render();
    // The flow's end of the battle: the result code, then life-cycle state 6.
    void Finish(int32_t resultCode);

    int32_t GetLifeCycleState() const { return state_; }
    // Set while a scene shows its result over the battle (the benchmark's result screen).
    void SetResultBackdrop(int32_t on) { resultBackdrop_ = on; }
    int32_t GetResultBackdrop() const { return resultBackdrop_; }
    // How many of the flow's and the time stop's bounded waits gave up since the set-up.
    int32_t GetBoundedWaitCount() const { return boundedWaits_; }
    int32_t GetUnitPhase() const { return unitPhase_; }

    // ---- Messages ----
    void Broadcast(const Message& message) override;
    void AddReceiver(IMessageReceivable* receiver) override;
    void RemoveReceiver(IMessageReceivable* receiver) override;
    // A receiver outside the battle (the application's console) that hears the messages of
    // every battle after the units do; null removes it. It must not change the battle.
    void SetWatcher(IMessageReceivable* watcher);

    // ---- Results ----
    int32_t GetResultCode() const { return resultCode_; }
    const BattleResult* GetResult() const override { return &result_; }
    const BattleResultSide* GetPlayerResult(int32_t side) const;
    IUnit* GetUnit(int32_t index) const override;
    RoundRecord* GetRoundRecord() override { return &roundRecord_; }
    const RoundSideRecord* GetSideRoundRecord(int32_t side) const override;

    // ---- Set-up ----
    // The working copy every unit reads.
    const BattleSetup* GetSetup() const override { return &working_; }
    // The requested copy (changed by set-up adjustments, training settings and Restart).
    const BattleSetup* GetRequestedSetup() const { return &requested_; }
    // Null without a set-up or for a side outside 0..1.
    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override;
    const BattleRule* GetRule() const override;
    int32_t GetBattleKind() const override;  // -1 without a set-up
    int32_t IsOnlineBattle() const { return working_.Block.Rule.OnlineBattle; }
    int32_t GetTrainingSource() const { return working_.Block.Rule.TrainingSource; }
    int32_t GetMainPlayer() const;  // 0 without a set-up
    int32_t GetActiveMainPlayer() const;
    int32_t GetRuleParam15() const;  // 0 without a set-up
    // Copies the requested copy over the working copy and sets the start values (see the .cpp).
    void RefreshWorkingSetup();

    // ---- Flow ----
    int32_t GetFlowState() const override { return flow_.GetState(); }
    int32_t GetPreviousFlowState() const { return flow_.GetPreviousState(); }
    // Every receiver hears of the new state before its entry work.
    void ChangeFlowState(int32_t state);
    const Flow& GetFlow() const { return flow_; }

    // ---- Time control (16.16, and as floats) ----
    // The application's per-frame step (1.0 = one 60 Hz frame), written before the battle
    // updates.
    void SetFrameStep(int32_t step) override { globalScale_ = step; }
    int32_t GetFrameStep() const override { return globalScale_; }
    int32_t GetTimeScale() const override { return globalScale_; }
    int32_t GetFlowTimeScale() const;
    // Side 0 or 1, or -1 for the world. 0 while time is stopped.
    int32_t GetSideTimeScale(int32_t side) const override;
    float GetTimeScaleFloat() const override { return FixedToFloat(GetTimeScale()); }
    float GetFlowTimeScaleFloat() const { return FixedToFloat(GetFlowTimeScale()); }
    float GetSideTimeScaleFloat(int32_t side) const override { return FixedToFloat(GetSideTimeScale(side)); }
    int32_t GetSpeedFactor() const { return speedFactor_; }
    // Set by the flow while a decided round is shown: 0, 0.25 or 1.0.
    void SetFinishFactor(int32_t factor) { finishFactor_ = factor; }
    bool BeginSlowMotion(int32_t side, int32_t numerator, int32_t denominator) override;
    bool EndSlowMotion(int32_t side) override;
    bool IsSlowMotion() const override { return slowSides_ != 0; }
    bool IsSideSlowMotion(int32_t side) const override;
    int32_t GetSlowMotionElapsed() const override { return slowRamp_; }
    int32_t GetSlowMotionStep() const { return slowStep_; }
    bool MarkSlowMotion(int32_t side) override;
    bool UnmarkSlowMotion(int32_t side) override;
    bool IsAnySlowMotionMarked() const { return slowMarks_ != 0; }
    bool IsSlowMotionMarked(int32_t side) const override;
    void BeginTimeStop(bool focus);
    void EndTimeStop();
    bool IsTimeStopped() const { return timeStopped_; }
    bool IsTimeStopPending() const { return timeStopPending_; }
    // The flow's request: once the side's fighter ends its scripted action, time stops.
    void RequestTimeStop(bool focus, int32_t side);
    float GetFadeLevel() const override { return fadeA_ * fadeB_; }
    float GetFadeA() const { return fadeA_; }
    float GetFadeB() const { return fadeB_; }
    void SetFadeA(float level) override;
    void SetFadeB(float level);

    // ---- Random source (also the game manager's) ----
    Eva::EmRandom* GetRandom() override { return &random_; }

    // ---- Units and lists ----
    Eva::EmTaskList* GetTaskList(int32_t index) const override;  // 0 update, 1 render
    GameManager* GetGameManager() const override { return gameManager_; }
    const Camera::State* GetCameraState() const;
    int32_t GetLightState() const;
    Chara::IActor* GetActor(int32_t side) const override;
    int32_t GetPlayerCount() const override { return playerCount_; }
    // (n + turn offset) modulo the player count.
    int32_t GetSideInOrder(int32_t n) const override;
    int32_t GetTurnOffset() const { return turnOffset_; }

    // Focus points (x, y, z, w): stageFocus, its previous-frame copy, cameraAnchor, its copy.
    float* GetStageFocus() override { return focus_[0]; }
    float* GetPreviousStageFocus() override { return focus_[1]; }
    float* GetCameraAnchor() override { return focus_[2]; }
    float* GetPreviousCameraAnchor() override { return focus_[3]; }
    // The point actors' relative positions are measured from (x, y, z, w).
    const float* GetOriginVector() const override { return originVector_; }
    void SetOriginVector(const float* v) {
        for (int i = 0; i < 4; ++i) originVector_[i] = v[i];
    }

    bool IsEnding() const { return state_ == kSystemRunning || state_ == kSystemFinished; }
    bool CanFightersAct() const override { return fightersCanAct_ && oneShotHold_ == 0; }
    bool CanTimerRun() const override { return timerCanRun_; }
    void SetFlowControl(bool fightersAct, bool timerRuns);
    // Clears CanFightersAct for one frame.
    void RequestFighterHold() override { oneShotHold_ = 1; }

    bool TestDisplayMask(uint32_t bits) const { return (displayMask_ & bits) != 0; }
    void SetDisplayMask(uint32_t bits) override { displayMask_ |= bits; }
    void ClearDisplayMask(uint32_t bits) override { displayMask_ &= ~bits; }
    uint32_t GetDisplayMask() const override { return displayMask_; }

    bool TestStopFlags(uint32_t flags) const override { return (stopFlags_ & flags) != 0; }
    void SetStopFlags(uint32_t flags) override { stopFlags_ |= flags; }
    void ClearStopFlags(uint32_t flags) override { stopFlags_ &= ~flags; }
    uint32_t GetStopFlags() const { return stopFlags_; }

    bool CanPause() const;
    void AllowPause(uint32_t bits) { pausePermissions_ |= bits; }
    void DisallowPause(uint32_t bits) { pausePermissions_ &= ~bits; }
    // The side whose pause is open, -1 when none.
    int32_t GetPauseSide() const { return pause_.GetPauseSide(); }
    const BattlePause& GetPause() const { return pause_; }
    // The round-start notifications (the mode rule hears the battle runs; training settings
    // apply again) and the pause notifications (the battle stands still).
    void RoundStartNotifications();
    void PauseNotifications();

    // ---- Battle pads ----
    // Pads 0 and 1 (null above 1); a side's pad is the pad of its PadIndex.
    Pad::IPad* GetPad(int32_t index) override { return pads_.GetPad(index); }
    Pad::IPad* GetSidePad(int32_t side) override;
    Pad::PadList& GetPadList() { return pads_; }
    // The pad system the battle pads read (null: the process-wide one).
    void SetPadSystem(Pad::ISystem* system);

    // Bits the focus tracker reads and clears every frame.
    void SetFocusTrackerFlags(uint32_t bits) override { focusTrackerFlags_ |= bits; }
    uint32_t TakeFocusTrackerFlags() override;

    // ---- Settings ----
    // The side's behaviour setting, with the training settings in training battles; -1 for a
    // side outside the player count or an index above 42.
    int32_t GetPlayerSetting(int32_t side, int32_t index) const override;
    // The training (or trial) setting of that kind; -1 outside training and trials.
    int32_t GetModeSetting(int32_t kind) const override;
    // The fighters' set-up values (the gauge modes and percentages of the behaviour settings).
    int32_t GetPlayerSetupValue(int32_t side, int32_t index) const override {
        return GetPlayerSetting(side, index);
    }
    // Battle options the fighters read (option 4 at 1: recovering from dizziness does not
    // raise the stun maximum); 0 outside 0..7.
    int32_t GetOption(int32_t index) const override {
        return index >= 0 && index < 8 ? fighterOptions_[index] : 0;
    }
    void SetOption(int32_t index, int32_t value) {
        if (index >= 0 && index < 8) fighterOptions_[index] = value;
    }
    // The special option (option 5): on, a hit flagged 0x40 is scaled against an opponent whose
    // set-up marks it (finish selection 2 with control flag bit 0 or 2).
    int32_t GetSpecialOption() const override { return GetOption(5); }
    void SetSpecialOption(int32_t value) { SetOption(5, value); }
    // The per-player flag a finished move reads (a further statistic is counted against a
    // flagged opponent); false outside 0..1.
    bool GetPlayerFlag(int32_t side) const override {
        return side >= 0 && side < 2 && (playerFlags_ & (1u << side)) != 0;
    }
    void SetPlayerFlag(int32_t side, bool on) {
        if (side < 0 || side >= 2) return;
        playerFlags_ = on ? playerFlags_ | (1u << side) : playerFlags_ & ~(1u << side);
    }
    // The throw flag: while set, a throw that lands marks its owner's throw marker byte.
    bool IsThrowFlagSet() const override { return throwFlag_; }
    void SetThrowFlag(bool on) { throwFlag_ = on; }
    // The training option that makes the first hit on a side's fighter a counter hit.
    bool ForcesCounterHit(int32_t side) const override {
        return side >= 0 && side < 2 && (forcedCounterHits_ & (1u << side)) != 0;
    }
    void SetForcedCounterHit(int32_t side, bool on) {
        if (side < 0 || side >= 2) return;
        const uint32_t bit = 1u << side;
        forcedCounterHits_ = on ? forcedCounterHits_ | bit : forcedCounterHits_ & ~bit;
    }
    void ApplyTrainingSettings(bool refresh);
    bool ShouldDummyAct(int32_t side);

    RecordCallback GetRecordCallback() const { return recordCallback_; }
    void SetRecordCallback(RecordCallback callback) { recordCallback_ = callback; }

    // ---- Side groups (count, side by position or -1, membership for side 0 or 1) ----
    const SideGroup& GetPlayerSides() const { return groups_[0]; }
    const SideGroup& GetLocalSides() const override { return groups_[1]; }  // kinds 0 and 3
    const SideGroup& GetRemoteSides() const { return groups_[2]; }
    const SideGroup& GetComputerSides() const override { return groups_[3]; }
    const SideGroup& GetExtraBossSides() const { return groups_[4]; }
    // In a replay (ReplayMode 2) only side 0 counts as local.
    bool IsLocalSide(int32_t side) const;
    int32_t GetMainSide() const { return mainSide_; }
    int32_t GetOtherSide() const { return otherSide_; }
    bool IsVersus() const { return groups_[0].count > 1; }
    bool HasComputerSide() const { return groups_[3].count > 0; }
    bool IsVersusBattle() const { return working_.IsVersusBattle(); }
    bool IsFighting() const override { return flow_.GetState() == kFlowFight; }
    bool IsSetDecidedAtOnce() const { return (working_.Block.BattleFlags & 1) != 0; }
    bool IsSetDecided() const;
    bool IsFightShown() const override;
    int32_t IsHighlighted() const override { return highlighted_; }
    void SetHighlighted(int32_t flag) override { highlighted_ = flag; }

    void PlaySystemSound(int32_t id);
    void StartBattleMusic() override;
    bool IsHalfSpeed() const { return halfSpeed_; }
    void EnableHalfSpeed(bool on) { halfSpeed_ = on; }

    // ---- Training snapshots under the key {1, 1} ----
    bool SaveState();
    bool RestoreState();
    int32_t PushMemento(const GameMementoKey& key);
    int32_t PopMemento(const GameMementoKey& key);

    int32_t IsFightBegun() const { return fightBegun_; }
    void SetFightBegun(int32_t begun) { fightBegun_ = begun; }
    void SetTrainingShortcutLatch(int32_t latch);

    // Every word of the shell that later frames read and the training snapshot leaves out on
    // purpose (the flow, the generator, the transition overlay, the stop and pause words, the
    // shortcut state, the world step's highlight and display mask), one by one, for the
    // battle's determinism checks. The battle clocks are not among them: they run on from
    // battle to battle, and only the renderer reads them.
    template <class Visit>
    void VisitRunningWords(Visit&& visit) const {
        flow_.VisitStateWords(visit);
        visit(static_cast<int32_t>(random_.GetSeed()));
        for (int32_t word : {state_, resultCode_, static_cast<int32_t>(stopFlags_),
                             static_cast<int32_t>(lastHalted_), oneShotHold_,
                             static_cast<int32_t>(timeStopPending_), fightBegun_,
                             static_cast<int32_t>(finishEffect_), static_cast<int32_t>(halfSpeed_),
                             static_cast<int32_t>(overlayRunning_), overlayLevel_, overlayStep_,
                             static_cast<int32_t>(pausePermissions_), boundedWaits_,
                             pause_.GetPauseSide(), static_cast<int32_t>(pause_.GetLatch()),
                             pause_.GetLatchAge(), pause_.GetHoldCounter(), highlighted_,
                             static_cast<int32_t>(displayMask_)})
            visit(word);
    }

    // IMementoable: the System's own snapshot.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Memento* memento, const GameMementoKey& key) override;

private:
    int32_t resultBackdrop_ = 0;
    struct SystemMemento;
    friend class SystemFlowHost;
    friend class SystemManagerHost;
    friend class SystemPauseHost;

    System();
    void FullReset();
    void PartialReset();
    void ResetCommon();
    void AdjustSetup();
    void ApplyBonusAdjustment();
    void ApplyVariant();
    void ClampGauges();
    void RebuildSideGroups();
    void CreateUnits();
    void DestroyUnits();
    bool PollLoadErrors(const LoadRequestSet& requests);
    void AddStartTask(int32_t kind);
    void BeginRound(int32_t kind);
    void CreateSystemTasks();
    void SetHaltingTasksSuspended(bool suspended);
    void StepWorld();
    void StepTransition();
    void StartOverlayFade(int32_t frames);
    // The render tasks that stand still while a round's finish effect plays.
    void SetFinishPausedTasks(bool paused);
    void ApplyIntroductionFocus();
    Pad::ISystem* PadSystem() const;

    // Task bodies.
    void StartTask(Eva::EmTaskHandle* handle);
    void MainTask(Eva::EmTaskHandle* handle);
    void TransitionTask(Eva::EmTaskHandle* handle);
    void PreDrawTask(Eva::EmTaskHandle* handle);
    void PostDrawTask(Eva::EmTaskHandle* handle);
    void TransitionDrawTask(Eva::EmTaskHandle* handle);
    void TimeStopTask(Eva::EmTaskHandle* handle);

    // The unit at `index` as a T, null when it is none. Each thread keeps the answers of the
    // current set of units (a cast walks the class tree; the system asks many times a frame).
    template <class T>
    T* FindUnit(int32_t index) const {
        IUnit* unit = GetUnit(index);
        if (unit == nullptr) return nullptr;
        struct Cache {
            uint64_t generation = 0;
            IUnit* from[12] = {};
            T* to[12] = {};
        };
        thread_local Cache cache;
        if (cache.generation != unitsGeneration_) cache = Cache{unitsGeneration_};
        if (cache.from[index] != unit) {
            cache.from[index] = unit;
            cache.to[index] = dynamic_cast<T*>(unit);
        }
        return cache.to[index];
    }
    // A new number, never used before in this process, for every change of the units.
    void NextUnitsGeneration();

    bool initialized_ = false;
    int32_t state_ = kSystemIdle;
    int32_t unitPhase_ = 0;
    IUnit* units_[12] = {};
    uint64_t unitsGeneration_ = 0;
    Chara::IUnit* charaUnit_ = nullptr;  // the fighters' unit, typed where it is created
    Eva::EmTaskList* lists_[2] = {};
    MessageHub* hub_ = nullptr;
    IMessageReceivable* watcher_ = nullptr;
    GameManager* gameManager_ = nullptr;
    Request* request_ = nullptr;
    BattleSetup requested_;
    BattleSetup working_;
    Eva::EmRandom random_;
    float keptGameSpeed_ = kNoKeptGameSpeed;
    RoundRecord roundRecord_;
    BattleResult result_;
    int32_t resultCode_ = -1;
    LoadError loadError_;
    std::string lastFailedFiles_;  // the files of the last failed load that named any
    int32_t playerCount_ = 0;
    SideGroup groups_[5];
    int32_t mainSide_ = -1;
    int32_t otherSide_ = -1;
    ModeRuleWrapper* modeRule_ = nullptr;
    Flow flow_;
    float focus_[4][4] = {};
    float originVector_[4] = {};
    int32_t turnOffset_ = 0;
    int32_t fighterOptions_[8] = {};
    uint32_t playerFlags_ = 0;
    bool throwFlag_ = false;
    uint32_t forcedCounterHits_ = 0;

    // Time control.
    int32_t globalScale_ = kFixedOne;
    int32_t speedFactor_ = kFixedOne;
    int32_t finishFactor_ = kFixedOne;
    int32_t slowRatio_[2] = {kFixedOne, kFixedOne};
    int32_t relativeScale_[2] = {kFixedOne, kFixedOne};
    int32_t worldScale_ = kFixedOne;
    uint32_t slowSides_ = 0;
    int32_t slowStep_ = 0;
    int32_t slowRamp_ = 0;
    uint32_t slowMarks_ = 0;
    int32_t slowFade_ = 0;
    bool timeStopped_ = false;
    bool timeStopPending_ = false;
    float fadeA_ = 1.0f;
    float fadeB_ = 0.5f;

    // The transition overlay (a full-screen fade): running flag, level 0..1.0, step per frame.
    bool overlayExists_ = false;
    bool overlayRunning_ = false;
    int32_t overlayLevel_ = 0;
    int32_t overlayStep_ = 0;

    // Battle clocks of the world step.
    int32_t clock_ = 0;
    float clockFloat_ = 0.0f;

    // The flow, the referee and the pause reach the battle through these.
    SystemFlowHost flowHost_{*this};
    SystemManagerHost managerHost_{*this};
    SystemPauseHost pauseHost_{*this};
    BattlePause pause_;
    Pad::ISystem* padSystem_ = nullptr;
    Pad::PadList pads_;
    // The two sound handles the flow keeps (players 2 and 3 of the sound unit).
    int32_t soundHandles_[2] = {0, 0};
    bool finishEffect_ = false;
    int32_t boundedWaits_ = 0;

    bool fightersCanAct_ = true;
    bool timerCanRun_ = true;
    int32_t oneShotHold_ = 0;
    uint32_t pausePermissions_ = 0x1F;
    uint32_t stopFlags_ = 0;
    bool lastHalted_ = false;
    uint32_t displayMask_ = kDisplayMaskDefault;
    uint32_t focusTrackerFlags_ = 0;
    int32_t highlighted_ = 0;
    bool halfSpeed_ = false;
    int32_t fightBegun_ = 1;
    bool renderPasses_ = false;  // the battle's passes were set up (their tear-down is due)
    RecordCallback recordCallback_ = nullptr;
    MementoStore mementos_;
};

}  // namespace Game::Battle
}  // namespace Prelk
