// The battle flow state machine (states 0..16), stepped once per frame by the battle system's
// main task in game time: introductions, round call, fight, finish, judging, poses, continue and
// game over, ending with a result code. State changes are announced to every receiver before the
// new state's entry work; entries that lead on at once chain within the same frame. The flow
// reaches the battle through its host (fighters, HUD, fades, pads, the start task) and the game
// manager and mode rule it hands out.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "battle/base/battle_records.h"
#include "battle/base/flow_state.h"

namespace Prelk::Game::Battle {

// Waits that depend only on fighters or the HUD give up after this much flow time, so a pose that
// never ends cannot hold the battle.
inline constexpr int32_t kFlowWaitBound = 1200;

class GameManager;
class IModeRule;

// The battle as the flow sees it.
class IFlowHost {
public:
    virtual ~IFlowHost() = default;
    virtual const BattleSetup& GetSetup() const = 0;
    virtual GameManager* GetGameManager() = 0;
    virtual IModeRule& GetModeRule() = 0;
    virtual int32_t GetTimeScale() const { return 0x10000; }
    // Every receiver hears of a state change (the flow message).
    virtual void OnFlowState(int32_t state) = 0;
    virtual void Command(int32_t index, int32_t value) = 0;
    virtual bool IsScriptedActionFinished(int32_t side) const = 0;
    virtual int32_t GetStateKind(int32_t side) const = 0;
    virtual void Hud(int32_t a, int32_t b, int32_t c) = 0;
    virtual bool SkipRequest(int32_t a, int32_t b) = 0;
    virtual void ReleaseStartWait() {}
    virtual void StartFade(int32_t /*frames*/) {}
    virtual bool IsFadeDarkening() const { return false; }
    virtual void BeginTimeStop() {}
    virtual void EndTimeStop() {}
    // Time stops with focus once the side's fighter has ended its pose (the match winner).
    virtual void RequestTimeStop(int32_t /*side*/) { BeginTimeStop(); }
    virtual void SetFightBegun(int32_t /*value*/) {}
    // The game manager's result value, then its result into the battle's result record.
    virtual void RecordResult(int32_t value) = 0;
    // Next round (2) or restart (1) through the start task.
    virtual void StartTask(int32_t kind) = 0;
    // Life-cycle state 6 with the result code.
    virtual void Finish(int32_t resultCode) = 0;
    virtual bool IsSideLocal(int32_t side) const = 0;
    virtual bool IsSetDecided() const { return false; }
    virtual void SetFlowControl(bool /*fightersAct*/, bool /*timerRuns*/) {}
    // Sound: a sound on a player of the battle sound unit (player 2 keeps the first handle,
    // player 3 the second), stopping both kept handles, the music, or every player.
    virtual void PlaySound(int32_t /*player*/, int32_t /*id*/) {}
    virtual void StopSoundHandles() {}
    virtual void StopMusic() {}
    virtual void StopAllSound() {}
    virtual void RoundEndSound(bool /*matchOrBoss*/) {}
    // Time control of the finish: the effect and its factor (16.16).
    virtual void BeginFinishEffect() {}
    virtual void EndFinishEffect() {}
    virtual void SetFinishFactor(int32_t /*factor*/) {}
    virtual void PlayKnockOutVoices() {}
    virtual void SendSubtitle(int32_t /*side*/) {}
    virtual void RecordInputHistory() {}
    // Replay recording (1) or playback (2) from the round start; Stop at the finish.
    virtual void StartReplay(int32_t /*mode*/) {}
    virtual void StopReplay() {}
    virtual void StartNetworkHook() {}
    // The result record the flow last had filled, and its listener.
    virtual const BattleResult* GetResultRecord() const { return nullptr; }
    virtual void NotifyResultListener() {}
    // After a versus match: each side's win streak and records from its result block into the
    // requested set-up, so a rematch starts from them; the working set-up follows.
    virtual void CarryResultIntoSetup() {}
    // A bounded wait gave up (once per wait).
    virtual void OnWaitBounded(int32_t /*state*/, int32_t /*step*/) {}
    // Special introductions: the first side's begins (focus, rival cue, stereo depth), the
    // focus follows the camera every frame, and the end restores the stereo depth.
    virtual void BeginIntroduction(int32_t /*side*/) {}
    virtual void IntroductionFrame() {}
    virtual void EndIntroduction() {}
    // Whether the battle has a HUD unit at all.
    virtual bool HasHud() const { return true; }
    // The pad system's flag word for an arcade continue against the computer.
    virtual void SetPadFlag() {}
};

class Flow {
public:
    // State 16 with step -1, clocks 0.
    void Reset();
    // The state changes first, then whoever the announcer reaches hears of it.
    template <class Announce>
    void ChangeState(int32_t state, Announce&& announce) {
        previousState_ = state_;
        state_ = state;
        previousStep_ = step_;
        step_ = 0;
        stateTime_ = previousStateTime_ = 0;
        stepTime_ = previousStepTime_ = 0;
        announce(state);
    }
    // Both clocks grow by the battle's time scale (16.16).
    void Update(int32_t timeScale);

    // Changes the state and runs its entry work (which may chain further states).
    void Enter(int32_t state, IFlowHost& host);
    // One frame: the clocks, the state's per-frame work and the flow-control flags.
    void Frame(IFlowHost& host);

    int32_t GetState() const { return state_; }
    int32_t GetPreviousState() const { return previousState_; }
    int32_t GetStep() const { return step_; }
    int32_t GetStateTime() const { return stateTime_; }
    int32_t GetStepTime() const { return stepTime_; }
    // Every word the flow carries into the next frame, for the battle's determinism checks.
    template <class Visit>
    void VisitStateWords(Visit&& visit) const {
        for (int32_t word : {state_, previousState_, step_, previousStep_, stateTime_,
                             previousStateTime_, stepTime_, previousStepTime_, introSide_,
                             introsDone_, introsFlagged_, static_cast<int32_t>(boundLogged_),
                             continueSide_, static_cast<int32_t>(fadeWait_)})
            visit(word);
    }
    // A wait of n frames fires in the frame in which the step time crosses n.
    bool StepTimeCrossed(int32_t frames) const {
        return (previousStepTime_ >> 16) < frames && (stepTime_ >> 16) >= frames;
    }

private:
    void EnterWork(IFlowHost& host);
    void StepWork(IFlowHost& host);
    void NextStep(int32_t step, bool keepTime = false);
    bool Waited(int32_t frames) const { return StepTimeCrossed(frames); }
    // The condition, or the bound of flow time on a wait that depends on fighters or the HUD.
    bool Bounded(bool condition, IFlowHost& host);
    bool PosesDone(IFlowHost& host, bool bossCounter) const;
    void PosesCommands(IFlowHost& host, bool quietKinds) const;
    void EndWithResult(IFlowHost& host, int32_t code);
    void BattleFinished(IFlowHost& host);
    int32_t SkipKindA(const IFlowHost& host) const;

    int32_t introSide_ = -1;
    int32_t introsDone_ = 0;
    int32_t introsFlagged_ = 0;
    bool boundLogged_ = false;
    int32_t continueSide_ = 0;
    bool fadeWait_ = false;

    int32_t state_ = kFlowEnd;
    int32_t previousState_ = kFlowEnd;
    int32_t step_ = -1;
    int32_t previousStep_ = -1;
    int32_t stateTime_ = 0;
    int32_t previousStateTime_ = 0;
    int32_t stepTime_ = 0;
    int32_t previousStepTime_ = 0;
};

}  // namespace Prelk::Game::Battle
