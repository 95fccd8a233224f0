// The notice sub-unit over the sample "notice" package: flags from the set-up, combos with
// their grades and positions, bonus rows and their queues, clearing, and what is drawn.
#include "battle/hud/notice/notice_unit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_test_support.h"
#include "render/core/em_render_system.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Notice {
namespace {

// Sends notices to a sub-unit and checks what its view queues, starts, places and draws. Two table
// tests call ComputeFlags and GradeOf directly; the others bind a unit to a view and feed it
// messages. Posted records wait in a queue until Update moves them into the combo or one of the
// two bonus rows, so the tests check the queues before an Update and the shown nodes after it. The
// exact positions belong to the sample package.
NoticeMessage Notice(int32_t kind, int32_t player, int32_t value, int32_t points) {
    const int32_t words[3] = {player, value, points};
    return NoticeMessage(kind, words, 3);
}

TEST(NoticeFlagsTest, PointsOnlyForAPlayerFacingTheComputerInArcadeLikeBattles) {
    struct Case {
        int32_t battleKind;
        // Player 0's kind, then player 1's: 0 and 1 are at the controls, 2 is the computer, and 3
        // is neither, so its flags stay as made.
        int32_t kinds[2];
        int32_t points[2];
    } cases[] = {
        {kBattleKindArcade, {0, 2}, {1, 0}},
        {kBattleKindBonus, {2, 1}, {0, 1}},
        {kBattleKindVersus, {0, 2}, {0, 0}},
        {kBattleKindArcade, {0, 1}, {0, 0}},
        {kBattleKindArcade, {2, 2}, {0, 0}},
        // Other kinds keep both flags as made.
        {kBattleKindArcade, {3, 2}, {1, 0}},
    };
    for (const Case& c : cases) {
        SetupView s;
        s.battleKind = c.battleKind;
        s.players[0].playerKind = c.kinds[0];
        s.players[1].playerKind = c.kinds[1];
        const Flags f = ComputeFlags(s);
        for (int32_t p = 0; p < 2; ++p) {
            EXPECT_EQ(f.points[p], c.points[p]) << c.battleKind << " " << c.kinds[0] << c.kinds[1];
            // Grades are 1 in every row, since no branch of ComputeFlags turns them off.
            EXPECT_EQ(f.grades[p], 1);
        }
    }
}

// The rows hold both ends of each grade: 12 is the lowest marvelous and 11 the highest amazing,
// and so on in steps of two down to good at 2. Smaller counts are left out because such combos are
// dropped before they are graded.
TEST(NoticeGradeTest, TheFirstThresholdReachedFromTheTop) {
    const struct {
        uint32_t count;
        const char* grade;
    } cases[] = {{99, "marvelous"}, {12, "marvelous"}, {11, "amazing"},  {10, "amazing"},
                 {9, "fantastic"},  {8, "fantastic"},  {7, "wonderful"}, {6, "wonderful"},
                 {5, "great"},      {4, "great"},      {3, "good"},      {2, "good"}};
    // GradeOf's answer is an index into the names, so the order of that table has to match the
    // grades.
    for (const auto& c : cases) EXPECT_STREQ(kGradeNames[GradeOf(c.count)], c.grade) << c.count;
}

// Uses the notice sub-unit alone, without the HUD unit around it, so messages go straight to its
// Receive.
class NoticeUnitTest : public Testing::HudSpriteTest {
protected:
    // Player 0 at the controls against the computer in arcade: player 0 shows points.
    std::unique_ptr<Unit> Started(int32_t battleKind = kBattleKindArcade) {
        BattleSetup setup;
        setup.Block.Rule.BattleKind = battleKind;
        setup.Players[0].ControlKind = 0;
        setup.Players[1].ControlKind = 2;
        std::unique_ptr<Unit> unit(Unit::Create());
        // Binding creates the view and computes the flags, so the set-up has to be complete by
        // now.
        unit->BindResources(setup);
        // An ASSERT cannot be used in a function that returns a value, so the null case is
        // reported here and tested again below.
        EXPECT_NE(unit->GetNoticeView(), nullptr);
        if (unit->GetNoticeView() != nullptr) {
            // No tasks are registered in these tests, so the view is started by hand.
            EXPECT_TRUE(unit->GetNoticeView()->StartView());
        }
        return unit;
    }
    static float X(const NodeHandle& node) { return node->GetTransform()->x; }
    static float Y(const NodeHandle& node) { return node->GetTransform()->y; }
};

TEST_F(NoticeUnitTest, BindingTakesTheHudSwitchAndTheFirstOffset) {
    BattleSetup setup;
    setup.Block.DisplayOptions.HudX = -5;
    std::unique_ptr<Unit> unit(Unit::Create());
    unit->BindResources(setup);
    ASSERT_NE(unit->GetNoticeView(), nullptr);
    // The base offset is 20, and the set-up's -5 is added to it.
    EXPECT_EQ(unit->GetNoticeView()->GetOffset(), 15.0f);
    EXPECT_EQ(unit->GetNoticeView()->GetDisplayMasks().masks[kMaskLayout], 0xFFFFFFFFu);
    // The display setting is read while binding, so the hidden case needs a second unit.
    setup.Block.DisplayOptions.DisplaySetting = 0;
    std::unique_ptr<Unit> hidden(Unit::Create());
    hidden->BindResources(setup);
    EXPECT_EQ(hidden->GetNoticeView()->GetDisplayMasks().masks[kMaskLayout], 0u);
}

TEST_F(NoticeUnitTest, ComboCountPointsAndGradeArePlacedByTheirDigits) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetNoticeView();
    // Seven hits earn "wonderful" and the twelve below "marvelous", so the two sides have to show
    // different grades after the same Update.
    unit->Receive(Notice(kCombo, 0, 7, 250));
    unit->Receive(Notice(kCombo, 1, 12, 900));  // the computer's points are not shown
    view->Update();
    Combo& left = view->GetPlayer(0)->GetCombo();
    ASSERT_TRUE(left.IsStarted());
    EXPECT_EQ(X(left.GetComboNode()), -30.0f);   // one digit: one place left
    // For 250 the place is 18 x 3 - 126 = -72.
    EXPECT_EQ(X(left.GetPointsNode()), -72.0f);  // three digits of seven
    const NodeHandle& wonderful = left.GetGradeNode(GradeOf(7));
    EXPECT_TRUE(view->GetDrawList()->Contains(wonderful.get()));
    // The height of a grade with points beside it; the other side, without points, has its grade
    // at -36.
    EXPECT_EQ(Y(wonderful), -8.0f);
    // Only the grade earned may be in the draw list, so the one for twelve hits must be absent
    // here.
    EXPECT_FALSE(view->GetDrawList()->Contains(left.GetGradeNode(GradeOf(12)).get()));

    Combo& right = view->GetPlayer(1)->GetCombo();
    ASSERT_TRUE(right.IsStarted());
    // Two digits fill both places, so there is no shift, against -30 for the single digit on the
    // left.
    EXPECT_EQ(X(right.GetComboNode()), 0.0f);
    // The message carried 900, but player 1 is the computer, so its flag turned the points to 0,
    // and 0 shows no number.
    EXPECT_FALSE(right.ShowsPoints());
    EXPECT_FALSE(view->GetDrawList()->Contains(right.GetPointsNode().get()));
    // Without points the grade sits higher.
    EXPECT_EQ(Y(right.GetGradeNode(GradeOf(12))), -36.0f);
    EXPECT_TRUE(view->GetDrawList()->Contains(right.GetGradeNode(GradeOf(12)).get()));
}

TEST_F(NoticeUnitTest, CombosBelowTwoHitsAreDroppedAndValuesCapped) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetNoticeView();
    Player* player = view->GetPlayer(0);
    unit->Receive(Notice(kCombo, 0, 1, 100));
    unit->Receive(Notice(kCombo, 0, 0, 0));
    // Checked before any Update, so the short combos were refused on arrival and not taken from
    // the queue later.
    EXPECT_EQ(player->GetWaitingCombos(), 0u);
    // Both values lie above their caps: 150 hits become 99, and 5000000 points become 999999.
    unit->Receive(Notice(kCombo, 0, 150, 5000000));
    view->Update();
    Combo& combo = player->GetCombo();
    ASSERT_TRUE(combo.IsStarted());
    EXPECT_EQ(combo.GetCount(), 99u);
    // 999999 in six digits: 18 x 6 - 126.
    EXPECT_EQ(X(combo.GetPointsNode()), -18.0f);
    // Units first: the sixth digit shows, the seventh is hidden.
    const Eva::EmSpriteNode* points = combo.GetPointsNode().get();
    // Children count from 0, so child 5 is the sixth digit and child 6 the seventh.
    EXPECT_EQ(points->GetChild(5)->GetFlags() & Eva::kEmSpriteHidden, 0u);
    EXPECT_NE(points->GetChild(6)->GetFlags() & Eva::kEmSpriteHidden, 0u);
}

TEST_F(NoticeUnitTest, TwoBonusRowsAtOnceAndTheThirdWhenARowHasPlayed) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetNoticeView();
    Player* player = view->GetPlayer(0);
    // Three bonuses for two rows: the first two start with the next Update and the third stays
    // queued.
    unit->Receive(Notice(kFirstAttack, 0, 0, 2000));
    unit->Receive(Notice(kCounterHit, 0, 0, 1000));
    unit->Receive(Notice(kReversal, 0, 0, 0));
    view->Update();
    Bonus& row0 = player->GetBonus(0);
    Bonus& row1 = player->GetBonus(1);
    EXPECT_EQ(row0.GetShownWord(), row0.GetWordNode(kFirstAttack));
    EXPECT_EQ(row1.GetShownWord(), row1.GetWordNode(kCounterHit));
    // The rows are 68 apart, at 36 and 104, and the number shares the height of its word.
    EXPECT_EQ(Y(row0.GetShownWord()), 36.0f);
    EXPECT_EQ(Y(row1.GetShownWord()), 104.0f);
    // For 2000 the place is 18 x 4 - 126 = -54.
    EXPECT_EQ(X(row0.GetPointsNode()), -54.0f);  // four digits
    EXPECT_EQ(Y(row0.GetPointsNode()), 36.0f);
    EXPECT_EQ(player->GetWaitingBonuses(), 1u);
    // The third waits until an update finds a row played out, and takes that row.
    int32_t frames = 0;
    // The limit of 1000 frames keeps a row that never ends from hanging the test; the ASSERT after
    // the loop then reports it.
    while (!row0.IsFinished() && frames < 1000) {
        view->Update();
        ++frames;
        // This holds even in the frame in which row 0 ends, because the row is taken again only by
        // the following Update.
        ASSERT_EQ(player->GetWaitingBonuses(), 1u) << frames;
    }
    ASSERT_TRUE(row0.IsFinished());
    view->Update();
    EXPECT_EQ(player->GetWaitingBonuses(), 0u);
    EXPECT_TRUE(row0.IsStarted());
    EXPECT_EQ(row0.GetShownWord(), row0.GetWordNode(kReversal));
    // The reversal came with 0 points, which shows no number even though player 0's flag allows
    // points.
    EXPECT_FALSE(row0.ShowsPoints());
}

TEST_F(NoticeUnitTest, PointsOnlyAndUnknownKinds) {
    // Versus: no points for anyone, so a points-only notice shows nothing and is over at once.
    std::unique_ptr<Unit> unit = Started(kBattleKindVersus);
    auto* view = unit->GetNoticeView();
    Bonus& row0 = view->GetPlayer(1)->GetBonus(0);
    Bonus& row1 = view->GetPlayer(1)->GetBonus(1);
    // In versus player 1's points flag is 0, so the 300 reaches the record as 0.
    unit->Receive(Notice(kPointsOnly, 1, 0, 300));
    view->Update();
    EXPECT_TRUE(row0.IsStarted());
    EXPECT_EQ(row0.GetShownWord(), nullptr);
    // The row has started but has neither word nor number to play, so it counts as finished in the
    // same Update.
    EXPECT_TRUE(row0.IsFinished());
    // The next Update releases the finished row.
    view->Update();
    EXPECT_FALSE(row0.IsStarted());

    // A kind outside 1..9 is taken and dropped; the next record takes the other row at once.
    unit->Receive(Notice(12, 1, 0, 0));
    unit->Receive(Notice(kStun, 1, 0, 0));
    view->Update();
    // Kind 12 was taken for row 0 and dropped, so that row stays free and the stun, next in the
    // queue, goes to row 1.
    EXPECT_FALSE(row0.IsStarted());
    EXPECT_EQ(row1.GetShownWord(), row1.GetWordNode(kStun));

    // With points shown a points-only notice shows just the number.
    std::unique_ptr<Unit> arcade = Started();
    // Here player 0 faces the computer in arcade, so the 300 passes the flag.
    arcade->Receive(Notice(kPointsOnly, 0, 0, 300));
    arcade->GetNoticeView()->Update();
    Bonus& points = arcade->GetNoticeView()->GetPlayer(0)->GetBonus(0);
    EXPECT_EQ(points.GetShownWord(), nullptr);
    EXPECT_TRUE(arcade->GetNoticeView()->GetDrawList()->Contains(points.GetPointsNode().get()));
}

TEST_F(NoticeUnitTest, RoundSetupAndRestoreRemoveEverythingAtOnce) {
    // Both ways of emptying get the same checks: the round set-up message first, then Clear, which
    // the HUD calls when a snapshot is restored.
    for (bool restore : {false, true}) {
        std::unique_ptr<Unit> unit = Started();
        auto* view = unit->GetNoticeView();
        for (int32_t p = 0; p < 2; ++p) {
            unit->Receive(Notice(kCombo, p, 5, 100));
            // The second combo and the third bonus find no free place at the Update, so there are
            // both shown and waiting records to remove.
            unit->Receive(Notice(kCombo, p, 6, 100));
            for (int32_t k : {1, 2, 3}) unit->Receive(Notice(k, p, 0, 500));
        }
        view->Update();
        ASSERT_TRUE(view->GetPlayer(1)->GetCombo().IsStarted());
        if (restore)
            unit->Clear();
        else
            unit->Receive(FlowMessage(kFlowRoundSetup));
        for (int32_t p = 0; p < 2; ++p) {
            Player* player = view->GetPlayer(p);
            EXPECT_FALSE(player->GetCombo().IsStarted());
            EXPECT_FALSE(player->GetBonus(0).IsStarted());
            EXPECT_FALSE(player->GetBonus(1).IsStarted());
            EXPECT_EQ(player->GetWaitingCombos() + player->GetWaitingBonuses(), 0u);
        }
        // No Update runs after the clearing, so the nodes have to be out of the draw list already.
        for (int32_t p = 0; p < 2; ++p)
            EXPECT_FALSE(view->GetDrawList()->Contains(
                view->GetPlayer(p)->GetCombo().GetComboNode().get()));
    }
}

TEST_F(NoticeUnitTest, EachQueueKeepsTheNewestSixteen) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetNoticeView();
    Player* player = view->GetPlayer(0);
    // Twenty combos of 2 to 21 hits, and twenty bonuses: four first attacks, then reversal and
    // counter hit, then fourteen stuns. The four oldest of each queue are dropped.
    for (int32_t i = 0; i < 20; ++i) unit->Receive(Notice(kCombo, 0, 2 + i, 0));
    // The kinds at places 4 and 5 differ from their neighbours, so the rows reveal exactly which
    // records were dropped.
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t kind = i < 4    ? kFirstAttack
                             : i == 4 ? kReversal
                             : i == 5 ? kCounterHit
                                      : kStun;
        unit->Receive(Notice(kind, 0, 0, 0));
    }
    // Twenty were sent and sixteen kept; nothing has been taken yet, as no Update has run.
    EXPECT_EQ(player->GetWaitingCombos(), kQueueLength);
    EXPECT_EQ(player->GetWaitingBonuses(), kQueueLength);
    // The queues belong to one player each, so overfilling player 0's leaves player 1's empty.
    EXPECT_EQ(view->GetPlayer(1)->GetWaitingCombos() + view->GetPlayer(1)->GetWaitingBonuses(),
              0u);
    view->Update();
    ASSERT_TRUE(player->GetCombo().IsStarted());
    // The combos of 2, 3, 4 and 5 hits were dropped, so the oldest one left has 6.
    EXPECT_EQ(player->GetCombo().GetCount(), 6u);
    EXPECT_EQ(player->GetBonus(0).GetShownWord(), player->GetBonus(0).GetWordNode(kReversal));
    EXPECT_EQ(player->GetBonus(1).GetShownWord(), player->GetBonus(1).GetWordNode(kCounterHit));
    // One Update takes one combo but fills two bonus rows, which leaves 15 and 14 waiting.
    EXPECT_EQ(player->GetWaitingCombos(), kQueueLength - 1);
    EXPECT_EQ(player->GetWaitingBonuses(), kQueueLength - 2);
}

TEST_F(NoticeUnitTest, PlayersOtherThanZeroAndOneAreIgnored) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetNoticeView();
    // One past the end, one before the start and the largest value: each has to be turned away
    // before it is used as an index into the flags.
    for (int32_t player : {2, -1, 0x7FFFFFFF}) {
        unit->Receive(Notice(kCombo, player, 5, 0));
        unit->Receive(Notice(kFirstAttack, player, 0, 0));
    }
    for (int32_t p = 0; p < 2; ++p)
        EXPECT_EQ(view->GetPlayer(p)->GetWaitingCombos() + view->GetPlayer(p)->GetWaitingBonuses(),
                  0u);
}

TEST_F(NoticeUnitTest, DrawnUnderTheOffsetOnlyWhileEveryMaskShowsThem) {
    std::unique_ptr<Unit> unit = Started();
    auto* view = unit->GetNoticeView();
    unit->Receive(Notice(kCombo, 0, 3, 0));
    view->Update();
    const Eva::EmSpriteActionPlayer* label =
        view->GetPlayer(0)->GetCombo().GetComboNode()->GetPlayer();
    ASSERT_NE(label, nullptr);
    // Read after the first Update, while the view still has its starting offset of 20.
    const float y = label->GetPositionY();
    view->SetOffset(50.0f);
    // A new offset reaches the label with an Update; going from 20 to 50 moves it down by 30.
    view->Update();
    EXPECT_FLOAT_EQ(label->GetPositionY(), y + 30.0f);
    view->Render();
    EXPECT_GT(view->GetDrawList()->GetDrawnCount(), 0u);
    // Closes mask 1 alone; the other masks stay open, and one closed mask is enough to draw
    // nothing.
    unit->Receive(DisplayMessage(static_cast<int32_t>(kDisplayNotice), 0, 1));
    // No Update comes in between, so the mask has to take effect when rendering.
    view->Render();
    EXPECT_EQ(view->GetDrawList()->GetDrawnCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Notice
