// The zoruv combo name beside a player's cockpit: when the fighter starts a zoruv combo its name
// picture appears, shifted by half its width so names of any length keep one edge at the
// layout's anchor, and a light sweeps across it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"

namespace Prelk::Game::Battle::Hud::Cockpit {

// The sweep crosses the name in this many frames.
inline constexpr int32_t kUcSweepFrames = 30;
inline constexpr float kUcSweepStep = 0.033333335f;

// The sweep, from the cockpit package.
class UcNameFx final : public Control {
public:
    UcNameFx(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
             int32_t player);

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;
    void Show(float width);
    // Takes the sweep away (a name that cannot be shown).
    void Hide();

    float GetWidth() const { return width_; }
    int32_t GetFrame() const { return frame_; }
    const NodeHandle& GetNode() const { return blink_; }

private:
    NodeHandle blink_;
    int32_t player_;
    float width_ = 0.0f;
    int32_t frame_ = 0;
};

// The name picture, from the player's own name package; it owns its sweep.
class UcName final : public Control {
public:
    UcName(std::shared_ptr<Sprite::Factory> cockpit, std::shared_ptr<Sprite::Factory> names,
           DrawList* drawList, uint32_t layer, int32_t player);

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    // Shows the name of the fighter's zoruv combo number `index`; an index outside the name
    // pictures shows nothing.
    void Show(int32_t index);

    UcNameFx* GetFx() const { return fx_.get(); }
    const NodeHandle& GetNode() const { return uc_; }

private:
    std::unique_ptr<UcNameFx> fx_;
    NodeHandle uc_;
    int32_t player_;
};

}  // namespace Prelk::Game::Battle::Hud::Cockpit
