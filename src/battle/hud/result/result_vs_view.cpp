// The versus result view, its grade rows and its win or lose mark.
#include "battle/hud/result/result_vs_view.h"

#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

struct RankSpec {
    const char* label;
    uint32_t layer;
    float offset;
};
// Indexed by RankRow, so the entries must keep that enum's order: VsView::Update sets row 0 from
// the offence grade and row 2 from the technique grade. The offsets space the rows 70 units apart.
constexpr RankSpec kRanks[kRankCount] = {
    {"offence", kLayerOffence, 0.0f},
    {"diffence", kLayerDefence, 70.0f},
    {"technique", kLayerTechnique, 140.0f},
};

}  // namespace

// ---- Rank ----

Rank::Rank(std::shared_ptr<Sprite::Factory> result, std::shared_ptr<Sprite::Factory> text,
           DrawList* drawList, uint32_t layer, const char* gradeNode, const char* label,
           float offset)
    : Control(std::move(result), drawList, layer),
      label_(std::move(text), drawList, layer, label),
      offset_(offset) {
    gradeNode_ = CreateNode(gradeNode);
}

// Both nodes are checked before anything starts, so a row whose package lacks its label or its
// grade node returns 0 with nothing attached.
uint32_t Rank::Start() {
    if (label_.GetNode() == nullptr || gradeNode_ == nullptr) return 0;
    if (Control::Start() == 0 || label_.Start() == 0) return 0;
    AttachNode(gradeNode_, true, 0);
    return 1;
}

void Rank::Stop() {
    ClearLayer();
    Control::Stop();
    label_.Stop();
}

void Rank::Update() {
    if (!IsStarted()) return;
    label_.Update();
    // The value goes in unchanged as a frame number, already converted from the grade: payload
    // grades 4, 2 and 0 arrive here as 0, 2 and 4. Until SetGrade is called it is kGradeFrames. A
    // grade node without children is only placed.
    if (gradeNode_->GetChildCount() > 0)
        gradeNode_->GetChild(0)->SetFrameFrames(static_cast<int16_t>(grade_));
    PlaceRow(gradeNode_.get(), label_, offset_);
}

// ---- WinLoss ----

WinLoss::WinLoss(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
                 const char* win, const char* lose)
    : Control(std::move(factory), drawList, layer) {
    win_ = CreateNode(win);
    lose_ = CreateNode(lose);
}

uint32_t WinLoss::Start() {
    if (win_ == nullptr || lose_ == nullptr || Control::Start() == 0) return 0;
    AttachNode(win_, true, 0);
    AttachNode(lose_, true, 0);
    return 1;
}

void WinLoss::Stop() {
    ClearLayer();
    Control::Stop();
}

void WinLoss::Update() {
    if (!IsStarted()) return;
    // The nodes' own flags: what hangs below them is theirs to show.
    win_->SetFlag(Eva::kEmSpriteHidden, won_ == 0);
    lose_->SetFlag(Eva::kEmSpriteHidden, won_ != 0);
}

// ---- VsView ----

VsView::VsView(const ResourceSet& r) : View(kVersusPanelPose) {
    DrawList* list = GetDrawList();
    const auto& result = r.factories[kResourceResult];
    const auto& text = r.factories[kResourceText];
    // The slot owns the control while the container gets a bare pointer, so a slot must not be
    // reset while its control is still a child.
    auto single = [&](std::unique_ptr<SingleNodeControl>& slot, uint32_t layer, const char* name) {
        slot = std::make_unique<SingleNodeControl>(result, list, layer, name);
        AddChild(slot.get());
    };
    single(title_, kLayerTitle, "title");
    single(frame_, kLayerFrame, "result_frame_grade");
    single(circle_, kLayerCircle, "circle");
    mark_ = std::make_unique<WinLoss>(text, list, kLayerMark, "win", "lose");
    AddChild(mark_.get());
    for (int32_t i = 0; i < kRankCount; ++i) {
        const RankSpec& s = kRanks[i];
        ranks_[i] = std::make_unique<Rank>(result, text, list, s.layer, "grade", s.label, s.offset);
        AddChild(ranks_[i].get());
    }
    for (int32_t side = 0; side < 2; ++side) {
        // Side 1's layer is side 0's value shifted up one bit, so the two comments can be drawn
        // apart; no other control may take that bit.
        const uint32_t layer = kLayerComment << side;
        comments_[side] =
            std::make_unique<Comment>(r.factories[kResourceComment1 + side], list, layer);
        AddChild(comments_[side].get());
    }
    single(textFrame_, kLayerTextFrame, "text_frame");
}

// This body runs before the member controls are destroyed, so Stop still reaches live children.
VsView::~VsView() {
    // The controls hold entries of the view's list: they leave it before they go.
    Stop();
}

Rank* VsView::GetRank(int32_t row) const {
    return row >= 0 && row < kRankCount ? ranks_[row].get() : nullptr;
}

void VsView::Update() {
    if (!IsStarted()) return;
    const ResultData& d = GetData();
    // The mark and the rows read these values in their own Update, so they are set before the
    // container updates its children; set afterwards, they would show one update late.
    mark_->SetWin(d.won);
    ranks_[kRankOffence]->SetGrade(d.offenceGrade);
    ranks_[kRankDefence]->SetGrade(d.defenceGrade);
    ranks_[kRankTechnique]->SetGrade(d.techniqueGrade);
    ControlContainer::Update();
    AdvanceNodes();
}

void VsView::Finish() {
    if (!IsStarted()) return;
    // Only the nodes' actions jump to their ends; the view stays started and is not finished until
    // it is hidden.
    FinishNodes();
}

}  // namespace Prelk::Game::Battle::Hud::Result
