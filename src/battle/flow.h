// The battle flow state machine (states 0..16), stepped once per frame by the battle system's
// main task in game time. Least form: the flow variables, state changes (announced to every
// receiver before the new state's entry work) and the clocks; the states' entry actions, steps
// and per-frame actions are left out.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

inline constexpr int32_t kFlowStateCount = 17;
inline constexpr int32_t kFlowIntroduction = 0;
inline constexpr int32_t kFlowFight = 2;
inline constexpr int32_t kFlowFirstRound = 10;
inline constexpr int32_t kFlowRematch = 12;
inline constexpr int32_t kFlowNextRound = 14;
inline constexpr int32_t kFlowEnd = 16;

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

    int32_t GetState() const { return state_; }
    int32_t GetPreviousState() const { return previousState_; }
    int32_t GetStep() const { return step_; }
    int32_t GetStateTime() const { return stateTime_; }
    int32_t GetStepTime() const { return stepTime_; }
    // A wait of n frames fires in the frame in which the step time crosses n.
    bool StepTimeCrossed(int32_t frames) const {
        return (previousStepTime_ >> 16) < frames && (stepTime_ >> 16) >= frames;
    }

private:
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
