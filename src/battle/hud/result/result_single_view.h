// The single player's result: up to four bonus rows that appear one after another and count up,
// their total and the running score on the tilted panel, in a bonus battle a new-record banner,
// the fighter's result picture and comment.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/base/eased_value.h"
#include "battle/hud/result/result_view.h"

namespace Prelk::Game::Battle::Hud::Result {

// Frames a visible row waits before its count-up runs, and the count-up's length and cap.
inline constexpr uint32_t kScoreStartWait = 75;
inline constexpr uint32_t kScoreRollFrames = 20;
inline constexpr uint32_t kScoreMax = 99999999;
inline constexpr int32_t kScoreDigits = 8;

// One row: a label from the text package and a digit row from the result package, both at the
// row's layer, placed at the row's height.
class Score final : public Control {
public:
    Score(std::shared_ptr<Sprite::Factory> result, std::shared_ptr<Sprite::Factory> text,
          DrawList* drawList, uint32_t layer, const char* digits, const char* label, uint32_t delay,
          float offset);

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    // The value to count to; values above the cap count to the cap.
    void SetValue(uint32_t value);
    // The final value at once, past the start wait.
    void Finish();

    uint32_t GetShown() const { return count_.current; }
    uint32_t GetFrameCount() const { return frames_; }
    const NodeHandle& GetDigits() const { return digits_; }
    const SingleNodeControl& GetLabel() const { return label_; }

private:
    SingleNodeControl label_;
    NodeHandle digits_;
    EasedCount count_;
    float offset_;
    uint32_t delay_;
    uint32_t frames_ = 0;
};

// Row slots, in the view's fixed order.
enum ScoreRow : int32_t {
    kRowVital,
    kRowTime,
    kRowComplete,
    kRowPerfect,
    kRowBarrel,
    kRowAttack,
    kRowTotal,
    kRowScore,
    kRowCount,
};

// Variants: 0 arcade, 1 bonus stage 22, 2 bonus stage 23.
inline constexpr int32_t kSingleVariantCount = 3;

class SingleView final : public View {
public:
    SingleView(const ResourceSet& resources, int32_t variant, bool bonusBattle);
    ~SingleView() override;

    void Update() override;
    void Finish() override;
    bool IsFinished() const override;
    DrawMasks GetDrawMasks() const override { return SingleMasks(GetData()); }

    Score* GetRow(int32_t row) const;
    bool HasBanner() const { return banner_ != nullptr; }
    bool IsNewRecord() const { return newRecord_; }
    int32_t GetVariant() const { return variant_; }

private:
    std::unique_ptr<SingleNodeControl> title_;
    std::unique_ptr<SingleNodeControl> frame_;
    std::unique_ptr<SingleNodeControl> circle_;
    std::unique_ptr<SingleNodeControl> result_[2];
    std::unique_ptr<Score> rows_[kRowCount];
    std::unique_ptr<Comment> comments_[2];
    std::unique_ptr<SingleNodeControl> textFrame_;
    std::unique_ptr<SingleNodeControl> banner_;
    bool newRecord_ = false;
    int32_t variant_;
};

}  // namespace Prelk::Game::Battle::Hud::Result
