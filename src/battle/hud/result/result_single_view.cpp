// The single player's result view and its count-up rows.
#include "battle/hud/result/result_single_view.h"

#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

struct RowSpec {
    int32_t row;
    const char* label;
    uint32_t layer;
    uint32_t delay;
    float offset;
};

// The rows each variant shows, in order of creation.
constexpr RowSpec kVariantRows[kSingleVariantCount][4] = {
    {{kRowVital, "vital", kLayerVital, 0, 0.0f},
     {kRowTime, "time", kLayerTime, 5, 50.0f},
     {kRowComplete, "complete", kLayerComplete, 10, 100.0f},
     {kRowPerfect, "perfect", kLayerPerfect, 15, 150.0f}},
    {{kRowAttack, "attack", kLayerAttack, 0, 15.0f},
     {kRowTime, "time", kLayerTime, 7, 75.0f},
     {kRowPerfect, "perfect", kLayerPerfect, 14, 135.0f},
     {-1, nullptr, 0, 0, 0.0f}},
    {{kRowBarrel, "barrel", kLayerBarrel, 0, 15.0f},
     {kRowAttack, "attack", kLayerAttack, 7, 75.0f},
     {kRowPerfect, "perfect", kLayerPerfect, 14, 135.0f},
     {-1, nullptr, 0, 0, 0.0f}},
};

}  // namespace

// ---- Score ----

Score::Score(std::shared_ptr<Sprite::Factory> result, std::shared_ptr<Sprite::Factory> text,
             DrawList* drawList, uint32_t layer, const char* digits, const char* label,
             uint32_t delay, float offset)
    : Control(std::move(result), drawList, layer),
      label_(std::move(text), drawList, layer, label),
      offset_(offset),
      delay_(delay) {
    digits_ = CreateNode(digits);
    count_.max = kScoreMax;
    count_.duration = kScoreRollFrames;
}

uint32_t Score::Start() {
    if (label_.GetNode() == nullptr || digits_ == nullptr) return 0;
    if (Control::Start() == 0 || label_.Start() == 0) return 0;
    AttachNode(digits_, true, 0);
    count_.SetNow(0);
    frames_ = 0;
    return 1;
}

void Score::Stop() {
    ClearLayer();
    Control::Stop();
    label_.Stop();
}

void Score::SetValue(uint32_t value) {
    // Clamped before the comparison: a value above the cap would otherwise restart the roll
    // every frame and never reach the cap.
    count_.SetTarget(value > kScoreMax ? kScoreMax : value);
}

void Score::Finish() {
    count_.Snap();
    frames_ = kScoreStartWait;
    delay_ = 0;
}

void Score::Update() {
    if (!IsStarted()) return;
    const uint32_t old = frames_++;
    if (old < delay_) {
        // Held before the first frame of their actions: nothing of the row shows yet.
        label_.SetFrame(-1);
        digits_->SetFrameFrames(-1);
        return;
    }
    label_.Update();
    if (frames_ - delay_ > kScoreStartWait) count_.Update();
    SetNumber(digits_.get(), count_.current, 1, kScoreDigits, true, false, false);
    PlaceRow(digits_.get(), label_, offset_);
}

// ---- SingleView ----

SingleView::SingleView(const ResourceSet& r, int32_t variant, bool bonusBattle)
    : View(kSinglePanelPose),
      variant_(variant >= 0 && variant < kSingleVariantCount ? variant : 0) {
    DrawList* list = GetDrawList();
    const auto& result = r.factories[kResourceResult];
    const auto& text = r.factories[kResourceText];
    auto single = [&](std::unique_ptr<SingleNodeControl>& slot,
                      const std::shared_ptr<Sprite::Factory>& factory, uint32_t layer,
                      const char* name) {
        slot = std::make_unique<SingleNodeControl>(factory, list, layer, name);
        AddChild(slot.get());
    };
    auto row = [&](int32_t slot, const char* label, uint32_t layer, const char* digits,
                   uint32_t delay, float offset) {
        rows_[slot] =
            std::make_unique<Score>(result, text, list, layer, digits, label, delay, offset);
        AddChild(rows_[slot].get());
    };
    single(title_, result, kLayerTitle, "title");
    single(frame_, result, kLayerFrame, "result_frame");
    single(circle_, result, kLayerCircle, "circle");
    single(result_[0], r.factories[kResourceChara1], kLayerResult, "result");
    single(result_[1], r.factories[kResourceChara2], kLayerResult << 1, "result");
    for (const RowSpec& s : kVariantRows[variant_])
        if (s.label != nullptr) row(s.row, s.label, s.layer, "score_s", s.delay, s.offset);
    if (variant_ != 0 && bonusBattle) single(banner_, text, kLayerHighScore, "highscore");
    row(kRowTotal, "total", kLayerTotal, "score_m", 0, 0.0f);
    row(kRowScore, "score", kLayerScore, "score_l", 0, 0.0f);
    for (int32_t side = 0; side < 2; ++side) {
        const uint32_t layer = kLayerComment << side;
        comments_[side] =
            std::make_unique<Comment>(r.factories[kResourceComment1 + side], list, layer);
        AddChild(comments_[side].get());
    }
    single(textFrame_, result, kLayerTextFrame, "text_frame");
}

SingleView::~SingleView() {
    // The controls hold entries of the view's list: they leave it before they go.
    Stop();
}

Score* SingleView::GetRow(int32_t row) const {
    return row >= 0 && row < kRowCount ? rows_[row].get() : nullptr;
}

void SingleView::Update() {
    if (!IsStarted()) return;
    const ResultData& d = GetData();
    const uint32_t values[kRowTotal] = {d.vitalBonus,   d.timeBonus,   d.completeBonus,
                                        d.perfectBonus, d.barrelBonus, d.attackBonus};
    uint32_t total = 0;
    uint64_t wide = 0;
    for (int32_t i = 0; i < kRowTotal; ++i) {
        if (rows_[i] != nullptr) rows_[i]->SetValue(values[i]);
        total += values[i];
        wide += values[i];
    }
    if (rows_[kRowTotal] != nullptr) rows_[kRowTotal]->SetValue(total);
    if (rows_[kRowScore] != nullptr)
        rows_[kRowScore]->SetValue(total + static_cast<uint32_t>(d.previousScore));
    if (banner_ != nullptr) {
        // In 64 bits: large bonuses must not wrap into a smaller sum than the stored best.
        newRecord_ = static_cast<int64_t>(wide) + d.previousScore > d.highScore;
        banner_->SetVisible(newRecord_);
    }
    ControlContainer::Update();
    AdvanceNodes();
}

void SingleView::Finish() {
    if (!IsStarted()) return;
    for (const auto& r : rows_)
        if (r != nullptr) r->Finish();
    FinishNodes();
}

bool SingleView::IsFinished() const {
    // A view that is not showing holds nothing up, whatever its last record said.
    if (!IsStarted()) return true;
    if (banner_ == nullptr) return false;
    if (!newRecord_) return true;
    // Not while the banner is not started, else when its blink has played out.
    return banner_->IsFinished();
}

}  // namespace Prelk::Game::Battle::Hud::Result
