// The player's statistics and their stored forms.
#include "data/records/player_data.h"

#include <climits>

#include "data/records/progress_flags.h"
#include "data/records/roster_facts.h"
#include "platform/timer.h"
#include "services/achievement.h"

namespace Prelk::Game {

namespace {

// Integer division drops the fraction of a second. A frequency or counter of 0 or less gives 0,
// which also keeps the division from ever dividing by zero.
uint64_t CounterSeconds() {
    const int64_t frequency = Afx::GetPerformanceFrequency();
    const int64_t now = Afx::GetPerformanceCounter();
    return frequency > 0 && now > 0 ? static_cast<uint64_t>(now / frequency) : 0;
}

// Shared by every record. While it is null, ReadPlayClock falls back to CounterSeconds.
PlayClockSource playClock = nullptr;

// Wins over battles as the player-data pages show them.
float Rate(int32_t wins, int32_t battles) {
    if (wins <= 0 || battles <= 0) return 0.0f;
    // Caps the result at 1 when the stored wins exceed the battles, so 7 wins over 5 battles give
    // 1, not 1.4.
    if (wins >= battles) return 1.0f;
    return static_cast<float>(wins) / static_cast<float>(battles);
}

// Trials 0..23 cleared in a mask word.
int32_t CountTrialBits(int32_t word) {
    int32_t count = 0;
    for (int trial = 0; trial < ProgressFlags::kFighterBits; ++trial)
        if (ProgressFlags::TestFighter(static_cast<uint32_t>(word), trial)) ++count;
    return count;
}

// Keeps no memory of earlier unlocks: once a threshold is passed, each later check calls Unlock
// again.
void UnlockWhen(bool reached, int32_t achievement) {
    if (reached) CsSys::AchievementInfo::GetInstance().Unlock(achievement);
}

constexpr int kLaterFighters = PlayerRecord::kFighters - PlayerRecord::kEarlierFighters;
// Words of the pairs against opponents 0..38, and against 39..43.
constexpr int kEarlierPairWords = PlayerRecord::kEarlierFighters * 2;
constexpr int kLaterPairWords = kLaterFighters * 2;
// Each opponent takes two words, so opponents 0..38 fill words 42..119 and this is 42 + 78 = 120.
// The later pairs are the ten words 120..129.
constexpr int kLaterPairWord = PlayerRecord::kPairWord + kEarlierPairWords;

}  // namespace

// Clock marks already taken are left alone, so the new clock is compared with a mark from the old
// one. With a mark of 10 and a new clock at 500, the next sample adds 490 seconds. Install the
// source before a record is created, or reset the record afterwards.
void SetPlayClockSource(PlayClockSource source) {
    playClock = source;
}

uint64_t ReadPlayClock() {
    return playClock != nullptr ? playClock() : CounterSeconds();
}

int32_t SaturatingAdd(int32_t value, int32_t amount) {
    // The sum is formed in 64 bits because signed 32-bit overflow is undefined. A negative amount
    // is allowed and stops at INT_MIN.
    const int64_t sum = static_cast<int64_t>(value) + amount;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(sum);
}

// ---- player record ----

void PlayerRecord::Reset() {
    playTime_ = 0;
    clockMark_ = ReadPlayClock();
    favourite_ = bestStreakType1_ = eventCountA_ = eventCountB_ = 0;
    points_ = bestPoints_ = bestPointsTotal_ = 0;
    streak_ = bestStreak_ = 0;
    for (int f = 0; f < kFighters; ++f) {
        int32_t* words = fighters_[f];
        for (int w = 0; w < kFighterWords; ++w) words[w] = 0;
        words[kBestDifficulty] = -1;
        // Must follow the zeroing loop, which would clear these bits. A fighter without a rival
        // starts with bits 0 and 1 set (3), one lacking only the second rival with bit 1 alone
        // (2).
        if (!RosterFacts::HasRival(f)) words[kRivalsWon] |= 3;
        if (!RosterFacts::HasSecondRival(f)) words[kRivalsWon] |= 2;
    }
    for (int32_t& count : events_) count = 0;
    transientFlags_ = 0;
}

// Const because Serialize and const readers call it, hence the mutable total and mark. With total
// 50, mark 100 and clock 130 it returns 80 and moves the mark to 130.
uint64_t PlayerRecord::GetPlayTime() const {
    const uint64_t now = ReadPlayClock();
    // The values are unsigned, so without this test a clock that went back would add a huge
    // wrapped difference. The mark still follows the clock down, and counting goes on from there.
    if (now >= clockMark_) playTime_ += now - clockMark_;
    clockMark_ = now;
    return playTime_;
}

float PlayerRecord::GetPairRate(int32_t battles, int32_t wins) {
    // The order changes here: this method takes battles first, Rate takes wins first.
    return Rate(wins, battles);
}

int PlayerRecord::Serialize(Cmn::Serializer& writer) const {
    // Brings playTime_ up to date before it is written; without it the seconds since the last
    // sample would be missing from the save.
    GetPlayTime();
    // The order is the stored layout, and Deserialize picks the fields out by the same indexes. A
    // change here needs the same change there.
    const int32_t header[9] = {favourite_,
                               bestStreakType1_,
                               eventCountA_,
                               eventCountB_,
                               static_cast<int32_t>(points_),
                               static_cast<int32_t>(bestPoints_),
                               static_cast<int32_t>(bestPointsTotal_),
                               streak_,
                               bestStreak_};
    if (writer.WriteU64(playTime_) == 0 || writer.WriteWords(header, 9) == 0) return 0;
    // Word 41 and the words from 120 on are left out, as the slices store them. The total is 8 +
    // 36 bytes of head, 39 fighters of (41 + 78) * 4 = 476 bytes and 52 bytes of events, which
    // makes kStoredBytes, 18660.
    for (int f = 0; f < kEarlierFighters; ++f) {
        if (writer.WriteWords(fighters_[f], kLeadingWords) == 0 ||
            writer.WriteWords(fighters_[f] + kPairWord, kEarlierPairWords) == 0)
            return 0;
    }
    return writer.WriteWords(events_, kEventCounters);
}

// A failure in the head returns 0 with the fields unchanged apart from the clock mark. A failure
// further on leaves the head and the fighters read before it already replaced. Loading event
// counts does not check achievements.
int PlayerRecord::Deserialize(Cmn::Deserializer& reader) {
    clockMark_ = ReadPlayClock();
    uint64_t playTime = 0;
    int32_t header[9] = {};
    if (reader.ReadU64(&playTime) == 0 || reader.ReadWords(header, 9) == 0) return 0;
    playTime_ = playTime;
    favourite_ = header[0];
    bestStreakType1_ = header[1];
    eventCountA_ = header[2];
    eventCountB_ = header[3];
    points_ = static_cast<uint32_t>(header[4]);
    bestPoints_ = static_cast<uint32_t>(header[5]);
    bestPointsTotal_ = static_cast<uint32_t>(header[6]);
    streak_ = header[7];
    bestStreak_ = header[8];
    for (int f = 0; f < kEarlierFighters; ++f) {
        if (reader.ReadWords(fighters_[f], kLeadingWords) == 0 ||
            reader.ReadWords(fighters_[f] + kPairWord, kEarlierPairWords) == 0)
            return 0;
    }
    return reader.ReadWords(events_, kEventCounters);
}

int32_t PlayerRecord::GetFighterWord(int fighter, int word) const {
    if (!ValidFighter(fighter) || word < 0 || word >= kFighterWords) return 0;
    return fighters_[fighter][word];
}

void PlayerRecord::SetFighterWord(int fighter, int word, int32_t value) {
    if (ValidFighter(fighter) && word >= 0 && word < kFighterWords)
        fighters_[fighter][word] = value;
}

void PlayerRecord::AddFighterWord(int fighter, int word, int32_t amount) {
    // An index out of range reads as 0 and the write is then ignored, so the call has no effect.
    SetFighterWord(fighter, word, SaturatingAdd(GetFighterWord(fighter, word), amount));
}

int32_t PlayerRecord::GetEventCount(int counter) const {
    return counter >= 0 && counter < kEventCounters ? events_[counter] : 0;
}

int32_t PlayerRecord::SumFighterCounter(int word) const {
    int32_t sum = 0;
    for (int f = 0; f < kFighters; ++f) sum = SaturatingAdd(sum, GetFighterWord(f, word));
    return sum;
}

int32_t PlayerRecord::MaxFighterCounter(int word) const {
    // Starts from fighter 0 rather than from 0, so that a word which is negative for every
    // fighter, such as kBestDifficulty after Reset, gives -1.
    int32_t best = GetFighterWord(0, word);
    for (int f = 1; f < kFighters; ++f)
        if (GetFighterWord(f, word) > best) best = GetFighterWord(f, word);
    return best;
}

float PlayerRecord::GetWinRate() const {
    // Divides the totals instead of averaging the fighters' rates: 1 win in 1 battle and 0 in 3
    // give 0.25, not 0.5.
    return Rate(SumFighterCounter(kWins), SumFighterCounter(kBattles));
}

float PlayerRecord::GetMatchWinRate() const {
    return Rate(SumFighterCounter(kMatchWins), SumFighterCounter(kMatchBattles));
}

float PlayerRecord::GetFighterWinRate(int fighter) const {
    return Rate(GetFighterWord(fighter, kWins), GetFighterWord(fighter, kBattles));
}

float PlayerRecord::GetFighterMatchWinRate(int fighter) const {
    return Rate(GetFighterWord(fighter, kMatchWins), GetFighterWord(fighter, kMatchBattles));
}

int32_t PlayerRecord::CountTrials(int fighter) const {
    return CountTrialBits(GetFighterWord(fighter, kTrialMask));
}

int32_t PlayerRecord::CountLatestTrials(int fighter) const {
    return CountTrialBits(GetFighterWord(fighter, kLatestTrialWord));
}

float PlayerRecord::GetTrialCompletion() const {
    // Fighters 35..43 do not count here. The full set is 35 * 24 = 840, so 420 cleared trials give
    // 0.5.
    constexpr int kTrialFighters = 35;
    constexpr int32_t kAll = kTrialFighters * 24;
    int32_t cleared = 0;
    for (int f = 0; f < kTrialFighters; ++f) cleared += CountTrials(f);
    if (cleared <= 0) return 0.0f;
    if (cleared >= kAll) return 1.0f;
    return static_cast<float>(cleared) / static_cast<float>(kAll);
}

float PlayerRecord::GetLatestTrialCompletion() const {
    // 44 fighters with 24 trials each. The full case returns 1 directly and so does not depend on
    // how the reciprocal below rounds.
    constexpr int32_t kAll = 1056;
    int32_t cleared = 0;
    for (int f = 0; f < kFighters; ++f) cleared += CountLatestTrials(f);
    if (cleared <= 0) return 0.0f;
    if (cleared >= kAll) return 1.0f;
    return static_cast<float>(cleared) * (1.0f / 1056.0f);
}

void PlayerRecord::AddEventCount(int counter, int32_t amount) {
    if (counter < 0 || counter >= kEventCounters) return;
    events_[counter] = SaturatingAdd(events_[counter], amount);
    // Runs after the addition, since the check reads the stored count and not the amount.
    CheckEventAchievements(counter);
}

// Counters 0..4 lead to achievements 5..9 at a count of 100; the later counters have their own
// goals below. Only the given counter's achievements are checked, plus the joint one of counters 5
// and 6.
void PlayerRecord::CheckEventAchievements(int counter) const {
    if (counter < 0 || counter >= kEventCounters) return;
    const int32_t count = events_[counter];
    if (counter <= 4) {
        UnlockWhen(count >= 100, 5 + counter);
    } else if (counter <= 6) {
        UnlockWhen(count >= 50, counter == 5 ? 10 : 11);
        // Either counter can complete this joint goal: 200 and 165 reach 365. The sum is widened
        // because two saturated counts would overflow 32 bits.
        UnlockWhen(static_cast<int64_t>(events_[5]) + events_[6] >= 365, 12);
    } else if (counter == 7) {
        UnlockWhen(count >= 30, 13);
    } else if (counter == 8) {
        UnlockWhen(CsSys::AchievementInfo::IsGoalReached(41, count), 41);
        UnlockWhen(CsSys::AchievementInfo::IsGoalReached(42, count), 42);
    } else {
        // Counters 9..12 map to achievements 46..49.
        UnlockWhen(count >= 30, 46 + (counter - 9));
    }
}

// ---- "SPR" and "SPP" ----

PlayerRecordSlice::PlayerRecordSlice(PlayerRecord* owner, Slice slice)
    : SerialObject(slice == Slice::kLaterFighters ? "SPR" : "SPP",
                   slice == Slice::kLaterFighters ? 5700 : 176, 1, 2),
      owner_(owner),
      slice_(slice) {}

// Works directly on the owner's words, so the owner must outlive the slice. The words written here
// do not overlap those PlayerRecord::Serialize writes.
int PlayerRecordSlice::Serialize(Cmn::Serializer& writer) const {
    const auto& fighters = owner_->fighters_;
    if (slice_ == Slice::kLatestTrials) {
        for (int f = 0; f < PlayerRecord::kFighters; ++f)
            if (writer.WriteU32(
                    static_cast<uint32_t>(fighters[f][PlayerRecord::kLatestTrialWord])) == 0)
                return 0;
        return 1;
    }
    // The pairs go out twice, and the declared size counts both copies: 5 * (41 + 78 + 78) * 4 =
    // 3940 bytes, plus 44 * 10 * 4 = 1760 for the loop below, gives 5700.
    for (int f = PlayerRecord::kEarlierFighters; f < PlayerRecord::kFighters; ++f) {
        const int32_t* pairs = fighters[f] + PlayerRecord::kPairWord;
        if (writer.WriteWords(fighters[f], PlayerRecord::kLeadingWords) == 0 ||
            writer.WriteWords(pairs, kEarlierPairWords) == 0 ||
            writer.WriteWords(pairs, kEarlierPairWords) == 0)
            return 0;
    }
    // Covers all 44 fighters, because the earlier ones also have pairs against opponents 39..43.
    for (int f = 0; f < PlayerRecord::kFighters; ++f)
        if (writer.WriteWords(fighters[f] + kLaterPairWord, kLaterPairWords) == 0) return 0;
    return 1;
}

int PlayerRecordSlice::Deserialize(Cmn::Deserializer& reader) {
    auto& fighters = owner_->fighters_;
    if (slice_ == Slice::kLatestTrials) {
        for (int f = 0; f < PlayerRecord::kFighters; ++f)
            if (reader.ReadWords(&fighters[f][PlayerRecord::kLatestTrialWord], 1) == 0) return 0;
        return 1;
    }
    for (int f = PlayerRecord::kEarlierFighters; f < PlayerRecord::kFighters; ++f) {
        // These 78 words still have to be consumed, or the later pairs would be read from the
        // wrong position.
        int32_t dropped[kEarlierPairWords];
        if (reader.ReadWords(fighters[f], PlayerRecord::kLeadingWords) == 0 ||
            reader.ReadWords(fighters[f] + PlayerRecord::kPairWord, kEarlierPairWords) == 0 ||
            reader.ReadWords(dropped, kEarlierPairWords) == 0)
            return 0;
    }
    for (int f = 0; f < PlayerRecord::kFighters; ++f)
        if (reader.ReadWords(fighters[f] + kLaterPairWord, kLaterPairWords) == 0) return 0;
    return 1;
}

// ---- edition records ----

int RDPlayerRecord::WriteEntry(Cmn::Serializer& writer, const Entry& entry) {
    // The && chain stops at the first failed write. An entry takes 4 + 4 + 3 = 11 bytes, which
    // kEntryBytes must match.
    return writer.WriteU32(entry.points) && writer.WriteU32(entry.bestPoints) &&
                   writer.WriteU8(entry.topGradeMatches) && writer.WriteU8(entry.topGradeWins) &&
                   writer.WriteU8(entry.grade)
               ? 1
               : 0;
}

int RDPlayerRecord::ReadEntry(Cmn::Deserializer& reader, Entry* entry) {
    return reader.ReadU32(&entry->points) && reader.ReadU32(&entry->bestPoints) &&
                   reader.ReadU8(&entry->topGradeMatches) && reader.ReadU8(&entry->topGradeWins) &&
                   reader.ReadU8(&entry->grade)
               ? 1
               : 0;
}

int RDPlayerRecord::Serialize(Cmn::Serializer& writer) const {
    if (writer.WriteU32(points) == 0 || writer.WriteU32(bestPoints) == 0 ||
        writer.WriteU32(bestPointsTotal) == 0)
        return 0;
    for (int f = 0; f < kEarlierFighters; ++f)
        if (WriteEntry(writer, entries[f]) == 0) return 0;
    return 1;
}

// Reads straight into the members, so a failure leaves those read before it changed. Entries
// 39..43 are not touched; DeserializeLater fills them.
int RDPlayerRecord::Deserialize(Cmn::Deserializer& reader) {
    if (reader.ReadU32(&points) == 0 || reader.ReadU32(&bestPoints) == 0 ||
        reader.ReadU32(&bestPointsTotal) == 0)
        return 0;
    for (int f = 0; f < kEarlierFighters; ++f)
        if (ReadEntry(reader, &entries[f]) == 0) return 0;
    return 1;
}

int RDPlayerRecord::SerializeLater(Cmn::Serializer& writer) const {
    for (int f = kEarlierFighters; f < kFighters; ++f)
        if (WriteEntry(writer, entries[f]) == 0) return 0;
    return 1;
}

int RDPlayerRecord::DeserializeLater(Cmn::Deserializer& reader) {
    for (int f = kEarlierFighters; f < kFighters; ++f)
        if (ReadEntry(reader, &entries[f]) == 0) return 0;
    return 1;
}

uint32_t RDPlayerRecord::SumPoints() const {
    // 44 values of 32 bits can exceed 32 bits, so the sum is capped only at the end: two entries
    // of 60,000,000 give 99,999,999. The points member is not updated.
    uint64_t sum = 0;
    for (const Entry& e : entries) sum += e.points;
    return sum > kPointsLimit ? kPointsLimit : static_cast<uint32_t>(sum);
}

// ---- player status ----

int PlayerStatus::Serialize(Cmn::Serializer& writer) const {
    return writer.WriteU32(static_cast<uint32_t>(word0)) &&
                   writer.WriteU32(static_cast<uint32_t>(word1)) &&
                   writer.WriteU32(static_cast<uint32_t>(commentId)) && writer.Write(request) &&
                   writer.WriteU32(static_cast<uint32_t>(lastWord))
               ? 1
               : 0;
}

int PlayerStatus::Deserialize(Cmn::Deserializer& reader) {
    // The words go through locals, so a failed read leaves the four word members as they were. The
    // request is read in place and has no such buffer.
    int32_t head[3] = {};
    int32_t last = 0;
    if (reader.ReadWords(head, 3) == 0 || reader.Read(request) == 0 ||
        reader.ReadWords(&last, 1) == 0)
        return 0;
    word0 = head[0];
    word1 = head[1];
    commentId = head[2];
    lastWord = last;
    return 1;
}

void PlayerStatus::Reset() {
    *this = PlayerStatus();
}

bool PlayerStatus::Differs(const PlayerStatus& other) const {
    return word0 != other.word0 || word1 != other.word1 || commentId != other.commentId ||
           request.Differs(other.request);
}

void PlayerStatus::CopyFrom(const PlayerStatus& other) {
    word0 = other.word0;
    word1 = other.word1;
    commentId = other.commentId;
    request = other.request;
    // Copied although Differs ignores it: two statuses that Differs reports as equal may still
    // hold different last words.
    lastWord = other.lastWord;
}

}  // namespace Prelk::Game
