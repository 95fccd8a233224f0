// The record pages' texts: the goldens of a fresh save, the caps and the clamping of negative
// counters, the pair rates' edges, the grade fields, the fighters without trials and the
// play-time text.
#include "scenes/menu/player_data_pages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "data/records/player_data.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"

namespace Prelk::GameEvents::PlayerDataPages {
namespace {

using Game::PlayerRecord;

// The clock lives at namespace scope so that the fixture's lambda can read it without capturing
// anything.
uint64_t clockSeconds = 0;

// Each test gets a new fixture, and with it a new save and a stopped clock, so no counter carries
// over between tests.
class PlayerDataPagesTest : public ::testing::Test {
protected:
    PlayerDataPagesTest() {
        clockSeconds = 1000;
        // The source is installed before the save is built, so a clock reading taken during
        // construction would already see the fixed 1000. As the value does not move, reading the
        // play time adds nothing.
        Game::SetPlayClockSource([] { return clockSeconds; });
        progress_ = std::make_unique<Game::ProgressData>();
        progress_->GetPlayerRecord().Reset();
    }
    // The source is global state; clearing it keeps this fixture's clock out of the tests that run
    // after it.
    ~PlayerDataPagesTest() override { Game::SetPlayClockSource(nullptr); }

    PlayerRecord& Record() { return progress_->GetPlayerRecord(); }
    // No play-time pointer is passed, so window 0 runs with the default null.
    std::string Player(int window) { return BuildPlayerRecordText(*progress_, window); }
    std::string Chara(int window, int fighter) {
        return BuildCharacterRecordText(*progress_, window, fighter);
    }

    std::unique_ptr<Game::ProgressData> progress_;
};

// Joins the copies without a trailing comma, so the callers add the separators around the block
// themselves.
std::string Repeat(const std::string& field, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + field;
    return text;
}

TEST_F(PlayerDataPagesTest, AFreshSaveGivesZeroesOnEveryPage) {
    EXPECT_EQ(Player(0), "0:00,0,0.00 %,0,0");
    // The block of eleven covers the statistics words; the last three fields are the streak and
    // the event counts B and A.
    EXPECT_EQ(Player(1), "0,0,0.00 %," + Repeat("0", 11) + ",0,0,0");
    EXPECT_EQ(Player(2), "0 PP,0 PP,0 BP,0 BP,0,0,0.00 %,0," + Repeat("0", 11));
    EXPECT_EQ(Chara(0, 12), "0,0,0 / 24,0,0");
    // With no points at grade 0 the whole first threshold, 500, is still to be earned.
    EXPECT_EQ(Chara(1, 12), "0 BP,0 BP,ID_RMB_0100,500,0,0,0.00 %,0," + Repeat("0", 11));
    EXPECT_EQ(Chara(2, 12), Repeat("0.00 %", 44));
    // A window on either side of 0..2 gives an empty text rather than a failure.
    EXPECT_EQ(Player(3), "");
    EXPECT_EQ(Chara(-1, 12), "");
}

TEST_F(PlayerDataPagesTest, FieldsComeFromTheirWordsInOrder) {
    PlayerRecord& record = Record();
    record.SetPlayTime(3725);
    // Two fighters hold different values, so a sum (9300) or the first value found (4100) would
    // not match the expected 5200.
    record.SetFighterWord(3, PlayerRecord::kBestCarry, 4100);
    record.SetFighterWord(9, PlayerRecord::kBestCarry, 5200);
    record.SetFighterWord(0, PlayerRecord::kTrialMask, 0x1);  // 1 of 840 trials
    // The scores sit on different fighters to show that each word has its own maximum.
    record.SetFighterWord(2, PlayerRecord::kBestScore, 777);
    record.SetFighterWord(5, PlayerRecord::kBestScore + 1, 888);
    EXPECT_EQ(Player(0), "1:02,5200,0.12 %,777,888");

    // The battles add up to 3 + 1 = 4 across two fighters, with one win, hence 25.00 %.
    record.SetFighterWord(1, PlayerRecord::kBattles, 3);
    record.SetFighterWord(2, PlayerRecord::kBattles, 1);
    record.SetFighterWord(1, PlayerRecord::kWins, 1);
    // Each word stores its own index, so a skipped, repeated or swapped field shows up in the
    // expected run 14 to 24.
    for (int word = PlayerRecord::kStatistics; word < PlayerRecord::kMatchBattles; ++word)
        record.SetFighterWord(4, word, word);
    record.SetBestStreakType1(6);
    // One A and two B make the order visible: the text ends in 2,1.
    record.CountEventA();
    record.CountEventB();
    record.CountEventB();
    EXPECT_EQ(Player(1), "4,1,25.00 %,14,15,16,17,18,19,20,21,22,23,24,6,2,1");

    progress_->SetPoints(2, 1500);
    progress_->SetBestPoints(2, 2500);
    // The fighters' points sum to 300 + 400 = 700, while the best total of 900 is stored apart
    // from them.
    progress_->SetFighterPoints(2, 3, 300);
    progress_->SetFighterPoints(2, 4, 400);
    progress_->SetBestPointsTotal(2, 900);
    record.SetFighterWord(3, PlayerRecord::kMatchBattles, 2);
    record.SetFighterWord(3, PlayerRecord::kMatchWins, 2);
    record.SetBestStreak(12);
    // Offset 10 is the last of the eleven statistics, which checks that the loop reaches the end
    // of its range.
    record.SetFighterWord(3, PlayerRecord::kMatchStatistics + 10, 5);
    EXPECT_EQ(Player(2), "1500 PP,2500 PP,700 BP,900 BP,2,2,100.00 %,12," + Repeat("0", 10) + ",5");
}

TEST_F(PlayerDataPagesTest, CountersStopAtTheirCapsAndNegativesShowZero) {
    PlayerRecord& record = Record();
    // The first two values lie exactly one above their caps, 999999 and 9999999.
    record.SetFighterWord(0, PlayerRecord::kUseCount, 1000000);
    record.SetFighterWord(0, PlayerRecord::kBestCarry, 10000000);
    record.SetFighterWord(0, PlayerRecord::kBestScore, -5);
    record.SetFighterWord(0, PlayerRecord::kBestScore + 1, INT_MAX);
    EXPECT_EQ(Chara(0, 0), "999999,9999999,0 / 24,0,999999");
    // In the player record the -5 loses to the zeroes of the other fighters, so the maximum is
    // already 0.
    EXPECT_EQ(Player(0), "0:00,9999999,0.00 %,0,999999");

    // Sums saturate before the cap; the rate uses the sums themselves.
    record.SetFighterWord(1, PlayerRecord::kBattles, INT_MAX);
    record.SetFighterWord(2, PlayerRecord::kBattles, INT_MAX);
    // 2000000 wins over the saturated 2147483647 battles make 0.093 %. An unsaturated sum would
    // print 0.05 %, and capped values 100.00 %.
    record.SetFighterWord(1, PlayerRecord::kWins, 2000000);
    record.SetBestStreakType1(1000);
    // The event count has the larger cap, so 1000 prints in full while the streak of 1000 stops at
    // 999.
    for (int i = 0; i < 1000; ++i) record.CountEventA();
    record.SetFighterWord(1, PlayerRecord::kStatistics, -7);
    const std::string network = Player(1);
    EXPECT_EQ(network.substr(0, 30), "999999,999999,0.09 %,0,0,0,0,0");
    EXPECT_EQ(network.substr(network.size() - 11), ",999,0,1000");

    progress_->SetPoints(2, 99999999);
    // Three times 50000000 is 150000000, above the cap, so the sum prints as 99999999.
    for (int f = 0; f < 3; ++f) progress_->SetFighterPoints(2, f, 50000000);
    record.SetFighterWord(0, PlayerRecord::kMatchBestStreak, 1234);
    EXPECT_EQ(Player(2).substr(0, 26), "99999999 PP,0 PP,99999999 ");
    const std::string versus = Chara(1, 0);
    // Points far past the first threshold leave 0 to the next grade, not a negative number.
    EXPECT_EQ(versus.substr(0, 40), "50000000 BP,0 BP,ID_RMB_0100,0,0,0,0.00 ");
    EXPECT_NE(versus.find("%,999,"), std::string::npos) << versus;

    // Trial counts above 24 cannot come from 24 bits: the trial field reads at most 24.
    record.SetFighterWord(5, PlayerRecord::kTrialMask, -1);
    EXPECT_EQ(Chara(0, 5), "0,0,24 / 24,0,0");
}

TEST_F(PlayerDataPagesTest, PairRatesAgainstOpponentsInRosterOrder) {
    // The edges are wins without battles, which give zero, more wins than battles, which stop at
    // 100 %, and negative counts.
    const struct {
        int32_t battles, wins;
        const char* text;
    } cases[] = {{0, 3, "0.00 %"}, {4, 5, "100.00 %"}, {4, 2, "50.00 %"}, {3, 1, "33.33 %"},
                 {-1, -1, "0.00 %"}, {7, 0, "0.00 %"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.battles) + "/" + std::to_string(c.wins));
        // Clearing the record keeps one case's pairs out of the next.
        progress_->GetPlayerRecord().Reset();
        // The opponent shown first is the one at roster display position 0, not fighter 0.
        const int32_t first = Game::FindFighterBySortKey(0);
        const int32_t last = Game::FindFighterBySortKey(43);
        PlayerRecord& record = Record();
        record.SetFighterWord(7, PlayerRecord::kPairWord + 2 * first, c.battles);
        record.SetFighterWord(7, PlayerRecord::kPairWord + 2 * first + 1, c.wins);
        record.SetFighterWord(7, PlayerRecord::kPairWord + 2 * last, c.battles);
        record.SetFighterWord(7, PlayerRecord::kPairWord + 2 * last + 1, c.wins);
        const std::string shown = c.text;
        // The two set positions and the 42 untouched ones between them make up the 44 columns.
        EXPECT_EQ(Chara(2, 7), shown + "," + Repeat("0.00 %", 42) + "," + shown);
    }
}

TEST_F(PlayerDataPagesTest, GradeFieldsByGrade) {
    // For grade 3 the distance is 5000 - 4000 = 1000. Grades 10 and 255 expect an empty head
    // because all four grade fields are dropped.
    const struct {
        int32_t grade, points;
        const char* head;  // the four grade fields, or none
    } cases[] = {
        {0, 100, "100 BP,0 BP,ID_RMB_0100,400,"},   {3, 4000, "4000 BP,0 BP,ID_RMB_0103,1000,"},
        {7, 45000, "45000 BP,0 BP,ID_RMB_0107,0,"},  {7, 0, "0 BP,0 BP,ID_RMB_0107,30000,"},
        {8, 50000, "50000 BP,0 BP,ID_RMB_0108,--,"}, {9, 70000, "70000 BP,0 BP,ID_RMB_0109,--,"},
        {10, 70000, ""},                              {255, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        progress_->SetFighterGrade(2, 20, c.grade);
        progress_->SetFighterPoints(2, 20, c.points);
        // Stops the test if the grade did not survive both setters, as the text comparison would
        // then mean nothing.
        ASSERT_EQ(progress_->GetFighterGrade(2, 20), c.grade);
        EXPECT_EQ(Chara(1, 20), std::string(c.head) + "0,0,0.00 %,0," + Repeat("0", 11));
    }
    EXPECT_EQ(PointsToNextGrade(2, -50), 2550);
    // 100000000 is one above the points cap and counts as no points, leaving the full 500.
    EXPECT_EQ(PointsToNextGrade(0, 100000000), 500);
}

TEST_F(PlayerDataPagesTest, FightersFrom35HaveNoTrialsOnTheirPagesNorInTheTotal) {
    PlayerRecord& record = Record();
    record.SetFighterWord(34, PlayerRecord::kTrialMask, 0x3);
    record.SetFighterWord(35, PlayerRecord::kTrialMask, 0xFFFFFF);
    record.SetFighterWord(43, PlayerRecord::kTrialMask, 0xFFFFFF);
    EXPECT_EQ(Chara(0, 34), "0,0,2 / 24,0,0");
    EXPECT_EQ(Chara(0, 35), "0,0,0,0");
    EXPECT_EQ(Chara(0, 43), "0,0,0,0");
    // Only fighter 34's two trials count: 2 of 840 is 0.24 %. Counting the other two fighters
    // would give 50 of 840, or 5.95 %.
    EXPECT_EQ(Player(0), "0:00,0,0.24 %,0,0");
}

TEST(PlayerDataPageFormats, PlayTimeInWholeMinutes) {
    const struct {
        uint64_t seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},          {59, "0:00"},          {60, "0:01"},
        {3599, "0:59"},       {3725, "1:02"},        {36000, "10:00"},
        // A float of the seconds would show these a minute or two off.
        {34560059, "9600:00"}, {2147483648ull, "596523:14"},
        // The hours stop at 99,999,999.
        {~0ull, "99999999:00"},
    };
    // 34560059 is 9600 hours and 59 seconds; as a float it rounds to 34560060 and would show one
    // minute more.
    for (const auto& c : cases) EXPECT_EQ(FormatPlayTime(c.seconds), c.text) << c.seconds;
}

TEST(PlayerDataPageFormats, RatesAndClamps) {
    EXPECT_EQ(FormatRate(0.5f), "50.00 %");
    EXPECT_EQ(FormatRate(1.5f), "100.00 %");
    EXPECT_EQ(FormatRate(-0.2f), "0.00 %");
    // NaN fails every comparison, so this holds only while ClampFloat tests the low end in negated
    // form.
    EXPECT_EQ(FormatRate(std::nanf("")), "0.00 %");
    EXPECT_EQ(ClampInt(-1, 999), 0);
    EXPECT_EQ(ClampInt(1000, 999), 999);
    EXPECT_EQ(ClampInt(999, 999), 999);
}

}  // namespace
}  // namespace Prelk::GameEvents::PlayerDataPages
