// The result sub-unit over the sample packages: the choice of view, the result messages and the
// record they fill, the display masks, the stereoscopic switches and the three passes of a
// recorded frame.
#include "battle/hud/result/result_unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "battle/hud/result/result_single_view.h"
#include "battle/hud/result/result_test_support.h"
#include "battle/hud/result/result_vs_view.h"
#include "platform/afx_device.h"
#include "render/core/em_render_state.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk::Game::Battle::Hud::Result {
namespace {

class ResultUnitTest : public Testing::ResultTest {};

TEST(ResultChoice, ViewByBattleKindStageAndPlayers) {
    struct Case {
        int32_t kind;
        bool versus;  // two or more players are not computers
        int32_t stageKind;
        int32_t stage;
        bool single;
        int32_t variant;
        bool bonus;
    } cases[] = {
        {kBattleKindArcade, false, 0, 22, true, 0, false},
        {kBattleKindArcade, false, kStageKindBonus, 22, true, 1, false},
        {kBattleKindArcade, false, kStageKindBonus, 23, true, 2, false},
        {kBattleKindBonus, false, kStageKindBonus, 22, true, 1, true},
        {kBattleKindBonus, false, kStageKindBonus, 23, true, 2, true},
        // A bonus stage of another index shows the arcade rows.
        {kBattleKindBonus, false, kStageKindBonus, 5, true, 0, true},
        {kBattleKindArcade, true, 0, 3, false, 0, false},
        {kBattleKindBonus, true, kStageKindBonus, 22, false, 0, false},
        {kBattleKindVersus, false, 0, 3, false, 0, false},
        {kBattleKindTraining, false, 0, 3, false, 0, false},
        {kBattleKindTrial, false, 0, 3, false, 0, false},
    };
    for (const Case& c : cases) {
        SetupView v;
        v.battleKind = c.kind;
        v.isVersusBattle = c.versus;
        v.stageKind = c.stageKind;
        v.stageIndex = c.stage;
        const ViewChoice choice = ChooseView(v);
        EXPECT_EQ(choice.single, c.single) << c.kind << " " << c.versus << " " << c.stage;
        if (!c.single) continue;
        EXPECT_EQ(choice.variant, c.variant) << c.kind << " " << c.stage;
        EXPECT_EQ(choice.bonusBattle, c.bonus) << c.kind << " " << c.stage;
    }
}

TEST(ResultDecode, PayloadWordsFillTheRecordByKind) {
    auto message = [](int32_t kind, std::initializer_list<int32_t> words) {
        int32_t w[kHudWordCount] = {};
        int32_t n = 0;
        for (int32_t x : words)
            if (n < kHudWordCount) w[n++] = x;
        return ResultMessage(kind, w, n);
    };
    ResultData d;
    // Single: side, won, perfect, vital, time, complete, previous, show comment, comment only.
    ASSERT_TRUE(DecodeResult(message(kPayloadSingle, {1, 0, 11, 22, 33, 44, 555, 0, 1}), &d));
    EXPECT_EQ(d.side, 1);
    EXPECT_EQ(d.won, 0);
    EXPECT_EQ(d.perfectBonus, 11u);
    EXPECT_EQ(d.vitalBonus, 22u);
    EXPECT_EQ(d.timeBonus, 33u);
    EXPECT_EQ(d.completeBonus, 44u);
    EXPECT_EQ(d.previousScore, 555);
    EXPECT_EQ(d.showComment, 0);
    EXPECT_EQ(d.commentOnly, 1);
    EXPECT_EQ(d.offenceGrade, 4);

    // Versus: side, won, three grades, show comment, comment only, then the carried words.
    ASSERT_TRUE(DecodeResult(message(kPayloadVersus, {1, 1, 4, 2, 0, 1, 0, 7, 8, 9, 10, 11}), &d));
    EXPECT_EQ(d.side, 1);
    EXPECT_EQ(d.won, 1);
    EXPECT_EQ(d.offenceGrade, 0);
    EXPECT_EQ(d.defenceGrade, 2);
    EXPECT_EQ(d.techniqueGrade, 4);
    EXPECT_EQ(d.showComment, 1);
    EXPECT_EQ(d.commentOnly, 0);
    const int32_t further[kFurtherWords] = {7, 8, 9, 10, 11, 0, 0, 0};
    for (int32_t i = 0; i < kFurtherWords; ++i) EXPECT_EQ(d.further[i], further[i]) << i;
    // Every field the payload does not carry returns to its fresh value.
    EXPECT_EQ(d.perfectBonus, 0u);
    EXPECT_EQ(d.previousScore, 0);

    // Bonus: side, perfect, attack, time, barrel, previous, high score; no comment, won 1.
    ASSERT_TRUE(DecodeResult(message(kPayloadBonus, {1, 10, 20, 30, 40, 50, 60}), &d));
    EXPECT_EQ(d.side, 1);
    EXPECT_EQ(d.won, 1);
    EXPECT_EQ(d.perfectBonus, 10u);
    EXPECT_EQ(d.attackBonus, 20u);
    EXPECT_EQ(d.timeBonus, 30u);
    EXPECT_EQ(d.barrelBonus, 40u);
    EXPECT_EQ(d.previousScore, 50);
    EXPECT_EQ(d.highScore, 60);
    EXPECT_EQ(d.showComment, 0);
    EXPECT_EQ(d.techniqueGrade, 4);

    // The battle's own sends: a bonus result with the side only, a match result without its
    // comment words (they read as an empty payload's: the comment shown).
    ASSERT_TRUE(DecodeResult(message(kPayloadBonus, {1}), &d));
    EXPECT_EQ(d.side, 1);
    EXPECT_EQ(d.highScore, 0);
    ASSERT_TRUE(DecodeResult(message(kPayloadVersus, {0, 1}), &d));
    EXPECT_EQ(d.showComment, 1);
    EXPECT_EQ(d.offenceGrade, 4);
    // A grade word far out of range wraps without overflow.
    ASSERT_TRUE(DecodeResult(message(kPayloadVersus, {0, 1, INT32_MIN}), &d));
    EXPECT_EQ(d.offenceGrade, static_cast<int32_t>(4u - 0x80000000u));

    d.side = 77;
    EXPECT_FALSE(DecodeResult(message(kPayloadHide, {}), &d));
    EXPECT_FALSE(DecodeResult(message(9, {1}), &d));
    EXPECT_EQ(d.side, 77);
}

TEST(ResultMasks, PassesFromTheRecord) {
    struct Case {
        bool single;
        int32_t side, won, showComment, commentOnly;
        DrawMasks masks;
    } cases[] = {
        {true, 0, 1, 1, 0, {0x1, 0x1007FC, 0x70002}},
        {true, 1, 1, 1, 0, {0x1, 0x2007FC, 0xB0002}},
        // A loss: the title, the comment and the text frame (and the banner's layer).
        {true, 0, 0, 1, 0, {0, 0, 0x70002}},
        {true, 5, 1, 1, 1, {0, 0, 0xB0000}},
        {true, 0, 1, 0, 0, {0x1, 0x1007FC, 0x10002}},
        {false, 0, 0, 1, 0, {0x1, 0x7804, 0x60002}},
        {false, 1, 1, 1, 0, {0x1, 0x7804, 0xA0002}},
        {false, 0, 1, 1, 1, {0, 0, 0x60000}},
        {false, 0, 1, 0, 0, {0x1, 0x7804, 0x2}},
    };
    for (const Case& c : cases) {
        ResultData d;
        d.side = c.side;
        d.won = c.won;
        d.showComment = c.showComment;
        d.commentOnly = c.commentOnly;
        const DrawMasks m = c.single ? SingleMasks(d) : VersusMasks(d);
        EXPECT_EQ(m.circle, c.masks.circle) << c.single << c.side << c.won << c.commentOnly;
        EXPECT_EQ(m.panel, c.masks.panel) << c.single << c.side << c.won << c.commentOnly;
        EXPECT_EQ(m.top, c.masks.top) << c.single << c.side << c.won << c.commentOnly;
    }
}

TEST(ResultPanel, MatricesOfBothViews) {
    const float single[4][4] = {{0.7290f, 0.2396f, 0.2620f, 0.2620f},
                                {-0.3226f, 1.1472f, 0.3411f, 0.3411f},
                                {-0.3474f, -0.5625f, 0.8073f, 0.8073f},
                                {-0.6785f, 0.2985f, 1.5126f, 1.5225f}};
    const float versus[4][4] = {{0.9282f, 0.2830f, 0.1330f, 0.1330f},
                                {-0.2380f, 1.2069f, 0.0977f, 0.0977f},
                                {-0.1531f, -0.1610f, 0.9663f, 0.9663f},
                                {-0.4370f, 0.2840f, 1.3248f, 1.3348f}};
    const Eva::EmMatrix s = BuildPanelMatrix(kSinglePanelPose);
    const Eva::EmMatrix v = BuildPanelMatrix(kVersusPanelPose);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(s.m[r][c], single[r][c], 6e-5) << r << c;
            EXPECT_NEAR(v.m[r][c], versus[r][c], 6e-5) << r << c;
        }
    }
}

TEST_F(ResultUnitTest, TheBattleChoosesItsView) {
    std::unique_ptr<Unit> arcade = Bind(Setup(kBattleKindArcade));
    auto* single = dynamic_cast<SingleView*>(arcade->GetResultView());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetVariant(), 0);
    EXPECT_FALSE(single->HasBanner());
    std::unique_ptr<Unit> bonus = Bind(Setup(kBattleKindBonus, false, kVariantBonusStage, 23));
    single = dynamic_cast<SingleView*>(bonus->GetResultView());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetVariant(), 2);
    EXPECT_TRUE(single->HasBanner());
    EXPECT_NE(single->GetRow(kRowBarrel), nullptr);
    EXPECT_EQ(single->GetRow(kRowVital), nullptr);
    // Two humans in an arcade battle and every versus battle get the versus view.
    std::unique_ptr<Unit> humans = Bind(Setup(kBattleKindArcade, true));
    EXPECT_NE(dynamic_cast<VsView*>(humans->GetResultView()), nullptr);
    std::unique_ptr<Unit> versus = Bind(Setup(kBattleKindVersus));
    EXPECT_NE(dynamic_cast<VsView*>(versus->GetResultView()), nullptr);
    // Binding again keeps the view.
    Result::View* first = versus->GetResultView();
    versus->BindResources(Setup(kBattleKindArcade));
    EXPECT_EQ(versus->GetResultView(), first);
}

TEST_F(ResultUnitTest, WithoutItsPackagesTheUnitShowsNothingAndHoldsNothingUp) {
    packages_.factories[kPackageComment + 1].reset();
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindVersus));
    EXPECT_EQ(unit->GetResultView(), nullptr);
    Send(*unit, kPayloadVersus, {0, 1, 4, 4, 4, 1, 0});
    EXPECT_FALSE(unit->IsShowing());
    EXPECT_TRUE(unit->IsFinished());
}

TEST_F(ResultUnitTest, MessagesStartStopAndRestartTheView) {
    std::unique_ptr<Unit> unit(Unit::Create());
    // Before the view exists a result is ignored.
    Send(*unit, kPayloadSingle, {0, 1, 1, 2, 3, 4, 5, 1, 0});
    unit->BindResources(Setup(kBattleKindArcade));
    Result::View* view = unit->GetResultView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(unit->IsShowing());
    EXPECT_TRUE(unit->IsFinished());

    Send(*unit, kPayloadSingle, {0, 1, 100, 200, 300, 400, 5000, 1, 0});
    ASSERT_TRUE(unit->IsShowing());
    // Without a banner the view has no end of its own while it shows.
    EXPECT_FALSE(unit->IsFinished());
    auto* single = static_cast<SingleView*>(view);
    Frames(*view, 120);
    EXPECT_EQ(single->GetRow(kRowVital)->GetShown(), 200u);
    EXPECT_EQ(single->GetRow(kRowScore)->GetShown(), 6000u);

    // Other kinds of message and unknown payloads change nothing.
    unit->Receive(AnnounceMessage(1, nullptr, 0));
    Send(*unit, 7, {1});
    EXPECT_TRUE(unit->IsShowing());

    Send(*unit, kPayloadHide, {});
    EXPECT_FALSE(unit->IsShowing());
    ClearArena();
    view->Update();
    view->Render();
    EXPECT_TRUE(Passes().empty());

    // A later result starts again from zero.
    Send(*unit, kPayloadSingle, {0, 1, 100, 200, 300, 400, 5000, 1, 0});
    EXPECT_TRUE(unit->IsShowing());
    EXPECT_EQ(single->GetRow(kRowVital)->GetShown(), 0u);
    EXPECT_EQ(single->GetRow(kRowVital)->GetFrameCount(), 0u);
    // Frames 76 to 80 are the first five of the twenty steps.
    Frames(*view, 80);
    EXPECT_EQ(single->GetRow(kRowVital)->GetShown(), 50u);

    // Stopping with the tasks clears the view too.
    unit->UnregisterTasks();
    EXPECT_FALSE(unit->IsShowing());
}

TEST_F(ResultUnitTest, FramePassesAtOrderOneWithThePanelMatrix) {
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindVersus));
    Result::View* view = unit->GetResultView();
    Send(*unit, kPayloadVersus, {1, 1, 4, 2, 0, 1, 0});
    Frames(*view, 10);
    const std::vector<Testing::Pass> passes = RenderPasses(*view);
    ASSERT_EQ(passes.size(), 3u);
    Eva::EmMatrix flat = Renderer()->GetProjection();
    Eva::EmMatrix tilted;
    Eva::EmMatrixMultiply(tilted, view->GetPanelMatrix(), Renderer()->GetProjection());
    const Eva::EmMatrix* expected[3] = {&flat, &tilted, &flat};
    for (size_t p = 0; p < passes.size(); ++p) {
        EXPECT_EQ(passes[p].sortKey, Eva::EmPackSortKey({3, 33, 12, 1})) << p;
        EXPECT_GT(passes[p].draws, 0) << p;
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(passes[p].matrix[i], (&expected[p]->m[0][0])[i]) << p << " " << i;
    }
    // The sprite matrix is the renderer's own again afterwards.
    Eva::EmMatrix identity;
    identity.SetIdentity();
    EXPECT_EQ(std::memcmp(Renderer()->GetViewMatrix(), &identity, sizeof identity), 0);

    // Stereoscopic output leaves the circle out.
    Afx::Device::GetInstance().SetStereoActiveForTesting(true);
    const std::vector<Testing::Pass> stereo = RenderPasses(*view);
    ASSERT_EQ(stereo.size(), 2u);
    EXPECT_FLOAT_EQ(stereo[0].matrix[0], tilted.m[0][0]);
}

TEST_F(ResultUnitTest, DisplayMasksHideWhileTheViewKeepsCounting) {
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindArcade));
    auto* view = static_cast<SingleView*>(unit->GetResultView());
    Send(*unit, kPayloadSingle, {0, 1, 0, 1000, 0, 0, 0, 1, 0});
    // A display message for other sub-units, and mask indices outside 0..3, change nothing.
    unit->Receive(DisplayMessage(kDisplayCockpit | kDisplayContinue, 0, kMaskVisible));
    unit->Receive(DisplayMessage(-1, 0, 4));
    unit->Receive(DisplayMessage(-1, 0, -1));
    EXPECT_EQ(RenderPasses(*view).size(), 3u);

    unit->Receive(DisplayMessage(kDisplayResult, 0, kMaskVisible));
    Frames(*view, 95);
    EXPECT_TRUE(RenderPasses(*view).empty());
    EXPECT_EQ(view->GetRow(kRowVital)->GetShown(), 1000u);
    unit->Receive(DisplayMessage(-1, 1, kMaskVisible));
    EXPECT_EQ(RenderPasses(*view).size(), 3u);
    // One mask is enough to hide the panel's layers alone.
    view->SetDisplayMask(1, false, kSinglePanelRows | kLayerResult);
    const std::vector<Testing::Pass> passes = RenderPasses(*view);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_FLOAT_EQ(passes[1].matrix[0], Renderer()->GetProjection().m[0][0]);
}

TEST_F(ResultUnitTest, CommentsSetTheConvergenceWhileShown) {
    Afx::Device& device = Afx::Device::GetInstance();
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindVersus));
    device.ResetStereoConvergence();
    const float fallback = device.GetRequestedConvergence();
    EXPECT_NE(fallback, kCommentConvergence);
    Send(*unit, kPayloadVersus, {0, 1, 4, 4, 4, 1, 0});
    EXPECT_EQ(device.GetRequestedConvergence(), kCommentConvergence);
    Send(*unit, kPayloadHide, {});
    EXPECT_EQ(device.GetRequestedConvergence(), fallback);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Result
