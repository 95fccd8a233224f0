// The rival battle's announcer: a scenario chosen by the player's fighter and the rival value
// scripts which lines play, at which battle events and through which trigger observers. One
// line is handled at a time; a higher-priority request replaces it and a follow-up line waits
// until it has been spoken. Random sides come from the battle's generator in message order.
#pragma once

#include <cstdint>

#include "battle/sound/nar_trg_observers.h"
#include "battle/sound/sound_handlers.h"

namespace Prelk::Game::Battle::Sound {

inline constexpr int32_t kRivalLineCount = 40;
inline constexpr int32_t kRivalScenarioCount = 46;
inline constexpr int32_t kObserverSlots = 9;

// The scenario of the player's fighter (0..43) and the rival value; -1 for none.
int32_t GetRivalScenario(int32_t fighter, int32_t rivalFlag);

class IRivalSoundHandler : public ISoundHandler {};

class RivalSoundHandler final : public IRivalSoundHandler {
public:
    // Observer slots in order.
    enum Slot : int32_t {
        kStepAway = 0,
        kDodgeUcAndAttack,
        kDodgeUc,
        kDeclineParam,
        kInverseRecovery,
        kWaiting,
        kRandom,
        kTechniqueHitZorExt,
        kTechniqueHitPoq,
    };

    RivalSoundHandler(INarrationPlayer* narration, int32_t fighter, int32_t rivalFlag);
    ~RivalSoundHandler() override;
    RivalSoundHandler(const RivalSoundHandler&) = delete;
    RivalSoundHandler& operator=(const RivalSoundHandler&) = delete;

    void HandleMessage(const Message& message) override;
    void Update() override;
    void Reset() override;
    // What observers and messages ask for: a line and an optional follow-up.
    void Request(const LineRequest* request, const LineRequest* followUp);

    // Inspection.
    int32_t GetScenario() const { return scenario_; }
    int32_t GetSuspension() const { return suspension_; }
    int32_t GetPlayState() const { return playState_; }
    const LineRequest& GetCurrent() const { return current_; }
    const LineRequest& GetPending() const { return pending_; }
    int32_t GetCueOffset(int32_t line) const;
    int32_t GetLinePriority(int32_t line) const;
    const INarTrgObserver* GetObserver(int32_t slot) const {
        return slot >= 0 && slot < kObserverSlots ? observers_[slot] : nullptr;
    }

private:
    void SetUpScenario();
    void PlayCurrent();
    void StopNarrationFirst();
    void HandleSound(int32_t type, int32_t side);
    void Ask(LineRequest request, LineRequest followUp = {});
    template <typename Observer, typename... Args>
    void Create(int32_t slot, Args... args);

    INarrationPlayer* narration_;
    int32_t scenario_ = -1;
    LineRequest current_;
    LineRequest pending_;
    int32_t playState_ = 0;
    INarTrgObserver* observers_[kObserverSlots] = {};
    int32_t suspension_ = -1;
    int32_t cueOffsets_[kRivalLineCount];
};

}  // namespace Prelk::Game::Battle::Sound
