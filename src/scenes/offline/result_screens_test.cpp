/*
 * Exercises the result screens without a battle scene. Number helpers are called directly, the
 * versus summary runs over layouts compiled from sample text, and the menus are driven through the
 * callbacks a movie would make. Summary tests keep the scene's order of Prepare, SetPlayerInfo,
 * Start, Update and Draw, then read back both the worked-out values and the digits on the sprite
 * nodes. Menu tests show the menu first, then send a callback; where a choice needs confirming,
 * the scripted dialog's answer takes effect at the next Update.
 */
#include "scenes/offline/result_screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/offline/vs_mode_test_support.h"
#include "ui/sprite/sprite_test_support.h"

namespace Prelk::GameEvents::Result {
namespace {

using GameEvents::Testing::ScriptedDialogs;

// ---- numbers ----

struct RateCase {
    uint32_t wins;
    uint32_t battles;
    uint32_t shown;  // hundredths of a percent
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in RateCase's namespace;
// without it a failing row is printed as raw bytes.
void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.wins << " of " << c.battles;
}

class WinRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(WinRateTest, WinsOverBattlesInHundredthsOfAPercent) {
    EXPECT_EQ(ShownWinRate(GetParam().wins, GetParam().battles), GetParam().shown);
}

// With 1000000 wins the product is 10000000000; cut to 32 bits it would be 1410065408 and give 705
// instead of 5000. The last row works out to 30000 before the cap.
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
    // 999 itself passes unchanged, so 1000 is the first value that is cut.
    EXPECT_EQ(ShownCounter(1000), 999u);
    EXPECT_EQ(ShownCounter(std::numeric_limits<uint32_t>::max()), 999u);
    // The second argument only raises the count: 0 is widened to three places, while 3333 and
    // 10000 keep all their own digits.
    EXPECT_EQ(ShownDigits(0, 3), 3);
    EXPECT_EQ(ShownDigits(3333, 3), 4);
    EXPECT_EQ(ShownDigits(10000, 3), 5);
}

// ---- the summary, over the sample data's own layouts ----

// The text of a layout of the summary's sample data ("" without the source folder).
std::string SummaryLayoutText(const char* file) {
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    if (source == nullptr) return std::string();
    // A file that cannot be opened yields no characters, so the result is empty just as without
    // the source folder, and SetUp skips the test in both cases.
    std::ifstream in(std::string(source) + "/data-src/ui/sprite/vs_result/" + file,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A package over a layout compiled from text and a texture list of those sizes; both live as
// long as the test.
class VsSummaryTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        // The base fixture goes first because Package below relies on its Compile and its byte
        // lists.
        SpriteTest::SetUp();
        const std::string common = SummaryLayoutText("vs_result.txt");
        const std::string text = SummaryLayoutText("vs_result_text.txt");
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no body meets
        // common_ and text_ while they are still null.
        if (common.empty() || text.empty()) GTEST_SKIP() << "no PRELK_SOURCE_DIR";
        common_ = Package(common, {{50, 5}, {8, 8}});
        text_ = Package(text, {{32, 47}});
    }

    Game::Sprite::FactoryHandle Package(const std::string& text,
                                        const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
        const Eva::EmSpriteLayout* layout = Compile(text);
        // Read straight after Compile, because back() means the layout just compiled only until
        // the next one is added.
        const std::vector<uint8_t>& bytes = layouts_.back();
        // An ASSERT returns without a value and cannot be used in a function that returns a
        // handle, so a failed compile is recorded here and the function runs on.
        EXPECT_NE(layout, nullptr);
        std::vector<std::string> entries;
        for (const auto& [w, h] : sizes) entries.push_back(Eva::Testing::MakeDds(w, h));
        bundles_.push_back(Eva::Testing::MakeBundle(entries));
        // The resources are handed bare pointers and sizes, while the bytes stay owned by the
        // fixture's lists; entries there must not be changed while a package is in use.
        return std::make_shared<Game::Sprite::Factory>(
            std::make_shared<Game::Sprite::SpriteResource>(bytes.data(), bytes.size()),
            std::make_shared<Game::Sprite::TextureResource>(bundles_.back().data(),
                                                            bundles_.back().size()));
    }

    // The track's frame is fixed point with the whole frame in the upper 16 bits: 0x00030000 gives
    // 3. For a digit node that frame is the digit itself, for a title node it is the pattern.
    static int32_t Frame(const Eva::EmSpriteNode* node) {
        return node->GetPlayer()->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16;
    }
    // The digits a number node shows, most significant first; hidden places are left out.
    static std::string Digits(Eva::EmSpriteNode* number) {
        std::string shown;
        // A missing node becomes a text no number can match, so the comparison fails readably
        // instead of dereferencing null.
        if (number == nullptr) return "(none)";
        // Child 0 is the ones place, so each digit goes in at the front: children showing 3, 3 and
        // 0 build "3", "33" and then "033".
        for (int32_t i = 0; i < number->GetChildCount(); ++i) {
            const Eva::EmSpriteNode* digit = number->GetChild(i);
            if ((digit->GetFlags() & Eva::kEmSpriteHidden) == 0)
                shown.insert(shown.begin(), static_cast<char>('0' + Frame(digit)));
        }
        return shown;
    }
    // Gives null for a missing node or an index past the last child, which Digits accepts.
    static Eva::EmSpriteNode* Child(const VsPlayer* panel, VsPlayer::NodeSlot slot, int32_t i) {
        const Game::Sprite::NodeHandle& node = panel->GetNode(slot);
        return node != nullptr && i < node->GetChildCount() ? node->GetChild(i) : nullptr;
    }

    Game::Sprite::FactoryHandle common_;
    Game::Sprite::FactoryHandle text_;
};

TEST_F(VsSummaryTest, EachPanelShowsItsSideCappedOnceStarted) {
    Vs summary(common_, text_);
    ASSERT_TRUE(summary.Prepare());
    ASSERT_NE(summary.GetPlayer(0), nullptr);
    ASSERT_NE(summary.GetPlayer(1), nullptr);
    VsPlayerInfo info[2];
    info[0].IsWinner = 1;
    info[0].Battles = 3;
    info[0].Wins = 1;
    info[0].Tally = 1200;
    // Marks 2 and 6 get different values, one of them over the cap, so counters put in the wrong
    // places would fail the check of all seven below.
    info[0].WinMarks[2] = 1500;
    info[0].WinMarks[6] = 40;
    info[1].Battles = 3;
    info[1].Wins = 2;
    // The tally is signed but shown unsigned, so a negative one must become 0. Merely cast, -5
    // would be 4294967291 and show as 999.
    info[1].Tally = -5;
    summary.SetPlayerInfo(info);
    summary.Update();
    // Not started: nothing is worked out yet.
    EXPECT_EQ(summary.GetPlayer(0)->GetShown().wins, 0u);
    summary.Start();
    summary.Update();
    // The summary owns the panels, so these pointers also see what later SetPlayerInfo and Update
    // calls change.
    const VsPlayer* one = summary.GetPlayer(0);
    const VsPlayer* two = summary.GetPlayer(1);
    EXPECT_EQ(one->GetShown().titlePattern, 0);
    EXPECT_EQ(one->GetShown().wins, 1u);
    EXPECT_EQ(one->GetShown().tally, 999u);
    EXPECT_EQ(one->GetShown().winMarks[2], 999u);
    EXPECT_EQ(one->GetShown().winRate, 3333u);
    EXPECT_EQ(two->GetShown().titlePattern, 1);
    EXPECT_EQ(two->GetShown().tally, 0u);
    EXPECT_EQ(two->GetShown().winRate, 6666u);

    // What the nodes show: the title's word, the counters without leading zeros, the rate with
    // at least three digits (0.33 would read "033").
    EXPECT_EQ(Frame(Child(one, VsPlayer::kTitle, 0)->GetChild(0)), 0);
    EXPECT_EQ(Frame(Child(two, VsPlayer::kTitle, 0)->GetChild(0)), 1);
    // The number node's children are wins, tally and win rate, in this order. A counter at zero
    // keeps one digit, as the second side's tally shows.
    EXPECT_EQ(Digits(Child(one, VsPlayer::kNumbers, 0)), "1");
    EXPECT_EQ(Digits(Child(one, VsPlayer::kNumbers, 1)), "999");
    EXPECT_EQ(Digits(Child(one, VsPlayer::kNumbers, 2)), "3333");
    EXPECT_EQ(Digits(Child(two, VsPlayer::kNumbers, 1)), "0");
    EXPECT_EQ(Digits(Child(two, VsPlayer::kNumbers, 2)), "6666");
    const char* marks[7] = {"0", "0", "999", "0", "0", "0", "40"};
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(Digits(Child(one, VsPlayer::kWinMarks, k)), marks[k]) << "mark " << k;

    // A later battle's numbers replace the shown ones.
    info[1].Battles = 300;
    // 1 x 10000 / 300 is 33, which the minimum of three digits turns into "033".
    info[1].Wins = 1;
    info[1].IsWinner = 1;
    // The summary is still started, so new info needs only an Update to reach the nodes, not
    // another Start.
    summary.SetPlayerInfo(info);
    summary.Update();
    EXPECT_EQ(Digits(Child(two, VsPlayer::kNumbers, 2)), "033");
    EXPECT_EQ(Frame(Child(two, VsPlayer::kTitle, 0)->GetChild(0)), 0);
}

TEST_F(VsSummaryTest, DrawsOnlyWhileStarted) {
    Vs summary(common_, text_);
    ASSERT_TRUE(summary.Prepare());
    VsPlayerInfo info[2];
    summary.SetPlayerInfo(info);
    summary.Draw();
    EXPECT_TRUE(Quads().empty());
    summary.Start();
    summary.Update();
    summary.Draw();
    EXPECT_FALSE(Quads().empty());
    // Drops the quads of the draw above, so the last check sees only what is drawn after Stop.
    ClearArena();
    summary.Stop();
    summary.Update();
    summary.Draw();
    EXPECT_TRUE(Quads().empty());
}

TEST_F(VsSummaryTest, APackageThatFailsLetsTheSceneGoOnWithoutPanels) {
    // The words' texture of a language that was never shipped.
    auto missing = std::make_shared<Game::Sprite::Factory>(
        text_->GetSpriteResource(), std::make_shared<Game::Sprite::TextureResource>(nullptr, 0));
    Vs summary(common_, missing);
    // True from Prepare means the scene may go on, not that panels exist; GetPlayer can still be
    // null, and the calls below must cope with that.
    EXPECT_TRUE(summary.Prepare());
    EXPECT_EQ(summary.GetPlayer(0), nullptr);
    summary.Start();
    summary.Update();
    summary.Draw();
    EXPECT_TRUE(Quads().empty());
}

TEST(ResultSummaryFiles, OnlyThePrintedWordsArePerLanguage) {
    EXPECT_STREQ(kVsResultLayout, "ui\\vs_result\\CMN\\vs_result.ems.emz");
    EXPECT_EQ(VsResultTextTexturePath("FRA"), "ui\\vs_result\\FRA\\vs_result_text.tex.emz");
}

// ---- the after-battle menu ----

class VsResultMenuTest : public ::testing::Test {
protected:
    // Declared before the menu, which is given its address: members are destroyed in reverse
    // order, so the dialogs outlive the menu.
    ScriptedDialogs dialogs_;
    VsResultMenu menu_{&dialogs_};
};

TEST_F(VsResultMenuTest, AgainstTheComputerPlayerOneAloneDecides) {
    menu_.Reset(1);
    // Player 2 is given 0 at once, so IsDecided waits for player 1 alone. As 0 is the smallest
    // choice, the larger of the two is then whatever player 1 picks.
    EXPECT_EQ(menu_.GetPlayerChoice(1), 0);
    for (int item = 0; item < 3; ++item) {
        EXPECT_TRUE(menu_.IsItemEnabled(0, item));
        EXPECT_FALSE(menu_.IsItemEnabled(1, item));
    }
    EXPECT_FALSE(menu_.IsDecided());
    menu_.OnEnter(0, 1);
    EXPECT_EQ(menu_.GetChoice(), 1);
}

// Each showing of a result menu brings its decide guide back (rebuilt, so items never pile
// up); a rematch fades it out.
TEST_F(VsResultMenuTest, EachResultFadesTheDecideGuideIn) {
    // The second round matters: items added on top of the first round's would give a count of 4
    // instead of 2.
    for (int round = 0; round < 2; ++round) {
        menu_.Reset(0);
        EXPECT_EQ(menu_.GetGuide().IsHidden(), 0) << "result " << round;
        EXPECT_EQ(menu_.GetGuide().GetCount(), 2) << "result " << round;
        // The decide icon, or the button the pads decide with.
        const int32_t icon = menu_.GetGuide().GetKind(0);
        EXPECT_TRUE(icon == Navigation::kDecide || icon == 0 || icon == 1) << icon;
        EXPECT_NE(menu_.GetGuide().BuildItems().find("ID_NAV_0000"), std::string::npos);
        menu_.HideGuide();
        EXPECT_EQ(menu_.GetGuide().IsHidden(), 1);
    }
    SingleResultMenu single;
    EXPECT_EQ(single.GetGuide().IsHidden(), 1) << "hidden before the result";
    single.ShowBonus();
    EXPECT_EQ(single.GetGuide().IsHidden(), 0);
    single.ShowTrial(3);
    EXPECT_EQ(single.GetGuide().GetCount(), 2);
}

struct ChoiceCase {
    int32_t first;
    int32_t second;
    int32_t combined;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.first << " and " << c.second;
}

// The base fixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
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

// The rows stop at 1 because item 2 opens a dialog and counts only once that is confirmed.
INSTANTIATE_TEST_SUITE_P(Rows, VsResultChoiceTest,
                         ::testing::Values(ChoiceCase{0, 1, 1}, ChoiceCase{1, 0, 1},
                                           ChoiceCase{0, 0, 0}, ChoiceCase{1, 1, 1}));

TEST_F(VsResultMenuTest, AConfirmedExitDecidesTwoForBoth) {
    menu_.Reset(0);
    menu_.OnEnter(1, 2);
    ASSERT_EQ(dialogs_.opened, std::vector<std::string>{"ID_DLG_2000"});
    EXPECT_EQ(dialogs_.lastFlags, 0x9001u);
    EXPECT_EQ(dialogs_.lastCursor, 1);
    // The dialog belongs to the player who asked to leave, here index 1.
    EXPECT_EQ(dialogs_.lastPlayer, 1);
    // Nobody has answered yet, so this Update must leave the menu undecided.
    menu_.Update();
    EXPECT_EQ(menu_.GetChoice(), -1);
    dialogs_.answer = 0;
    menu_.Update();
    // Player 1 never picked anything; the other side's confirmed exit fills in both choices.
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
    // After Reset(0) a combined choice needs both players, so the second one has to pick too.
    menu_.OnEnter(1, 0);
    EXPECT_EQ(menu_.GetChoice(), 0);
}

TEST_F(VsResultMenuTest, ADialogDroppedWithoutAnAnswerNoLongerHoldsTheMenu) {
    menu_.Reset(0);
    menu_.OnEnter(0, 2);
    dialogs_.open = false;  // closed by someone else, no answer given
    menu_.Update();
    // No answer ever arrives here, so IsOpen is the only sign that the wait is over.
    EXPECT_EQ(menu_.GetDialogHandle(), 0);
    EXPECT_EQ(menu_.GetChoice(), -1);
}

TEST_F(VsResultMenuTest, CallbacksOutsideTheListsAreIgnored) {
    menu_.Reset(0);
    const double nan = std::nan("");
    // A player outside 0 and 1 returns 0.0, while a bad item of a valid player returns 1.0.
    EXPECT_EQ(menu_.OnEnter(2, 0), 0.0);
    EXPECT_EQ(menu_.OnEnter(-1, 0), 0.0);
    // The movie passes doubles. Converting NaN or 1e300 to an integer is undefined in C++, so the
    // range has to be tested before any conversion.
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
    // The 0 comes from Reset(1); had the callback counted, it would be 1.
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
    // 22 is the last level that still offers a next one and 23 the first that does not.
    for (const int32_t level : {0, 22, 23}) {
        menu_.LoadTrial(level);
        menu_.OnLoadComplete();
        EXPECT_EQ(menu_.IsItemEnabled(0), level < 23) << "loaded at level " << level;
        menu_.ShowTrial(level);
        EXPECT_EQ(menu_.IsItemEnabled(0), level < 23) << "shown at level " << level;
        EXPECT_TRUE(menu_.IsItemEnabled(1));
        menu_.OnEnterName("next_level");
        // The item is refused in the callback too, not only greyed out, so at level 23 the choice
        // stays -1.
        EXPECT_EQ(menu_.GetChoice(), level < 23 ? 0 : -1);
        // One menu serves all three levels, so this level's choice is dropped before the next.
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
    // Declining leaves the exit item on, so it can be picked again below.
    EXPECT_TRUE(menu_.IsItemEnabled(2));
    menu_.OnEnterName("exit");
    dialogs_.answer = 0;
    menu_.Update();
    EXPECT_EQ(menu_.GetChoice(), 2);
    EXPECT_FALSE(menu_.IsItemEnabled(0));
    // Showing the menu again turns the items back on and drops the old choice of 2, without a
    // ClearChoice in between.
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
    // The bonus stage asks with the same dialog as the versus menu; the trial has one of its own.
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
    // -1 means the item is ignored in that mode.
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
    // No movie was created, yet the callback still records its choice; Update is what holds it
    // back.
    EXPECT_EQ(menu.GetChoice(), GetParam().choice);
    // Without its movie the menu answers no choice.
    EXPECT_EQ(menu.Update(), -1);
    menu.Hide();
    // Hide clears the choice, so it has to be read before the menu is hidden.
    EXPECT_EQ(menu.GetChoice(), -1);
}

// Names are matched case by case, so "SAVE_EXIT" chooses nothing even in mode 1.
INSTANTIATE_TEST_SUITE_P(Rows, ReplayResultMenuTest,
                         ::testing::Values(ReplayCase{0, "continue", 0},
                                           ReplayCase{0, "save_exit", -1},
                                           ReplayCase{1, "save_exit", 1}, ReplayCase{1, "exit", 2},
                                           ReplayCase{5, "save_exit", -1},  // counts as mode 0
                                           ReplayCase{-1, "exit", 2},
                                           ReplayCase{1, "SAVE_EXIT", -1}));

// The replay channel sits below the result screens: it reaches their menu through the maker
// the game installs, and gets nothing before.
TEST(ReplayChannelResultMenu, TheChannelMakesTheResultScreensMenuOnceInstalled) {
    namespace Channel = Network::ReplayChannel;
    // The maker is global to the channel, so it is cleared first to give a known start and again
    // at the end for the tests that follow.
    Channel::SetResultMenuMaker(nullptr);
    EXPECT_EQ(Channel::MakeResultMenu(), nullptr);
    Channel::SetResultMenuMaker(&MakeReplayResultMenu);
    std::unique_ptr<Channel::IResultMenu> menu = Channel::MakeResultMenu();
    ASSERT_NE(menu, nullptr);
    // GetMode is not part of the channel's interface, so the cast is needed to see it; the object
    // stays owned by menu.
    const auto* own = dynamic_cast<const ReplayResultMenu*>(menu.get());
    ASSERT_NE(own, nullptr);
    menu->Load(1);
    EXPECT_EQ(own->GetMode(), 1);
    // Loading the same menu again replaces mode 1, and 7 falls back to 0 rather than keeping the
    // old mode.
    menu->Load(7);
    EXPECT_EQ(own->GetMode(), 0);
    // Without its movie the menu has no choice to give.
    menu->Show();
    EXPECT_EQ(menu->Update(), -1);
    Channel::SetResultMenuMaker(nullptr);
}

}  // namespace
}  // namespace Prelk::GameEvents::Result
