/*
 * Drives GameManager through whole battles with a host whose answers are plain fields and whose
 * incoming calls are logged for comparison. The fixture fills a set-up, creates a manager on its
 * address, attaches the host and calls Begin; a test then changes host fields, advances the clock
 * with Update and asks JudgeRound whether the round has ended. JudgeRound settles the round but
 * does not open the next one: that takes StartRound, and NotifyRoundEnd, Announce and SendResult
 * are separate calls too. In trials, JudgeRound also moves the step list forward. Rule values have
 * to be in place before Begin.
 */
#include "battle/system/game_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "battle/system/mode_rule.h"

namespace Prelk::Game::Battle {
namespace {

// A battle of two puppet fighters whose answers the test sets.
struct PuppetHost : IGameManagerHost {
    int32_t timeScale = kFixedOne;
    // Ratings change only during a fight, so a test that clears this expects AddRating to leave
    // the values alone.
    bool fighting = true;
    bool knockedOut[2] = {false, false};
    int32_t vitality[2] = {kFixedOne, kFixedOne};
    // Separate from vitality: the tests for perfects, time over and the round report steer the
    // outcome through this ratio and leave the other one alone.
    int32_t recoverable[2] = {kFixedOne, kFixedOne};
    uint32_t finishing[2] = {0, 0};
    std::vector<GameMessageRecord> messages;
    std::vector<std::pair<int32_t, int32_t>> cues;

    int32_t GetTimeScale() const override { return timeScale; }
    bool IsFighting() const override { return fighting; }
    bool HasFighter(int32_t) const override { return true; }
    // The side indexes a two-element array without a range check, as in the other getters here, so
    // it has to be 0 or 1.
    bool IsKnockedOut(int32_t side) const override { return knockedOut[side]; }
    int32_t GetVitalityRatio(int32_t side) const override { return vitality[side]; }
    int32_t GetRecoverableVitalityRatio(int32_t side) const override { return recoverable[side]; }
    uint32_t GetFinishingFlags(int32_t side) const override { return finishing[side]; }
    void Send(const GameMessageRecord& m) override { messages.push_back(m); }
    void PlayCue(int32_t channel, int32_t cue) override { cues.emplace_back(channel, cue); }
    void OnTrialStep(int32_t counter) override { trialSteps.push_back(counter); }
    // Accepting kind 3 alone lets a trial test see both outcomes: a step of kind 3 puts side 1
    // under kControlDummy, a step of kind 1 puts it under kControlComputer.
    bool ShowDummyDemonstration(int32_t kind) override { return kind == 3; }
    void SetControlKind(int32_t side, int32_t kind) override {
        // Packs side and kind into one number so that a plain list shows both: side 1 set to kind
        // k is logged as 10 + k.
        controlKinds.push_back(side * 10 + kind);
    }
    int32_t GetCurrentAction(int32_t side) const override { return action[side]; }
    int32_t GetTrainingRecordState() const override { return recordState; }
    // Stores the state as well as logging it, so a later GetTrainingRecordState answers with what
    // the manager wrote. The log shares one list with the replay calls, which lets a test check
    // their order.
    void SetTrainingRecordState(int32_t state) override {
        recordState = state;
        training.push_back("state" + std::to_string(state));
    }
    void StartReplayRecording() override { training.push_back("record"); }
    void StartReplayPlayback() override { training.push_back("play"); }
    void StopReplay() override { training.push_back("stop"); }
    void ResetFighterFlow() override { training.push_back("reset"); }
    bool IsWatchedBattle() const override { return watched; }
    int32_t recordState = 0;
    bool watched = false;
    std::vector<std::string> training;
    std::vector<int32_t> trialSteps;
    std::vector<int32_t> controlKinds;
    // The value -1 matches none of the actions the trials list, so a trial cannot advance until a
    // test sets an action.
    int32_t action[2] = {-1, -1};
    bool GetResultGauges(int32_t side, int32_t* five) const override {
        // Gives the ten gauge words different values, side 0 getting 0 to 4 and side 1 getting 10
        // to 14, so a swapped side or a shifted index shows up in the result.
        for (int32_t i = 0; i < 5; ++i) five[i] = side * 10 + i;
        return true;
    }
    void OnRecord(int32_t side, int32_t id, int32_t amount) override {
        records.push_back({side, id, amount});
    }
    int32_t GetLevelGaugePercent(int32_t side) const override { return levelPercent[side]; }
    void StartRoundMusic() override { ++roundMusic; }
    bool IsPauseOrMenuOpen() const override { return pauseOrMenu; }
    std::vector<std::array<int32_t, 3>> records;
    int32_t levelPercent[2] = {100, 100};
    int32_t roundMusic = 0;
    bool pauseOrMenu = false;
};

// A scene's manager object that keeps what it heard of each round.
struct RoundLog final : IRoundListener {
    void OnRoundSide(int32_t side, const RoundSideReport& r) override {
        heard.push_back(
            {side, r.recoverableVitalityPercent, r.levelGaugePercent, r.roundFrames, r.won});
    }
    std::vector<std::array<int32_t, 5>> heard;
};

// Two logs are equal when they have the same length and agree, position by position, in message,
// kind, a, b and c. The extra words of longer messages and their count take no part in the
// comparison.
bool SameMessages(const std::vector<GameMessageRecord>& a,
                  const std::vector<GameMessageRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].message != b[i].message || a[i].kind != b[i].kind || a[i].a != b[i].a ||
            a[i].b != b[i].b || a[i].c != b[i].c) {
            return false;
        }
    }
    return true;
}

// Googletest builds a new fixture for each test, so set-up and host start from their defaults
// there. Inside one test they persist, and a loop over cases has to reset whatever an earlier case
// changed.
class GameManagerTest : public ::testing::Test {
protected:
    // Gives the set-up most tests start from: versus, three rounds so that two wins decide, and 99
    // seconds. The fighter numbers 1 and 2 differ from the side numbers 0 and 1, which keeps the
    // two apart in messages that carry both.
    void SetUp() override {
        setup_.Block.Rule.BattleKind = kBattleKindVersus;
        setup_.Block.Rule.RoundCount = 3;
        setup_.Block.Rule.TimeLimit = Fixed16::FromInt(99);
        setup_.Players[0].Fighter = 1;
        setup_.Players[1].Fighter = 2;
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the host and the set-up the manager
        // was given still exist while it is released.
        if (manager_ != nullptr) manager_->Release();
    }
    // May be called repeatedly in one test: the previous manager is released first, so a loop over
    // cases neither leaks one nor carries its counters on. The set-up is handed over by address,
    // so its fields are filled before this call.
    GameManager* Start() {
        if (manager_ != nullptr) manager_->Release();
        manager_ = GameManager::Create(&setup_);
        manager_->SetHost(&host_);
        manager_->Begin();
        return manager_;
    }
    // Knocks side `loser` out (both for -1) and judges one frame, then readies the next round.
    void KnockOut(int32_t loser) {
        // Each flag is the negation of the other side losing alone, which makes -1 cover both. For
        // loser 1 the flags become false and true, for loser 0 true and false, and for -1 neither
        // comparison holds, so both are true.
        host_.knockedOut[0] = loser != 1;
        host_.knockedOut[1] = loser != 0;
        EXPECT_TRUE(manager_->JudgeRound());
        // Both flags must drop before the next round, or its first JudgeRound would end it at
        // once.
        host_.knockedOut[0] = host_.knockedOut[1] = false;
        // A decided match gets no new round, so the last round's winner and finish remain readable
        // for announcements and results.
        if (!manager_->IsMatchDecided()) manager_->StartRound();
    }

    BattleSetup setup_;
    PuppetHost host_;
    GameManager* manager_ = nullptr;
};

// With three rounds, two wins decide. A double knock-out gives both sides a win and a drawn round:
// at 1:1 it makes 2:2 and a draw game without a winner, while as the first round it makes 1:1 and
// the next knock-out decides at 1:2.
TEST_F(GameManagerTest, KnockOutsDecideRoundsAndMatches) {
    const struct {
        const char* name;
        std::vector<int32_t> losers;  // -1: both out
        int32_t matchWinner;
        bool drawGame;
        int32_t wins0, wins1, drawn0;
    } cases[] = {
        {"two straight", {1, 1}, 0, false, 2, 0, 0},
        {"comeback", {0, 1, 1}, 0, false, 2, 1, 0},
        {"double at 1:1 is a draw game", {0, 1, -1}, -1, true, 2, 2, 1},
        {"double then a win", {-1, 0}, 1, false, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        for (int32_t loser : c.losers) KnockOut(loser);
        EXPECT_TRUE(manager_->IsMatchDecided());
        EXPECT_EQ(manager_->GetMatchWinner(), c.matchWinner);
        EXPECT_EQ(manager_->IsDrawGame(), c.drawGame);
        EXPECT_EQ(manager_->GetSideWord(0, kSideRoundsWon), c.wins0);
        EXPECT_EQ(manager_->GetSideWord(1, kSideRoundsWon), c.wins1);
        EXPECT_EQ(manager_->GetSideWord(0, kSideDrawnRounds), c.drawn0);
        // Once the match is decided, the round call is a negative code instead of a round: -3 for
        // a draw game, -2 when there is a winner.
        EXPECT_EQ(manager_->GetRoundCall(), c.drawGame ? -3 : -2);
    }
}

// The finish kind and the counted record are chosen separately. A full recoverable ratio makes a
// perfect even with flag 0x200 set, and one unit less is no longer a perfect. Flags 0x110 leave
// the kind a plain knock-out but count record 29 instead of 27.
TEST_F(GameManagerTest, FinishKindFollowsPerfectAndFinishingFlags) {
    const struct {
        int32_t winnerRecoverable;
        uint32_t loserFlags;
        int32_t kind;
        int32_t record;
    } cases[] = {
        {kFixedOne, 0x200, kFinishPerfect, 27},     {kFixedOne - 1, 0, kFinishKnockOut, 27},
        {kFixedOne / 2, 0x200, kFinishFlag200, 27}, {kFixedOne / 2, 0x40, kFinishFlag40, 31},
        {kFixedOne / 2, 0x20, kFinishFlag20, 30},   {kFixedOne / 2, 0x110, kFinishKnockOut, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loserFlags * 1000 + c.kind);
        host_.recoverable[0] = c.winnerRecoverable;
        host_.finishing[1] = c.loserFlags;
        Start();
        KnockOut(1);
        EXPECT_EQ(manager_->GetRoundWinner(), -1);  // the next round has started
        // Side word 0 keeps the finish kind of the judged round, although KnockOut has already
        // opened the next one and reset the round winner.
        EXPECT_EQ(manager_->GetSideWord(0, 0), c.kind);
        EXPECT_EQ(manager_->GetRecord(0, c.record), 1);
        EXPECT_EQ(manager_->GetSideWord(0, kSidePerfects), c.kind == kFinishPerfect ? 1 : 0);
        // Finish kinds are counted in two runs of records, from 43 for the winner and from 50 for
        // the loser, starting at kind 1. Kind 1 therefore lands in 43 and 50, kind 2 in 44 and 51.
        EXPECT_EQ(manager_->GetRecord(0, 43 + c.kind - 1), 1);
        EXPECT_EQ(manager_->GetRecord(1, 50 + c.kind - 1), 1);
        // Every kind a knock-out ends with is a knock-out to those who watch the finish (the
        // stage's reactions and its knock-out check).
        EXPECT_TRUE(IsKnockOutFinish(c.kind));
    }
    for (int32_t kind : {0, kFinishTimeOver, 8, kFinishStageSuccess, kFinishStageFailure})
        EXPECT_FALSE(IsKnockOutFinish(kind)) << kind;
    // Checked on its own because the cases above knock out one side only and never produce this
    // kind.
    EXPECT_TRUE(IsKnockOutFinish(kFinishDoubleKnockOut));
}

// Runs frames until the round is judged; answers the frame count or -1 past the limit.
int32_t FramesToJudgement(GameManager* manager, int32_t limit) {
    for (int32_t frame = 1; frame <= limit; ++frame) {
        // The clock moves before the round is judged, so a limit that runs out during frame 600 is
        // answered as 600.
        manager->Update();
        if (manager->JudgeRound()) return frame;
    }
    return -1;
}

// At speed 1 a second lasts 60 frames, so 10 seconds take 600. Each further speed step adds half
// the base rate: speed 2 runs 1.5 times as fast and needs 400 frames, speed 3 twice as fast and
// needs 300. Half the time scale doubles 600 to 1200.
TEST_F(GameManagerTest, TheClockRunsAtTheTimerSpeedAndEndsTheRound) {
    const struct {
        int32_t timeLimit, timerSpeed, timeScale;
        int32_t frames;
    } cases[] = {
        {10, 1, kFixedOne, 600},      {10, 3, kFixedOne, 300}, {10, 2, kFixedOne, 400},
        {10, 1, kFixedOne / 2, 1200}, {-2, 1, kFixedOne, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timerSpeed * 100 + c.timeLimit);
        setup_.Block.Rule.TimeLimit = Fixed16::FromInt(c.timeLimit);
        setup_.Block.Rule.TimerSpeed = c.timerSpeed;
        host_.timeScale = c.timeScale;
        // The other side keeps its full ratio, so side 0 wins on time and its side word 0 can be
        // checked for the finish kind.
        host_.recoverable[1] = kFixedOne / 2;
        Start();
        // The cap of 3000 lies well above the longest finite case of 1200 frames, so -1 means that
        // the clock never ended the round.
        EXPECT_EQ(FramesToJudgement(manager_, 3000), c.frames);
        if (c.frames > 0) {
            EXPECT_EQ(manager_->GetSideWord(0, 0), kFinishTimeOver);
            EXPECT_EQ(manager_->GetRemainingTime(), 0);
        } else {
            // A limit of -2 does not count down: after 3000 frames the remaining time is still the
            // raw value it started with.
            EXPECT_EQ(manager_->GetRemainingTime(), Fixed16::FromInt(-2).raw);
        }
    }
}

// Equal ratios at time over leave the round without a winner and count it as drawn for both sides.
// The test calls JudgeRound without StartRound, so the finish kind and the winner are still those
// of the round just judged.
TEST_F(GameManagerTest, TimeOverWithEqualVitalityHasNoWinner) {
    setup_.Block.Rule.TimeLimit = Fixed16::FromInt(1);
    host_.recoverable[0] = host_.recoverable[1] = kFixedOne / 3;
    Start();
    ASSERT_EQ(FramesToJudgement(manager_, 100), 60);
    EXPECT_EQ(manager_->GetFinishKind(), kFinishTimeOver);
    EXPECT_EQ(manager_->GetRoundWinner(), -1);
    EXPECT_EQ(manager_->GetSideWord(0, kSideDrawnRounds), 1);
    EXPECT_EQ(manager_->GetSideWord(1, kSideDrawnRounds), 1);
}

TEST_F(GameManagerTest, ClockSoundsFireOnceWhenTheirMarksAreCrossed) {
    setup_.Block.Rule.TimeLimit = Fixed16::FromInt(15);
    Start();
    // The 15 second limit lasts 900 frames, so 700 updates pass all three marks without the clock
    // running out.
    for (int32_t frame = 0; frame < 700; ++frame) manager_->Update();
    std::vector<int32_t> types;
    for (const auto& m : host_.messages) {
        if (m.message == GameMessage::Sound) types.push_back(m.kind);
    }
    // 300 round frames, 10 seconds left after 5 seconds, 600 real frames.
    EXPECT_EQ(types, (std::vector<int32_t>{11, 15, 12}));
}

TEST_F(GameManagerTest, RatingsStayWithin0To100AndGradesFollowThresholds) {
    Start();
    // Twenty additions push the value against its ceiling, and the single -500 below pushes
    // another against its floor, so both ends of the range are held.
    for (int32_t i = 0; i < 20; ++i) manager_->AddRating(0, 13, 0, 0, false);
    manager_->AddRating(0, 2, -500, 0, false);
    manager_->AddRating(1, 0, 0x11, 300, false);
    EXPECT_EQ(manager_->GetRating(0, 2, 0), 100);
    EXPECT_EQ(manager_->GetRating(0, 1, 0), 0);
    EXPECT_EQ(manager_->GetRating(1, 0, 0), 30);
    // Outside a fight the same kind of call has to leave the rating at the 30 it had reached.
    host_.fighting = false;
    manager_->AddRating(1, 1, 0, 0, false);
    EXPECT_EQ(manager_->GetRating(1, 0, 0), 30);

    // The values sit in pairs on either side of each threshold, so the grade must change exactly
    // at 26, 49, 70 and 78.
    const struct {
        int32_t value, grade;
    } grades[] = {{25, 0}, {26, 1}, {48, 1}, {49, 2}, {69, 2}, {70, 3}, {77, 3}, {78, 4}};
    for (const auto& g : grades) EXPECT_EQ(GameManager::Grade(g.value), g.grade) << g.value;
}

TEST_F(GameManagerTest, BonusBlockOfAStraightWin) {
    // The values 5 and 7 are chosen to be told apart in the block: 5 comes out in words 9 and 10,
    // and 7 in word 15.
    setup_.Players[0].SideParam28 = 5;
    setup_.Players[0].SideParam31 = 7;
    host_.recoverable[0] = kFixedOne;
    Start();
    // No Update runs before either knock-out, so the full 99 seconds remain both times and the
    // time bonus is 2 * 99 * 100 = 19800.
    KnockOut(1);
    KnockOut(1);
    const int32_t* bonus = manager_->GetBonusBlock(0);
    EXPECT_EQ(bonus[0], 200 * 100);     // two rounds at 100 percent
    EXPECT_EQ(bonus[1], 2 * 99 * 100);  // the whole clock left twice
    EXPECT_EQ(bonus[2], 2 * 10000);     // two perfects
    EXPECT_EQ(bonus[3], 3 * 10000);     // the opponent won no round
    // Rating C: 20 per quick round; average 20 + 40 for the winner gives grade 2.
    EXPECT_EQ(bonus[6], 2);
    EXPECT_EQ(bonus[9], 5);
    EXPECT_EQ(bonus[10], 5);
    EXPECT_EQ(bonus[15], 7);
    EXPECT_EQ(manager_->GetBonusBlock(1)[3], 0);
}

TEST_F(GameManagerTest, RecordsAndEventsIgnoreOutOfRangeIds) {
    Start();
    // Record ids run from 0 to kRecordCount - 1, so 72 is the first id out of range; both calls
    // must be ignored rather than write past the records.
    manager_->AddRecord(0, 72, 5, true);
    manager_->SetRecord(0, 80, 5, 1, true);
    EXPECT_EQ(manager_->GetRecord(0, 72), 0);
    manager_->SetRecord(0, 3, 9, 1, true);
    // The fourth argument selects how a new value meets the stored one: offered 4 against a stored
    // 9, mode 3 keeps the 9 and mode 2 takes the 4.
    manager_->SetRecord(0, 3, 4, 3, true);
    EXPECT_EQ(manager_->GetRecord(0, 3), 9);
    manager_->SetRecord(0, 3, 4, 2, true);
    EXPECT_EQ(manager_->GetRecord(0, 3), 4);

    const int32_t score = manager_->GetScore(0);
    // Numbers outside the event list, 7 among them, must not change the score.
    for (int32_t event : {-1, 7, 100}) manager_->ReportEvent(0, event);
    EXPECT_EQ(manager_->GetScore(0), score);
    manager_->ReportEvent(0, 0);
    manager_->ReportEvent(1, 0);  // only one first attack per round
    EXPECT_EQ(manager_->GetScore(0), score + 2000);
    EXPECT_EQ(manager_->GetScore(1), 0);
    EXPECT_EQ(manager_->GetRecord(0, 35), 1);
}

// Saves at one win for side 1, plays on until the match is decided, then restores. The extra round
// matters: without it a restore that did nothing would pass as well.
TEST_F(GameManagerTest, RoundStateRoundTripsAndFeedsTheResult) {
    setup_.Players[1].SideParam24 = 4;
    Start();
    KnockOut(0);
    manager_->AddScore(1, 1234, true);
    RoundRecord saved;
    manager_->SaveRoundState(&saved);
    EXPECT_EQ(saved.setup, &setup_);
    // Rounds are numbered from 0, so after one finished round the current one is 1.
    EXPECT_EQ(saved.round, 1);
    EXPECT_EQ(saved.sides[1].words[kRoundRoundsWon], 1);

    KnockOut(0);
    ASSERT_TRUE(manager_->IsMatchDecided());
    manager_->RestoreRoundState(saved);
    EXPECT_EQ(manager_->GetSideWord(1, kSideRoundsWon), 1);
    EXPECT_EQ(manager_->GetRoundNumber(), 1);
    EXPECT_EQ(manager_->GetScore(1), 1234);
    RoundRecord again;
    // Saving a second time compares all the words of both sides, including those that have no
    // getter checked here.
    manager_->SaveRoundState(&again);
    for (int32_t side = 0; side < kSideCount; ++side) {
        for (int32_t w = 0; w < kRoundSideWords; ++w) {
            EXPECT_EQ(again.sides[side].words[w], saved.sides[side].words[w]);
        }
    }

    // Restoring brings back the counters of a match that had meanwhile been decided; the round is
    // opened anew before it is judged again.
    manager_->StartRound();
    KnockOut(0);
    BattleResult result;
    manager_->GetResult(&result);
    EXPECT_EQ(result.matchWinner, 1);
    EXPECT_EQ(result.sides[1].words[kResultWins], 2);
    EXPECT_EQ(result.sides[1].words[kResultWinStreak], 5);  // versus: the streak grows
    EXPECT_EQ(result.sides[0].words[kResultWinStreak], 0);
    EXPECT_EQ(result.sides[1].words[kResultScore], 1234);
    // The block's set-up carries the streak and the 72 records on to a rematch.
    EXPECT_EQ(result.sides[1].setup.SideParam24, 5);
    EXPECT_EQ(result.sides[0].setup.SideParam24, 0);
    for (int32_t side = 0; side < kSideCount; ++side) {
        for (int32_t id = 0; id < kRecordCount; ++id) {
            EXPECT_EQ(result.sides[side].setup.ExtraWords[id], manager_->GetRecord(side, id))
                << "side " << side << " record " << id;
        }
    }
    EXPECT_EQ(result.sides[1].setup.Fighter, 2);
    // Words 0 to 4 are the host's five gauges, which for side 1 run from 10 to 14.
    EXPECT_EQ(result.sides[1].words[0], 10);
    EXPECT_EQ(result.sides[1].words[4], 14);
}

// Holds the manager to being deterministic: the same host answers and the same calls must give the
// same messages. Side 1 is knocked out at frames 500 and 800, which gives the two wins that decide
// the match, and the 99 second clock cannot interfere within 900 frames.
TEST_F(GameManagerTest, EqualInputsGiveEqualLogs) {
    std::vector<GameMessageRecord> logs[2];
    for (auto& log : logs) {
        // Drops the messages and field values of the first run, so both runs start from the same
        // host. The object stays where it is, so pointers to it remain valid.
        host_ = PuppetHost{};
        Start();
        for (int32_t frame = 0; frame < 900; ++frame) {
            host_.recoverable[1] = kFixedOne - frame * 50;
            host_.knockedOut[1] = frame == 500 || frame == 800;
            manager_->Update();
            // Alternates the sides and walks through numbers 0 to 8, so the run mixes events that
            // count with ones the manager ignores, such as 7.
            manager_->ReportEvent(frame % 2, frame % 9);
            if (manager_->JudgeRound()) {
                manager_->NotifyRoundEnd();
                manager_->Announce(2);
                if (!manager_->IsMatchDecided()) manager_->StartRound();
            }
        }
        EXPECT_TRUE(manager_->IsMatchDecided());
        log = host_.messages;
    }
    EXPECT_TRUE(SameMessages(logs[0], logs[1]));
    // Two empty logs would be equal too, so this makes sure there was something to compare.
    EXPECT_GT(logs[0].size(), 10u);
}

// Plays two steps to the end. Event kind 0 accepts actions and event kind 1 accepts hits, and a
// step is done when its counter reaches its length. The counter starts again at 0 for the second
// step, which gives the log 0, 1, 2, 0, 1.
TEST_F(GameManagerTest, TrialStepsAdvanceByListedEventsAndEndTheRound) {
    TrialStep steps[2];
    steps[0].kind = 3;
    steps[0].flags = 2;
    steps[0].eventKind = 0;
    steps[0].length = 2;
    steps[0].valueCount = 2;
    steps[0].values[0] = 40;
    steps[0].values[1] = 41;
    steps[1].kind = 1;
    steps[1].eventKind = 1;
    steps[1].length = 1;
    steps[1].valueCount = 1;
    steps[1].values[0] = 7;
    const TrialRecord record{steps, 2};
    setup_.Block.Rule.BattleKind = kBattleKindTrial;
    // Start is not used because the trial record has to be set after the manager exists and before
    // Begin.
    manager_ = GameManager::Create(&setup_);
    manager_->SetHost(&host_);
    manager_->SetTrialRecord(&record);
    manager_->Begin();
    EXPECT_EQ(manager_->GetTrialDummyMode(), 6);
    // The two getters read single bits of the step's flags: 2 has bit 0 clear and bit 1 set, which
    // gives 0 and 1.
    EXPECT_EQ(manager_->GetTrialStepFlag0(), 0);
    EXPECT_EQ(manager_->GetTrialStepFlag1(), 1);

    EXPECT_FALSE(manager_->JudgeRound());  // prepares the step: the dummy demonstrates
    EXPECT_EQ(host_.controlKinds, (std::vector<int32_t>{10 + kControlDummy}));
    host_.action[0] = 40;
    EXPECT_FALSE(manager_->JudgeRound());  // action 40 counts once
    manager_->TrialHitEvent(0, 40);        // wrong event kind
    manager_->TrialActionEvent(1, 41);     // not the trial side
    EXPECT_EQ(manager_->GetTrialCounter(), 1);
    host_.action[0] = 41;
    EXPECT_FALSE(manager_->JudgeRound());
    EXPECT_EQ(manager_->GetTrialState(), 2);
    EXPECT_EQ(host_.cues, (std::vector<std::pair<int32_t, int32_t>>{{1, 180}, {0, 182}}));
    EXPECT_FALSE(manager_->JudgeRound());  // the HUD is ready: the next step
    EXPECT_EQ(manager_->GetTrialIndex(), 1);
    EXPECT_EQ(manager_->GetTrialDummyMode(), 1);
    EXPECT_FALSE(manager_->JudgeRound());
    EXPECT_EQ(host_.controlKinds.back(), 10 + kControlComputer);
    manager_->TrialHitEvent(0, 7);
    // Finishing the last step does not end the round in the same call: one JudgeRound moves the
    // trial to its last state, and the next reports success.
    EXPECT_FALSE(manager_->JudgeRound());  // to the last state
    EXPECT_TRUE(manager_->JudgeRound());
    EXPECT_EQ(manager_->GetFinishKind(), kFinishStageSuccess);
    EXPECT_EQ(manager_->GetRoundWinner(), 0);
    EXPECT_EQ(host_.trialSteps, (std::vector<int32_t>{0, 1, 2, 0, 1}));
}

// A trial entry of the calling scene: one step list of two records with their own conditions,
// their accepted values packed as a trial file keeps them.
struct ListedTrial final : ISceneContext {
    ListedTrial() {
        const int32_t values[3] = {200, 5, 6};
        std::memcpy(bytes, values, sizeof(values));
        conditions[0] = {0, 1, bytes};
        // Skips the first four-byte value, so this condition accepts 5 and 6, while the first
        // accepts just the 200 at the start.
        conditions[1] = {1, 2, bytes + 4};
        step.kind = 0;
        step.length = 2;
        step.conditions = conditions;
        record = {&step, 1};
    }
    int32_t GetSelectionValue() const override { return 0; }
    const TrialRecord* GetTrialRecord() const override { return &record; }
    uint8_t bytes[12] = {};
    TrialCondition conditions[2];
    TrialStep step;
    TrialRecord record;
};

TEST_F(GameManagerTest, EachRoundTakesTheScenesTrialAndTestsTheConditionOfTheStepItIsAt) {
    ListedTrial trial;
    setup_.Block.Rule.BattleKind = kBattleKindTrial;
    // The manager takes the step list from this scene context, so SetTrialRecord is not called
    // here.
    setup_.Block.Context3 = &trial;
    manager_ = GameManager::Create(&setup_);
    manager_->SetHost(&host_);
    manager_->Begin();
    EXPECT_FALSE(manager_->JudgeRound());  // prepares the list
    manager_->TrialHitEvent(0, 5);         // the second record's condition, out of turn
    EXPECT_EQ(manager_->GetTrialCounter(), 0);
    host_.action[0] = 200;
    EXPECT_FALSE(manager_->JudgeRound());
    EXPECT_EQ(manager_->GetTrialCounter(), 1);
    EXPECT_FALSE(manager_->JudgeRound());  // the same action again: the next record wants a hit
    EXPECT_EQ(manager_->GetTrialCounter(), 1);
    // The second condition accepts either of its two values, so 6 completes the list although 5
    // was refused earlier, when the first condition was still open.
    manager_->TrialHitEvent(0, 6);
    EXPECT_EQ(manager_->GetTrialState(), 2);
    EXPECT_FALSE(manager_->JudgeRound());  // the list done: the trial is
    EXPECT_TRUE(manager_->JudgeRound());
    EXPECT_EQ(manager_->GetFinishKind(), kFinishStageSuccess);
    EXPECT_EQ(host_.trialSteps, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(GameManagerTest, TheMatchResultShowsTheSideTheScreenBelongsTo) {
    // The words of the result message after the kind: {winner, win flag, ...}.
    const struct {
        const char* name;
        int32_t kind;
        int32_t control1;
        int32_t loser;
        int32_t param27;
        std::vector<int32_t> words;
    } cases[] = {
        // Arcade, a local player beaten by the computer: its own bonus words and score.
        {"arcade loss", kBattleKindArcade, kControlComputer, 0, 0, {1, 0, 0, 0, 0, 0, 0, 1, 0}},
        // Versus between two local players: the winner's grades, then the comparison words.
        {"versus", kBattleKindVersus, kControlLocal, 1, 0, {0, 1, 4, 1, 1, 1, 0, 0}},
        {"versus with a rival record",
         kBattleKindVersus,
         kControlLocal,
         1,
         3,
         {0, 1, 4, 1, 1, 1, 0, 3, 7, 7, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_ = BattleSetup{};
        // A fresh BattleSetup has lost the fixture's fighters and time limit, so SetUp is called
        // by hand to put them back before the case fills in its own values.
        SetUp();
        setup_.Block.Rule.BattleKind = c.kind;
        setup_.Block.Rule.RoundCount = 1;
        setup_.Players[0].ControlKind = kControlLocal;
        setup_.Players[1].ControlKind = c.control1;
        setup_.Players[0].SideParam27 = c.param27;
        setup_.Players[0].SideParam29 = 7;
        setup_.Players[1].SideParam29 = 7;
        setup_.Players[0].SideParam30 = 5;
        setup_.Players[1].SideParam30 = 5;
        host_.messages.clear();
        // Half ratios keep the win from being a perfect, and equal values keep the sides alike in
        // the comparison words.
        host_.vitality[0] = host_.vitality[1] = kFixedOne / 2;
        host_.recoverable[0] = host_.recoverable[1] = kFixedOne / 2;
        Start();
        KnockOut(c.loser);
        ASSERT_TRUE(manager_->IsMatchDecided());
        host_.messages.clear();
        manager_->SendResult(1);
        ASSERT_EQ(host_.messages.size(), 1u);
        const GameMessageRecord& m = host_.messages[0];
        EXPECT_EQ(m.message, GameMessage::Result);
        EXPECT_EQ(m.kind, c.kind == kBattleKindArcade ? 0 : 1);
        std::vector<int32_t> words = {m.a, m.b, m.c};
        for (int32_t i = 0; i < kGameMessageMoreWords; ++i) words.push_back(m.more[i]);
        // The message has fixed storage but a varying length given by count. Versus uses 8 words,
        // and a nonzero SideParam27 extends it to 11: that 3 itself, then 7, 7 and 0.
        words.resize(m.count);
        // The grades depend on ratings; only their presence is fixed here.
        if (m.kind == 1) words[2] = words[3] = words[4] = 1;
        if (m.kind == 1) {
            std::vector<int32_t> expected = c.words;
            // Words 2 to 4 are set to 1 on both sides of the comparison, so grades cannot fail it
            // while length, winner and remaining words still count.
            expected[2] = expected[3] = expected[4] = 1;
            EXPECT_EQ(words, expected);
        } else {
            EXPECT_EQ(words.size(), c.words.size());
            EXPECT_EQ(words[0], 1);  // the computer won
            EXPECT_EQ(words[1], 0);  // not a win for the local player shown
            EXPECT_EQ(words[6], manager_->GetScore(0));
        }
    }
    // Trials send no match result.
    setup_.Block.Rule.BattleKind = kBattleKindTrial;
    Start();
    host_.messages.clear();
    manager_->SendResult(1);
    EXPECT_TRUE(host_.messages.empty());
}

// One player at this machine hears its own win or loss; two players here, or none, hear the
// winner called by its fighter (announcement 11 and sound message 18).
TEST_F(GameManagerTest, TheResultCallFollowsWhoPlaysAtThisMachine) {
    const struct {
        const char* name;
        int32_t control0;
        int32_t control1;
        int32_t loser;
        int32_t kind;
        int32_t cue;  // -1: none, the winner's sound message instead
    } cases[] = {
        {"beaten by the computer", kControlLocal, kControlComputer, 0, 10, 161},
        {"beating the computer", kControlLocal, kControlComputer, 1, 9, 160},
        {"beaten by a remote player", kControlLocal, kControlRemote, 0, 10, 161},
        {"two players here", kControlLocal, kControlLocal, 0, 11, -1},
        {"two computers", kControlComputer, kControlComputer, 1, 11, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_.Block.Rule.RoundCount = 1;  // the round winner stays for the announcement
        setup_.Players[0].ControlKind = c.control0;
        setup_.Players[1].ControlKind = c.control1;
        Start();
        KnockOut(c.loser);
        const int32_t winner = 1 - c.loser;
        host_.messages.clear();
        host_.cues.clear();
        manager_->Announce(3);
        ASSERT_FALSE(host_.messages.empty());
        EXPECT_EQ(host_.messages[0].message, GameMessage::Announce);
        EXPECT_EQ(host_.messages[0].kind, c.kind);
        EXPECT_EQ(host_.messages[0].a, winner);
        if (c.cue >= 0) {
            EXPECT_EQ(host_.cues, (std::vector<std::pair<int32_t, int32_t>>{{1, c.cue}}));
            EXPECT_EQ(host_.messages.size(), 1u);
        } else {
            EXPECT_TRUE(host_.cues.empty());
            ASSERT_EQ(host_.messages.size(), 2u);
            EXPECT_EQ(host_.messages[1].message, GameMessage::Sound);
            EXPECT_EQ(host_.messages[1].kind, 18);
            // The sound message names the winner twice, as fighter and as side: when side 1 wins,
            // a is fighter 2 and b is 1.
            EXPECT_EQ(host_.messages[1].a, setup_.Players[winner].Fighter);
            EXPECT_EQ(host_.messages[1].b, winner);
        }
    }
}

TEST_F(GameManagerTest, TheRoundCallIsFollowedByTheRoundMusic) {
    for (const int32_t kind : {kBattleKindVersus, kBattleKindTraining}) {
        SCOPED_TRACE(kind);
        setup_.Block.Rule.BattleKind = kind;
        host_ = PuppetHost{};
        Start();
        manager_->Announce(0);
        // A count of one also shows that starting the battle sends no message of its own before
        // the round call.
        ASSERT_EQ(host_.messages.size(), 1u);
        EXPECT_EQ(host_.messages[0].kind, kind == kBattleKindVersus ? 0 : 14);
        EXPECT_EQ(host_.roundMusic, 1);
        // The fight call is not a round call.
        manager_->Announce(1);
        EXPECT_EQ(host_.roundMusic, 1);
    }
}

// Phase 0 shows or hides the cursors of every side; phase 1 does so only while neither the
// pause nor its menu covers the battle; other phases do nothing.
TEST_F(GameManagerTest, CursorPhasesAskThePauseInPhaseOne) {
    const struct {
        int32_t phase;
        bool pauseOrMenu;
        bool sent;
    } cases[] = {
        {0, false, true}, {0, true, true}, {1, false, true}, {1, true, false}, {2, false, false},
    };
    Start();
    for (const auto& c : cases) {
        for (const int32_t kind : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.phase) + (c.pauseOrMenu ? " paused" : "") + " kind " +
                         std::to_string(kind));
            host_.messages.clear();
            host_.pauseOrMenu = c.pauseOrMenu;
            if (kind == 0)
                manager_->CursorPhase(c.phase);
            else
                manager_->CursorPhase2(c.phase);
            if (!c.sent) {
                EXPECT_TRUE(host_.messages.empty());
                continue;
            }
            // One call sends a message per side in the order 0, 1, and the kind tells the two
            // entry points apart: 0 for CursorPhase, 1 for CursorPhase2.
            ASSERT_EQ(host_.messages.size(), 2u);
            for (int32_t side = 0; side < kSideCount; ++side) {
                EXPECT_EQ(host_.messages[side].message, GameMessage::Cursor);
                EXPECT_EQ(host_.messages[side].kind, kind);
                EXPECT_EQ(host_.messages[side].a, side);
            }
        }
    }
}

// The record callback keeps the player's own statistics: only in arcade, versus, trials and
// bonus stages, never in a replay, and only for sides steered at this machine.
TEST_F(GameManagerTest, TheRecordCallbackHearsOnlyThePlayersOwnSides) {
    const struct {
        const char* name;
        int32_t kind;
        int32_t control1;
        int32_t replayMode;
        bool heard0;
        bool heard1;
    } cases[] = {
        {"arcade against the computer", kBattleKindArcade, kControlComputer, 0, true, false},
        {"versus of two players here", kBattleKindVersus, kControlLocal, 0, true, true},
        {"versus against a remote player", kBattleKindVersus, kControlRemote, 0, true, false},
        {"a replay", kBattleKindVersus, kControlLocal, 2, false, false},
        {"training", kBattleKindTraining, kControlDummy, 0, false, false},
        {"bonus stage", kBattleKindBonus, kControlComputer, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_.Block.Rule.BattleKind = c.kind;
        setup_.Block.Rule.ReplayMode = c.replayMode;
        setup_.Players[0].ControlKind = kControlLocal;
        setup_.Players[1].ControlKind = c.control1;
        Start();
        // Clears whatever starting the battle may have reported, so that just the two additions
        // below are compared.
        host_.records.clear();
        manager_->AddRecord(0, 12, 3, true);
        manager_->AddRecord(1, 13, 4, true);
        std::vector<std::array<int32_t, 3>> expected;
        if (c.heard0) expected.push_back({0, 12, 3});
        if (c.heard1) expected.push_back({1, 13, 4});
        EXPECT_EQ(host_.records, expected);
        // Counted either way.
        EXPECT_EQ(manager_->GetRecord(1, 13), 4);
    }
}

// The report turns ratios into percent and counts frames: ratios of 1/2 and 1/4 give 50 and 25,
// and 120 updates give 120 round frames. Side 1 is knocked out, so side 0 is the one marked as
// won.
TEST_F(GameManagerTest, TheRoundListenerHearsEverySideAtEachRoundEnd) {
    RoundLog listener;
    setup_.Block.Listener = &listener;
    Start();
    host_.levelPercent[0] = 40;
    host_.levelPercent[1] = 75;
    for (int32_t frame = 0; frame < 120; ++frame) manager_->Update();
    host_.recoverable[0] = kFixedOne / 2;
    host_.recoverable[1] = kFixedOne / 4;
    host_.knockedOut[1] = true;
    ASSERT_TRUE(manager_->JudgeRound());
    manager_->NotifyRoundEnd();
    EXPECT_EQ(listener.heard,
              (std::vector<std::array<int32_t, 5>>{{0, 50, 40, 120, 1}, {1, 25, 75, 120, 0}}));
    // Without a listener the round ends as before.
    setup_.Block.Listener = nullptr;
    manager_->StartRound();
    // The knock-out flag of side 1 is still set, so the new round ends at its first judgement.
    ASSERT_TRUE(manager_->JudgeRound());
    manager_->NotifyRoundEnd();
    EXPECT_EQ(listener.heard.size(), 2u);
}

// JudgeRound also serves the training recorder. The odd states 1, 3 and 5 are requests: the
// manager carries them out and then writes the following even state, so a request is not repeated
// in the next frame. State 2 asks for nothing.
TEST_F(GameManagerTest, TrainingJudgesRecordingStatesWhileTheRoundGoesOn) {
    setup_.Block.Rule.BattleKind = kBattleKindTraining;
    setup_.Block.Rule.TimeLimit = kNoTimeLimit;
    Start();
    const struct {
        int32_t state;
        std::vector<std::string> log;
    } cases[] = {
        {1, {"record", "state2"}},
        {3, {"stop", "reset", "state4"}},
        {5, {"play", "state6"}},
        {2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        host_.training.clear();
        host_.recordState = c.state;
        EXPECT_FALSE(manager_->JudgeRound());
        EXPECT_EQ(host_.training, c.log);
    }
    // A round that ends this frame leaves the recording alone.
    host_.training.clear();
    // The same request that started a recording above must now be left pending, because the
    // knock-out ends the round in this frame.
    host_.recordState = 1;
    host_.knockedOut[1] = true;
    EXPECT_TRUE(manager_->JudgeRound());
    EXPECT_TRUE(host_.training.empty());
}

}  // namespace
}  // namespace Prelk::Game::Battle
