// The cockpit's gauges: each player's vitality bar with its recoverable part, its full look and
// the flashes of its frame; the round timer with its infinite symbol; and the trial level.
#pragma once

#include <array>
#include <cstdint>

#include "battle/hud/base/eased_value.h"
#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

// Sixteen frame flashes can overlap; the seventeenth request restarts the first.
inline constexpr int32_t kHitFlashes = 16;
// Vitality below this marks a player in danger (the KO emblem animates).
inline constexpr float kDangerVitality = 0.2f;

// A gauge value as the vital bar starts it: full, eased over ten frames.
inline constexpr EasedValue kVitalStart = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.01f, 0, 10};

class Vital final : public Control {
public:
    Vital(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
          int32_t player);

    void SetVitality(float x) { vitality_.SetTarget(x); }
    void SetRecoverable(float x) { recoverable_.SetTarget(x); }
    void Snap() {
        vitality_.Snap();
        recoverable_.Snap();
    }
    void Hit() { hitPending_ = true; }

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    const EasedValue& GetVitality() const { return vitality_; }
    const EasedValue& GetRecoverable() const { return recoverable_; }
    int32_t GetState() const { return state_; }
    int32_t GetNextFlash() const { return nextFlash_; }
    float GetFlashPhase() const { return flashPhase_; }
    // The packed colour the recoverable part shows at a flash phase.
    static uint32_t RecoverableColor(float phase);
    const NodeHandle& GetVitalNode() const { return vital_; }
    const NodeHandle& GetRecoverableNode() const { return recov_; }
    const NodeHandle& GetFullNode() const { return vitalMax_; }
    const NodeHandle& GetFlash(int32_t i) const { return flashes_[static_cast<size_t>(i)]; }

private:
    NodeHandle vital_;
    NodeHandle vitalMax_;
    NodeHandle recov_;
    NodeHandle frame_;
    std::array<NodeHandle, kHitFlashes> flashes_;
    int32_t state_ = 0;
    EasedValue vitality_ = kVitalStart;
    EasedValue recoverable_ = kVitalStart;
    float flashPhase_ = 0.0f;
    bool hitPending_ = false;
    int32_t nextFlash_ = 0;
};

class Time final : public Control {
public:
    Time(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);

    // Whole seconds; negative for infinite time.
    void SetTime(int32_t seconds) { time_ = seconds; }

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    int32_t GetMode() const { return mode_; }
    int32_t GetTime() const { return time_; }
    const NodeHandle& GetTimeNode() const { return time_node_; }

private:
    NodeHandle time_node_;
    NodeHandle inf_;
    NodeHandle frame_;
    int32_t mode_ = 0;
    int32_t time_ = 0;
};

class TrialLevel final : public Control {
public:
    TrialLevel(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);

    void SetLevel(uint32_t n) { level_.SetTarget(n); }
    void SetCleared(bool cleared) { cleared_ = cleared; }

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    const EasedCount& GetLevel() const { return level_; }
    bool IsCleared() const { return cleared_; }

private:
    NodeHandle level_node_;
    NodeHandle clear_;
    EasedCount level_ = {1, 1, 1, 99, 1, 0, 0, 1};
    bool cleared_ = false;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
