// The texts of the player data scene's record pages. Each page's values travel to the record
// movie as one comma-separated text that the movie lays out; these functions fix the order of
// the values, their caps and their formats. The player record's three pages show the totals
// (general, network versus, ranked match); the character record's three show one fighter
// (general, ranked versus with its grade, win rates against every fighter).
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Game {
class ProgressData;
}  // namespace Prelk::Game

namespace Prelk::GameEvents::PlayerDataPages {

// Windows of a record page.
inline constexpr int32_t kWindows = 3;
// The fighters whose trials the general pages count.
inline constexpr int32_t kTrialFighters = 35;
inline constexpr int32_t kTrialsPerFighter = 24;
// The ranked records the pages show: those of the latest edition.
inline constexpr int32_t kRankedKind = 2;

// Caps of the counters the pages show.
inline constexpr int64_t kCap99 = 99;
inline constexpr int64_t kCap999 = 999;
inline constexpr int64_t kCapCount = 999999;
inline constexpr int64_t kCapBest = 9999999;
inline constexpr int64_t kCapPoints = 99999999;
inline constexpr int64_t kCapToNextGrade = 99999;

// 0 for a negative value, the cap above it.
int64_t ClampInt(int64_t value, int64_t cap);
float ClampFloat(float value, float low, float high);
// A rate 0..1 as a percentage with two decimals and " %": 0.5 gives "50.00 %".
std::string FormatRate(float rate);
// Total seconds as hours and two-digit minutes: 3725 gives "1:02".
std::string FormatPlayTime(uint64_t seconds);

// "PR_GENERAL", "PR_NETWORK_VS", "PR_RANK_MATCH"; "CR_GENERAL", "CR_VS", "CR_WIN_PER"; null for
// a window outside 0..2.
const char* PlayerRecordPageName(int32_t window);
const char* CharacterRecordPageName(int32_t window);

// The text of the player record's window 0..2 (empty outside). The general page reads the play
// time, which advances it; its play-time text goes to *playTime when given.
std::string BuildPlayerRecordText(const Game::ProgressData& progress, int32_t window,
                                  std::string* playTime = nullptr);
// The text of one fighter's (roster index) window 0..2; empty outside.
std::string BuildCharacterRecordText(const Game::ProgressData& progress, int32_t window,
                                     int32_t fighter);

// The ranked points a fighter of grade 0..7 still needs for the next grade.
int32_t PointsToNextGrade(int32_t grade, int32_t points);

}  // namespace Prelk::GameEvents::PlayerDataPages
