// The main menu's item movie as its callbacks see it: the value tables both ways, the settings
// each page writes into the progress data (and marks changed only when they change), the
// versus menu's pages, the observer calls, and arguments of any type.
#include "scenes/menu/main_menu_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"

namespace Prelk::Game {
namespace {

// Drives MainMenuItem through Dispatch in the movie's place and checks what reaches the progress
// data and the observer. The fixture makes its own record the root progress data and calls Load
// but not IsReady, so no movie is created and calls to it are dropped. The value tables and the
// unlock names are plain functions, tested without the fixture. Steps within a test share one
// record, so later expectations can rest on earlier writes.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

ProgressData* progress = nullptr;

// Logs the choices as text, so that one comparison checks which calls came, with what kind and in
// what order.
class RecordingObserver final : public MainMenuItemObserver {
public:
    void OnModeSelected(int32_t kind) override { calls.push_back("mode " + std::to_string(kind)); }
    void OnFightRequestDecided() override { calls.push_back("fight"); }
    void StartTraining() override { calls.push_back("training"); }
    void StartVersus() override { calls.push_back("versus"); }
    void OnChallengeSelected(int32_t kind) override {
        calls.push_back("challenge " + std::to_string(kind));
    }
    int32_t GetMenuState() override { return 2; }
    std::vector<std::string> calls;
};

class MainMenuItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        progress = &progress_;
        SetRootProgressDataSource([] { return progress; });
        item_.Load(&observer_, 19);
    }
    void TearDown() override {
        // The progress source and the save switch outlive a test, so both are put back. Otherwise
        // the next test could meet a pointer to a destroyed record, or saving still on.
        SetRootProgressDataSource(nullptr);
        progress = nullptr;
        SaveDataController::GetInstance().SetSaveEnabled(0);
    }
    static GFx::Value N(double v) { return GFx::Value::Number(v); }
    // record is the versus kind: 0 for PvP, 1 for PvC, 2 for CvC. Words 0 to 4 are difficulty,
    // rounds, time, replay and handicap.
    int32_t Versus(int record, int word) const { return progress_.GetVersusWord(record, word); }

    ProgressData progress_;
    RecordingObserver observer_;
    // Declared last and so destroyed first, while the observer it points to is still alive.
    MainMenuItem item_;
};

TEST(MainMenuValueTablesTest, IndicesAndStoredValuesConvertBothWays) {
    struct Row {
        const char* what;
        int32_t (*convert)(int32_t);
        int32_t in;
        int32_t out;
    };
    // Covers both fallbacks: a row outside the table, and a stored value the table does not hold,
    // such as 45 seconds, which shows as row 2.
    const Row rows[] = {
        {"difficulty 0", &DifficultyFromIndex, 0, 0},
        {"difficulty 7", &DifficultyFromIndex, 7, 7},
        {"difficulty 8", &DifficultyFromIndex, 8, 3},
        {"difficulty -1", &DifficultyFromIndex, -1, 3},
        {"difficulty stored 9", &DifficultyToIndex, 9, 3},
        {"difficulty stored 6", &DifficultyToIndex, 6, 6},
        {"rounds 0", &RoundsFromIndex, 0, 1},
        {"rounds 3", &RoundsFromIndex, 3, 7},
        {"rounds 4", &RoundsFromIndex, 4, 3},
        {"rounds min", &RoundsFromIndex, kMin, 3},
        {"rounds stored 5", &RoundsToIndex, 5, 2},
        {"rounds stored 2", &RoundsToIndex, 2, 3},
        {"time 0", &TimeFromIndex, 0, 30 << 16},
        {"time 3", &TimeFromIndex, 3, static_cast<int32_t>(0xFFFE0000)},
        {"time 4", &TimeFromIndex, 4, 99 << 16},
        {"time -1", &TimeFromIndex, -1, 99 << 16},
        {"time stored 60", &TimeToIndex, 60 << 16, 1},
        {"time stored none", &TimeToIndex, static_cast<int32_t>(0xFFFE0000), 3},
        {"time stored 45", &TimeToIndex, 45 << 16, 2},
    };
    for (const Row& r : rows) EXPECT_EQ(r.convert(r.in), r.out) << r.what;
}

TEST(MainMenuValueTablesTest, MovieNumbersTruncateAndSaturateAndNaNIsOutOfRange) {
    struct Row {
        double in;
        int32_t out;
    };
    // 1e20 and the infinities lie outside the int range, where a bare cast would be undefined. NaN
    // shares its answer with the lowest int, which the tables reject as a row.
    const Row rows[] = {{2.9, 2},
                        {-2.9, -2},
                        {1e20, kMax},
                        {-1e20, kMin},
                        {std::numeric_limits<double>::infinity(), kMax},
                        {-std::numeric_limits<double>::infinity(), kMin},
                        {std::nan(""), kMin}};
    for (const Row& r : rows) EXPECT_EQ(MenuNumberToInt(r.in), r.out) << r.in;
}

TEST(MainMenuBonusUnlockTest, TheMovieHearsWhichBonusStagesAreLocked) {
    const struct {
        bool stage1, stage2, bonusSwitch;
        const char* first;
        const char* second;
    } rows[] = {
        {true, true, true, nullptr, nullptr},
        {false, true, true, "BONUS_B", nullptr},
        {true, false, true, "BONUS_A", nullptr},
        {false, false, true, "BONUS_NONE", nullptr},
        {true, true, false, "BONUS_STAGE_NONE", nullptr},
        {false, false, false, "BONUS_NONE", "BONUS_STAGE_NONE"},
    };
    // The names are packed from the front: with the switch alone locked BONUS_STAGE_NONE comes
    // first, with everything locked it comes second.
    for (const auto& r : rows) {
        const BonusUnlockItems items = GetBonusUnlockItems(r.stage1, r.stage2, r.bonusSwitch);
        const std::string what = std::to_string(r.stage1) + std::to_string(r.stage2) +
                                 std::to_string(r.bonusSwitch);
        EXPECT_STREQ(items.names[0], r.first) << what;
        EXPECT_STREQ(items.names[1], r.second) << what;
    }
}

TEST_F(MainMenuItemTest, EachVersusPageWritesItsRecordAndStartsTheVersus) {
    // Player against computer: difficulty 5, one round, 30 s, handicap on, replay asked for
    // while saving is off: no replay.
    item_.Dispatch("EIVSPvCSettings", {N(5), N(0), N(0), N(1), N(1)});
    EXPECT_EQ(progress_.GetVersusKind(), 1);
    EXPECT_EQ(Versus(1, 0), 5);
    EXPECT_EQ(Versus(1, 1), 1);
    EXPECT_EQ(Versus(1, 2), 30 << 16);
    EXPECT_EQ(Versus(1, 3), 0) << "saving is off";
    EXPECT_EQ(Versus(1, 4), 1);
    EXPECT_EQ(observer_.calls, (std::vector<std::string>{"versus"}));
    EXPECT_FALSE(item_.IsTakingInput()) << "a confirming choice ends the input";

    // Two players: no difficulty of its own, the page used last gives it.
    item_.Dispatch("EIVSPvPSettings", {N(3), N(1), N(0), N(1)});
    EXPECT_EQ(progress_.GetVersusKind(), 0);
    EXPECT_EQ(Versus(0, 0), 5);
    EXPECT_EQ(Versus(0, 1), 7);
    EXPECT_EQ(Versus(0, 2), 60 << 16);
    EXPECT_EQ(Versus(0, 4), 0);
    // Two computers never record.
    SaveDataController::GetInstance().SetSaveEnabled(1);
    // Difficulty 2, rounds row 2, time row 2 and handicap on; this page sends no replay value.
    item_.Dispatch("EIVSCvCSettings", {N(2), N(2), N(2), N(1)});
    EXPECT_EQ(progress_.GetVersusKind(), 2);
    EXPECT_EQ(Versus(2, 3), 0);
}

TEST_F(MainMenuItemTest, ReplaysAreRecordedOnlyWithSavingOnAndATimeLimit) {
    // A controller of the game's own, saving on.
    SaveDataController controller;
    controller.Initialize();
    controller.SetSaveEnabled(1);
    // The item asks GetInstance, so that instance must have saving on; otherwise the 1 expected in
    // the first row could not come out.
    ASSERT_TRUE(SaveDataController::GetInstance().IsSaveEnabled());
    struct Row {
        double timeIndex;
        double replay;
        int32_t stored;
    };
    // In turn: 30 seconds with a replay asked for; no time limit, which turns the replay off; 99
    // seconds with no replay asked for.
    const Row rows[] = {{0, 1, 1}, {3, 1, 0}, {2, 0, 0}};
    for (const Row& r : rows) {
        item_.Dispatch("EIVSPvCSettings", {N(3), N(1), N(r.timeIndex), N(0), N(r.replay)});
        EXPECT_EQ(Versus(1, 3), r.stored) << r.timeIndex << " " << r.replay;
    }
    controller.Finalize();
}

TEST_F(MainMenuItemTest, SettingsMarkTheProgressChangedOnlyWhenTheyChange) {
    // Saving is off, so the replay words (default on) change at the first write.
    item_.Dispatch("EIVSPvCSettings", {N(3), N(1), N(2), N(1), N(1)});
    EXPECT_TRUE(progress_.IsChanged());
    progress_.ClearChanged();
    item_.Dispatch("EIVSPvCSettings", {N(3), N(1), N(2), N(1), N(1)});
    EXPECT_FALSE(progress_.IsChanged()) << "the same settings again";
    // Rounds row 1 becomes row 0, so three rounds turn into one and the record differs.
    item_.Dispatch("EIVSPvCSettings", {N(3), N(0), N(2), N(1), N(1)});
    EXPECT_TRUE(progress_.IsChanged());
    // Brings the arcade record to a known state. The changed flag is cleared after it, so the
    // repeat below is judged alone.
    item_.Dispatch("EIArcadeSettings", {N(3), N(1), N(2), N(1), N(0)});
    progress_.ClearChanged();
    item_.Dispatch("EIArcadeSettings", {N(3), N(1), N(2), N(1), N(0)});
    EXPECT_FALSE(progress_.IsChanged());
    item_.Dispatch("EIArcadeSettings", {N(7), N(1), N(2), N(1), N(0)});
    EXPECT_TRUE(progress_.IsChanged());
    EXPECT_EQ(progress_.GetArcadeWord(0), 7);
    EXPECT_EQ(progress_.GetArcadeWord(4), 1) << "fighter 0's rival choice is not a setting";
    // The item passes the replay flag as the fifth word of its array, yet it is found here and not
    // under word 4.
    EXPECT_EQ(progress_.GetArcadeWord(ProgressData::kArcadeReplayWord), 0);
}

TEST_F(MainMenuItemTest, TheVersusMenuOpensItsThreePagesAndOnlyThem) {
    struct Row {
        double page;
        int32_t list;
    };
    const Row rows[] = {{0, kListVersusPvP}, {1, kListVersusPvC}, {2, kListVersusCvC}};
    for (const Row& r : rows) {
        // The page opened in the previous round is still current, so the versus list is opened
        // again.
        item_.OpenList(kListVersus, false);
        item_.Dispatch("EIVSMenu", {N(r.page)});
        EXPECT_EQ(item_.GetCurrentList(), r.list) << r.page;
        EXPECT_EQ(progress_.GetMenuCursors().versusMenu, static_cast<int32_t>(r.page));
    }
    item_.OpenList(kListVersus, false);
    item_.Dispatch("EIVSMenu", {N(5)});
    EXPECT_EQ(item_.GetCurrentList(), kListVersus) << "another value only closes";
    // The 2 is left over from the last row above, as page 5 writes no cursor.
    EXPECT_EQ(progress_.GetMenuCursors().versusMenu, 2);
    // Cancelling a page goes back to the versus menu.
    item_.OpenList(kListVersusPvC, false);
    item_.Dispatch("EICancelVSPvCSettings", {});
    EXPECT_EQ(item_.GetCurrentList(), kListVersus);
}

TEST_F(MainMenuItemTest, ModesAndCancelsReachTheObserverAndTheTopCursorIsKept) {
    // A non-zero fill makes the clearing by EIMainMenuMode visible in the check of further[7].
    progress_.GetMenuCursors().further.fill(9);
    item_.Dispatch("EIMainMenuMode", {N(1)});
    item_.Dispatch("EICancelVSMenu", {});
    item_.Dispatch("EICancelMainMenuMode", {});
    item_.Dispatch("EICancelChallenge", {});
    // This turns forwarding off, which stops input to the movie but not Dispatch, so the fight
    // request after it is still handled.
    item_.Dispatch("EIChallenge", {N(2)});
    // Seven settings, then whether requests are accepted. Reserved becomes 1 because the first
    // setting is not zero.
    item_.Dispatch("EIFightRequestSettings", {N(1), N(2), N(3), N(4), N(5), N(6), N(7),
                                              GFx::Value::Boolean(true)});
    EXPECT_EQ(observer_.calls,
              (std::vector<std::string>{"mode 1", "mode 11", "mode 12", "mode 11", "challenge 2",
                                        "fight"}));
    EXPECT_EQ(progress_.GetMenuCursors().topList, 1);
    EXPECT_EQ(progress_.GetMenuCursors().further[7], 0) << "cleared with the cursors";
    // Challenge kind 2 is stored as stage 1, counted from 0.
    EXPECT_EQ(progress_.GetLastBonusStage(), 1);
    const FightRequest& request = progress_.GetFightRequest();
    EXPECT_EQ(request.Reserved, 1);
    EXPECT_EQ(request.Accepting, 1);
    EXPECT_EQ(request.Setting0, 1);
    EXPECT_EQ(request.Setting6, 7);
}

TEST_F(MainMenuItemTest, ArgumentsOfAnyTypeStayInTheValueTables) {
    // No arguments, then strings, then numbers no int can hold. In the last set difficulty, rounds
    // and time fall back to 3, 3 and 99 seconds, while 1e300 saturates to the highest int and
    // turns the handicap on.
    const std::vector<GFx::ValueArray> odd = {
        {},
        {GFx::Value("3"), GFx::Value("x")},
        {N(std::nan("")), N(std::numeric_limits<double>::infinity()), N(-1e300), N(1e300)},
    };
    for (const GFx::ValueArray& args : odd) {
        item_.Dispatch("EIVSPvCSettings", args);
        EXPECT_GE(Versus(1, 0), 0);
        EXPECT_LE(Versus(1, 0), 7);
        const int32_t rounds = Versus(1, 1);
        EXPECT_TRUE(rounds == 1 || rounds == 3 || rounds == 5 || rounds == 7) << rounds;
        EXPECT_NE(TimeToIndex(Versus(1, 2)), -1);
        item_.Dispatch("EIArcadeSettings", args);
        EXPECT_GE(progress_.GetArcadeWord(0), 0);
        EXPECT_LE(progress_.GetArcadeWord(0), 7);
        // The first argument of all three sets counts as missing, so no sound is asked for.
        item_.Dispatch("MainMenuSoundPlay", args);
        item_.Dispatch("EIMainMenuMode", args);
    }
}

TEST(MainMenuItemNoObserverTest, CallbacksThatNeedTheObserverAnswerZeroAndDoNothing) {
    MainMenuItem item;
    item.Load(nullptr, 19);
    EXPECT_EQ(item.Dispatch("EIMainMenuMode", {GFx::Value::Number(1)}).GetNumber(), 0.0);
    EXPECT_EQ(item.Dispatch("EIVSPvCSettings", {}).GetNumber(), 0.0);
    // The gate for a missing observer comes before the branches that end the input or write
    // settings, so input stays on. EILoadComplete is handled ahead of that gate and still answers
    // 1.
    EXPECT_TRUE(item.IsTakingInput());
    EXPECT_EQ(item.Dispatch("EILoadComplete", {}).GetNumber(), 1.0);
}

}  // namespace
}  // namespace Prelk::Game
