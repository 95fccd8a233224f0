// The versus result over the sample packages: the win or lose mark, the grade frames and what
// each record draws.
#include "battle/hud/result/result_vs_view.h"

#include <gtest/gtest.h>

#include "battle/hud/result/result_test_support.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

class VsViewTest : public Testing::ResultTest {
protected:
    void SetUp() override {
        Testing::ResultTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        unit_ = Bind(Setup(kBattleKindVersus));
        view_ = dynamic_cast<VsView*>(unit_->GetResultView());
        ASSERT_NE(view_, nullptr);
    }
    static bool Hidden(const NodeHandle& node) {
        return (node->GetFlags() & Eva::kEmSpriteHidden) != 0;
    }
    static int32_t GradeFrame(const Rank& rank) {
        const Eva::EmSpriteNode* mark = rank.GetGradeNode()->GetChild(0);
        return mark->GetPlayer()->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16;
    }

    std::unique_ptr<Unit> unit_;
    VsView* view_ = nullptr;
};

TEST_F(VsViewTest, TheMarkFollowsTheWinAndTheGradesShowFourMinusTheGrade) {
    for (int32_t won : {0, 1}) {
        Send(*unit_, kPayloadVersus, {1, won, 4, 2, 0, 1, 0});
        Frames(*view_, 3);
        WinLoss* mark = view_->GetMark();
        EXPECT_EQ(Hidden(mark->GetWinNode()), won == 0) << won;
        EXPECT_EQ(Hidden(mark->GetLoseNode()), won != 0) << won;
        const int32_t frames[kRankCount] = {0, 2, 4};
        const float heights[kRankCount] = {0.0f, 70.0f, 140.0f};
        for (int32_t r = 0; r < kRankCount; ++r) {
            const Rank& rank = *view_->GetRank(r);
            EXPECT_EQ(GradeFrame(rank), frames[r]) << won << " " << r;
            EXPECT_EQ(rank.GetGradeNode()->GetTransform()->y, heights[r]) << r;
            EXPECT_EQ(rank.GetLabel().GetNode()->GetTransform()->y, heights[r]) << r;
        }
        // The panel is drawn whether the side won or lost.
        EXPECT_EQ(RenderPasses(*view_).size(), 3u) << won;
        Send(*unit_, kPayloadHide, {});
    }
    // Without grades in the payload every row shows the lowest.
    Send(*unit_, kPayloadVersus, {0, 1});
    view_->Update();
    for (int32_t r = 0; r < kRankCount; ++r) EXPECT_EQ(GradeFrame(*view_->GetRank(r)), 4) << r;
}

TEST_F(VsViewTest, CommentSwitchesChooseTheLayers) {
    // Comment only: the comment and its frame, flat.
    Send(*unit_, kPayloadVersus, {0, 1, 3, 3, 3, 1, 1});
    view_->Update();
    std::vector<Testing::Pass> passes = RenderPasses(*view_);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_FLOAT_EQ(passes[0].matrix[0], Renderer()->GetProjection().m[0][0]);
    // No comment: the title, the circle and the panel; the top pass keeps the title alone.
    Send(*unit_, kPayloadVersus, {0, 1, 3, 3, 3, 0, 0});
    view_->Update();
    passes = RenderPasses(*view_);
    ASSERT_EQ(passes.size(), 3u);
    // The top pass is the list's last render.
    EXPECT_EQ(view_->GetDrawList()->GetDrawnCount(), 1u);
    Send(*unit_, kPayloadVersus, {0, 1, 3, 3, 3, 1, 0});
    view_->Update();
    passes = RenderPasses(*view_);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(view_->GetDrawList()->GetDrawnCount(), 3u);  // title, text frame, comment
}

TEST_F(VsViewTest, FinishMovesTheShownNodesToTheirEnds) {
    Send(*unit_, kPayloadVersus, {0, 1, 4, 4, 4, 1, 0});
    view_->Update();
    const Eva::EmSpriteActionPlayer* win = view_->GetMark()->GetWinNode()->GetPlayer();
    auto scaleFrame = [win] { return win->GetTrack(Eva::kEmSpriteQuadScale)->frame >> 16; };
    EXPECT_EQ(scaleFrame(), 1);
    view_->Finish();
    EXPECT_EQ(scaleFrame(), 15);  // the mark's whole action
    EXPECT_TRUE(view_->IsStarted());
    EXPECT_FALSE(view_->IsFinished());
    Send(*unit_, kPayloadHide, {});
    EXPECT_TRUE(view_->IsFinished());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Result
