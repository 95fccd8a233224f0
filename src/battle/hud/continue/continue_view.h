// The continue display: on the side that may continue, the "continue" banner with one countdown
// digit, and the shared game-over banner once the countdown has run out. The view only shows what
// the referee's messages ask for; the referee counts down and decides when to offer a continue.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"

namespace Prelk::Game::Battle::Hud::Continue {

// Layer bits: side 0's banner and digit, shifted 16 bits up for side 1; the game-over banner
// draws under both sides' bit.
inline constexpr uint32_t kLayerContinue = 0x2;
inline constexpr uint32_t kLayerCount = 0x4;
inline constexpr int32_t kSideShift = 16;
inline constexpr uint32_t kLayerGameOver = 0x10001;
inline constexpr uint32_t SideLayer(uint32_t bit, int32_t side) {
    return bit << (kSideShift * side);
}
// The highest digit shown; every larger count, and every negative one, shows it.
inline constexpr uint32_t kHighestDigit = 9;
// A digit's action holds its glyph up to this frame and plays its way out after it.
inline constexpr int16_t kDigitEndingFrame = 70;
// Sort key of the render pass: layer, group, sub-group, order.
inline constexpr uint32_t kPassKey[4] = {3, 33, 12, 0};

// One side's child of an indexed node, attached while the control runs.
class SideNodeControl final : public Control {
public:
    SideNodeControl(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                    const char* name, int32_t side);
    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override {}
    const NodeHandle& GetNode() const { return node_; }

private:
    NodeHandle node_;
};

// One side's countdown digit: the side's child of the indexed node "count", whose child k
// shows digit k. A change of digit sends the old digit into its ending and attaches the new one
// for one play; both leave the draw list when their actions have finished.
class Count final : public Control {
public:
    Count(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
          int32_t side);

    uint32_t Start() override;
    void Stop() override { StopAndClear(); }
    void Update() override;

    // The digit to show next: the value, or 9 when it is above 9 as an unsigned number.
    void SetWanted(int32_t value);
    // The shown digit's animation starts again.
    void Replay();

    uint32_t GetShownDigit() const { return shown_; }
    uint32_t GetWantedDigit() const { return wanted_; }
    // The digit's node; null when the package lacks it.
    Eva::EmSpriteNode* GetDigitNode(uint32_t digit) const;

private:
    NodeHandle Digit(uint32_t digit) const;

    NodeHandle node_;
    uint32_t shown_ = 0;
    uint32_t wanted_ = 0;
};

class View final : public ControlView {
public:
    explicit View(std::shared_ptr<Sprite::Factory> factory);
    ~View() override;

    // Marks the view started; the controls start when the messages ask for them.
    uint32_t Start() override;
    // Forgets what was shown and stops every control.
    void Stop() override;
    void Update() override;
    void Render() override;

    DisplayMasks& GetDisplayMasks() override { return masks_; }

    // The messages. A side other than 0 and 1 is ignored; while the banner is shown, the side
    // it shows stays.
    void ShowContinue(int32_t side);
    void HideContinue() { active_ = false; }
    void SetCount(int32_t value) { count_ = value; }
    void ShowGameOver();
    void HideGameOver() { gameOver_ = false; }
    void SetMask(int32_t index, bool visible, uint32_t bits) { masks_.Set(index, visible, bits); }

    bool IsActive() const { return active_; }
    bool IsGameOver() const { return gameOver_; }
    int32_t GetActiveSide() const { return activeSide_; }
    int32_t GetCount() const { return count_; }
    // Null for a side other than 0 and 1.
    SideNodeControl* GetContinueControl(int32_t side) const;
    Count* GetCountControl(int32_t side) const;
    SingleNodeControl* GetGameOverControl() const { return gameOverControl_.get(); }

private:
    struct Side {
        std::unique_ptr<SideNodeControl> banner;
        std::unique_ptr<Count> count;
    };
    std::array<Side, 2> sides_;
    std::unique_ptr<SingleNodeControl> gameOverControl_;
    DisplayMasks masks_;
    bool active_ = false;
    bool gameOver_ = false;
    int32_t activeSide_ = 0;
    int32_t count_ = 0;
};

}  // namespace Prelk::Game::Battle::Hud::Continue
