// The player record: play time across saves and loads, saturation, the rates and completions,
// the favourite fighter, the event achievements and the stored forms of "SPR", "SPP", the
// edition records and the player status.
#include "data/records/player_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "data/records/progress_data.h"
#include "data/records/roster_facts.h"
#include "services/achievement.h"
#include "services/cs_sys.h"
#include "services/services_test_support.h"

namespace Prelk::Game {
namespace {

using Bytes = std::vector<uint8_t>;

// It sits at namespace scope because the clock source lambda has no captures, so a test moves time
// just by assigning it.
uint64_t clockSeconds = 0;

// A fake clock and fake roster: fighter 40 has no rival, fighter 41 no second rival.
class PlayerDataTest : public ::testing::Test {
protected:
    PlayerDataTest() {
        // The clock starts at 500 before a test builds its records, so a record made at once and
        // saved at 560 has run for 60 seconds.
        clockSeconds = 500;
        SetPlayClockSource([] { return clockSeconds; });
        RosterFacts::Install([](int32_t f) { return f != 40; }, [](int32_t f) { return f != 41; });
    }
    ~PlayerDataTest() override {
        // Both hooks are global state, so they are taken out again and the next test does not run
        // on this clock or roster.
        SetPlayClockSource(nullptr);
        RosterFacts::Install(nullptr, nullptr);
    }
};

// The buffer is filled with 0xEE so that a byte the record skips shows up in a comparison instead
// of passing for a stored zero. The position check then proves that exactly the given size was
// written.
template <class T>
Bytes Write(const T& record, size_t size) {
    Bytes bytes(size, 0xEE);
    Cmn::Serializer writer;
    writer.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(record.Serialize(writer), 1);
    EXPECT_EQ(writer.GetPosition(), static_cast<int32_t>(size));
    return bytes;
}

// The result is handed back rather than expected here, because callers check both a full load (1)
// and a failed one (0).
template <class T>
int Read(T& record, const Bytes& bytes) {
    Cmn::Deserializer reader;
    reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    return record.Deserialize(reader);
}

// The copy goes through memcpy because some offsets, such as 11 in the edition slice, are not
// aligned for a word. Nothing checks the range, so offset + 4 must lie within the bytes.
int32_t WordAt(const Bytes& bytes, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

TEST_F(PlayerDataTest, PlayTimeGrowsBySavesAndNotByTimeBeforeALoad) {
    PlayerRecord record;
    clockSeconds = 560;
    Bytes saved = Write(record, PlayerRecord::kStoredBytes);
    EXPECT_EQ(record.GetPlayTime(), 60u);
    // The second save adds the 60 seconds since the first one, giving 120. Counting from the start
    // of the record again would give 180.
    clockSeconds = 620;
    saved = Write(record, PlayerRecord::kStoredBytes);
    EXPECT_EQ(record.GetPlayTime(), 120u);
    // The play time is the first eight bytes of the stored record.
    uint64_t stored = 0;
    std::memcpy(&stored, saved.data(), 8);
    EXPECT_EQ(stored, 120u);

    // An hour passes before the load: none of it counts.
    clockSeconds = 4220;
    // Record and load both happen at 4220, so counting starts there and the stored 120 comes back
    // unchanged, even after a save at the same second.
    PlayerRecord loaded;
    ASSERT_EQ(Read(loaded, saved), 1);
    EXPECT_EQ(loaded.GetPlayTime(), 120u);
    Write(loaded, PlayerRecord::kStoredBytes);
    EXPECT_EQ(loaded.GetPlayTime(), 120u);
    clockSeconds = 4280;
    Write(loaded, PlayerRecord::kStoredBytes);
    EXPECT_EQ(loaded.GetPlayTime(), 180u);
    // A clock that went back adds nothing.
    clockSeconds = 100;
    Write(loaded, PlayerRecord::kStoredBytes);
    EXPECT_EQ(loaded.GetPlayTime(), 180u);
}

// The general player page reads the play time every frame and must see it run without a save.
TEST_F(PlayerDataTest, ReadingThePlayTimeTakesTheClockIn) {
    PlayerRecord record;
    // Setting the time at clock 500 also fixes where counting goes on from: at 530 the record
    // shows 3600 + 30.
    record.SetPlayTime(3600);
    clockSeconds = 530;
    EXPECT_EQ(record.GetPlayTime(), 3630u);
    EXPECT_EQ(record.GetPlayTime(), 3630u);
    clockSeconds = 531;
    EXPECT_EQ(record.GetPlayTime(), 3631u);
    // A clock that went back adds nothing and becomes the new sample.
    clockSeconds = 20;
    EXPECT_EQ(record.GetPlayTime(), 3631u);
    // The sample is now 20, so 25 adds five seconds: 3631 + 5 = 3636.
    clockSeconds = 25;
    EXPECT_EQ(record.GetPlayTime(), 3636u);
    // A save after reading counts no second twice.
    Write(record, PlayerRecord::kStoredBytes);
    EXPECT_EQ(record.GetPlayTime(), 3636u);
}

TEST_F(PlayerDataTest, CountersStopAtIntMax) {
    PlayerRecord record;
    record.SetFighterWord(3, PlayerRecord::kBattles, INT_MAX);
    record.AddFighterWord(3, PlayerRecord::kBattles, 1);
    EXPECT_EQ(record.GetFighterWord(3, PlayerRecord::kBattles), INT_MAX);
    // INT_MAX and INT_MAX - 5 together do not fit a 32-bit word, so the sum has to saturate as the
    // single counters do.
    record.SetFighterWord(4, PlayerRecord::kBattles, INT_MAX - 5);
    EXPECT_EQ(record.SumFighterCounter(PlayerRecord::kBattles), INT_MAX);
    record.AddEventCount(2, INT_MAX);
    record.AddEventCount(2, 7);
    EXPECT_EQ(record.GetEventCount(2), INT_MAX);
    // Out of range: nothing.
    record.AddEventCount(13, 5);
    // The roster runs from 0 to 43, so 44 is the first index past its end.
    record.AddFighterWord(44, PlayerRecord::kBattles, 1);
    EXPECT_EQ(record.GetFighterWord(44, PlayerRecord::kBattles), 0);
    EXPECT_EQ(record.GetFighterWord(-1, 2), 0);
}

TEST_F(PlayerDataTest, RatesAndCompletions) {
    // More wins than battles are capped at a rate of 1, and zero or negative battles give 0
    // instead of a division.
    const struct {
        int32_t battles, wins;
        float rate;
    } rates[] = {{10, 0, 0.0f}, {10, 2, 0.2f}, {10, 12, 1.0f}, {0, 3, 0.0f}, {-4, -1, 0.0f}};
    for (const auto& r : rates) {
        SCOPED_TRACE(std::to_string(r.battles) + "/" + std::to_string(r.wins));
        PlayerRecord record;
        record.SetFighterWord(7, PlayerRecord::kBattles, r.battles);
        record.SetFighterWord(7, PlayerRecord::kWins, r.wins);
        // Fighter 9 gets match counters alone and fighter 7 the general ones. The general rate of
        // fighter 9 must therefore stay 0, which shows that the two pairs are not mixed.
        record.SetFighterWord(9, PlayerRecord::kMatchBattles, r.battles);
        record.SetFighterWord(9, PlayerRecord::kMatchWins, r.wins);
        EXPECT_FLOAT_EQ(record.GetWinRate(), r.rate);
        EXPECT_FLOAT_EQ(record.GetFighterWinRate(7), r.rate);
        EXPECT_FLOAT_EQ(record.GetMatchWinRate(), r.rate);
        EXPECT_FLOAT_EQ(record.GetFighterMatchWinRate(9), r.rate);
        EXPECT_FLOAT_EQ(record.GetFighterWinRate(9), 0.0f);
        EXPECT_FLOAT_EQ(PlayerRecord::GetPairRate(r.battles, r.wins), r.rate);
    }
    PlayerRecord record;
    EXPECT_FLOAT_EQ(record.GetLatestTrialCompletion(), 0.0f);
    // 22 of 44 fighters with all 24 bits set make 528 of 1056 trials, which is one half.
    for (int f = 0; f < 22; ++f) record.SetFighterWord(f, PlayerRecord::kLatestTrialWord, 0xFFFFFF);
    EXPECT_FLOAT_EQ(record.GetLatestTrialCompletion(), 0.5f);
    // Bits above 23 are not trials.
    record.SetFighterWord(30, PlayerRecord::kLatestTrialWord, 0x7F000000);
    EXPECT_EQ(record.CountLatestTrials(30), 0);
    // 0x5 has bits 0 and 2 set, so two trials count. The total is 840, from 35 fighters with 24
    // trials each, and fighter 35 lies just past them.
    record.SetFighterWord(0, PlayerRecord::kTrialMask, 0x5);
    record.SetFighterWord(35, PlayerRecord::kTrialMask, 0xFFFFFF);  // not counted
    EXPECT_EQ(record.CountTrials(0), 2);
    EXPECT_FLOAT_EQ(record.GetTrialCompletion(), 2.0f / 840.0f);
    for (int f = 0; f < 35; ++f) record.SetFighterWord(f, PlayerRecord::kTrialMask, 0xFFFFFF);
    EXPECT_FLOAT_EQ(record.GetTrialCompletion(), 1.0f);
    record.SetFighterWord(4, 5, 900);
    record.SetFighterWord(43, 5, 1200);
    EXPECT_EQ(record.MaxFighterCounter(5), 1200);
}

TEST_F(PlayerDataTest, TheFavouriteIsTheFighterWithTheMostBattles) {
    // A recorded fighter of -1 stands for a battle that counts for nobody. In the case with 10
    // against 9 battles, the recorded fighter 9 reaches 9 + 1 = 10 and takes the tie.
    const struct {
        const char* what;
        int32_t stored, battlesOfStored;
        int32_t other, battlesOfOther;
        int32_t recorded;
        int32_t favourite;
    } cases[] = {
        {"a tie goes to the fighter being recorded", 4, 10, 9, 10, 9, 9},
        {"otherwise the stored favourite keeps a tie", 4, 10, 9, 10, 2, 4},
        {"a lower index wins no tie in the scan", 20, 10, 3, 10, -1, 20},
        {"more battles win", 4, 10, 30, 11, -1, 30},
        {"the recorded fighter counts one more", 4, 10, 9, 9, 9, 9},
        {"a stored favourite outside the roster is replaced", 77, 0, 6, 2, -1, 6},
        {"a recorded fighter outside the roster counts nothing", 4, 10, 9, 10, 50, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressData progress;
        PlayerRecord& record = progress.GetPlayerRecord();
        record.SetFavouriteFighter(c.stored);
        record.SetFighterWord(c.stored, PlayerRecord::kBattles, c.battlesOfStored);
        record.SetFighterWord(c.other, PlayerRecord::kBattles, c.battlesOfOther);
        EXPECT_EQ(progress.UpdateFavouriteFighter(c.recorded), c.favourite);
    }
}

// The stored form opens with five blocks of 788 bytes for fighters 39 to 43. Within a block the
// difficulty is the word at byte 8 and the rival bits are the word at byte 12.
TEST_F(PlayerDataTest, FreshLaterFighterRecordsHoldOnlyTheDifficultyAndRivalBits) {
    PlayerData data;
    const Bytes spr = Write(*data.GetLaterFightersRecord(), 5700);
    Bytes expected(5700, 0);
    for (int i = 0; i < 5; ++i) {
        const int fighter = 39 + i;
        // Bit 0 marks an absent first rival and bit 1 an absent second one. Fighter 40 is expected
        // to have both bits, although the second lambda returns true for it.
        const int32_t rivals = fighter == 40 ? 3 : fighter == 41 ? 2 : 0;
        const int32_t difficulty = -1;
        std::memcpy(expected.data() + i * 788 + 8, &difficulty, 4);
        std::memcpy(expected.data() + i * 788 + 12, &rivals, 4);
    }
    EXPECT_EQ(spr, expected);
    EXPECT_EQ(Write(*data.GetLatestTrialsRecord(), 176), Bytes(176, 0));
}

TEST_F(PlayerDataTest, LaterFieldsTravelInTheirRecordsAndTheSecondPairCopyIsDropped) {
    PlayerData data;
    PlayerRecord& record = data.GetRecord();
    // From word 42 on, a fighter holds two words for each opponent, the second being the wins, so
    // opponent 5 starts at word 52 and opponent 40 has its wins at word 123.
    record.SetFighterWord(39, 0, 11);                  // leading word of a later fighter
    record.SetFighterWord(43, 40, 3);                  // its online state
    record.SetFighterWord(42, 42 + 2 * 5, 6);          // against opponent 5
    record.SetFighterWord(2, 42 + 2 * 40 + 1, 7);      // an earlier fighter's wins against 40
    record.SetFighterWord(17, PlayerRecord::kLatestTrialWord, 0x123);
    Bytes spr = Write(*data.GetLaterFightersRecord(), 5700);
    const Bytes spp = Write(*data.GetLatestTrialsRecord(), 176);
    EXPECT_EQ(WordAt(spr, 0), 11);
    EXPECT_EQ(WordAt(spr, 4 * 788 + 40 * 4), 3);
    // Fighter 42 is the fourth block. Its pairs start after 41 words, at byte 164, and opponent 5
    // lies ten words further. The second copy follows 312 bytes later, the size of 39 pairs.
    EXPECT_EQ(WordAt(spr, 3 * 788 + 164 + 10 * 4), 6);
    EXPECT_EQ(WordAt(spr, 3 * 788 + 164 + 312 + 10 * 4), 6);
    // Behind the five blocks, at 3940, each fighter has 40 bytes for its pairs against the five
    // later fighters. Opponent 40 is the second of these, so its wins are at 8 + 4.
    EXPECT_EQ(WordAt(spr, 3940 + 2 * 40 + 2 * 4 + 4), 7);
    EXPECT_EQ(WordAt(spp, 17 * 4), 0x123);
    // The second copy is read and dropped.
    const int32_t other = 99;
    // With 99 in the second copy, getting 6 back proves that the first copy is the one that
    // counts.
    std::memcpy(spr.data() + 3 * 788 + 164 + 312 + 10 * 4, &other, 4);

    PlayerData loaded;
    ASSERT_EQ(Read(*loaded.GetLaterFightersRecord(), spr), 1);
    ASSERT_EQ(Read(*loaded.GetLatestTrialsRecord(), spp), 1);
    const PlayerRecord& back = loaded.GetRecord();
    EXPECT_EQ(back.GetFighterWord(39, 0), 11);
    EXPECT_EQ(back.GetFighterWord(43, 40), 3);
    EXPECT_EQ(back.GetFighterWord(42, 42 + 10), 6);
    EXPECT_EQ(back.GetFighterWord(2, 42 + 81), 7);
    EXPECT_EQ(back.GetFighterWord(17, PlayerRecord::kLatestTrialWord), 0x123);
    // A short area fails.
    spr.resize(5699);
    EXPECT_EQ(Read(*loaded.GetLaterFightersRecord(), spr), 0);
}

TEST_F(PlayerDataTest, EditionRecordsAndPlayerStatusStoredForms) {
    RDPlayerRecord edition;
    edition.points = 5;
    edition.entries[0] = {100, 200, 1, 2, 3};
    edition.entries[40] = {99999990, 7, 4, 5, 6};
    // Three total words and 39 entries of 11 bytes make 441. The five entries from 39 on make the
    // 55 bytes of the slice, where entry 40 starts at byte 11.
    const Bytes base = Write(edition, 441);
    EXPECT_EQ(WordAt(base, 0), 5);
    EXPECT_EQ(WordAt(base, 12), 100);
    EXPECT_EQ(WordAt(base, 16), 200);
    EXPECT_EQ(base[20], 1);
    EXPECT_EQ(base[22], 3);
    const Bytes later = Write(RDPlayerRecordSlice("SIS", &edition), 55);
    EXPECT_EQ(WordAt(later, 11), 99999990);
    EXPECT_EQ(later[21], 6);
    // 100 + 99999990 passes the limit, so the sum stops at 99999999. With 10 in entry 40 it is the
    // plain 110.
    EXPECT_EQ(edition.SumPoints(), 99999999u);
    RDPlayerRecord back;
    ASSERT_EQ(Read(back, base), 1);
    RDPlayerRecordSlice slice("SIS", &back);
    ASSERT_EQ(Read(slice, later), 1);
    EXPECT_EQ(back.entries[40].bestPoints, 7u);
    EXPECT_EQ(back.entries[0].topGradeWins, 2);
    edition.entries[40].points = 10;
    EXPECT_EQ(edition.SumPoints(), 110u);

    PlayerStatus status;
    status.commentId = 4;
    status.lastWord = 8;
    Bytes stored = Write(status, PlayerStatus::kStoredBytes);
    EXPECT_EQ(WordAt(stored, 8), 4);
    EXPECT_EQ(WordAt(stored, 12), -1);  // the fight request's first stored word
    EXPECT_EQ(WordAt(stored, 40), 8);
    // The stored 5 survives in the raw field while the setting itself reads 0.
    const int32_t five = 5;
    std::memcpy(stored.data() + 12, &five, 4);
    PlayerStatus loaded;
    ASSERT_EQ(Read(loaded, stored), 1);
    EXPECT_EQ(loaded.request.RawSetting0, 5);
    EXPECT_EQ(loaded.request.Setting0, 0);
    PlayerStatus other;
    other.CopyFrom(loaded);
    EXPECT_FALSE(other.Differs(loaded));
    // A change to lastWord alone does not count as a difference, but a change to word1 does.
    other.lastWord = 1;
    EXPECT_FALSE(other.Differs(loaded));
    other.word1 = 1;
    EXPECT_TRUE(other.Differs(loaded));
}

class EventAchievementTest : public CsSys::Testing::ServicesFixture {
protected:
    void SetUp() override {
        // The base fixture is set up before the achievements are started on top of it.
        ServicesFixture::SetUp();
        StartAchievements();
    }
    static bool Unlocked(int32_t id) { return Achieved(id); }
};

TEST_F(EventAchievementTest, CountersUnlockTheirAchievementsAtTheirGoals) {
    // Each row stops a counter at one below its goal, where the achievement must stay locked, and
    // then adds the rest to land exactly on the goal.
    const struct {
        int counter;
        int32_t below, goal;
        int32_t achievement;
    } cases[] = {
        {0, 99, 100, 5}, {4, 99, 100, 9}, {5, 49, 50, 10}, {6, 49, 50, 11},
        {7, 29, 30, 13}, {8, 0, 1, 41},   {9, 29, 30, 46}, {12, 29, 30, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        // A new record in each round keeps the counts of earlier rows out of this one.
        PlayerRecord record;
        record.AddEventCount(c.counter, c.below);
        EXPECT_FALSE(Unlocked(c.achievement));
        record.AddEventCount(c.counter, c.goal - c.below);
        EXPECT_TRUE(Unlocked(c.achievement));
    }
    PlayerRecord record;
    // Counter 8 has a second goal: the first count unlocked 41 in the table, and the tenth unlocks
    // 42.
    record.AddEventCount(8, 9);
    EXPECT_FALSE(Unlocked(42));
    record.AddEventCount(8, 1);
    EXPECT_TRUE(Unlocked(42));
    // Counters 5 and 6 together.
    record.AddEventCount(5, 200);
    record.AddEventCount(6, 164);
    EXPECT_FALSE(Unlocked(12));
    record.AddEventCount(6, 1);
    EXPECT_TRUE(Unlocked(12));
}

}  // namespace
}  // namespace Prelk::Game
