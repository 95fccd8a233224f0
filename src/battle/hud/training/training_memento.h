// The training display's snapshot sign: when the player stores or restores the battle state a
// sign fades in, holds for two seconds of battle time and fades out. The hold follows the
// battle's clock, so a frozen battle keeps the sign up.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud::Training {

// Seconds a sign holds between its fades, and one frame of battle time at normal speed.
inline constexpr float kMementoHoldSeconds = 2.0f;
inline constexpr float kSecondsPerFrame = 0.016666668f;

class Memento final : public Control {
public:
    enum Mode : int32_t { kStored, kRestored };
    enum State : int32_t { kIdle, kFadingIn, kFadingOut, kHolding };

    Memento(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer);

    // 1 when all four signs exist; attaches nothing.
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    // One frame at the battle's time step for all players.
    void Update() override;
    // One frame at that time step (1 normal speed, 0 frozen).
    void Step(float timeStep);
    // 0 a snapshot was stored, 1 one was restored; another mode keeps the signs chosen last.
    void Show(int32_t mode);

    int32_t GetMode() const { return mode_; }
    int32_t GetState() const { return state_; }
    float GetElapsed() const { return elapsed_; }
    const NodeHandle* GetFadeIn() const { return fadeIn_; }
    const NodeHandle* GetFadeOut() const { return fadeOut_; }
    const NodeHandle& GetNode(int32_t i) const { return nodes_[i]; }

private:
    // "memento_fade_in", "memento_fade_out", "reload_fade_in", "reload_fade_out".
    NodeHandle nodes_[4];
    const NodeHandle* fadeIn_ = nullptr;
    const NodeHandle* fadeOut_ = nullptr;
    float elapsed_ = 0.0f;
    int32_t mode_ = 0;
    int32_t state_ = kIdle;
};

}  // namespace Prelk::Game::Battle::Hud::Training
