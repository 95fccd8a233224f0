// The player's statistics: play time, a 131-word record per fighter (battles, wins, trials,
// scores, points, grades and the wins against every opponent), the player's points and streaks
// and thirteen event counters that lead to achievements; the points of one further balance
// version; and the status block the online scenes show to other players. The progress data
// owns them and writes their first part inside its own record; the fields later editions added
// travel in records of the second save image ("SPR", "SPP" and the edition-record slices).
#pragma once

#include <cstdint>

#include "data/records/fight_request.h"
#include "data/save/serial_object.h"

namespace Prelk::Game {

// The whole seconds the play time is counted in. The default reads the platform's
// high-resolution counter; tests install their own clock.
using PlayClockSource = uint64_t (*)();
void SetPlayClockSource(PlayClockSource source);
uint64_t ReadPlayClock();

// Counters stop at INT_MAX instead of wrapping.
int32_t SaturatingAdd(int32_t value, int32_t amount);

class PlayerRecord;

// "SPR": fighters 39..43's stored words and the pairs against opponents 39..43 of every
// fighter; "SPP": every fighter's latest-edition trial mask.
class PlayerRecordSlice final : public SerialObject {
public:
    enum class Slice { kLaterFighters, kLatestTrials };
    PlayerRecordSlice(PlayerRecord* owner, Slice slice);
    int Serialize(Cmn::Serializer& writer) const override;
    // The second copy of fighters 39..43's pairs is read and dropped.
    int Deserialize(Cmn::Deserializer& reader) override;

private:
    PlayerRecord* owner_;
    Slice slice_;
};

class PlayerRecord {
public:
    static constexpr int kFighters = 44;
    static constexpr int kEarlierFighters = 39;
    static constexpr int kFighterWords = 131;
    // Words 0..40 are stored in one run; word 41 by "SPP"; the pairs from word 42.
    static constexpr int kLeadingWords = 41;
    static constexpr int kLatestTrialWord = 41;
    static constexpr int kPairWord = 42;
    static constexpr int kEventCounters = 13;
    static constexpr int32_t kStoredBytes = 18660;

    // Fighter-record words the rest of the game names.
    enum Word : int {
        kUseCount = 0,
        kBestCarry = 1,
        kBestDifficulty = 2,
        kRivalsWon = 3,
        kTrialMask = 4,
        kBestScore = 5,  // 5 and 6: score kinds 0 and 1
        kFighterPoints = 7,
        kFighterBestPoints = 8,
        kFighterGrade = 9,
        kTopGradeMatches = 10,
        kTopGradeWins = 11,
        kBattles = 12,
        kWins = 13,
        kStatistics = 14,  // 14..24: eleven battle statistics
        kMatchBattles = 25,
        kMatchWins = 26,
        kMatchStreak = 27,
        kMatchBestStreak = 28,
        kMatchStatistics = 29,  // 29..39: the same for match type 0
        kOnlineState = 40,
    };

    PlayerRecord() { Reset(); }
    virtual ~PlayerRecord() = default;

    // Play time 0 and the clock mark at the current clock, every fighter record zeroed but for
    // its difficulty (-1) and the rival bits of fighters without (second) rival.
    void Reset();
    // Adds the clock's advance since the mark to the play time, then writes the record's part
    // inside the progress record.
    int Serialize(Cmn::Serializer& writer) const;
    // Sets the mark first, so time before the load does not count.
    int Deserialize(Cmn::Deserializer& reader);

    // The total seconds played. Each call first adds the whole seconds the clock moved on since
    // the last sample (nothing when it went back) and takes the clock as the new sample, so a
    // page that reads it every frame sees the time run.
    uint64_t GetPlayTime() const;
    // The total as of the last sample (a save or a read), without taking the clock in: what the
    // save data holds after a save.
    uint64_t GetSampledPlayTime() const { return playTime_; }
    void SetPlayTime(uint64_t seconds) { playTime_ = seconds; }
    int32_t GetFavouriteFighter() const { return favourite_; }
    void SetFavouriteFighter(int32_t fighter) { favourite_ = fighter; }
    uint32_t GetPoints() const { return points_; }
    void SetPoints(uint32_t value) { points_ = value; }
    uint32_t GetBestPoints() const { return bestPoints_; }
    void SetBestPoints(uint32_t value) { bestPoints_ = value; }
    uint32_t GetBestPointsTotal() const { return bestPointsTotal_; }
    void SetBestPointsTotal(uint32_t value) { bestPointsTotal_ = value; }
    int32_t GetBestStreakType1() const { return bestStreakType1_; }
    void SetBestStreakType1(int32_t value) { bestStreakType1_ = value; }
    // The online match modes' two event counts (saturating).
    int32_t GetEventCountA() const { return eventCountA_; }
    int32_t GetEventCountB() const { return eventCountB_; }
    void CountEventA() { eventCountA_ = SaturatingAdd(eventCountA_, 1); }
    void CountEventB() { eventCountB_ = SaturatingAdd(eventCountB_, 1); }
    // The current and the best win streak of match type 0.
    int32_t GetStreak() const { return streak_; }
    void SetStreak(int32_t value) { streak_ = value; }
    int32_t GetBestStreak() const { return bestStreak_; }
    void SetBestStreak(int32_t value) { bestStreak_ = value; }

    // Words of the fighter records; 0 (and no change) outside fighters 0..43 and words 0..130.
    int32_t GetFighterWord(int fighter, int word) const;
    void SetFighterWord(int fighter, int word, int32_t value);
    // Saturating.
    void AddFighterWord(int fighter, int word, int32_t amount);
    int32_t GetEventCount(int counter) const;

    // The word summed over the 44 fighters, saturating; the largest value of the word.
    int32_t SumFighterCounter(int word) const;
    int32_t MaxFighterCounter(int word) const;
    // Wins over battles: 0 when either is 0 or less, 1 when wins reach battles.
    float GetWinRate() const;
    float GetMatchWinRate() const;
    float GetFighterWinRate(int fighter) const;
    float GetFighterMatchWinRate(int fighter) const;
    // The rate of one (battles, wins) pair: 0 when either is 0 or less, 1 when wins reach
    // battles, else wins / battles.
    static float GetPairRate(int32_t battles, int32_t wins);
    // Trials 0..23 cleared in word 4 or 41.
    int32_t CountTrials(int fighter) const;
    int32_t CountLatestTrials(int fighter) const;
    // Cleared trials of the 35 first fighters over all of theirs; latest trials over 1056.
    float GetTrialCompletion() const;
    float GetLatestTrialCompletion() const;

    // Adds to counter 0..12 (others: nothing) and unlocks the achievements it reached.
    void AddEventCount(int counter, int32_t amount);
    void CheckEventAchievements(int counter) const;

    uint32_t GetTransientFlags() const { return transientFlags_; }
    void SetTransientFlags(uint32_t flags) { transientFlags_ = flags; }

private:
    static bool ValidFighter(int fighter) { return fighter >= 0 && fighter < kFighters; }

    mutable uint64_t playTime_ = 0;
    mutable uint64_t clockMark_ = 0;
    int32_t favourite_ = 0;
    int32_t bestStreakType1_ = 0;
    int32_t eventCountA_ = 0;
    int32_t eventCountB_ = 0;
    uint32_t points_ = 0;
    uint32_t bestPoints_ = 0;
    uint32_t bestPointsTotal_ = 0;
    int32_t streak_ = 0;
    int32_t bestStreak_ = 0;
    int32_t fighters_[kFighters][kFighterWords] = {};
    int32_t events_[kEventCounters] = {};
    uint32_t transientFlags_ = 0;

    friend class PlayerRecordSlice;
};

// The player record with the records of the second image that carry its later fields.
class PlayerData final : public Cmn::ISerializable {
public:
    PlayerData()
        : laterFighters_(&record_, PlayerRecordSlice::Slice::kLaterFighters),
          latestTrials_(&record_, PlayerRecordSlice::Slice::kLatestTrials) {}
    PlayerData(const PlayerData&) = delete;
    PlayerData& operator=(const PlayerData&) = delete;

    int Serialize(Cmn::Serializer& writer) const override { return record_.Serialize(writer); }
    int Deserialize(Cmn::Deserializer& reader) override { return record_.Deserialize(reader); }
    void Reset() { record_.Reset(); }

    PlayerRecord& GetRecord() { return record_; }
    const PlayerRecord& GetRecord() const { return record_; }
    SerialObject* GetLaterFightersRecord() { return &laterFighters_; }
    SerialObject* GetLatestTrialsRecord() { return &latestTrials_; }

private:
    PlayerRecord record_;
    PlayerRecordSlice laterFighters_;
    PlayerRecordSlice latestTrials_;
};

// The points and grades of one further balance version.
class RDPlayerRecord final : public Cmn::ISerializable {
public:
    static constexpr int kFighters = 44;
    static constexpr int kEarlierFighters = 39;
    static constexpr int32_t kEntryBytes = 11;
    static constexpr int32_t kBaseBytes = 12 + kEarlierFighters * kEntryBytes;            // 441
    static constexpr int32_t kSliceBytes = (kFighters - kEarlierFighters) * kEntryBytes;  // 55
    static constexpr uint32_t kPointsLimit = 99999999;

    struct Entry {
        uint32_t points = 0;
        uint32_t bestPoints = 0;
        uint8_t topGradeMatches = 0;
        uint8_t topGradeWins = 0;
        uint8_t grade = 0;
    };

    // The base part: the three totals and fighters 0..38.
    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    // Fighters 39..43, the slice an edition record of the second image writes.
    int SerializeLater(Cmn::Serializer& writer) const;
    int DeserializeLater(Cmn::Deserializer& reader);
    void Reset() { *this = RDPlayerRecord(); }

    // The fighters' points summed, at most 99,999,999.
    uint32_t SumPoints() const;

    uint32_t points = 0;
    uint32_t bestPoints = 0;
    uint32_t bestPointsTotal = 0;
    Entry entries[kFighters];

private:
    static int WriteEntry(Cmn::Serializer& writer, const Entry& entry);
    static int ReadEntry(Cmn::Deserializer& reader, Entry* entry);
};

// An edition record's slice of fighters 39..43, under the tag its owner gives.
class RDPlayerRecordSlice final : public SerialObject {
public:
    RDPlayerRecordSlice(const char* tag, RDPlayerRecord* record)
        : SerialObject(tag, RDPlayerRecord::kSliceBytes, 1, 2), record_(record) {}
    int Serialize(Cmn::Serializer& writer) const override {
        return record_->SerializeLater(writer);
    }
    int Deserialize(Cmn::Deserializer& reader) override {
        return record_->DeserializeLater(reader);
    }

private:
    RDPlayerRecord* record_;
};

// What the online scenes show of the player to others: two words, the comment id, the fight
// request and a last word.
class PlayerStatus final : public Cmn::ISerializable {
public:
    static constexpr int32_t kStoredBytes = 44;

    int Serialize(Cmn::Serializer& writer) const override;
    int Deserialize(Cmn::Deserializer& reader) override;
    void Reset();
    // The three words or the fight request differ (the last word is not compared).
    bool Differs(const PlayerStatus& other) const;
    void CopyFrom(const PlayerStatus& other);

    int32_t word0 = 0;
    int32_t word1 = 0;
    int32_t commentId = 0;
    FightRequest request;
    int32_t lastWord = 0;
};

}  // namespace Prelk::Game
