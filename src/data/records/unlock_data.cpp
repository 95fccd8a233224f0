// The unlock data, its item kinds and the title and icon tables.
#include "data/records/unlock_data.h"

#include <array>

#include "data/records/roster_facts.h"

namespace Prelk::Game {

namespace {

// Fighters run from 0 to 43, and only 0 to 34 have items to earn. With sort keys 0 to 34 the
// colour items end at 8 x 34 + 8 = 280 and the appeal items run from 281 to 595, the same bounds
// GetUnlockKind uses.
constexpr int32_t kLastFighter = 43;
constexpr int32_t kOriginalRoster = 35;
constexpr int32_t kColorItemsPerFighter = 8;
constexpr int32_t kAppealItemBase = 280;
constexpr int32_t kAppealItemsPerFighter = 9;
// Completion counts titles 1..614 and icons 1..299.
constexpr int32_t kCountedTitles = 614;
// Titles 615 to 644 have items too but stay out of the completion share.
constexpr int32_t kCountedIcons = 299;

// A run of table ids: each id of it waits for `base` + `step` x id (step 0: one item for all).
struct Run {
    // Both ends belong to the run.
    int16_t first;
    int16_t last;
    int16_t base;
    int16_t step;
};

// Title 1 waits for item 599 + 1 = 600 and title 182 for 460 + 182 = 642, while titles 69 to 78
// all wait for 630. Neighbouring runs can meet on one item: title 25 gives 624, as do titles 26 to
// 30.
constexpr Run kTitleRuns[] = {
    {0, 0, -1, 0},       {1, 25, 599, 1},     {26, 30, 624, 0},    {31, 36, 625, 0},
    {37, 42, 626, 0},    {43, 48, 627, 0},    {49, 58, 628, 0},    {59, 68, 629, 0},
    {69, 78, 630, 0},    {79, 88, 631, 0},    {89, 98, 632, 0},    {99, 108, 633, 0},
    {109, 118, 634, 0},  {119, 128, 635, 0},  {129, 138, 636, 0},  {139, 148, 637, 0},
    {149, 159, 638, 0},  {160, 164, 639, 0},  {165, 176, 640, 0},  {177, 181, 641, 0},
    {182, 604, 460, 1},  {605, 608, 1064, 0}, {609, 614, 1065, 0}, {615, 644, 451, 1},
};

// Icons 1 to 10 share item 1096; icon 11 waits for 1086 + 11 = 1097 and icon 165 for 1251, which
// icons 166 to 174 wait for as well.
constexpr Run kIconRuns[] = {
    {0, 0, -1, 0},       {1, 10, 1096, 0},    {11, 165, 1086, 1},  {166, 174, 1251, 0},
    {175, 184, 1252, 0}, {185, 194, 1253, 0}, {195, 204, 1254, 0}, {205, 214, 1255, 0},
    {215, 226, 1256, 0}, {227, 238, 1257, 0}, {239, 250, 1258, 0}, {251, 262, 1259, 0},
    {263, 274, 1260, 0}, {275, 286, 1261, 0}, {287, 298, 1262, 0}, {299, 299, 1263, 0},
};

// Both tables are constexpr, so this runs while compiling: a throw that is reached, or a write
// past the end of the table, stops the build instead of failing at run time.
template <size_t N, size_t R>
constexpr std::array<int16_t, N> BuildTable(const Run (&runs)[R]) {
    std::array<int16_t, N> table{};
    size_t next = 0;
    for (const Run& run : runs) {
        // The runs cover every id once, in order.
        if (run.first != static_cast<int16_t>(next)) throw "the runs leave a gap";
        for (int id = run.first; id <= run.last; ++id)
            table[next++] = static_cast<int16_t>(run.base + run.step * id);
    }
    if (next != N) throw "the runs do not reach the end of the table";
    return table;
}

constexpr std::array<int16_t, kTitleTableSize> kTitleTable =
    BuildTable<kTitleTableSize>(kTitleRuns);
constexpr std::array<int16_t, kIconTableSize> kIconTable = BuildTable<kIconTableSize>(kIconRuns);

// Completion as a single-precision share: exactly 0 without any and 1 with all.
float Share(int32_t count, int32_t total) {
    // The two ends return early because multiplying by a rounded reciprocal need not give exactly
    // 1 for a full count.
    if (count <= 0) return 0.0f;
    if (count >= total) return 1.0f;
    return static_cast<float>(count) * (1.0f / static_cast<float>(total));
}

}  // namespace

int32_t GetUnlockKind(int32_t item) {
    struct Range {
        int32_t first, last, kind;
    };
    static constexpr Range kRanges[] = {
        {0, 0, 0},       {1, 280, 1},       {281, 595, 2},      {596, 596, 3},
        {597, 597, 4},   {598, 599, 5},     {1264, 1264, 6},    {600, 1095, 7},
        {1096, 1263, 8}, {2000, 2063, 10},  {3000, 3060, 11},
    };
    // The ranges do not overlap, so their order does not matter; items in the gaps, such as 1265
    // or 2064, get -1.
    for (const Range& r : kRanges)
        if (item >= r.first && item <= r.last) return r.kind;
    return -1;
}

int32_t GetTitleUnlockItem(int32_t title) {
    return title >= 0 && title < kTitleTableSize ? kTitleTable[static_cast<size_t>(title)] : -2;
}

int32_t GetIconUnlockItem(int32_t icon) {
    return icon >= 0 && icon < kIconTableSize ? kIconTable[static_cast<size_t>(icon)] : -2;
}

int UnlockData::Serialize(Cmn::Serializer& writer) const {
    return writer.WriteBytes(flags_, kItems) && writer.WriteBytes(marks_, kMarks) ? 1 : 0;
}

// Flags are read straight into place, so if only the marks fail the new flags remain. The
// extension flag is not touched.
int UnlockData::Deserialize(Cmn::Deserializer& reader) {
    return reader.ReadBytes(flags_, kItems) && reader.ReadBytes(marks_, kMarks) ? 1 : 0;
}

void UnlockData::Reset() {
    for (uint8_t& flag : flags_) flag = 0;
    for (uint8_t& mark : marks_) mark = 0;
    // Title 0 and icon 0 wait for no item (-1 in the tables), so they are available from the start
    // and must not show as new.
    marks_[kTitleMarkBase] = 1;
    marks_[kIconMarkBase] = 1;
    extension_.value = 0;
}

// Slots 2 to 9 map to items 8k + 1 to 8k + 8: with sort key 3, slot 2 is item 25 and slot 9 is
// item 32.
bool UnlockData::IsColorUnlocked(int32_t fighter, int32_t slot) const {
    if (fighter < 0 || fighter > kLastFighter || slot < 0 || slot > 11) return false;
    if (fighter >= kOriginalRoster || slot < 2 || slot > 9) return true;
    return IsItemSet(kColorItemsPerFighter * RosterFacts::GetSortKey(fighter) + slot - 1);
}

// With sort key 3, appeal 9 is item 280 + 27 + 9 = 316.
bool UnlockData::IsAppealUnlocked(int32_t fighter, int32_t slot) const {
    if (fighter < 0 || fighter > kLastFighter || slot < 0 || slot > 9) return false;
    if (fighter >= kOriginalRoster || slot == 0) return true;
    return IsItemSet(kAppealItemBase + kAppealItemsPerFighter * RosterFacts::GetSortKey(fighter) +
                     slot);
}

// Counts ids, not items, so setting item 630 adds ten titles at once. Id 0 is left out because it
// is always available, and an id outside the table gives -2, which IsItemSet answers with false.
int32_t UnlockData::CountAvailable(int32_t (*item)(int32_t), int32_t last) const {
    int32_t count = 0;
    for (int32_t id = 1; id <= last; ++id) {
        const int32_t needed = item(id);
        if (needed == -1 || IsItemSet(needed)) ++count;
    }
    return count;
}

float UnlockData::GetTitleCompletion() const {
    return Share(CountAvailable(&GetTitleUnlockItem, kCountedTitles), kCountedTitles);
}

float UnlockData::GetIconCompletion() const {
    return Share(CountAvailable(&GetIconUnlockItem, kCountedIcons), kCountedIcons);
}

}  // namespace Prelk::Game
