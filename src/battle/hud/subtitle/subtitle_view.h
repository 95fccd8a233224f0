// The HUD's subtitles: each side of the battle has a player of its own line pictures (HUD
// packages 17 and 18), and only one side's line shows at a time. A side's new line fades in
// over 10 frames in one of two alternating slots while the old one fades out over 5 in the
// other; the other side's line vanishes at once.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/hud_sprites.h"
#include "battle/hud/base/hud_control_view.h"
#include "ui/subtitle_display.h"

namespace Prelk::Game::Battle::Hud::Subtitle {

// Sort key of the view's pass: layer, group, sub-group, order.
inline constexpr uint32_t kPassKey[4] = {3, 33, 12, 0};
// Where a line sits: centred, its bottom edge at 91 % of the screen's height.
inline constexpr float kLineX = 0.5f;
inline constexpr float kLineY = 0.91f;
inline constexpr int32_t kFadeInFrames = 10;
inline constexpr int32_t kFadeOutFrames = 5;

class Player final : public IControl {
public:
    // The display borrows the package's pictures; the package keeps them.
    explicit Player(std::shared_ptr<Sprite::ITextureResource> package);
    ~Player() override;

    // 1 when the player has its package and display and was not started yet.
    uint32_t Start() override;
    void Stop() override { started_ = 0; }
    void Update() override;

    // A new line of that index; an index the package has no picture for shows nothing, while
    // the old line still fades out.
    void Show(int32_t index);
    // The lines vanish without a fade.
    void Hide();

    bool IsStarted() const { return started_ != 0; }
    SubtitleDisplay* GetDisplay() const { return display_.get(); }
    int32_t GetLineCount() const { return lineCount_; }
    int32_t GetCurrentSlot() const { return currentSlot_; }
    int32_t GetCurrentIndex() const { return currentIndex_; }

private:
    std::shared_ptr<Sprite::ITextureResource> package_;
    std::shared_ptr<SubtitleDisplay> display_;
    int32_t started_ = 0;
    int32_t lineCount_ = 0;
    int32_t currentSlot_ = 0;
    int32_t currentIndex_ = -1;
};

class View final : public ControlView {
public:
    View(std::shared_ptr<Sprite::ITextureResource> side0,
         std::shared_ptr<Sprite::ITextureResource> side1);
    ~View() override;

    // Starts both players; the view is started once both are.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void Render() override;

    // The four switch words: a line draws only while all four are on.
    DisplayMasks& GetDisplayMasks() override { return switches_; }

    // While started: that side shows the line, the other side's vanishes. Sides other than 0
    // and 1 are ignored.
    void Show(int32_t side, int32_t index);
    void Hide(int32_t side);
    // Switch word n all ones when on, else 0.
    void SetSwitch(int32_t n, bool on) { switches_.Set(n, on, 0xFFFFFFFFu); }

    // Null for a side other than 0 and 1.
    Player* GetPlayer(int32_t side) const;

private:
    std::unique_ptr<Player> players_[2];
    DisplayMasks switches_;
};

}  // namespace Prelk::Game::Battle::Hud::Subtitle
