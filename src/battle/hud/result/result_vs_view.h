// The versus result: the shown side's win or lose mark and its three grades on the tilted
// panel, with the title and the shown side's comment.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/hud/result/result_view.h"

namespace Prelk::Game::Battle::Hud::Result {

// A grade row: a label from the text package and a grade node from the result package whose
// first child shows the grade's frame.
class Rank final : public Control {
public:
    Rank(std::shared_ptr<Sprite::Factory> result, std::shared_ptr<Sprite::Factory> text,
         DrawList* drawList, uint32_t layer, const char* gradeNode, const char* label,
         float offset);

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void SetGrade(int32_t frame) { grade_ = frame; }

    int32_t GetGrade() const { return grade_; }
    const NodeHandle& GetGradeNode() const { return gradeNode_; }
    const SingleNodeControl& GetLabel() const { return label_; }

private:
    SingleNodeControl label_;
    NodeHandle gradeNode_;
    int32_t grade_ = kGradeFrames;
    float offset_;
};

// "win" or "lose": both are attached, the one not meant is hidden.
class WinLoss final : public Control {
public:
    WinLoss(std::shared_ptr<Sprite::Factory> factory, DrawList* drawList, uint32_t layer,
            const char* win, const char* lose);

    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    void SetWin(int32_t won) { won_ = won; }

    const NodeHandle& GetWinNode() const { return win_; }
    const NodeHandle& GetLoseNode() const { return lose_; }

private:
    NodeHandle win_;
    NodeHandle lose_;
    int32_t won_ = 0;
};

// Rows of the grades, their labels and heights.
enum RankRow : int32_t { kRankOffence, kRankDefence, kRankTechnique, kRankCount };

class VsView final : public View {
public:
    explicit VsView(const ResourceSet& resources);
    ~VsView() override;

    void Update() override;
    void Finish() override;
    DrawMasks GetDrawMasks() const override { return VersusMasks(GetData()); }

    Rank* GetRank(int32_t row) const;
    WinLoss* GetMark() const { return mark_.get(); }

private:
    std::unique_ptr<SingleNodeControl> title_;
    std::unique_ptr<SingleNodeControl> frame_;
    std::unique_ptr<SingleNodeControl> circle_;
    std::unique_ptr<WinLoss> mark_;
    std::unique_ptr<Rank> ranks_[kRankCount];
    std::unique_ptr<Comment> comments_[2];
    std::unique_ptr<SingleNodeControl> textFrame_;
};

}  // namespace Prelk::Game::Battle::Hud::Result
