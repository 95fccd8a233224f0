// The progress data's unlock items and the operations that turn what happens in the game into
// progress: fighter use, arcade clears, bonus scores, trials, online battles, the validated
// online points and the modes' counters, with the reward tables they go through.
#include <algorithm>
#include <climits>
#include <iterator>

#include "data/records/progress_data.h"
#include "data/records/roster_facts.h"
#include "data/save/save_data_controller.h"
#include "services/achievement.h"

namespace Prelk::Game {

namespace {

constexpr int32_t kFighters = PlayerRecord::kFighters;
// The fighters that earn colours, appeals, trials and the arcade's earlier titles.
constexpr int32_t kOriginalRoster = 35;
// Trials are numbered 0 to 23 and each takes one bit of a fighter's 32-bit trial word.
constexpr int32_t kTrials = 24;

// This number is one past the last regular item, so it must be routed to the extension flag before
// any call that indexes the regular flags.
constexpr int32_t kExtensionFlagItem = UnlockData::kItems;  // 1265
constexpr int32_t kTitleRewardItem = 596;
constexpr int32_t kBonusItem = 598;  // + score kind

// Titles and icons of the earlier editions that need no unlock item.
constexpr int32_t kTableLimit = 1000;
constexpr int32_t kFreeEarlierIconEnd = 1016;

// Nothing here remembers earlier unlocks, so the recording methods below call it again whenever a
// condition still holds.
void Achieve(int32_t id) {
    CsSys::AchievementInfo::GetInstance().Unlock(id);
}

void AchieveWhen(bool reached, int32_t id) {
    if (reached) Achieve(id);
}

bool Reached(int32_t id, int32_t count) {
    return CsSys::AchievementInfo::IsGoalReached(id, count);
}

// Adds with both ends held: counters stop at INT_MAX, differences of damaged records at INT_MIN.
int32_t AddClamped(int32_t value, int64_t amount) {
    // The sum is formed in 64 bits, since INT_MAX + 1 would overflow an int32_t before the clamp
    // could hold it.
    const int64_t sum = static_cast<int64_t>(value) + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

// ---- reward tables ----

struct Threshold {
    // A count of wins, battles or statistics, or a percentage for the trial completion rows. The
    // tables walked up to the first row not reached must stay in ascending order.
    int32_t reached;
    int32_t item;
};

// Fighter use: odd uses earn appeal slots 1..9, even uses colour slots 2..9 (k the sort key).
int32_t FighterUseItem(int32_t uses, int32_t key) {
    // With key 2, use 1 gives item 299, use 2 gives 17 and use 3 gives 300. Each key thus owns
    // nine consecutive items above 280 and eight from 8 * key + 1, and the formula holds for uses
    // 1 to 17 only, as further uses would run into the next key's items.
    if (uses % 2 == 1) return 280 + 9 * key + (uses + 1) / 2;
    return 8 * key + uses / 2;
}
// Nine odd and eight even uses make the 17 rewards; use 17 gives the ninth appeal slot.
constexpr int32_t kFighterUseRows = 17;

// Cleared trials of a fighter: item = multiplier x k + base.
struct TrialRow {
    // The number of trials the fighter must have cleared.
    int32_t reached;
    // The stride between two sort keys: 4 for the rows at 1, 8, 16 and 24 trials, 10 for the
    // others. It equals the number of rows sharing it, so the items of neighbouring keys do not
    // overlap.
    int32_t multiplier;
    int32_t base;
};
// Rows must ascend by trial count because the reader stops at the first one not reached. A fighter
// with key 2 and three cleared trials gets items 1119, 662 and 663.
constexpr TrialRow kTrialRows[] = {
    {1, 4, 1111},  {2, 10, 642},  {3, 10, 643},  {4, 10, 644},  {6, 10, 645},
    {8, 4, 1112},  {10, 10, 646}, {12, 10, 647}, {14, 10, 648}, {16, 4, 1113},
    {18, 10, 649}, {20, 10, 650}, {22, 10, 651}, {24, 4, 1114},
};

// Percent of all trials of the first 35 fighters cleared.
constexpr Threshold kTrialCompletionRows[] = {
    {1, 638},   {2, 639},   {3, 640},   {4, 641},   {5, 1251},  {10, 600},
    {15, 1252}, {20, 601},  {25, 1253}, {30, 602},  {35, 1254}, {40, 603},
    {45, 1255}, {50, 604},  {55, 1064}, {60, 605},  {65, 624},  {70, 606},
    {75, 625},  {80, 607},  {85, 626},  {90, 608},  {95, 627},  {100, 609},
};

// Online battles: total wins, wins of match type 0, total battles.
constexpr Threshold kOnlineWinRows[] = {{10, 628}, {20, 629}, {30, 630},
                                        {40, 631}, {50, 632}, {60, 633}};
constexpr Threshold kMatchWinRows[] = {{15, 634}, {30, 635}, {45, 636}, {60, 637}, {75, 1065}};
constexpr Threshold kOnlineBattleRows[] = {{10, 1256},  {30, 1257},  {50, 1258}, {80, 1259},
                                           {120, 1260}, {160, 1261}, {200, 1262}};

// A statistic summed over the fighters: two thresholds, each with its item.
struct StatisticRow {
    // The fighter word whose sum over the fighters is compared with both thresholds.
    int32_t word;
    Threshold first;
    Threshold second;
};
// Each row is tested on its own, so the order of the words is free. Word 39 has two rows, which
// give it four steps at 1, 2, 5 and 10.
constexpr StatisticRow kStatisticRows[] = {
    {14, {1, 1097}, {3, 610}},   {18, {15, 1098}, {30, 611}}, {16, {15, 1099}, {30, 612}},
    {17, {5, 1100}, {10, 613}},  {15, {25, 1101}, {50, 614}}, {19, {1, 1102}, {3, 615}},
    {21, {15, 1103}, {30, 616}}, {20, {15, 1104}, {30, 617}}, {22, {15, 1105}, {30, 618}},
    {23, {15, 1106}, {30, 619}}, {24, {1, 1108}, {3, 621}},   {39, {1, 1109}, {2, 622}},
    {39, {5, 1110}, {10, 623}},
};

// The battle records that count into the event counters.
struct ModeKey {
    // The number callers pass in; it has gaps, so it cannot serve as the counter index itself.
    int32_t key;
    int32_t counter;
};
// Counters 0 to 7 belong to this table. The methods below use 8 for lobby matches, 9 for replay
// battles, 10 and 11 for lobby entries and 12 for the arcade challenge, so a new row needs an
// index outside those.
constexpr ModeKey kModeKeys[] = {{20, 0}, {21, 1}, {22, 2}, {23, 3},
                                 {25, 4}, {30, 5}, {31, 6}, {48, 7}};

// Items the arcade's first clear and its fighters' clears give.
constexpr int32_t kFirstClearItems[] = {597, UnlockData::kIconItemFirst,
                                        UnlockData::kFirstArcadeClearItem};
constexpr int32_t kClearTitleItem = 992;       // + k, fighters below 35
constexpr int32_t kTopClearTitleItem = 1027;   // + k, at difficulty 7
// A sort key of 39 gives 2532 + 468 = 3000. The item after it is the reward for the top
// difficulty.
constexpr int32_t kLaterClearTitleItem = 2532; // + 12k, fighters from 39: the titles 3000 + 12i
constexpr int32_t kTopDifficulty = 7;
constexpr int32_t kClearTimeGoal = 1200;

// Transient flags of the player record: set by the arcade and by a lobby, read by the lobbies.
constexpr uint32_t kArcadeChallengeFlag = 1u << 0;
// The flags share one word that is cleared as a whole when an entry consumes it.
constexpr uint32_t kLobbyRewardFlag = 1u << 1;

}  // namespace

// Kinds index the separate online points, grades and totals. Below 16 the listed values decide and
// the rest, such as 7, 9 or 15, fall to kind 0; from 16 upward everything is kind 2.
int32_t GetMatchKind(int32_t regulation) {
    switch (regulation) {
        case 2:
        case 3:
        case 4:
            return 1;
        case 5:
        case 6:
        case 8:
        case 10:
        case 12:
        case 14:
            return 2;
        default:
            return regulation >= 16 ? 2 : 0;
    }
}

// Without the flag, state 2 persists and any other state drops to 0. With it, states 0 and 1
// advance by how far a lies below b, state 3 returns to 0 and the remaining states stay.
int32_t NextFighterState(int32_t state, int32_t a, int32_t b, bool flag) {
    if (!flag) return state == 2 ? 2 : 0;
    if (state == 0 || state == 1) {
        // The comparison is made in 64 bits so that b - 3 and b + 2 cannot overflow. With b = 10,
        // a up to 7 jumps to state 2, 8 to 12 moves one state on, and 13 or more changes nothing.
        if (static_cast<int64_t>(a) <= static_cast<int64_t>(b) - 3) return 2;
        if (static_cast<int64_t>(a) <= static_cast<int64_t>(b) + 2) return state + 1;
        return state;
    }
    return state == 3 ? 0 : state;
}

// ---- unlock items ----

bool ProgressData::IsItemUnlocked(int32_t item) const {
    // The regular range is checked first so that unlock_ receives valid indices only; whatever is
    // neither regular nor the extension flag item is left to the extension to judge.
    if (item >= 0 && item < UnlockData::kItems) return unlock_.IsItemSet(item);
    if (item == kExtensionFlagItem) return unlock_.GetExtensionFlag().value != 0;
    return extension_.IsExtItemUnlocked(item);
}

// This is the bare write: it neither marks the data changed nor posts a message, which is left to
// the callers. An item outside the four ranges is ignored.
void ProgressData::SetUnlockFlag(int32_t item, int32_t value) {
    if (item >= 0 && item < UnlockData::kItems) {
        unlock_.SetFlag(item, static_cast<uint8_t>(value));
    } else if (item == kExtensionFlagItem) {
        // The value is narrowed to a byte, so the callers here pass 0 or 1; 256 would be stored as
        // 0.
        unlock_.GetExtensionFlag().value = static_cast<uint8_t>(value);
    } else if (item >= kLatestIconFirst && item <= kLatestIconLast) {
        extension_.SetLatestIconBit(item, value);
    } else if (item >= kLatestTitleFirst && item <= kLatestTitleLast) {
        extension_.SetLatestTitleBit(item, value);
    }
}

void ProgressData::SetItemWithCompletion(int32_t item) {
    SetUnlockFlag(item, 1);
    // The completion check is worth running only after an item of kind 8, the kind that can finish
    // the icon set.
    if (GetUnlockKind(item) != 8) return;
    // The loop stops short of the last icon item, which is the prize for holding all the others.
    // The new item must already be set at this point, or the set could never be found complete.
    for (int32_t icon = UnlockData::kIconItemFirst; icon < UnlockData::kIconItemLast; ++icon)
        if (!IsItemUnlocked(icon)) return;
    // The prize is set directly and so gets no message of its own.
    SetUnlockFlag(UnlockData::kIconItemLast, 1);
}

// The early return makes repeated calls harmless: reward code can run through its tables after
// each battle or clear, and a message is posted just when an item is newly gained. The id goes
// along with the message; most callers pass -1.
void ProgressData::Unlock(int32_t item, int32_t id) {
    if (IsItemUnlocked(item)) return;
    SetItemWithCompletion(item);
    MarkChanged();
    SaveDataController::GetInstance().PostUnlockMessage(GetUnlockKind(item), id);
}

// Locking clears this one item. A completion prize gained through it stays set, and no message is
// posted.
void ProgressData::Lock(int32_t item) {
    if (!IsItemUnlocked(item)) return;
    SetUnlockFlag(item, 0);
    MarkChanged();
}

bool ProgressData::IsTitleUnlocked(int32_t title) const {
    if (title >= kTableLimit) return extension_.IsExtTitleAvailable(title);
    const int32_t item = GetTitleUnlockItem(title);
    // A table entry of -1 means the title needs no item. Any other negative entry leaves it
    // locked, since it must not be used as an item number.
    return item == -1 || (item >= 0 && IsItemUnlocked(item));
}

bool ProgressData::IsIconUnlocked(int32_t icon) const {
    if (icon >= kLatestIconFirst) return icon <= kDefaultLatestIcon;
    // Between the table limit and the latest icons there is no item lookup: 1000 to 1015 are free
    // and the rest are locked.
    if (icon >= kTableLimit) return icon < kFreeEarlierIconEnd;
    const int32_t item = GetIconUnlockItem(icon);
    return item == -1 || (item >= 0 && IsItemUnlocked(item));
}

// New means that no seen mark is stored. Titles outside the table are reported as not new, which
// also keeps the mark index within the title block.
bool ProgressData::IsTitleNew(int32_t title) const {
    if (title >= kTableLimit) return extension_.IsExtTitleNew(title);
    if (title < 0 || title >= kTitleTableSize) return false;
    return !unlock_.IsMarkSet(UnlockData::kTitleMarkBase + title);
}

void ProgressData::MarkTitleSeen(int32_t title) {
    if (title >= kTableLimit) {
        extension_.MarkExtTitleSeen(title);
        MarkChanged();
    } else if (title >= 0 && title < kTitleTableSize) {
        unlock_.SetMark(UnlockData::kTitleMarkBase + title);
    }
}

bool ProgressData::IsIconNew(int32_t icon) const {
    if (icon >= kTableLimit) return extension_.IsExtIconNew(icon);
    if (icon < 0 || icon >= kIconTableSize) return false;
    // Icon marks share one mark array with the title marks and are kept apart by their base, so
    // the raw icon number must not be used as an index.
    return !unlock_.IsMarkSet(UnlockData::kIconMarkBase + icon);
}

void ProgressData::MarkIconSeen(int32_t icon) {
    if (icon >= kTableLimit) {
        extension_.MarkExtIconSeen(icon, 1);
        MarkChanged();
    } else if (icon >= 0 && icon < kIconTableSize) {
        unlock_.SetMark(UnlockData::kIconMarkBase + icon);
    }
}

// The selection is stored before the reward check, because the check reads the selected title and
// icon back instead of taking them as arguments.
void ProgressData::SelectTitle(int32_t title) {
    extension_.SetTitle(title);
    CheckTitleIconReward();
    MarkChanged();
}

void ProgressData::SelectIcon(int32_t icon) {
    extension_.SetIcon(icon);
    CheckTitleIconReward();
    MarkChanged();
}

void ProgressData::CheckTitleIconReward() {
    const int32_t title = GetSelectedTitle();
    const int32_t icon = GetSelectedIcon();
    // The reward needs both a title and an icon that were really chosen: 0, a negative value or
    // the latest edition's default in either place ends the check.
    if (title <= 0 || icon <= 0 || title == kDefaultLatestTitle || icon == kDefaultLatestIcon)
        return;
    Unlock(kTitleRewardItem, -1);
    Achieve(26);
}

bool ProgressData::IsBonusStageUnlocked(int stage) const {
    // Stages 0 and 1 map to items 598 and 599, the same items that a rewarded bonus score of kind
    // 0 or 1 unlocks. The stage test comes first so that other numbers cannot reach neighbouring
    // items.
    return (stage == 0 || stage == 1) && unlock_.IsItemSet(kBonusItem + stage);
}

bool ProgressData::IsBonusSwitchUnlocked() const {
    return unlock_.IsItemSet(UnlockData::kFirstArcadeClearItem);
}

// Bits 0 and 1 are kept as notices and bit 2 as the last mark, both stored as "new", hence the
// negation. Any other bit reads as unseen, and setting it does nothing.
bool ProgressData::IsBonusSeen(int bit) const {
    if (bit == 0 || bit == 1) return !unlock_.IsNoticeNew(bit);
    return bit == 2 && !unlock_.IsLastMarkNew();
}

void ProgressData::SetBonusSeen(int bit) {
    if (bit == 0 || bit == 1) unlock_.MarkNoticeSeen(bit);
    if (bit == 2) unlock_.MarkLastMarkSeen();
}

void ProgressData::MarkFirstMenuVisitA() {
    // Only the first visit sets the flag and marks the data changed; later visits leave both
    // alone.
    if (extension_.GetOneTimeFlag(0) != 0) return;
    MarkChanged();
    extension_.SetOneTimeFlag(0, 1);
}

void ProgressData::MarkFirstMenuVisitB() {
    if (extension_.GetOneTimeFlag(1) != 0) return;
    MarkChanged();
    extension_.SetOneTimeFlag(1, 1);
}

// ---- fighter use, rivals, carry, bonus scores ----

void ProgressData::CountFighterUse(int32_t fighter) {
    // An invalid fighter is rejected before its number is used to index the record words.
    if (!ValidFighter(fighter)) return;
    PlayerRecord& record = GetPlayerRecord();
    record.AddFighterWord(fighter, PlayerRecord::kUseCount, 1);
    // Later fighters have their uses counted but earn nothing here; their keys would lead into
    // items that belong to other rewards.
    if (fighter < kOriginalRoster) {
        const int32_t uses = record.GetFighterWord(fighter, PlayerRecord::kUseCount);
        const int32_t key = RosterFacts::GetSortKey(fighter);
        // The walk starts at row 1 each time instead of looking at the current use alone, so an
        // item missing from an earlier use is made up for. The loop ends at use 17 even though the
        // counter goes on.
        for (int32_t row = 1; row <= kFighterUseRows && uses >= row; ++row) {
            const int32_t item = FighterUseItem(row, key);
            if (IsItemUnlocked(item)) continue;
            SetItemWithCompletion(item);
            MarkChanged();
            // The notice names the fighter by its sort key.
            SaveDataController::GetInstance().PostUnlockMessage(GetUnlockKind(item), key);
        }
    }
    MarkChanged();
}

void ProgressData::SetRivalWin(int32_t fighter, int32_t rival) {
    if (!ValidFighter(fighter) || (rival != 0 && rival != 1)) return;
    // A win over the second rival of a fighter who has just one is credited to the first, so bit 1
    // is not set for that fighter.
    if (rival == 1 && !RosterFacts::HasSecondRival(fighter)) rival = 0;
    PlayerRecord& record = GetPlayerRecord();
    const int32_t won = record.GetFighterWord(fighter, PlayerRecord::kRivalsWon);
    // The shift binds tighter than the mask, so this tests bit 0 or 1 of the word. A win already
    // recorded does not mark the data changed.
    if ((won >> rival & 1) == 0) MarkChanged();
    record.SetFighterWord(fighter, PlayerRecord::kRivalsWon, won | (1 << rival));
    // The achievement needs both rival bits, value 3, on all of the first 35 fighters; the first
    // one lacking a bit ends the method.
    for (int32_t f = 0; f < kOriginalRoster; ++f)
        if ((record.GetFighterWord(f, PlayerRecord::kRivalsWon) & 3) != 3) return;
    Achieve(19);
}

void ProgressData::SetBestCarry(int32_t fighter, int32_t value) {
    if (!ValidFighter(fighter)) return;
    PlayerRecord& record = GetPlayerRecord();
    if (value > record.GetFighterWord(fighter, PlayerRecord::kBestCarry))
        record.SetFighterWord(fighter, PlayerRecord::kBestCarry, value);
    MarkChanged();
}

void ProgressData::RecordBonusScore(int32_t fighter, int32_t kind, int32_t score, bool reward) {
    // Only the two score kinds have a word, an item and a goal of their own: another kind would
    // reach the items and achievements after them.
    if (!ValidFighter(fighter) || (kind != 0 && kind != 1)) return;
    PlayerRecord& record = GetPlayerRecord();
    const int word = PlayerRecord::kBestScore + kind;
    // A negative score (or a best that the save data left negative) is no result to keep.
    const bool improved = score >= 0 && record.GetFighterWord(fighter, word) < score;
    if (improved) record.SetFighterWord(fighter, word, score);
    // The item depends on the caller's reward flag and the achievement on this score, so both can
    // be given without a new best.
    if (reward) Unlock(kBonusItem + kind, kind);
    AchieveWhen(Reached(24 + kind, score), 24 + kind);
    if (improved) MarkChanged();
}

// ---- arcade ----

void ProgressData::RecordArcadeClear(const ArcadeClearRecord& clear) {
    // The count is clamped to the two player slots so that a damaged record cannot send the search
    // past the array.
    const int32_t players = std::clamp(clear.players, 0, 2);
    int32_t j = -1;
    // The first local player owns the progress; with two local players, slot 1 is taken as the
    // opponent.
    for (int32_t p = 0; p < players && j < 0; ++p)
        if (clear.player[p].local != 0) j = p;
    if (j < 0 || !ValidFighter(clear.player[j].fighter)) return;
    MarkChanged();
    const int32_t c = clear.player[j].fighter;
    // Without a second player the opponent is -1, which matches none of the fighter numbers tested
    // below.
    const int32_t o = players == 2 ? clear.player[1 - j].fighter : -1;
    const int32_t d = clear.difficulty;
    const bool won = clear.winner == j;
    PlayerRecord& record = GetPlayerRecord();
    if (d > record.GetFighterWord(c, PlayerRecord::kBestDifficulty))
        record.SetFighterWord(c, PlayerRecord::kBestDifficulty, d);
    // These are offered on every clear; from the second one on, Unlock finds them set and returns.
    for (int32_t item : kFirstClearItems) Unlock(item, -1);
    const int32_t key = RosterFacts::GetSortKey(c);
    // The two title ranges leave out fighters 35 to 38, who get no title item of their own here.
    // With key 2 an earlier fighter gets 994, and 1029 as well at the top difficulty.
    if (c < kOriginalRoster) {
        Unlock(kClearTitleItem + key, -1);
        if (d == kTopDifficulty) Unlock(kTopClearTitleItem + key, -1);
    } else if (c >= 39) {
        Unlock(kLaterClearTitleItem + 12 * key, -1);
        if (d == kTopDifficulty) Unlock(kLaterClearTitleItem + 12 * key + 1, -1);
    }
    if (won && o == 17) Unlock(1062, -1);
    if (won && o == 18) Unlock(1063, -1);
    // The achievements in this block start at difficulty 3, and those further in add their own
    // conditions.
    if (d > 2) {
        Achieve(14);
        if (clear.player[j].continues == 0) {
            Achieve(16);
            // Fighters 35 to 38 map to achievements 52 to 55, and 39 to 43 on the next line to 58
            // to 62.
            if (c >= 35 && c <= 38) Achieve(52 + c - 35);
            if (c >= 39 && c <= 43) Achieve(58 + c - 39);
        }
        AchieveWhen(clear.player[j].clearTime <= kClearTimeGoal, 20);
        if (d == kTopDifficulty) {
            Achieve(17);
            AchieveWhen(won && o == 18, 18);
            AchieveWhen(won && o == 37, 50);
            AchieveWhen(won && o == 38, 51);
        }
    }
    // The weakest best difficulty among the first 35 fighters decides, so one fighter at 2 or
    // below holds the achievement back. This clear's difficulty was stored above and already
    // counts.
    int32_t lowest = kTopDifficulty;
    for (int32_t f = 0; f < kOriginalRoster; ++f)
        lowest = std::min(lowest, record.GetFighterWord(f, PlayerRecord::kBestDifficulty));
    AchieveWhen(lowest > 2, 15);
}

// ---- trials ----

void ProgressData::RecordTrialClear(int32_t fighter, int32_t trial) {
    if (!ValidFighter(fighter) || trial < 0 || trial >= kTrials) return;
    PlayerRecord& record = GetPlayerRecord();
    const int32_t bit = 1 << trial;
    // Trial set 1 is kept in a word of its own, open to later fighters too, and gives no items or
    // achievements, so the method ends here.
    if (trialSet_ == 1) {
        const int32_t mask = record.GetFighterWord(fighter, PlayerRecord::kLatestTrialWord);
        if ((mask & bit) == 0) MarkChanged();
        record.SetFighterWord(fighter, PlayerRecord::kLatestTrialWord, mask | bit);
        return;
    }
    if (fighter >= kOriginalRoster) return;
    const int32_t mask = record.GetFighterWord(fighter, PlayerRecord::kTrialMask);
    if ((mask & bit) == 0) MarkChanged();
    record.SetFighterWord(fighter, PlayerRecord::kTrialMask, mask | bit);
    const int32_t key = RosterFacts::GetSortKey(fighter);
    // The count is taken after the new bit is stored, so the trial just cleared can complete a
    // row.
    const int32_t cleared = record.CountTrials(fighter);
    for (const TrialRow& row : kTrialRows) {
        if (cleared < row.reached) break;
        Unlock(row.multiplier * key + row.base, -1);
    }
    // The cast drops the fraction: a completion of 0.099 becomes 9 percent and the row at 10 is
    // not yet reached.
    const int32_t percent = static_cast<int32_t>(record.GetTrialCompletion() * 100.0f);
    for (const Threshold& row : kTrialCompletionRows) {
        if (percent < row.reached) break;
        Unlock(row.item, -1);
    }
    int32_t sum = 0;
    bool any = false;
    bool all = true;
    // One pass gathers three results: the total cleared, whether any fighter has all 24, and
    // whether all 35 fighters do.
    for (int32_t f = 0; f < kOriginalRoster; ++f) {
        const int32_t count = record.CountTrials(f);
        sum += count;
        any = any || count == kTrials;
        all = all && count == kTrials;
    }
    AchieveWhen(Reached(21, sum), 21);
    AchieveWhen(any, 22);
    AchieveWhen(all, 23);
}

// ---- online ----

namespace {
// The walk stops at the first threshold above the total, so rows must ascend. With 25 wins the win
// table gives items 628 and 629.
void UnlockRows(ProgressData& progress, const Threshold* rows, size_t count, int32_t total) {
    for (size_t i = 0; i < count && total >= rows[i].reached; ++i) progress.Unlock(rows[i].item, -1);
}
}  // namespace

void ProgressData::RecordOnlineBattle(const OnlineBattleRecord& battle) {
    const int32_t players = std::clamp(battle.players, 0, 2);
    // Battles not flagged online leave the record untouched.
    if (battle.online != 1) return;
    int32_t j = -1;
    for (int32_t p = 0; p < players && j < 0; ++p)
        if (battle.player[p].local != 0) j = p;
    if (j < 0 || !ValidFighter(battle.player[j].fighter)) return;
    MarkChanged();
    const OnlineBattleRecord::Player& own = battle.player[j];
    const int32_t a = own.fighter;
    // A missing opponent becomes -1, which the ValidFighter checks below keep out of the pair
    // words.
    const int32_t e = players == 2 ? battle.player[1 - j].fighter : -1;
    const int32_t type = battle.matchType;
    const int32_t m = GetMatchKind(battle.regulation);
    const bool won = battle.winner == j;
    PlayerRecord& record = GetPlayerRecord();

    // Points above the limit are dropped here, and the stored points and best keep their values.
    if (own.points <= kPointsLimit) {
        SetPoints(m, own.points);
        if (own.points > GetBestPoints(m)) SetBestPoints(m, own.points);
    }
    // The fighter's points must be stored before the sum is taken, as the best total is compared
    // with a sum that includes this battle.
    SetFighterPoints(m, a, own.fighterPoints);
    if (own.fighterPoints > GetFighterBestPoints(m, a)) SetFighterBestPoints(m, a, own.fighterPoints);
    if (GetFighterPointsSum(m) > GetBestPointsTotal(m)) SetBestPointsTotal(m, GetFighterPointsSum(m));
    SetFighterGrade(m, a, own.grade);

    const int32_t favourite = UpdateFavouriteFighter(a);
    if (favourite != record.GetFavouriteFighter()) record.SetFavouriteFighter(favourite);

    record.AddFighterWord(a, PlayerRecord::kBattles, 1);
    if (won) {
        record.AddFighterWord(a, PlayerRecord::kWins, 1);
        if (type == 1 && own.streak > record.GetBestStreakType1())
            record.SetBestStreakType1(own.streak);
    }
    if (type == 0) {
        record.AddFighterWord(a, PlayerRecord::kMatchBattles, 1);
        // Each opponent has two adjacent words, battles then wins: fighter 5 uses offsets 10 and
        // 11. An opponent of -1 would write in front of the block.
        if (ValidFighter(e)) record.AddFighterWord(a, PlayerRecord::kPairWord + 2 * e, 1);
        // Any result other than a win by the local player ends both the overall streak and this
        // fighter's own.
        if (!won) {
            record.SetStreak(0);
            record.SetFighterWord(a, PlayerRecord::kMatchStreak, 0);
        } else {
            record.AddFighterWord(a, PlayerRecord::kMatchWins, 1);
            if (ValidFighter(e)) record.AddFighterWord(a, PlayerRecord::kPairWord + 2 * e + 1, 1);
            // The streak is raised before the best is compared with it, so a record-setting win
            // counts at once.
            record.SetStreak(AddClamped(record.GetStreak(), 1));
            record.AddFighterWord(a, PlayerRecord::kMatchStreak, 1);
            record.SetBestStreak(std::max(record.GetBestStreak(), record.GetStreak()));
            const int32_t streak = record.GetFighterWord(a, PlayerRecord::kMatchStreak);
            if (streak > record.GetFighterWord(a, PlayerRecord::kMatchBestStreak))
                record.SetFighterWord(a, PlayerRecord::kMatchBestStreak, streak);
        }
        SetFighterTopGrade(m, a, 0, own.topGrade[0]);
        SetFighterTopGrade(m, a, 1, own.topGrade[1]);
    }
    for (int i = 0; i < OnlineBattleRecord::kStatistics; ++i) {
        // The battle reports running values, so what it contributed is after minus before: 12
        // after 9 adds 3. The subtraction is done in 64 bits because two extreme 32-bit values can
        // differ by more than an int32_t holds.
        const int64_t difference =
            static_cast<int64_t>(own.statistics[i]) - own.statisticsBefore[i];
        const int word = PlayerRecord::kStatistics + i;
        record.SetFighterWord(a, word, AddClamped(record.GetFighterWord(a, word), difference));
        // The second set of statistics covers match type 0 alone.
        if (type != 0) continue;
        const int matchWord = PlayerRecord::kMatchStatistics + i;
        record.SetFighterWord(a, matchWord,
                              AddClamped(record.GetFighterWord(a, matchWord), difference));
    }

    // The sums are read after this battle has been added, so the battle that reaches a threshold
    // also earns its item.
    const int32_t wins = record.SumFighterCounter(PlayerRecord::kWins);
    const int32_t battles = record.SumFighterCounter(PlayerRecord::kBattles);
    UnlockRows(*this, kOnlineWinRows, std::size(kOnlineWinRows), wins);
    UnlockRows(*this, kMatchWinRows, std::size(kMatchWinRows),
               record.SumFighterCounter(PlayerRecord::kMatchWins));
    UnlockRows(*this, kOnlineBattleRows, std::size(kOnlineBattleRows), battles);
    for (const StatisticRow& row : kStatisticRows) {
        const int32_t sum = record.SumFighterCounter(row.word);
        // A row that falls short is skipped and the walk goes on, since the rows count different
        // words and do not build on each other.
        if (sum < row.first.reached) continue;
        Unlock(row.first.item, -1);
        if (sum >= row.second.reached) Unlock(row.second.item, -1);
    }
    // Three goals are tried against the total wins and three against the total battles; the
    // required number is looked up by achievement id.
    for (int32_t id = 34; id <= 36; ++id) AchieveWhen(Reached(id, wins), id);
    for (int32_t id = 37; id <= 39; ++id) AchieveWhen(Reached(id, battles), id);
    const int32_t title = GetSelectedTitle();
    const int32_t icon = GetSelectedIcon();
    AchieveWhen(title >= 1000 && icon >= 1000 && title != kDefaultLatestTitle &&
                    icon != kDefaultLatestIcon,
                57);

    if (type == 0) {
        for (int32_t id = 27; id <= 30; ++id) AchieveWhen(Reached(id, record.GetStreak()), id);
        // The fighter's best grade over the three kinds decides 31, then 32, then 33.
        auto topGrade = [this](int32_t f) {
            // Grades were updated above, so this battle's grade is included.
            return std::max({GetFighterGrade(0, f), GetFighterGrade(1, f), GetFighterGrade(2, f)});
        };
        if (topGrade(a) > 0) {
            Achieve(31);
            if (topGrade(a) > 1) {
                Achieve(32);
                bool all = true;
                // The search stops at the first of the 35 fighters whose best grade is below 2.
                for (int32_t f = 0; f < kOriginalRoster && all; ++f) all = topGrade(f) > 1;
                AchieveWhen(all, 33);
            }
        }
        AchieveWhen(won && a >= 39, 65);
        AchieveWhen(own.bonus[0] != 0 && own.bonus[1] != 0, 63);
    } else if (type == 1) {
        Achieve(43);
        if (won) {
            // For type 1 the streak comes from the battle record itself, not from the stored
            // streak, which only type 0 changes.
            AchieveWhen(Reached(44, own.streak), 44);
            AchieveWhen(Reached(45, own.streak), 45);
        }
    }
}

// Stored values are replaced where the validated ones differ, while bests are only ever raised.
// Changes are gathered in one flag so that identical data does not mark the save changed.
void ProgressData::UpdateOnlinePoints(const ValidatedPoints& validated) {
    bool changed = false;
    for (int32_t m = 0; m < ValidatedPoints::kKinds; ++m) {
        const ValidatedPoints::Kind& kind = validated.kinds[m];
        // Points above the limit are never stored, so they are no change either.
        if (kind.points <= kPointsLimit && kind.points != GetPoints(m)) {
            SetPoints(m, kind.points);
            if (kind.points > GetBestPoints(m)) SetBestPoints(m, kind.points);
            changed = true;
        }
        // The count is clamped before it decides which entries are read, so a negative or
        // oversized count cannot lead outside the array.
        const int32_t count = std::clamp(kind.count, 0, ValidatedPoints::kFighters);
        for (int32_t f = 0; f < kFighters; ++f) {
            // Fighters beyond the count are compared with a default entry, so old values do not
            // survive for fighters the data leaves out.
            const ValidatedPoints::Entry entry =
                f < count ? kind.entries[f] : ValidatedPoints::Entry{};
            // The unsigned cast turns -1 into 4294967295, so negative points fail the limit test
            // as well.
            if (static_cast<uint32_t>(entry.points) <= kPointsLimit &&
                entry.points != GetFighterPoints(m, f)) {
                SetFighterPoints(m, f, entry.points);
                if (entry.points > GetFighterBestPoints(m, f))
                    SetFighterBestPoints(m, f, entry.points);
                changed = true;
            }
            if (entry.grade != GetFighterGrade(m, f)) {
                SetFighterGrade(m, f, entry.grade);
                changed = true;
            }
            for (int which = 0; which < 2; ++which) {
                // Just the low byte is kept, and it is masked before the comparison so that 0x103
                // equals a stored 3 and is no change.
                const int32_t counter = entry.topGrade[which] & 0xFF;
                if (counter == GetFighterTopGrade(m, f, which)) continue;
                SetFighterTopGrade(m, f, which, counter);
                changed = true;
            }
        }
        // The total is taken after the fighter loop, when all of this kind's new points are in
        // place.
        const uint32_t sum = GetFighterPointsSum(m);
        if (GetBestPointsTotal(m) < sum) {
            SetBestPointsTotal(m, sum);
            changed = true;
        }
        // State 4 clears the named fighter's online state. It marks the change itself, since the
        // points may all be unchanged.
        if (kind.state == 4 && ValidFighter(kind.fighter)) {
            GetPlayerRecord().SetFighterWord(kind.fighter, PlayerRecord::kOnlineState, 0);
            MarkChanged();
        }
    }
    if (changed) MarkChanged();
}

void ProgressData::RecordLobbyMatch(bool counted, bool countEvent8, bool achievement40,
                                    int32_t a, int32_t b) {
    if (counted) {
        // Only the low bytes are compared, so 0x104 counts as 4.
        AchieveWhen((a & 0xFF) == 4 && (b & 0xFF) == 4, 64);
        GetPlayerRecord().CountEventB();
        if (countEvent8) GetPlayerRecord().AddEventCount(8, 1);
        MarkChanged();
    }
    // This achievement does not depend on the match being counted.
    AchieveWhen(achievement40, 40);
}

void ProgressData::CountOnlineEvent(bool counted) {
    if (!counted) return;
    GetPlayerRecord().CountEventA();
    MarkChanged();
}

void ProgressData::MarkArcadeChallenge() {
    PlayerRecord& record = GetPlayerRecord();
    // The flag is merged in, so a waiting lobby reward flag survives.
    record.SetTransientFlags(record.GetTransientFlags() | kArcadeChallengeFlag);
}

void ProgressData::GrantLobbyReward() {
    Unlock(620, -1);
    Unlock(1107, -1);
    PlayerRecord& record = GetPlayerRecord();
    // Unlock marks the data changed where needed; the flag itself merely waits for the next entry.
    record.SetTransientFlags(record.GetTransientFlags() | kLobbyRewardFlag);
}

void ProgressData::ConsumeEntryFlags(int32_t kind, bool counted) {
    PlayerRecord& record = GetPlayerRecord();
    const uint32_t flags = record.GetTransientFlags();
    // The flags are cleared before the counted test, so an uncounted entry uses them up too and
    // they cannot carry over to a later one.
    record.SetTransientFlags(0);
    if (!counted) return;
    int32_t counter = -1;
    // The arcade challenge takes precedence when both flags are set, so an entry adds to one
    // counter at most. Otherwise a lobby reward counts for kind 1 in counter 10 and kind 2 in
    // counter 11.
    if ((flags & kArcadeChallengeFlag) != 0)
        counter = 12;
    else if ((flags & kLobbyRewardFlag) != 0 && (kind == 1 || kind == 2))
        counter = 9 + kind;
    if (counter < 0) return;
    record.AddEventCount(counter, 1);
    MarkChanged();
}

// A key missing from the table is ignored and marks nothing changed; key 25, for example, adds to
// counter 4.
void ProgressData::AddModeCount(int32_t key, int32_t amount) {
    for (const ModeKey& mode : kModeKeys) {
        if (mode.key != key) continue;
        GetPlayerRecord().AddEventCount(mode.counter, amount);
        MarkChanged();
        return;
    }
}

void ProgressData::AddReplayBattleCount() {
    GetPlayerRecord().AddEventCount(9, 1);
    MarkChanged();
}

void ProgressData::RecordFollowSetting() {
    Achieve(56);
}

}  // namespace Prelk::Game
