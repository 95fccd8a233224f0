#include "scenes/offline/result_screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents::Result {
namespace {

using GameEvents::Testing::ScriptedDialogs;

// ---- numbers ----

struct RateCase {
    uint32_t wins;
    uint32_t battles;
    uint32_t shown;  // hundredths of a percent
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.wins << " of " << c.battles;
}

class WinRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(WinRateTest, WinsOverBattlesInHundredthsOfAPercent) {
    EXPECT_EQ(ShownWinRate(GetParam().wins, GetParam().battles), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WinRateTest,
    ::testing::Values(RateCase{1, 3, 3333},   // 33.33, truncated
                      RateCase{2, 3, 6666},   // 66.66, truncated
                      RateCase{3, 3, 10000},  // 100.00
                      RateCase{0, 0, 0},      // no battle yet: 0, not a division by zero
                      RateCase{5, 0, 0},
                      // Counts whose product passes 32 bits still divide right.
                      RateCase{1000000, 2000000, 5000},
                      RateCase{4000000000u, 4000000000u, 10000},
                      // More wins than battles cannot show above 100.00.
                      RateCase{9, 3, 10000}));

TEST(ResultNumbers, CountersStopAt999) {
    EXPECT_EQ(ShownCounter(0), 0u);
    EXPECT_EQ(ShownCounter(999), 999u);
    EXPECT_EQ(ShownCounter(1000), 999u);
    EXPECT_EQ(ShownCounter(std::numeric_limits<uint32_t>::max()), 999u);
    EXPECT_EQ(ShownDigits(0, 3), 3);
    EXPECT_EQ(ShownDigits(3333, 3), 4);
    EXPECT_EQ(ShownDigits(10000, 3), 5);
}

TEST(ResultSummary, EachPanelShowsItsSideCappedOnceStarted) {
    Vs summary;
    ASSERT_TRUE(summary.Prepare());
    VsPlayerInfo info[2];
    info[0].IsWinner = 1;
    info[0].Battles = 3;
    info[0].Wins = 1;
    info[0].Tally = 1200;
    info[0].WinMarks[2] = 1500;
    info[1].Battles = 3;
    info[1].Wins = 2;
    info[1].Tally = -5;
    summary.SetPlayerInfo(info);
    summary.Update();
    // Not started: nothing is worked out yet.
    EXPECT_EQ(summary.GetPlayer(0)->GetShown().wins, 0u);
    summary.Start();
    summary.Update();
    const VsPlayer::Shown& one = summary.GetPlayer(0)->GetShown();
    EXPECT_EQ(one.titlePattern, 0);
    EXPECT_EQ(one.wins, 1u);
    EXPECT_EQ(one.tally, 999u);
    EXPECT_EQ(one.winMarks[2], 999u);
    EXPECT_EQ(one.winRate, 3333u);
    const VsPlayer::Shown& two = summary.GetPlayer(1)->GetShown();
    EXPECT_EQ(two.titlePattern, 1);
    EXPECT_EQ(two.tally, 0u);
    EXPECT_EQ(two.winRate, 6666u);
}

// ---- the after-battle menu ----

class VsResultMenuTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs_;
    VsResultMenu menu_{&dialogs_};
};

TEST_F(VsResultMenuTest, AgainstTheComputerPlayerOneAloneDecides) {
    menu_.Reset(1);
    EXPECT_EQ(menu_.GetPlayerChoice(1), 0);
    for (int item = 0; item < 3; ++item) {
        EXPECT_TRUE(menu_.IsItemEnabled(0, item));
        EXPECT_FALSE(menu_.IsItemEnabled(1, item));
    }
    EXPECT_FALSE(menu_.IsDecided());
    menu_.OnEnter(0, 1);
    EXPECT_EQ(menu_.GetChoice(), 1);
}

struct ChoiceCase {
    int32_t first;
    int32_t second;
    int32_t combined;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.first << " and " << c.second;
}

class VsResultChoiceTest : public VsResultMenuTest,
                           public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(VsResultChoiceTest, TwoPlayersGiveTheLargerChoice) {
    menu_.Reset(0);
    menu_.OnEnter(0, GetParam().first);
    EXPECT_EQ(menu_.GetChoice(), -1);
    // A decided player's items are off.
    EXPECT_FALSE(menu_.IsItemEnabled(0, 0));
    menu_.OnEnter(1, GetParam().second);
    EXPECT_EQ(menu_.GetChoice(), GetParam().combined);
}

INSTANTIATE_TEST_SUITE_P(Rows, VsResultChoiceTest,
                         ::testing::Values(ChoiceCase{0, 1, 1}, ChoiceCase{1, 0, 1},
                                           ChoiceCase{0, 0, 0}, ChoiceCase{1, 1, 1}));

TEST_F(VsResultMenuTest, AConfirmedExitDecidesTwoForBoth) {
    menu_.Reset(0);
    menu_.OnEnter(1, 2);
    ASSERT_EQ(dialogs_.opened, std::vector<std::string>{"ID_DLG_2000"});
    EXPECT_EQ(dialogs_.lastFlags, 0x9001u);
    EXPECT_EQ(dialogs_.lastCursor, 1);
    EXPECT_EQ(dialogs_.lastPlayer, 1);
    menu_.Update();
    EXPECT_EQ(menu_.GetChoice(), -1);
    dialogs_.answer = 0;
    menu_.Update();
    EXPECT_EQ(menu_.GetPlayerChoice(0), 2);
    EXPECT_EQ(menu_.GetPlayerChoice(1), 2);
    EXPECT_EQ(menu_.GetChoice(), 2);
    for (int player = 0; player < 2; ++player)
        for (int item = 0; item < 3; ++item) EXPECT_FALSE(menu_.IsItemEnabled(player, item));
}

TEST_F(VsResultMenuTest, AnsweringNoKeepsTheItemsAndTheMenuGoesOn) {
    menu_.Reset(0);
    menu_.OnEnter(0, 2);
    dialogs_.answer = 1;
    menu_.Update();
    EXPECT_EQ(menu_.GetDialogHandle(), 0);
    EXPECT_EQ(menu_.GetChoice(), -1);
    for (int item = 0; item < 3; ++item) EXPECT_TRUE(menu_.IsItemEnabled(0, item));
    // The player may choose again.
    dialogs_.answer = -1;
    menu_.OnEnter(0, 0);
    menu_.OnEnter(1, 0);
    EXPECT_EQ(menu_.GetChoice(), 0);
}

TEST_F(VsResultMenuTest, ADialogDroppedWithoutAnAnswerNoLongerHoldsTheMenu) {
    menu_.Reset(0);
    menu_.OnEnter(0, 2);
    dialogs_.open = false;  // closed by someone else, no answer given
    menu_.Update();
    EXPECT_EQ(menu_.GetDialogHandle(), 0);
    EXPECT_EQ(menu_.GetChoice(), -1);
}

TEST_F(VsResultMenuTest, CallbacksOutsideTheListsAreIgnored) {
    menu_.Reset(0);
    const double nan = std::nan("");
    EXPECT_EQ(menu_.OnEnter(2, 0), 0.0);
    EXPECT_EQ(menu_.OnEnter(-1, 0), 0.0);
    EXPECT_EQ(menu_.OnEnter(nan, 0), 0.0);
    EXPECT_EQ(menu_.OnEnter(1e300, 0), 0.0);
    EXPECT_EQ(menu_.OnEnter(0, 3), 1.0);
    EXPECT_EQ(menu_.OnEnter(0, nan), 1.0);
    EXPECT_EQ(menu_.OnEnter(0, -1), 1.0);
    EXPECT_EQ(menu_.GetPlayerChoice(0), -1);
    EXPECT_EQ(menu_.GetPlayerChoice(1), -1);
    EXPECT_TRUE(dialogs_.opened.empty());
    // Player 2's items are off against the computer: its callbacks choose nothing.
    menu_.Reset(1);
    menu_.OnEnter(1, 1);
    EXPECT_EQ(menu_.GetPlayerChoice(1), 0);
    // A second decide of a decided player changes nothing.
    menu_.OnEnter(0, 1);
    menu_.OnEnter(0, 0);
    EXPECT_EQ(menu_.GetPlayerChoice(0), 1);
}

}  // namespace
}  // namespace Prelk::GameEvents::Result

namespace Prelk::GameEvents::Result {
namespace {

class SingleResultMenuTest : public ::testing::Test {
protected:
    GameEvents::Testing::ScriptedDialogs dialogs_;
    SingleResultMenu menu_{&dialogs_};
};

TEST_F(SingleResultMenuTest, TheLastTrialOffersNoNextLevel) {
    for (const int32_t level : {0, 22, 23}) {
        menu_.LoadTrial(level);
        menu_.OnLoadComplete();
        EXPECT_EQ(menu_.IsItemEnabled(0), level < 23) << "loaded at level " << level;
        menu_.ShowTrial(level);
        EXPECT_EQ(menu_.IsItemEnabled(0), level < 23) << "shown at level " << level;
        EXPECT_TRUE(menu_.IsItemEnabled(1));
        menu_.OnEnterName("next_level");
        EXPECT_EQ(menu_.GetChoice(), level < 23 ? 0 : -1);
        menu_.ClearChoice();
    }
}

TEST_F(SingleResultMenuTest, TrialItemsChooseByNameAndExitIsConfirmed) {
    menu_.LoadTrial(3);
    menu_.ShowTrial(3);
    menu_.OnEnterName("unknown");
    EXPECT_FALSE(menu_.IsDecided());
    menu_.OnEnterName("exit");
    ASSERT_EQ(dialogs_.opened, std::vector<std::string>{"ID_DLG_2004"});
    EXPECT_EQ(dialogs_.lastFlags, 0x9001u);
    dialogs_.answer = 1;
    menu_.Update();
    EXPECT_FALSE(menu_.IsDecided());
    EXPECT_TRUE(menu_.IsItemEnabled(2));
    menu_.OnEnterName("exit");
    dialogs_.answer = 0;
    menu_.Update();
    EXPECT_EQ(menu_.GetChoice(), 2);
    EXPECT_FALSE(menu_.IsItemEnabled(0));
    menu_.ShowTrial(3);
    menu_.OnEnterName("retry");
    EXPECT_EQ(menu_.GetChoice(), 1);
}

TEST_F(SingleResultMenuTest, BonusItemsChooseByNumber) {
    menu_.LoadBonus();
    menu_.ShowBonus();
    menu_.OnEnterNumber(std::nan(""));
    menu_.OnEnterNumber(3);
    EXPECT_FALSE(menu_.IsDecided());
    menu_.OnEnterNumber(2);
    ASSERT_EQ(dialogs_.opened, std::vector<std::string>{"ID_DLG_2000"});
    dialogs_.answer = 0;
    menu_.Update();
    EXPECT_EQ(menu_.GetChoice(), 2);
    menu_.ShowBonus();
    menu_.OnEnterNumber(1);
    EXPECT_EQ(menu_.GetChoice(), 1);
}

struct ReplayCase {
    int32_t mode;
    const char* item;
    int32_t choice;
};

void PrintTo(const ReplayCase& c, std::ostream* out) {
    *out << "mode " << c.mode << " " << c.item;
}

class ReplayResultMenuTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayResultMenuTest, ItemsGiveTheirChoiceAndSaveExitOnlyInTheChannel) {
    ReplayResultMenu menu;
    menu.Load(GetParam().mode);
    menu.Show();
    EXPECT_TRUE(menu.IsShown());
    menu.OnEnter(GetParam().item);
    EXPECT_EQ(menu.GetChoice(), GetParam().choice);
    // Without its movie the menu answers no choice.
    EXPECT_EQ(menu.Update(), -1);
    menu.Hide();
    EXPECT_EQ(menu.GetChoice(), -1);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplayResultMenuTest,
                         ::testing::Values(ReplayCase{0, "continue", 0},
                                           ReplayCase{0, "save_exit", -1},
                                           ReplayCase{1, "save_exit", 1}, ReplayCase{1, "exit", 2},
                                           ReplayCase{5, "save_exit", -1},  // counts as mode 0
                                           ReplayCase{-1, "exit", 2},
                                           ReplayCase{1, "SAVE_EXIT", -1}));

}  // namespace
}  // namespace Prelk::GameEvents::Result
