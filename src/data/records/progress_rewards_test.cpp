// The progress data's unlock items and its progress operations: what each unlocks, which
// notices it queues (the running save-data controller's), which achievements it reaches and
// which counters it moves.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <vector>

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/records/roster_facts.h"
#include "data/save/save_data_controller.h"
#include "services/achievement.h"
#include "services/cs_sys.h"
#include "services/services_test_support.h"

namespace Prelk::Game {
namespace {

using Codes = std::deque<uint32_t>;

// Drives one ProgressData object and reads the side effects back from the platform of a running
// SaveDataController: the queue of unlock notices and the flag that asks for a save. The two
// objects are separate members, so item and counter checks go to progress_ while notice and save
// checks go to controller_. Services and achievements start before the controller, and the
// teardown undoes the hooks first, then the controller, then the services. Tests clear the notices
// or the flag just before the step they measure, because earlier steps leave both filled.
class ProgressRewardsTest : public CsSys::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        StartAchievements();
        controller_.Initialize();
        // Sort keys as the tables give them for fighters 19 to 26; the others keep their index.
        RosterFacts::InstallSortKey([](int32_t f) {
            // Fighters 19 to 26 are only reordered among themselves: 20 takes key 19, 19 takes key
            // 25, 22 takes key 26. A test on fighter 20 can thus tell an item numbered by sort key
            // from one numbered by fighter.
            constexpr int32_t kKeys[] = {25, 19, 20, 26, 21, 22, 23, 24};
            return f >= 19 && f <= 26 ? kKeys[f - 19] : f;
        });
    }
    void TearDown() override {
        // The hooks are installed through static calls and would outlive this test object, so both
        // are taken out here. Install is reset as well because the rival test replaces it.
        RosterFacts::InstallSortKey(nullptr);
        RosterFacts::Install(nullptr, nullptr);
        controller_.Finalize();
        ServicesFixture::TearDown();
    }

    // Returns a copy of the queue, so a result kept in a local stays as it was after ClearNotices.
    Codes Notices() { return controller_.GetPlatform()->GetUnlockMessage().GetPending(); }
    void ClearNotices() { controller_.GetPlatform()->GetUnlockMessage().Reset(); }
    bool Dirty() { return controller_.GetPlatform()->IsDirty(); }
    void ClearDirty() { controller_.GetPlatform()->SetDirty(0); }
    // The items among `items` that are unlocked.
    std::vector<int32_t> Unlocked(const std::vector<int32_t>& items) const {
        // The result keeps the order of the request and leaves out locked items. Comparing it with
        // a list therefore proves both which of the asked items are unlocked and which are not.
        std::vector<int32_t> unlocked;
        for (int32_t item : items)
            if (progress_.IsItemUnlocked(item)) unlocked.push_back(item);
        return unlocked;
    }
    int32_t Word(int32_t fighter, int word) const {
        return progress_.GetPlayerRecord().GetFighterWord(fighter, word);
    }

    SaveDataController controller_;
    ProgressData progress_;
};

// ---- unlock items ----

TEST_F(ProgressRewardsTest, ItemsByTheirRanges) {
    // `fresh` is the answer before anything is set, `settable` whether SetUnlockFlag has an effect
    // on the item. Item 4000 is fresh but not settable, so it stays unlocked even after its flag
    // is written as 0; item 3002 is both, so it can be locked.
    const struct {
        int32_t item;
        bool fresh;
        bool settable;
    } cases[] = {{0, false, true},      {1264, false, true},  {1265, false, true},
                 {1266, false, false},  {2000, false, true},  {2064, false, true},
                 {2065, false, false},  {3000, false, true},  {3002, true, true},
                 {3061, false, false},  {4000, true, false},  {5999, true, false},
                 {6000, false, false},  {-1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(progress_.IsItemUnlocked(c.item), c.fresh);
        progress_.SetUnlockFlag(c.item, 1);
        EXPECT_EQ(progress_.IsItemUnlocked(c.item), c.fresh || c.settable);
        progress_.SetUnlockFlag(c.item, 0);
        // Writing 0 locks whatever has a flag, so only an item that is open without one is still
        // unlocked here.
        EXPECT_EQ(progress_.IsItemUnlocked(c.item), c.fresh && !c.settable);
    }
}

TEST_F(ProgressRewardsTest, UnlockQueuesOneNoticeAndTheLastIconItemBringsItemTwelveSixtyThree) {
    progress_.Unlock(700, -1);
    // The second call finds the item already unlocked and queues nothing. In the code 0x0007FFFF
    // the high half is the kind, 7, and the low half is the second argument, -1 cut to 16 bits.
    progress_.Unlock(700, -1);
    EXPECT_EQ(Notices(), (Codes{0x0007FFFF}));
    EXPECT_TRUE(Dirty());
    ClearNotices();
    // Sets items 1096 to 1261 through the plain flag setter, which queues no notice and does not
    // look at item 1263. Only Unlock on the one item left, 1262, completes the run and brings 1263
    // with it.
    for (int32_t item = 1096; item < 1262; ++item) progress_.SetUnlockFlag(item, 1);
    EXPECT_FALSE(progress_.IsItemUnlocked(1263));
    progress_.Unlock(1262, 4);
    EXPECT_TRUE(progress_.IsItemUnlocked(1263));
    EXPECT_EQ(Notices(), (Codes{0x00080004})) << "item 1263 is set silently";
    ClearDirty();
    progress_.Lock(1263);
    EXPECT_FALSE(progress_.IsItemUnlocked(1263));
    EXPECT_TRUE(Dirty());
    ClearDirty();
    // The item is already locked, so nothing changes and no save is asked for.
    progress_.Lock(1263);
    EXPECT_FALSE(Dirty());
}

TEST_F(ProgressRewardsTest, TitlesAndIconsByTheirTablesAndRanges) {
    // This is the one flag the test sets. Each `true` in the table below either follows from it or
    // already holds in a fresh ProgressData.
    progress_.SetUnlockFlag(642, 1);
    const struct {
        int32_t id;
        bool title, icon;
    } cases[] = {{0, true, true},     {1, false, false},   {182, true, false},  {644, false, false},
                 {645, false, false}, {999, false, false}, {1000, true, true},  {1015, true, true},
                 {1016, true, false}, {2020, false, true}, {2021, false, false}, {3002, true, false},
                 {3000, false, false}, {4100, true, false}, {-5, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(progress_.IsTitleUnlocked(c.id), c.title) << c.id;
        EXPECT_EQ(progress_.IsIconUnlocked(c.id), c.icon) << c.id;
    }
    // Title 0 and icon 0 count as seen; marks from 1000 ask for a save.
    EXPECT_FALSE(progress_.IsTitleNew(0));
    // Being new does not depend on being unlocked: title 1 is locked in the table above and still
    // counts as new until it is marked seen.
    EXPECT_TRUE(progress_.IsTitleNew(1));
    EXPECT_FALSE(progress_.IsTitleNew(700));
    EXPECT_FALSE(progress_.IsIconNew(500));
    ClearDirty();
    progress_.MarkTitleSeen(1);
    progress_.MarkIconSeen(299);
    EXPECT_FALSE(progress_.IsTitleNew(1));
    EXPECT_FALSE(progress_.IsIconNew(299));
    EXPECT_FALSE(Dirty());
    progress_.MarkTitleSeen(3001);
    EXPECT_FALSE(progress_.IsTitleNew(3001));
    EXPECT_TRUE(Dirty());
}

TEST_F(ProgressRewardsTest, ATitleAndAnIconOfOnesOwnEarnTheirReward) {
    // The reward needs both a title and an icon, and it is checked on each selection, so the last
    // selection to qualify is the one that earns it. Icon 2020 does not qualify although it
    // differs from the default; icon 40 does.
    progress_.SelectTitle(3012);
    EXPECT_FALSE(progress_.IsItemUnlocked(596)) << "the default icon is still in force";
    EXPECT_TRUE(Dirty());
    progress_.SelectIcon(2020);
    EXPECT_FALSE(progress_.IsItemUnlocked(596));
    progress_.SelectIcon(40);
    EXPECT_TRUE(progress_.IsItemUnlocked(596));
    EXPECT_TRUE(Achieved(26));
    EXPECT_EQ(Notices(), (Codes{0x0003FFFF}));
}

TEST_F(ProgressRewardsTest, TheMainMenusFirstVisitFlagsAskForOneSaveEach) {
    progress_.MarkFirstMenuVisitA();
    EXPECT_TRUE(Dirty());
    ClearDirty();
    progress_.MarkFirstMenuVisitA();
    EXPECT_FALSE(Dirty());
    // The flag was clear just before this call, so the save request that follows belongs to this
    // visit and not to the first one.
    progress_.MarkFirstMenuVisitB();
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(progress_.GetExtensionInfo().GetOneTimeFlag(1), 1);
}

// ---- fighter use ----

TEST_F(ProgressRewardsTest, FighterUseEarnsAppealsAndColoursUntilTheSeventeenthUse) {
    // Fighter 20 has sort key 19: items 281 + 9 x 19 ... and 1 + 8 x 19 ...
    const int32_t k = 19;
    // Collects the 17 items of key 19: appeals 452 to 460 (280 + 171 + slot) and colours 153 to
    // 160 (152 + slot - 1). Colour slot 1 has no item, which is why the second loop starts at 2.
    std::vector<int32_t> all;
    for (int32_t slot = 1; slot <= 9; ++slot) all.push_back(280 + 9 * k + slot);
    for (int32_t slot = 2; slot <= 9; ++slot) all.push_back(8 * k + slot - 1);
    for (int32_t use = 1; use <= 18; ++use) {
        ClearNotices();
        progress_.CountFighterUse(20);
        const Codes notices = Notices();
        // Nine appeals and eight colours are used up after 17 uses. The 18th is still counted, as
        // the use count below shows, but earns nothing.
        if (use > 17) {
            EXPECT_TRUE(notices.empty()) << use;
            continue;
        }
        ASSERT_EQ(notices.size(), 1u) << use;
        // Odd uses: appeal slot (use + 1) / 2, kind 2; even uses: colour slot use / 2 + 1,
        // kind 1; the notice's id is the sort key.
        EXPECT_EQ(notices[0], (use % 2 == 1 ? 0x00020000u : 0x00010000u) | k) << use;
        // Use 1 gives item 452, use 2 gives 153, use 16 gives 160 and use 17 gives 460, so the two
        // kinds alternate and end on the ninth appeal.
        const int32_t item = use % 2 == 1 ? 280 + 9 * k + (use + 1) / 2 : 8 * k + use / 2;
        EXPECT_TRUE(progress_.IsItemUnlocked(item)) << use;
    }
    EXPECT_EQ(Unlocked(all), all);
    EXPECT_EQ(Word(20, PlayerRecord::kUseCount), 18);
    // Asks by fighter and slot instead of by item number, which checks that the unlock data
    // applies the same sort key as the rewards did.
    EXPECT_TRUE(progress_.GetUnlockData().IsColorUnlocked(20, 9));
    EXPECT_TRUE(progress_.GetUnlockData().IsAppealUnlocked(20, 9));
}

TEST_F(ProgressRewardsTest, TheSeventeenthUseOfAKeyZeroFighterUnlocksItsLastAppeal) {
    // Puts the fighter one use short of the end, with its other 16 items already held. The next
    // use is the 17th and odd, so it gives appeal slot (17 + 1) / 2 = 9, item 280 + 9 = 289, the
    // last one before key 1's appeals begin at 290.
    progress_.GetPlayerRecord().SetFighterWord(0, PlayerRecord::kUseCount, 16);
    for (int32_t item = 1; item <= 8; ++item) progress_.SetUnlockFlag(item, 1);
    for (int32_t item = 281; item <= 288; ++item) progress_.SetUnlockFlag(item, 1);
    progress_.CountFighterUse(0);
    EXPECT_TRUE(progress_.IsItemUnlocked(289));
    EXPECT_EQ(Notices(), (Codes{0x00020000}));
    ClearNotices();
    progress_.CountFighterUse(0);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ProgressRewardsTest, LaterFightersAndFightersOffTheRosterEarnNothing) {
    // Fighter 35 is the first one past the 35 that own colour and appeal items. Its uses are
    // counted all the same.
    for (int i = 0; i < 17; ++i) progress_.CountFighterUse(35);
    EXPECT_EQ(Word(35, PlayerRecord::kUseCount), 17);
    EXPECT_TRUE(Notices().empty());
    // Colours take 8 x 35 = 280 items and appeals 9 x 35 = 315 more, which together fill 1 to 595.
    // ASSERT stops at the first wrong item rather than reporting each one.
    for (int32_t item = 1; item <= 595; ++item) ASSERT_FALSE(progress_.IsItemUnlocked(item));
    ClearDirty();
    // The roster runs from 0 to 43, so 44 is the first number past it. None of these calls may ask
    // for a save.
    for (const int32_t outside : {-1, 44, -2}) progress_.CountFighterUse(outside);
    EXPECT_FALSE(Dirty());
    // Adding 1 to INT_MAX would overflow a signed integer, so the count has to stay where it is.
    progress_.GetPlayerRecord().SetFighterWord(40, PlayerRecord::kUseCount, INT_MAX);
    progress_.CountFighterUse(40);
    EXPECT_EQ(Word(40, PlayerRecord::kUseCount), INT_MAX);
}

// ---- rivals, carry, bonus scores ----

TEST_F(ProgressRewardsTest, RivalWinsTakeBitZeroWithoutASecondRival) {
    // The second hook tells whether a fighter has a second rival; here fighter 6 alone has none.
    RosterFacts::Install(nullptr, [](int32_t f) { return f != 6; });
    progress_.GetPlayerRecord().SetFighterWord(6, PlayerRecord::kRivalsWon, 0);
    ClearDirty();
    // Rival 1 would normally be bit 1 of the word. With no second rival the win goes to bit 0, so
    // the word becomes 1 and not 2, and the later win over rival 0 finds its bit already set.
    progress_.SetRivalWin(6, 1);
    EXPECT_EQ(Word(6, PlayerRecord::kRivalsWon), 1);
    EXPECT_TRUE(Dirty());
    ClearDirty();
    progress_.SetRivalWin(6, 0);
    EXPECT_FALSE(Dirty());
    // Every fighter of the first 35 with both bits: achievement 19.
    for (int32_t f = 0; f < 35; ++f) progress_.GetPlayerRecord().SetFighterWord(f, 3, 1);
    EXPECT_FALSE(Achieved(19));
    // Adds bit 1 to the bit 0 set above, giving 3 for each fighter but number 6, whose win falls
    // back to bit 0 and leaves it at 1. That one word holds the achievement back.
    for (int32_t f = 0; f < 35; ++f) progress_.SetRivalWin(f, 1);
    EXPECT_FALSE(Achieved(19)) << "fighter 6 has no second rival to win";
    progress_.GetPlayerRecord().SetFighterWord(6, PlayerRecord::kRivalsWon, 3);
    // Fighter 0 already has this bit, so the call changes no word. It is made because the direct
    // write above does not look at the achievement, while SetRivalWin checks it even when the win
    // is not new.
    progress_.SetRivalWin(0, 0);
    EXPECT_TRUE(Achieved(19));
}

TEST_F(ProgressRewardsTest, BonusScoresKeepTheBestAndTheirRewards) {
    progress_.SetBestCarry(3, 50);
    // A lower carry after a higher one must leave the 50 in place.
    progress_.SetBestCarry(3, 20);
    EXPECT_EQ(Word(3, PlayerRecord::kBestCarry), 50);
    ClearDirty();
    // One point below the goal: the score is stored and the item earned, but achievement 25 needs
    // the 110000 recorded next.
    progress_.RecordBonusScore(3, 1, 109999, true);
    EXPECT_EQ(progress_.GetBestScore(3, 1), 109999);
    EXPECT_TRUE(progress_.IsItemUnlocked(599));
    EXPECT_EQ(Notices(), (Codes{0x00050001}));
    EXPECT_FALSE(Achieved(25));
    EXPECT_TRUE(Dirty());
    ClearDirty();
    progress_.RecordBonusScore(3, 1, 110000, false);
    EXPECT_TRUE(Achieved(25));
    progress_.RecordBonusScore(3, 1, 5, false);
    EXPECT_EQ(progress_.GetBestScore(3, 1), 110000);
    // Another kind reaches no item, word or goal.
    ClearNotices();
    progress_.RecordBonusScore(3, 2, 80000, true);
    // Kind 1 earned item 599, so 600 is where a kind used as an unchecked offset would land.
    EXPECT_FALSE(progress_.IsItemUnlocked(600));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ProgressRewardsTest, ABonusScoreThatIsNegativeOrNoBetterChangesNothing) {
    // Save data may hold any word: a best left negative is not beaten by a negative score.
    progress_.GetPlayerRecord().SetFighterWord(4, PlayerRecord::kBestScore, -100);
    // The best scores lie side by side, one word per kind, so kind 1 is at kBestScore + 1.
    progress_.GetPlayerRecord().SetFighterWord(4, PlayerRecord::kBestScore + 1, 700);
    struct Case {
        int32_t kind, score, best;
    };
    // In the first case -5 is above the stored -100 and is still turned away, because a score
    // below 0 does not count. Equal scores such as 700 against 700 are no improvement either, and
    // must not ask for a save.
    for (const Case c : {Case{0, -5, -100}, Case{0, -100, -100}, Case{1, 700, 700},
                         Case{1, 699, 700}, Case{1, -1, 700}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", score " << c.score);
        ClearDirty();
        progress_.RecordBonusScore(4, c.kind, c.score, false);
        EXPECT_EQ(progress_.GetBestScore(4, c.kind), c.best);
        EXPECT_FALSE(Dirty());
    }
    // Zero beats the negative best.
    ClearDirty();
    progress_.RecordBonusScore(4, 0, 0, false);
    EXPECT_EQ(progress_.GetBestScore(4, 0), 0);
    EXPECT_TRUE(Dirty());
}

// ---- arcade ----

TEST_F(ProgressRewardsTest, AnArcadeClearUnlocksItsItemsByFighterAndDifficulty) {
    ArcadeClearRecord clear;
    clear.players = 2;
    clear.player[0] = {0, 12, 0, 5000};
    clear.player[1] = {1, 20, 0, 1200};  // the local player: fighter 20, key 19
    clear.difficulty = 7;
    // The winner is an index into `player`, not a fighter number; 1 names the second entry, which
    // is also the local player.
    clear.winner = 1;
    progress_.RecordArcadeClear(clear);
    EXPECT_EQ(Word(20, PlayerRecord::kBestDifficulty), 7);
    // The titles go by sort key: 992 + 19 = 1011 and 1027 + 19 = 1046. Item 992 + 20 is in the
    // list to show that the fighter's own number is not used.
    EXPECT_EQ(Unlocked({597, 1096, 1264, 992 + 19, 1027 + 19, 992 + 20}),
              (std::vector<int32_t>{597, 1096, 1264, 992 + 19, 1027 + 19}));
    // First-clear items in code order: kind 4, then kind 8, then kind 6, then the titles.
    EXPECT_EQ(Notices(), (Codes{0x0004FFFF, 0x0008FFFF, 0x0006FFFF, 0x0007FFFF}));
    // The opponent was fighter 12. The next arcade test meets fighter 18 instead and expects a
    // different set.
    for (int32_t id : {14, 16, 17, 20}) EXPECT_TRUE(Achieved(id)) << id;
    EXPECT_FALSE(Achieved(15));
    EXPECT_FALSE(Achieved(18));

    // A later fighter's clear gives its locked latest titles: fighter 40 at 3012 and 3013.
    EXPECT_FALSE(progress_.IsItemUnlocked(3012));
    // With one player only entry 0 counts. Entry 1 still holds fighter 20 marked as local from the
    // first clear, and must be ignored.
    clear.players = 1;
    clear.player[0] = {1, 40, 1, 1300};
    clear.difficulty = 3;
    clear.winner = 0;
    progress_.RecordArcadeClear(clear);
    EXPECT_TRUE(progress_.IsItemUnlocked(3012));
    EXPECT_FALSE(progress_.IsItemUnlocked(3013));
    EXPECT_FALSE(Achieved(59)) << "a continue was used";
    EXPECT_EQ(Word(40, PlayerRecord::kBestDifficulty), 3);

    // Without a local player nothing is recorded.
    ClearDirty();
    // Entry 1 is still marked local, but it lies past the player count of 1, so the clear has no
    // local player.
    clear.player[0].local = 0;
    progress_.RecordArcadeClear(clear);
    EXPECT_FALSE(Dirty());
}

TEST_F(ProgressRewardsTest, ArcadeAchievementsByOpponentAndEveryFightersBestDifficulty) {
    for (int32_t f = 0; f < 35; ++f)
        progress_.GetPlayerRecord().SetFighterWord(f, PlayerRecord::kBestDifficulty, 3);
    // Fighter 4 is the only one of the 35 below difficulty 3. Its clear at 7 closes that gap, so
    // the new best has to be stored before the goal over all fighters is checked.
    progress_.GetPlayerRecord().SetFighterWord(4, PlayerRecord::kBestDifficulty, 2);
    ArcadeClearRecord clear;
    clear.players = 2;
    clear.player[0] = {1, 4, 0, 2000};
    clear.player[1] = {0, 18, 0, 0};
    clear.difficulty = 7;
    clear.winner = 0;
    progress_.RecordArcadeClear(clear);
    EXPECT_TRUE(Achieved(15));
    EXPECT_TRUE(Achieved(18));
    EXPECT_FALSE(Achieved(20));
    EXPECT_TRUE(progress_.IsItemUnlocked(1063));
    EXPECT_FALSE(progress_.IsItemUnlocked(1062));
}

// ---- trials ----

TEST_F(ProgressRewardsTest, TrialsEarnTheirItemsByCountAndByCompletion) {
    progress_.RecordTrialClear(0, 0);
    EXPECT_EQ(Unlocked({1111, 642, 638}), (std::vector<int32_t>{1111}));
    progress_.RecordTrialClear(0, 1);
    EXPECT_EQ(Unlocked({1111, 642, 643, 638}), (std::vector<int32_t>{1111, 642}));
    // Nine trials of 840 is 1 %: item 638.
    for (int32_t t = 2; t < 9; ++t) progress_.RecordTrialClear(0, t);
    // There are 35 fighters with 24 trials each, 840 in all. 9 / 840 is 1.07 %, while 8 / 840 is
    // 0.95 % and would still round down to 0.
    EXPECT_TRUE(progress_.IsItemUnlocked(638));
    EXPECT_FALSE(progress_.IsItemUnlocked(639));
    EXPECT_EQ(Unlocked({643, 644, 645, 1112, 646}), (std::vector<int32_t>{643, 644, 645, 1112}));
    // Ten trials in all: achievement 21.
    EXPECT_FALSE(Achieved(21));
    progress_.RecordTrialClear(1, 0);
    EXPECT_TRUE(Achieved(21));
    // Each fighter has four items starting at 1111 + 4 x fighter. Fighter 1's first clear gives
    // 1115.
    EXPECT_TRUE(progress_.IsItemUnlocked(1111 + 4));
    for (int32_t t = 0; t < 24; ++t) progress_.RecordTrialClear(2, t);
    EXPECT_TRUE(Achieved(22));
    EXPECT_FALSE(Achieved(23));
    // The last of fighter 2's four items, 1111 + 8 + 3 = 1122, comes with its complete set of 24
    // trials.
    EXPECT_TRUE(progress_.IsItemUnlocked(1114 + 8));
    // Outside the trials or the first 35 fighters, or in the latest set: no item.
    ClearNotices();
    // Trials are numbered 0 to 23, so 24 is the first one outside the set.
    progress_.RecordTrialClear(0, 24);
    progress_.RecordTrialClear(36, 0);
    EXPECT_EQ(Word(36, PlayerRecord::kTrialMask), 0);
    // With this flag on, a clear goes to the word of the latest set. Trial 3 becomes bit 3 there,
    // value 8, and the normal mask of the same fighter stays 0.
    progress_.SetTrialSetFlag(1);
    progress_.RecordTrialClear(5, 3);
    EXPECT_EQ(Word(5, PlayerRecord::kLatestTrialWord), 1 << 3);
    EXPECT_EQ(Word(5, PlayerRecord::kTrialMask), 0);
    EXPECT_TRUE(Notices().empty());
}

// ---- online ----

OnlineBattleRecord OnlineBattle(int32_t type, int32_t regulation, int32_t winner) {
    OnlineBattleRecord battle;
    battle.online = 1;
    battle.matchType = type;
    battle.regulation = regulation;
    battle.players = 2;
    // The local player is deliberately the second entry, so code that took entry 0 for the local
    // one would record fighter 9 instead of 5.
    battle.player[0].local = 0;
    battle.player[0].fighter = 9;
    battle.player[1].local = 1;
    battle.player[1].fighter = 5;
    battle.player[1].points = 1500;
    battle.player[1].fighterPoints = 300;
    battle.player[1].grade = 2;
    battle.player[1].topGrade[0] = 4;
    battle.player[1].topGrade[1] = 3;
    battle.player[1].streak = 3;
    battle.player[1].statistics[0] = 5;
    // The statistics are running totals before and after the battle, and the record adds the
    // difference: 5 - 2 = 3 per battle.
    battle.player[1].statisticsBefore[0] = 2;
    // An index into `player`: 1 is a win for the local player, 0 a loss.
    battle.winner = winner;
    return battle;
}

TEST_F(ProgressRewardsTest, AnOnlineBattleRecordsThePointsOfItsMatchKind) {
    const struct {
        int32_t regulation, kind;
    } cases[] = {{14, 2}, {4, 1}, {1, 0}, {16, 2}, {7, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regulation);
        // A fresh object for each case, since points left by an earlier regulation would break the
        // check that the other two kinds are 0.
        ProgressData progress;
        progress.RecordOnlineBattle(OnlineBattle(1, c.regulation, 1));
        for (int32_t kind = 0; kind < 3; ++kind) {
            EXPECT_EQ(progress.GetPoints(kind), kind == c.kind ? 1500u : 0u) << kind;
            EXPECT_EQ(progress.GetFighterGrade(kind, 5), kind == c.kind ? 2 : 0) << kind;
        }
        // This total is built from fighter points, so it is the 300 of fighter 5 and not the 1500
        // of the match kind.
        EXPECT_EQ(progress.GetBestPointsTotal(c.kind), 300u);
        EXPECT_EQ(GetMatchKind(c.regulation), c.kind);
    }
}

TEST_F(ProgressRewardsTest, MatchTypeZeroCountsPairsAndStreaksAndTypeOneDoesNot) {
    progress_.RecordOnlineBattle(OnlineBattle(0, 1, 1));
    progress_.RecordOnlineBattle(OnlineBattle(0, 1, 1));
    // Held by reference, so the checks after later battles see the current values.
    const PlayerRecord& record = progress_.GetPlayerRecord();
    EXPECT_EQ(Word(5, PlayerRecord::kBattles), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kWins), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kMatchWins), 2);
    // Each opponent has two words, battles then wins. Opponent 9 uses offsets 18 and 19 from
    // kPairWord.
    EXPECT_EQ(Word(5, PlayerRecord::kPairWord + 2 * 9), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kPairWord + 2 * 9 + 1), 2);
    // The streak is counted from the wins recorded here; the 3 in the battle record is not copied.
    EXPECT_EQ(record.GetStreak(), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kMatchBestStreak), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kStatistics), 6);
    EXPECT_EQ(Word(5, PlayerRecord::kMatchStatistics), 6);
    EXPECT_EQ(progress_.GetFighterTopGrade(0, 5, 0), 4);
    EXPECT_EQ(record.GetFavouriteFighter(), 5);
    EXPECT_TRUE(Achieved(27));
    EXPECT_TRUE(Achieved(31));
    EXPECT_TRUE(Achieved(32));
    EXPECT_FALSE(Achieved(33));
    EXPECT_TRUE(progress_.IsItemUnlocked(1097)) << "statistic word 14 reached 1";
    // A type 1 loss adds to the overall battles and statistics (6 + 3 = 9) but leaves the match
    // words, the pair words and the streak alone.
    progress_.RecordOnlineBattle(OnlineBattle(1, 1, 0));
    EXPECT_EQ(Word(5, PlayerRecord::kBattles), 3);
    EXPECT_EQ(Word(5, PlayerRecord::kMatchBattles), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kPairWord + 2 * 9), 2);
    EXPECT_EQ(record.GetStreak(), 2);
    EXPECT_EQ(Word(5, PlayerRecord::kStatistics), 9);
    EXPECT_EQ(Word(5, PlayerRecord::kMatchStatistics), 6);
    EXPECT_TRUE(Achieved(43));
    EXPECT_FALSE(Achieved(44));
    // A loss of type 0 ends the streak.
    progress_.RecordOnlineBattle(OnlineBattle(0, 1, 0));
    EXPECT_EQ(record.GetStreak(), 0);
    EXPECT_EQ(Word(5, PlayerRecord::kMatchStreak), 0);
    // Ending a streak clears the running count only; the best one is kept.
    EXPECT_EQ(Word(5, PlayerRecord::kMatchBestStreak), 2);
    // Not online, or no local player: nothing.
    OnlineBattleRecord offline = OnlineBattle(0, 1, 1);
    offline.online = 0;
    progress_.RecordOnlineBattle(offline);
    offline.online = 1;
    offline.player[1].local = 0;
    progress_.RecordOnlineBattle(offline);
    // Two wins, one type 1 loss and one type 0 loss make 4; the two refused battles add nothing.
    EXPECT_EQ(Word(5, PlayerRecord::kBattles), 4);
}

TEST_F(ProgressRewardsTest, TheValidatorsPointsComeInWithoutPassingTheLimit) {
    ValidatedPoints validated;
    validated.kinds[0].points = 120000000;
    validated.kinds[0].count = 39;
    ClearDirty();
    progress_.UpdateOnlinePoints(validated);
    EXPECT_EQ(progress_.GetPoints(0), 0u);
    EXPECT_FALSE(Dirty()) << "120,000,000 points change nothing";
    validated.kinds[1].points = 700;
    validated.kinds[1].count = 200;  // more entries than fighters: only 44 are read
    validated.kinds[1].entries[43] = {5, 900, {1, 2}};
    validated.kinds[2].state = 4;
    validated.kinds[2].fighter = 8;
    progress_.SetFighterState(8, 3);
    progress_.SetFighterPoints(2, 40, 11);
    // A count of 39 covers entries 0 to 38, so the 11 points set for fighter 40 just above are
    // replaced by 0.
    validated.kinds[2].count = 39;
    ClearDirty();
    progress_.UpdateOnlinePoints(validated);
    // Kind 0 still carries its refused 120,000,000 points in this call. The kinds are handled one
    // by one, so that does not keep kinds 1 and 2 from coming in.
    EXPECT_EQ(progress_.GetPoints(1), 700u);
    EXPECT_EQ(progress_.GetBestPoints(1), 700u);
    EXPECT_EQ(progress_.GetFighterPoints(1, 43), 900);
    EXPECT_EQ(progress_.GetFighterBestPoints(1, 43), 900);
    EXPECT_EQ(progress_.GetFighterGrade(1, 43), 5);
    EXPECT_EQ(progress_.GetFighterTopGrade(1, 43, 1), 2);
    EXPECT_EQ(progress_.GetBestPointsTotal(1), 900u);
    EXPECT_EQ(progress_.GetFighterPoints(2, 40), 0) << "an entry past the count reads as 0";
    // The state 3 set for fighter 8 above has been moved on by the record's state 4 for that
    // fighter.
    EXPECT_EQ(Word(8, PlayerRecord::kOnlineState), 0);
    EXPECT_TRUE(Dirty());
    // The same record again changes nothing.
    ClearDirty();
    // The state is an event to act on, so it is taken out before the repeat. The values that
    // remain equal what is stored, and an equal value asks for no save.
    validated.kinds[2].state = 0;
    progress_.UpdateOnlinePoints(validated);
    EXPECT_FALSE(Dirty());
}

// ---- the modes' counters ----

TEST_F(ProgressRewardsTest, ModeCountsByTheirKeysAndCountersStopAtTheirLargestValue) {
    // The keys have gaps, so the counter comes from a fixed mapping and not from subtraction: 23
    // gives counter 3, but 24 gives none and 25 gives 4.
    const struct {
        int32_t key, counter;
    } keys[] = {{20, 0}, {21, 1}, {22, 2}, {23, 3}, {25, 4}, {30, 5}, {31, 6}, {48, 7}};
    for (const auto& k : keys) {
        progress_.AddModeCount(k.key, 2);
        EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(k.counter), 2) << k.key;
    }
    ClearDirty();
    for (int32_t key : {24, 26, 49, -1}) progress_.AddModeCount(key, 5);
    EXPECT_FALSE(Dirty());
    // The counter already holds 2, so this addition alone would overflow. It stops at INT_MAX, and
    // one more leaves it there.
    progress_.AddModeCount(48, INT_MAX);
    progress_.AddModeCount(48, 1);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(7), INT_MAX);
    progress_.AddReplayBattleCount();
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(9), 1);
}

TEST_F(ProgressRewardsTest, LobbyCountsAndTheEntryFlags) {
    progress_.RecordLobbyMatch(true, true, false, 0x104, 4);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCountB(), 1);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(8), 1);
    EXPECT_TRUE(Achieved(64));
    EXPECT_FALSE(Achieved(40));
    progress_.RecordLobbyMatch(false, true, true, 0, 0);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCountB(), 1);
    EXPECT_TRUE(Achieved(40));
    progress_.CountOnlineEvent(true);
    // With `false` nothing is counted, so the count stays at 1 after both calls.
    progress_.CountOnlineEvent(false);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCountA(), 1);

    progress_.GrantLobbyReward();
    EXPECT_EQ(Unlocked({620, 1107}), (std::vector<int32_t>{620, 1107}));
    EXPECT_EQ(Notices(), (Codes{0x0007FFFF, 0x0008FFFF}));
    // The reward left a transient flag behind as well as its items. Consuming it with 2 adds to
    // counter 11 and clears the flag.
    progress_.ConsumeEntryFlags(2, true);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(11), 1);
    EXPECT_EQ(progress_.GetPlayerRecord().GetTransientFlags(), 0u);
    progress_.MarkArcadeChallenge();
    progress_.GrantLobbyReward();
    // Two flags are pending, but just one counter moves: the arcade's 12 goes to 1 and the lobby's
    // 10 stays at 0.
    progress_.ConsumeEntryFlags(1, true);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(12), 1) << "the arcade's flag first";
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(10), 0);
    progress_.MarkArcadeChallenge();
    // With `false` the pending flag is dropped without being counted, so counter 12 keeps its 1.
    progress_.ConsumeEntryFlags(1, false);
    EXPECT_EQ(progress_.GetPlayerRecord().GetTransientFlags(), 0u);
    EXPECT_EQ(progress_.GetPlayerRecord().GetEventCount(12), 1);
    progress_.RecordFollowSetting();
    EXPECT_TRUE(Achieved(56));
}

TEST(NextFighterStateTest, StatesAfterAMatch) {
    // The function depends on its arguments alone, so no fixture is needed. The rows sit on its
    // borders: from state 0, `a` of 2 gives 2 and 3 gives 1; from state 1, 7 gives 2 and 8 keeps
    // 1. With the flag off, state 2 stays while 1 and 3 fall to 0. States such as 5 and -1 come
    // back unchanged when the flag is on.
    const struct {
        int32_t state, a, b;
        bool flag;
        int32_t next;
    } cases[] = {{0, 2, 5, true, 2},  {0, 3, 5, true, 1},  {1, 7, 5, true, 2},  {1, 8, 5, true, 1},
                 {0, 8, 5, true, 0},  {3, 0, 0, true, 0},  {2, 0, 9, true, 2},  {5, 0, 9, true, 5},
                 {-1, 0, 9, true, -1}, {2, 0, 0, false, 2}, {3, 0, 0, false, 0}, {1, 0, 9, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NextFighterState(c.state, c.a, c.b, c.flag), c.next)
            << c.state << " " << c.a << " " << c.b << " " << c.flag;
}

}  // namespace
}  // namespace Prelk::Game
