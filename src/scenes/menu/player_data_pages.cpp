// The record pages' texts.
#include "scenes/menu/player_data_pages.h"

#include <cstdio>

#include "data/records/player_data.h"
#include "data/records/progress_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"

namespace Prelk::GameEvents::PlayerDataPages {

namespace {

using Game::PlayerRecord;

// The up-thresholds of grades 0..7.
constexpr int32_t kGradeThresholds[8] = {500, 1000, 2500, 5000, 10000, 15000, 20000, 30000};

// Builds a comma-separated text field by field.
class Fields {
public:
    void Add(const std::string& field) {
        // The separator goes before every field except the first, tracked by a flag rather than by
        // empty text, so an empty first field would still count as one.
        if (!first_) text_ += ',';
        text_ += field;
        first_ = false;
    }
    // Capping happens here, at print time, so callers can keep the uncapped value for rates and
    // differences.
    void Add(int64_t value, int64_t cap) { Add(std::to_string(ClampInt(value, cap))); }
    // The suffix is joined to the number within one field and brings its own leading space, as in
    // "1500 PP".
    void AddSuffixed(int64_t value, int64_t cap, const char* suffix) {
        Add(std::to_string(ClampInt(value, cap)) + suffix);
    }
    void AddRate(float rate) { Add(FormatRate(rate)); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    bool first_ = true;
};

int32_t Word(const PlayerRecord& record, int32_t fighter, int word) {
    return record.GetFighterWord(fighter, word);
}

// The pair (battles, wins) of a fighter against one opponent; 0, 0 without an opponent.
float RateAgainst(const PlayerRecord& record, int32_t fighter, int32_t opponent) {
    // Returning a rate instead of skipping keeps one column per roster position, so the later
    // opponents do not shift.
    if (opponent < 0 || opponent >= PlayerRecord::kFighters) return 0.0f;
    // Each opponent owns two neighbouring words, battles then wins: opponent 5 uses kPairWord + 10
    // and kPairWord + 11.
    const int word = PlayerRecord::kPairWord + 2 * opponent;
    return PlayerRecord::GetPairRate(Word(record, fighter, word), Word(record, fighter, word + 1));
}

std::string GeneralPlayerText(const Game::ProgressData& progress, std::string* playTime) {
    const PlayerRecord& record = progress.GetPlayerRecord();
    // The play time is read once, since reading advances it; the field and *playTime therefore
    // hold the same text.
    const std::string time = FormatPlayTime(record.GetPlayTime());
    if (playTime != nullptr) *playTime = time;
    Fields fields;
    fields.Add(time);
    // This is the best single fighter, not a sum: 4100 on one and 5200 on another gives 5200.
    fields.Add(record.MaxFighterCounter(PlayerRecord::kBestCarry), kCapBest);
    fields.AddRate(record.GetTrialCompletion());
    fields.Add(record.MaxFighterCounter(PlayerRecord::kBestScore), kCapCount);
    // The two score words are maximised separately, so the pair shown may belong to two different
    // fighters.
    fields.Add(record.MaxFighterCounter(PlayerRecord::kBestScore + 1), kCapCount);
    return fields.Text();
}

std::string NetworkVersusText(const PlayerRecord& record) {
    Fields fields;
    // The raw sums are kept for the rate. With 2147483647 battles and 2000000 wins the rate is
    // 0.09 %, while the capped values would both be 999999 and give 100 %.
    const int32_t battles = record.SumFighterCounter(PlayerRecord::kBattles);
    const int32_t wins = record.SumFighterCounter(PlayerRecord::kWins);
    fields.Add(battles, kCapCount);
    fields.Add(wins, kCapCount);
    fields.AddRate(PlayerRecord::GetPairRate(battles, wins));
    // The loop prints every word from kStatistics up to, but not including, kMatchBattles. A word
    // inserted between them in the record adds a field and shifts those after it.
    for (int word = PlayerRecord::kStatistics; word < PlayerRecord::kMatchBattles; ++word)
        fields.Add(record.SumFighterCounter(word), kCapCount);
    fields.Add(record.GetBestStreakType1(), kCap999);
    // Event count B comes before A; the order of the fields is their only label.
    fields.Add(record.GetEventCountB(), kCapCount);
    fields.Add(record.GetEventCountA(), kCapCount);
    return fields.Text();
}

std::string RankMatchText(const Game::ProgressData& progress) {
    const PlayerRecord& record = progress.GetPlayerRecord();
    Fields fields;
    fields.AddSuffixed(progress.GetPoints(kRankedKind), kCapPoints, " PP");
    fields.AddSuffixed(progress.GetBestPoints(kRankedKind), kCapPoints, " PP");
    fields.AddSuffixed(progress.GetFighterPointsSum(kRankedKind), kCapPoints, " BP");
    // The best total is a stored value of its own, not derived from the current sum, so the two
    // fields can differ freely.
    fields.AddSuffixed(progress.GetBestPointsTotal(kRankedKind), kCapPoints, " BP");
    // The ranked page has its own battle and win words, separate from the kBattles and kWins used
    // by the network page.
    const int32_t battles = record.SumFighterCounter(PlayerRecord::kMatchBattles);
    const int32_t wins = record.SumFighterCounter(PlayerRecord::kMatchWins);
    fields.Add(battles, kCapCount);
    fields.Add(wins, kCapCount);
    fields.AddRate(PlayerRecord::GetPairRate(battles, wins));
    fields.Add(record.GetBestStreak(), kCap999);
    for (int word = PlayerRecord::kMatchStatistics; word < PlayerRecord::kOnlineState; ++word)
        fields.Add(record.SumFighterCounter(word), kCapCount);
    return fields.Text();
}

std::string GeneralFighterText(const PlayerRecord& record, int32_t fighter) {
    Fields fields;
    fields.Add(Word(record, fighter, PlayerRecord::kUseCount), kCapCount);
    fields.Add(Word(record, fighter, PlayerRecord::kBestCarry), kCapBest);
    // Fighters from index 35 up get no trial field at all, so their text has four fields instead
    // of five.
    if (fighter >= 0 && fighter < kTrialFighters)
        fields.Add(std::to_string(ClampInt(record.CountTrials(fighter), kCap99)) + " / " +
                   std::to_string(ClampInt(kTrialsPerFighter, kCap99)));
    fields.Add(Word(record, fighter, PlayerRecord::kBestScore), kCapCount);
    fields.Add(Word(record, fighter, PlayerRecord::kBestScore + 1), kCapCount);
    return fields.Text();
}

std::string FighterVersusText(const Game::ProgressData& progress, int32_t fighter) {
    const PlayerRecord& record = progress.GetPlayerRecord();
    Fields fields;
    const int32_t grade = progress.GetFighterGrade(kRankedKind, fighter);
    // Only grades 0..9 have a name; any other drops the grade fields.
    if (grade >= 0 && grade <= 9) {
        // The same reading feeds the shown points and the distance to the next grade, which keeps
        // the two consistent.
        const int32_t points = progress.GetFighterPoints(kRankedKind, fighter);
        fields.AddSuffixed(points, kCapPoints, " BP");
        fields.AddSuffixed(progress.GetFighterBestPoints(kRankedKind, fighter), kCapPoints, " BP");
        // The grade is appended as a single digit, which the 0..9 test guarantees: grade 3 gives
        // ID_RMB_0103.
        fields.Add("ID_RMB_010" + std::to_string(grade));
        // Grades 8 and 9 have no entry in kGradeThresholds; the dashes hold the place so a named
        // grade always yields four fields.
        if (grade >= 8)
            fields.Add("--");
        else
            fields.Add(PointsToNextGrade(grade, points), kCapToNextGrade);
    }
    // These fields are written for any grade; when the grade has no name, the text starts with the
    // battles.
    const int32_t battles = Word(record, fighter, PlayerRecord::kMatchBattles);
    const int32_t wins = Word(record, fighter, PlayerRecord::kMatchWins);
    fields.Add(battles, kCapCount);
    fields.Add(wins, kCapCount);
    fields.AddRate(PlayerRecord::GetPairRate(battles, wins));
    fields.Add(Word(record, fighter, PlayerRecord::kMatchBestStreak), kCap999);
    for (int word = PlayerRecord::kMatchStatistics; word < PlayerRecord::kOnlineState; ++word)
        fields.Add(Word(record, fighter, word), kCapCount);
    return fields.Text();
}

std::string WinRateText(const PlayerRecord& record, int32_t fighter) {
    Fields fields;
    const int32_t count = Game::GetSelectableFighterCount();
    // Columns follow display positions, and each position is turned into a roster index before its
    // pair is read. The fighter's own position is not skipped, so the column count is the same for
    // everyone.
    for (int32_t position = 0; position < count; ++position)
        fields.AddRate(RateAgainst(record, fighter, Game::FindFighterBySortKey(position)));
    return fields.Text();
}

}  // namespace

// The 64-bit parameters accept differences of 32-bit values without overflow. The cap is expected
// to be zero or more.
int64_t ClampInt(int64_t value, int64_t cap) {
    if (value < 0) return 0;
    return value > cap ? cap : value;
}

float ClampFloat(float value, float low, float high) {
    // A NaN fails both tests and would print as "nan": it counts as the low end.
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

std::string FormatRate(float rate) {
    // Clamping before scaling bounds the result to 0..100, so the longest text, "100.00 %", fits
    // the buffer.
    const float percent = ClampFloat(rate, 0.0f, 1.0f) * 100.0f;
    char text[16];
    std::snprintf(text, sizeof(text), "%.2f %%", static_cast<double>(percent));
    return text;
}

std::string FormatPlayTime(uint64_t seconds) {
    // Whole minutes and hours in integers: a float of the seconds loses minutes after 2^24 s.
    const uint64_t minutes = seconds / 60;
    // For 3725 seconds there are 62 whole minutes, hence 1 hour, and 62 % 60 leaves 2, shown as
    // "1:02".
    const uint64_t hours = minutes / 60;
    // Only the hours are capped; the minutes stay the true remainder even when the hours have
    // stopped. The comparison is made unsigned, before the conversion to a signed type.
    const int64_t shown = hours > static_cast<uint64_t>(kCapPoints) ? kCapPoints
                                                                     : static_cast<int64_t>(hours);
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02u", static_cast<long long>(shown),
                  static_cast<unsigned>(minutes % 60));
    return text;
}

const char* PlayerRecordPageName(int32_t window) {
    // The names are string literals with static lifetime, so the returned pointer stays valid and
    // must not be freed.
    static const char* const kNames[kWindows] = {"PR_GENERAL", "PR_NETWORK_VS", "PR_RANK_MATCH"};
    return window >= 0 && window < kWindows ? kNames[window] : nullptr;
}

const char* CharacterRecordPageName(int32_t window) {
    static const char* const kNames[kWindows] = {"CR_GENERAL", "CR_VS", "CR_WIN_PER"};
    return window >= 0 && window < kWindows ? kNames[window] : nullptr;
}

// Only window 0 writes *playTime; the other windows leave it as it was.
std::string BuildPlayerRecordText(const Game::ProgressData& progress, int32_t window,
                                  std::string* playTime) {
    switch (window) {
    case 0: return GeneralPlayerText(progress, playTime);
    case 1: return NetworkVersusText(progress.GetPlayerRecord());
    case 2: return RankMatchText(progress);
    default: return {};
    }
}

// The fighter index is handed on unchecked; only the window is tested here.
std::string BuildCharacterRecordText(const Game::ProgressData& progress, int32_t window,
                                     int32_t fighter) {
    switch (window) {
    case 0: return GeneralFighterText(progress.GetPlayerRecord(), fighter);
    case 1: return FighterVersusText(progress, fighter);
    case 2: return WinRateText(progress.GetPlayerRecord(), fighter);
    default: return {};
    }
}

int32_t PointsToNextGrade(int32_t grade, int32_t points) {
    // This guard keeps the index inside the eight thresholds. The 0 it returns looks the same as a
    // threshold already reached, so the versus page handles grades 8 and 9 before calling.
    if (grade < 0 || grade > 7) return 0;
    // Points above the cap count as none, as the ranked scenes store no such value.
    const int64_t shown = points > kCapPoints ? 0 : points;
    // Negative points widen the distance: grade 2 with -50 gives 2500 + 50 = 2550. The 64-bit
    // subtraction holds even for the lowest 32-bit value.
    const int64_t left = kGradeThresholds[grade] - shown;
    // Points beyond the threshold clamp to zero: grade 7 with 45000 gives 30000 - 45000, shown as
    // 0. The cap also makes the narrowing cast lossless.
    return static_cast<int32_t>(ClampInt(left, kCapToNextGrade));
}

}  // namespace Prelk::GameEvents::PlayerDataPages
