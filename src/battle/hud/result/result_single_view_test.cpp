// The single player's score tally over the sample packages: the rows' timeline, the running
// score, the new-record banner and when the view lets the battle go on.
#include "battle/hud/result/result_single_view.h"

#include <gtest/gtest.h>

#include <climits>

#include "battle/hud/result/result_test_support.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

class SingleViewTest : public Testing::ResultTest {
protected:
    SingleView* Arcade() {
        unit_ = Bind(Setup(kBattleKindArcade));
        return dynamic_cast<SingleView*>(unit_->GetResultView());
    }
    SingleView* Bonus(int32_t stage) {
        unit_ = Bind(Setup(kBattleKindBonus, false, kVariantBonusStage, stage));
        return dynamic_cast<SingleView*>(unit_->GetResultView());
    }
    // The glyph frame of each digit position, -1 where it is hidden.
    static std::vector<int32_t> Digits(const Score& row) {
        std::vector<int32_t> out;
        const Eva::EmSpriteNode* node = row.GetDigits().get();
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            const Eva::EmSpriteNode* d = node->GetChild(i);
            const bool hidden = (d->GetFlags() & Eva::kEmSpriteHidden) != 0;
            out.push_back(
                hidden ? -1 : d->GetPlayer()->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16);
        }
        return out;
    }

    std::unique_ptr<Unit> unit_;
};

TEST_F(SingleViewTest, RowsAppearInTurnAndFinishCountingOnTheirFrames) {
    SingleView* view = Arcade();
    ASSERT_NE(view, nullptr);
    Send(*unit_, kPayloadSingle, {0, 1, 4000, 1000, 2000, 3000, 500, 1, 0});
    struct Row {
        int32_t row;
        uint32_t value;
        int32_t done;
        uint32_t appear;  // the first frame the row counts (its frame count passes its delay)
    } rows[] = {
        {kRowVital, 1000, 95, 1},     {kRowTime, 2000, 100, 6},  {kRowComplete, 3000, 105, 11},
        {kRowPerfect, 4000, 110, 16}, {kRowTotal, 10000, 95, 1}, {kRowScore, 10500, 95, 1},
    };
    int32_t reached[6] = {};
    for (int32_t frame = 1; frame <= 120; ++frame) {
        view->Update();
        for (int32_t i = 0; i < 6; ++i) {
            const uint32_t shown = view->GetRow(rows[i].row)->GetShown();
            if (reached[i] == 0 && shown == rows[i].value) reached[i] = frame;
            if (frame == 75) {
                EXPECT_EQ(shown, 0u) << i;
            }
        }
    }
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(reached[i], rows[i].done) << i;
    // Rows of variant 1 and 2 are not made in an arcade battle.
    EXPECT_EQ(view->GetRow(kRowBarrel), nullptr);
    EXPECT_EQ(view->GetRow(kRowAttack), nullptr);
    // A row's label and value share the row's height.
    const Score* time = view->GetRow(kRowTime);
    const Eva::EmSpriteNode* digits = time->GetDigits().get();
    const Eva::EmSpriteNode* label = time->GetLabel().GetNode().get();
    EXPECT_NE(digits->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
    EXPECT_NE(label->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
    EXPECT_EQ(digits->GetTransform()->y, 50.0f);
    EXPECT_EQ(label->GetTransform()->y, 50.0f);
    EXPECT_EQ(view->GetRow(kRowPerfect)->GetDigits()->GetTransform()->y, 150.0f);
    // Five digits, no leading zeros.
    EXPECT_EQ(Digits(*view->GetRow(kRowScore)), (std::vector<int32_t>{0, 0, 5, 0, 1, -1, -1, -1}));
}

TEST_F(SingleViewTest, ARowShowsNothingBeforeItsDelay) {
    SingleView* view = Arcade();
    Send(*unit_, kPayloadSingle, {0, 1, 0, 0, 2000, 0, 0, 1, 0});
    // The quads' alpha: the label's own, and the units digit's under its row.
    const Score& time = *view->GetRow(kRowTime);
    auto alpha = [](const Eva::EmSpriteNode* node) {
        return node->GetPlayer()->GetVertices()[0].diffuse >> 24;
    };
    Frames(*view, 5);  // the time row waits five frames
    EXPECT_EQ(alpha(time.GetLabel().GetNode().get()), 0u);
    EXPECT_EQ(alpha(time.GetDigits()->GetChild(0)), 0u);
    Frames(*view, 12);
    EXPECT_GT(alpha(time.GetLabel().GetNode().get()), 0u);
    EXPECT_GT(alpha(time.GetDigits()->GetChild(0)), 0u);
}

TEST_F(SingleViewTest, ZeroShowsOneDigitAndLargeValuesStopAtTheCap) {
    SingleView* view = Arcade();
    Send(*unit_, kPayloadSingle, {0, 1, 0, 0, static_cast<int32_t>(4000000000u), 0, 0, 1, 0});
    Frames(*view, 100);
    EXPECT_EQ(Digits(*view->GetRow(kRowVital)),
              (std::vector<int32_t>{0, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(view->GetRow(kRowTime)->GetShown(), kScoreMax);
    EXPECT_EQ(Digits(*view->GetRow(kRowTime)), (std::vector<int32_t>(8, 9)));
}

TEST_F(SingleViewTest, ALossDrawsOnlyTheFlatLayersWhileTheRowsCount) {
    SingleView* view = Arcade();
    Send(*unit_, kPayloadSingle, {0, 0, 0, 800, 0, 0, 0, 1, 0});
    Frames(*view, 95);
    EXPECT_EQ(view->GetRow(kRowVital)->GetShown(), 800u);
    const std::vector<Testing::Pass> passes = RenderPasses(*view);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_FLOAT_EQ(passes[0].matrix[0], Renderer()->GetProjection().m[0][0]);
    EXPECT_EQ(view->GetDrawList()->GetDrawnCount(), 3u);  // title, text frame, comment
    // Comment only: no title, circle or panel; the comment and its frame are still drawn.
    Send(*unit_, kPayloadSingle, {0, 1, 0, 800, 0, 0, 0, 1, 1});
    EXPECT_EQ(RenderPasses(*view).size(), 1u);
    Send(*unit_, kPayloadSingle, {0, 1, 0, 800, 0, 0, 0, 0, 1});
    EXPECT_TRUE(RenderPasses(*view).empty());
}

TEST_F(SingleViewTest, ASecondResultRollsOnWithoutRestarting) {
    SingleView* view = Arcade();
    Send(*unit_, kPayloadSingle, {0, 1, 0, 1000, 0, 0, 0, 1, 0});
    Frames(*view, 100);
    ASSERT_EQ(view->GetRow(kRowVital)->GetShown(), 1000u);
    Send(*unit_, kPayloadSingle, {0, 1, 0, 3000, 0, 0, 0, 1, 0});
    EXPECT_EQ(view->GetRow(kRowVital)->GetFrameCount(), 100u);
    view->Update();
    EXPECT_EQ(view->GetRow(kRowVital)->GetShown(), 1100u);
    Frames(*view, 19);
    EXPECT_EQ(view->GetRow(kRowVital)->GetShown(), 3000u);
    EXPECT_EQ(view->GetRow(kRowVital)->GetFrameCount(), 120u);
}

TEST_F(SingleViewTest, FinishShowsTheFinalValuesAtOnce) {
    SingleView* view = Arcade();
    Send(*unit_, kPayloadSingle, {0, 1, 40, 10, 20, 30, 5, 1, 0});
    view->Update();  // the rows take their targets
    view->Finish();
    const uint32_t expected[] = {10, 20, 30, 40, 100, 105};
    const int32_t rows[] = {kRowVital, kRowTime, kRowComplete, kRowPerfect, kRowTotal, kRowScore};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(view->GetRow(rows[i])->GetShown(), expected[i]) << i;
        EXPECT_EQ(view->GetRow(rows[i])->GetFrameCount(), kScoreStartWait) << i;
    }
    // The next update is past every row's wait and keeps the values.
    view->Update();
    EXPECT_EQ(Digits(*view->GetRow(kRowPerfect)),
              (std::vector<int32_t>{0, 4, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(view->GetRow(kRowScore)->GetShown(), 105u);
}

TEST_F(SingleViewTest, TheBannerHoldsTheBattleOnlyForANewRecord) {
    struct Case {
        int32_t stage;
        int32_t previous;
        int32_t high;
        uint32_t bonus;
        bool record;
    } cases[] = {
        {23, 500, 700, 200, false},  // equal is no record
        {23, 500, 699, 200, true},
        {22, 0, 0, 0, false},
        // The sum passes the largest 32-bit score: a record, not a wrapped negative sum.
        {22, INT_MAX - 5, INT_MAX, 10, true},
    };
    for (const Case& c : cases) {
        SingleView* view = Bonus(c.stage);
        ASSERT_TRUE(view->HasBanner());
        // Not shown yet: nothing to wait for.
        EXPECT_TRUE(view->IsFinished());
        const int32_t b = static_cast<int32_t>(c.bonus);
        Send(*unit_, kPayloadBonus, {0, 0, b, 0, 0, c.previous, c.high});
        view->Update();
        EXPECT_EQ(view->IsNewRecord(), c.record) << c.stage << " " << c.high;
        if (!c.record) {
            EXPECT_TRUE(view->IsFinished());
            continue;
        }
        // While the banner blinks the battle waits; stopped with the flag still set, the view
        // no longer holds it.
        Frames(*view, 10);
        EXPECT_FALSE(view->IsFinished());
        Send(*unit_, kPayloadHide, {});
        EXPECT_TRUE(view->IsNewRecord());
        EXPECT_TRUE(view->IsFinished());
        // Shown again, the banner blinks for 90 frames, then the battle may go on.
        Send(*unit_, kPayloadBonus, {0, 0, b, 0, 0, c.previous, c.high});
        int32_t frames = 0;
        do {
            view->Update();
            ++frames;
        } while (!view->IsFinished() && frames < 200);
        EXPECT_GE(frames, 85);
        EXPECT_LE(frames, 95);
    }
}

TEST_F(SingleViewTest, AViewMissingANodeNeverStarts) {
    packages_.factories[kPackageResult] = std::make_shared<Sprite::Factory>(
        std::make_shared<Hud::Testing::MemorySpriteResource>(Compile("node title\n")),
        std::make_shared<Hud::Testing::MemoryTextureResource>(textureList_));
    SingleView* view = Bonus(22);
    ASSERT_NE(view, nullptr);
    Send(*unit_, kPayloadBonus, {0, 100, 100, 100, 0, 0, 0});
    EXPECT_FALSE(unit_->IsShowing());
    EXPECT_TRUE(unit_->IsFinished());
    view->Update();
    EXPECT_EQ(view->GetRow(kRowAttack)->GetShown(), 0u);
    EXPECT_TRUE(RenderPasses(*view).empty());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Result
