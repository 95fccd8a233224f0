// The fighter table. Each row is written once, in roster order, with rivals and stages by code;
// the per-regulation record table and the index columns are derived from it at compile time.
#include "data/tables/fighter_table.h"

#include <array>
#include <initializer_list>

#include "data/tables/stage_table.h"
#include "engine/em_random.h"

namespace Prelk::Game {
namespace {

// Answers questions about fighters by row index: codes, sort keys, balance per regulation,
// costumes, boss parameters, rivals, stages and pairing ids. The rows in kRows are the single
// source. Compile-time passes check them, turn their codes into indices (kRoutes), expand them
// into records (kRecords) and point each regulation at one record (kColumns). The getters then do
// bounds-checked lookups in these constants and hand out pointers into them, so nothing is
// allocated or freed. Row order matters, since a fighter's index is its position in kRows. Only
// SelectPairingId touches outside state, the shared random generator.
constexpr int kMaxRecords = 4;  // distinct parameter records per fighter
constexpr int kMaxCostumes = 8;
constexpr int kCostumePackCostumes = 4;  // costumes that come with the costume packs
constexpr float kBossScale = 1.15f;

// Pairing ids of the rival battles (first and second rival) and of the boss battle (the other
// side's and the boss's own when the boss meets itself).
constexpr int32_t kRivalPairing[2] = {55, 58};
// Used when the opponent is kBossFighter. Together with kOwnBossPairing it keeps the two sides
// apart when that fighter meets itself: one side gets 56, the other 57.
constexpr int32_t kBossPairing = 56;
constexpr int32_t kOwnBossPairing = 57;
// A row index into kRows (the row of KAZ), not a sort key, although that row's sort key is also
// 16. Inserting or removing a row before it means changing this number too.
constexpr int32_t kBossFighter = 16;

// Vitality and stun of the regulation ids in the mask. The first entry of a row has an empty
// mask: it serves regulation 0 and every id no later entry names.
struct Balance {
    int32_t vitality;
    int32_t stun;
    // Bit n stands for regulation n, so the list {7, 9, 11, 13, 15} becomes 0xAA80. Entries a row
    // leaves out are zero-filled, and their empty mask never matches a regulation.
    uint32_t regulations;
};

constexpr Balance Base(int32_t vitality, int32_t stun) {
    return {vitality, stun, 0};
}

// Builds the mask at compile time. An id that is 0 or above 16 fails the build, through
// BalancesAreConsistent or because the shift itself is not a constant expression.
constexpr Balance In(int32_t vitality, int32_t stun, std::initializer_list<int> regulations) {
    uint32_t mask = 0;
    for (int id : regulations) mask |= 1u << id;
    return {vitality, stun, mask};
}

constexpr FighterBossParams Boss(int32_t vitality, int32_t stun) {
    return {vitality, stun, {kBossScale, kBossScale, kBossScale}};
}
// The zero vitality is the marker: kRecords turns it into a null boss pointer, so callers never
// receive these zero scales. A real boss row therefore needs a vitality other than 0.
constexpr FighterBossParams kNoBoss{0, 0, {0.0f, 0.0f, 0.0f}};

struct FighterRow {
    const char* code;
    // Differs from the row index from the twentieth row on: LOJ is at index 19 with key 25, while
    // WOJ is at index 20 with key 19. Keys must stay unique, because FindFighterBySortKey returns
    // the first match.
    int32_t sortKey;
    const char* rivals[2];  // the same code twice when the fighter has one rival
    const char* rivalStages[2];
    const char* homeStage;
    // Position 0 must hold the Base entry, as the column lookup falls back to it and starts
    // matching masks at position 1.
    Balance balances[kMaxRecords];
    int32_t costumeCount;
    // One word per costume, each 0 to 3. Rows with seven costumes leave the eighth word to be
    // zero-filled, which CostumesAreConsistent requires.
    int32_t costumeWords[kMaxCostumes];
    int32_t flags;
    FighterBossParams boss;  // vitality 0: none
};

// clang-format off
constexpr FighterRow kRows[kFighterCount] = {
    {"ZEB", 0, {"BEZ", "VAQ"}, {"JPN", "JPN"}, "JPN", {Base(1000, 1000)},
     8, {0, 0, 0, 0, 0, 0, 1, 0}, 0, kNoBoss},
    {"VAQ", 1, {"NUV", "NUV"}, {"USA", "USA"}, "USA", {Base(1000, 1000)},
     8, {0, 1, 1, 0, 1, 0, 1, 0}, 0, kNoBoss},
    {"ZOR", 2, {"TEV", "MAV"}, {"SCO", "USA"}, "CHN",
     {Base(900, 1050), In(950, 1050, {5, 6, 8, 10, 12, 14, 16})},
     8, {1, 1, 1, 1, 1, 1, 1, 1}, 1, kNoBoss},
    {"ZUM", 3, {"NAJ", "NAJ"}, {"CHN", "CHN"}, "RVR",
     {Base(1050, 1100), In(1100, 1100, {7, 9, 11, 13, 15})},
     8, {0, 0, 0, 0, 0, 0, 0, 0}, 0, kNoBoss},
    {"MUR", 4, {"NAJ", "NAJ"}, {"BRA", "BRA"}, "BRA",
     {Base(1000, 950), In(1050, 950, {7, 9, 11, 13, 15})},
     8, {0, 0, 0, 0, 0, 0, 0, 0}, 0, kNoBoss},
    {"POQ", 5, {"WIQ", "WIQ"}, {"RUS", "RUS"}, "RUS",
     {Base(1100, 1100), In(1200, 1200, {7, 9, 11, 13, 15})},
     8, {1, 1, 1, 1, 1, 1, 1, 1}, 0, kNoBoss},
    {"BIX", 6, {"WIQ", "KOJ"}, {"AFR", "BRX"}, "AFR",
     {Base(1000, 900), In(950, 900, {5, 6, 8, 10, 12, 14, 16})},
     8, {1, 1, 1, 1, 1, 1, 1, 1}, 0, kNoBoss},
    {"VUK", 7, {"NUV", "NUV"}, {"IND", "IND"}, "IND", {Base(900, 900)},
     8, {0, 0, 1, 0, 1, 0, 0, 0}, 0, kNoBoss},
    {"LOQ", 8, {"ZOR", "ZOR"}, {"CNX", "CNX"}, "USA",
     {Base(1050, 1000), In(1100, 1000, {7, 9, 11, 13, 15})},
     8, {1, 1, 1, 1, 1, 1, 1, 1}, 0, kNoBoss},
    {"SIV", 9, {"ZOR", "ZOR"}, {"SCO", "SCO"}, "SCO", {Base(1000, 900)},
     8, {1, 1, 1, 1, 1, 1, 1, 1}, 0, kNoBoss},
    {"BEZ", 10, {"ZEB", "ZEB"}, {"JPN", "JPN"}, "VNX",
     {Base(1050, 1000), In(1100, 1100, {7, 9, 11, 13, 15})},
     8, {0, 0, 0, 0, 1, 0, 1, 0}, 0, kNoBoss},
    {"KOJ", 11, {"TEV", "TEV"}, {"RUS", "RUS"}, "VCN", {Base(1000, 950)},
     8, {1, 1, 1, 1, 0, 1, 1, 1}, 0, kNoBoss},
    {"TEV", 12, {"ZOR", "DEQ"}, {"SCO", "KOR"}, "EUR", {Base(900, 950)},
     8, {1, 1, 1, 1, 1, 1, 1, 1}, 1, kNoBoss},
    {"NUV", 13, {"VAQ", "VAQ"}, {"USA", "USA"}, "USA",
     {Base(1050, 950), In(1150, 950, {7, 9, 11, 13, 15})},
     8, {1, 1, 1, 1, 1, 1, 0, 1}, 0, kNoBoss},
    {"NAJ", 14, {"POQ", "POQ"}, {"EUR", "EUR"}, "VCN", {Base(900, 1000)},
     8, {1, 1, 1, 1, 1, 0, 0, 1}, 0, kNoBoss},
    {"WIQ", 15, {"BIX", "BIX"}, {"AFR", "AFR"}, "AFR",
     {Base(1050, 1050), In(1100, 1050, {7, 9, 11, 13, 15})},
     8, {0, 3, 3, 2, 0, 1, 1, 0}, 0, kNoBoss},
    {"KAZ", 16, {"WIQ", "DEQ"}, {"SCO", "AFX"}, "LAB",
     {Base(750, 750), In(800, 900, {2, 3, 4, 5, 6, 8, 9, 10, 16}), In(850, 900, {12, 14})},
     8, {0, 1, 0, 1, 1, 1, 1, 0}, 0, Boss(1200, 1000)},
    {"SUL", 17, {"ZEB", "ZEB"}, {"VCN", "VCN"}, "JPX", {Base(850, 850)},
     8, {0, 0, 0, 0, 0, 0, 0, 0}, 0, Boss(1000, 1000)},
    {"VEP", 18, {"ZEB", "ZEB"}, {"JPN", "JPN"}, "JPX", {Base(1000, 1000)},
     8, {0, 0, 0, 0, 1, 0, 0, 0}, 0, Boss(1100, 1200)},
    {"LOJ", 25, {"NAJ", "NAJ"}, {"BLD", "BLD"}, "AFX", {Base(1100, 1100)},
     7, {1, 1, 0, 1, 1, 0, 1}, 0, kNoBoss},
    {"WOJ", 19, {"TEV", "MAV"}, {"CNX", "RUS"}, "SCO", {Base(950, 950)},
     8, {1, 1, 1, 3, 1, 1, 1, 1}, 1, kNoBoss},
    {"MIK", 20, {"WIQ", "WIQ"}, {"CHN", "CHN"}, "CHN", {Base(1000, 1050)},
     8, {1, 3, 1, 1, 1, 0, 1, 1}, 0, kNoBoss},
    {"RAQ", 26, {"NUV", "NUV"}, {"USA", "USA"}, "USA", {Base(1000, 1000)},
     7, {0, 1, 0, 0, 0, 0, 0}, 0, kNoBoss},
    {"DUV", 21, {"ZEB", "ZEB"}, {"RVR", "RVR"}, "RVR", {Base(950, 1000)},
     8, {1, 3, 1, 0, 1, 1, 1, 1}, 1, kNoBoss},
    {"TAQ", 22, {"ZEB", "ZEB"}, {"RUS", "RUS"}, "EUR", {Base(950, 1000)},
     8, {1, 1, 1, 3, 1, 1, 1, 1}, 1, kNoBoss},
    {"PEJ", 23, {"ZOR", "ZOR"}, {"CNX", "CNX"}, "CNX",
     {Base(900, 900), In(900, 950, {5, 6, 8, 10, 12, 14, 16})},
     8, {1, 1, 1, 1, 0, 1, 0, 1}, 0, kNoBoss},
    {"FIP", 24, {"DUV", "DUV"}, {"RVR", "RVR"}, "BRX",
     {Base(1000, 900), In(1000, 1000, {7, 9, 11, 13, 15})},
     8, {0, 0, 0, 0, 1, 0, 1, 0}, 0, kNoBoss},
    {"ROV", 27, {"TAQ", "TAQ"}, {"RUS", "RUS"}, "BLD", {Base(1000, 950)},
     7, {1, 1, 0, 1, 1, 0, 1}, 0, kNoBoss},
    {"PEX", 28, {"ROV", "ROV"}, {"USA", "USA"}, "BLD", {Base(1000, 1050)},
     7, {1, 3, 0, 1, 1, 1, 1}, 0, kNoBoss},
    {"TUQ", 29, {"DUV", "DUV"}, {"KOR", "KOR"}, "JPN", {Base(900, 950)},
     7, {0, 1, 3, 1, 0, 1, 1}, 1, kNoBoss},
    {"RUZ", 30, {"MIK", "MIK"}, {"IND", "IND"}, "RVR",
     {Base(950, 1050), In(1000, 1050, {2})},
     7, {0, 1, 1, 1, 0, 0, 1}, 1, kNoBoss},
    {"YOM", 31, {"LOQ", "LOQ"}, {"SCO", "SCO"}, "SCO", {Base(1050, 1050)},
     7, {1, 1, 1, 1, 1, 1, 1}, 0, kNoBoss},
    {"QOR", 32, {"BEZ", "BEZ"}, {"EUR", "EUR"}, "VIE", {Base(950, 1000)},
     7, {0, 0, 0, 1, 0, 0, 0}, 0, kNoBoss},
    {"DEQ", 33, {"ZUM", "ZUM"}, {"IND", "IND"}, "EUR", {Base(1050, 1100)},
     7, {0, 0, 1, 0, 1, 0, 0}, 0, kNoBoss},
    {"MAV", 34, {"KOJ", "KOJ"}, {"CNX", "CNX"}, "KOR", {Base(950, 950)},
     7, {0, 1, 3, 1, 0, 1, 1}, 1, kNoBoss},
    {"LUF", 35, {"ZOR", "ZOR"}, {"CHN", "CHN"}, "CNX",
     {Base(900, 1000), In(900, 950, {3, 4, 5, 6, 8, 10, 12, 14, 16})},
     7, {1, 1, 1, 0, 1, 0, 1}, 0, kNoBoss},
    {"LUB", 36, {"ZEB", "ZEB"}, {"KOR", "KOR"}, "CNX",
     {Base(900, 1000), In(900, 950, {3, 4, 5, 6, 8, 10, 12, 14, 16})},
     7, {1, 1, 1, 1, 0, 0, 1}, 0, kNoBoss},
    {"ZEK", 37, {"VEP", "VEP"}, {"JPN", "JPN"}, "JPX",
     {Base(850, 850), In(900, 900, {3, 4, 12, 14}), In(950, 900, {5, 6, 8, 10, 16})},
     7, {0, 0, 0, 0, 0, 0, 0}, 0, Boss(1000, 1000)},
    {"NOZ", 38, {"VEP", "VEP"}, {"JPN", "JPN"}, "JPX",
     {Base(950, 950), In(1000, 950, {3, 4, 6, 16})},
     7, {0, 0, 0, 0, 0, 0, 0}, 0, Boss(1100, 1100)},
    {"ZIK", 39, {"PEX", "PEX"}, {"USA", "USA"}, "JPX", {Base(1000, 950)},
     7, {1, 1, 1, 0, 1, 1, 1}, 0, kNoBoss},
    {"TOZ", 40, {"DUV", "DUV"}, {"IND", "IND"}, "JPX", {Base(950, 900)},
     7, {0, 1, 1, 0, 0, 0, 0}, 1, kNoBoss},
    {"JOV", 41, {"ZIK", "ZIK"}, {"MAD", "MAD"}, "JPX",
     {Base(1000, 950), In(950, 950, {12, 14})},
     7, {1, 1, 1, 1, 1, 1, 1}, 1, kNoBoss},
    {"KEZ", 42, {"JOV", "JOV"}, {"DET", "DET"}, "JPX", {Base(1100, 1100)},
     7, {1, 1, 1, 1, 1, 1, 1}, 0, kNoBoss},
    {"HOV", 43, {"WOJ", "WOJ"}, {"CNX", "CNX"}, "JPX", {Base(950, 950)},
     7, {1, 1, 0, 1, 1, 1, 1}, 1, kNoBoss},
};
// clang-format on

// Whole strings, byte by byte; null matches nothing.
constexpr bool SameCode(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    // The loop runs until both strings have ended. If one is shorter, its terminator differs from
    // the other's character and the comparison stops there, so neither is read past its end: "RN"
    // against "RND" fails at the third byte.
    for (; *a != '\0' || *b != '\0'; ++a, ++b)
        if (*a != *b) return false;
    return true;
}

constexpr bool IsRandomCode(const char* code) {
    return SameCode(code, "RND") || SameCode(code, "RN2");
}

// Compile-time lookups: an unknown code stops the build.
constexpr int8_t FighterAt(const char* code) {
    for (int i = 0; i < kFighterCount; ++i)
        if (SameCode(kRows[i].code, code)) return static_cast<int8_t>(i);
    // Reaching a throw during constant evaluation is a compile error, so a mistyped rival code in
    // kRows cannot get into a build. The int8_t result is wide enough for the 44 rows.
    throw "unknown fighter code in the fighter table";
}

constexpr int8_t StageAt(const char* code) {
    for (int i = 0; i < kStageCount; ++i)
        if (SameCode(kStageCodes[i], code)) return static_cast<int8_t>(i);
    throw "unknown stage code in the fighter table";
}

// The regulation masks of a row name ids 1..16 only, each at most once.
constexpr bool BalancesAreConsistent() {
    for (const FighterRow& row : kRows) {
        uint32_t seen = 0;
        for (const Balance& balance : row.balances) {
            // 0x1FFFE has bits 1 to 16 set. Bit 0 is refused because regulation 0 belongs to the
            // Base entry.
            if ((balance.regulations & ~0x1FFFEu) != 0) return false;
            // An id in two masks of the same row would make the choice of record depend on entry
            // order. The set is cleared for each row, so different fighters may name the same id.
            if ((balance.regulations & seen) != 0) return false;
            seen |= balance.regulations;
        }
    }
    return true;
}
static_assert(BalancesAreConsistent());

constexpr bool CostumesAreConsistent() {
    for (const FighterRow& row : kRows) {
        // Requiring more than four costumes keeps GetFighterStandardCostumeCount at 1 or above for
        // every fighter.
        if (row.costumeCount <= kCostumePackCostumes || row.costumeCount > kMaxCostumes)
            return false;
        for (int c = 0; c < kMaxCostumes; ++c) {
            const int32_t word = row.costumeWords[c];
            // Words in use must be 0 to 3 and words beyond the count must be 0, so a count set too
            // low for its list is caught if a dropped word is not 0.
            if (c < row.costumeCount ? word < 0 || word > 3 : word != 0) return false;
        }
    }
    return true;
}
static_assert(CostumesAreConsistent());

struct RouteIndices {
    int8_t rivals[2];
    int8_t rivalStages[2];
    int8_t homeStage;
};

// Resolves the codes once, during the build, so the rival and stage getters only index an array
// and compare no strings.
constexpr auto kRoutes = [] {
    std::array<RouteIndices, kFighterCount> out{};
    for (int i = 0; i < kFighterCount; ++i) {
        const FighterRow& row = kRows[i];
        out[i] = {{FighterAt(row.rivals[0]), FighterAt(row.rivals[1])},
                  {StageAt(row.rivalStages[0]), StageAt(row.rivalStages[1])},
                  StageAt(row.homeStage)};
    }
    return out;
}();

// The shared records: one per balance entry of a row (unused entries are never pointed to).
constexpr auto kRecords = [] {
    std::array<std::array<FighterTableEntry, kMaxRecords>, kFighterCount> out{};
    for (int i = 0; i < kFighterCount; ++i) {
        const FighterRow& row = kRows[i];
        // Points into kRows rather than copying, which works because kRows has static storage. All
        // records of a fighter share the same boss parameters and costume words; only vitality and
        // stun vary between them.
        const FighterBossParams* boss = row.boss.vitality != 0 ? &kRows[i].boss : nullptr;
        for (int k = 0; k < kMaxRecords; ++k)
            out[i][k] = {row.flags,        row.balances[k].vitality, row.balances[k].stun,
                         row.costumeCount, kRows[i].costumeWords,    boss};
    }
    return out;
}();

// The 44 x 17 table: each fighter's regulation columns point at its shared records.
constexpr auto kColumns = [] {
    std::array<std::array<const FighterTableEntry*, kRegulationCount>, kFighterCount> out{};
    for (int i = 0; i < kFighterCount; ++i) {
        for (int regulation = 0; regulation < kRegulationCount; ++regulation) {
            int record = 0;
            // Starts at 1 so that record 0 remains the default. For KAZ, regulation 9 is in the
            // second entry's mask and gives 800/900, regulation 12 is in the third's and gives
            // 850/900, and regulation 7 is in neither and stays at 750/750.
            for (int k = 1; k < kMaxRecords; ++k)
                if ((kRows[i].balances[k].regulations >> regulation) & 1u) record = k;
            out[i][regulation] = &kRecords[i][record];
        }
    }
    return out;
}();

// Unsigned, so every negative index is out of range too.
constexpr bool IsFighter(int32_t fighter) {
    return static_cast<uint32_t>(fighter) < static_cast<uint32_t>(kFighterCount);
}

// Regulation 0 stands in for all of them here, because the callers read only the costume and boss
// fields, which are equal in every record of a fighter. Null for an index out of range.
const FighterTableEntry* BaseRecord(int32_t fighter) {
    return IsFighter(fighter) ? kColumns[fighter][0] : nullptr;
}

}  // namespace

const char* GetFighterCode(int32_t fighter) {
    // Tested before the range check, so the random choice gets a code although it has no row.
    if (fighter == kRandomIndex) return "RND";
    return IsFighter(fighter) ? kRows[fighter].code : nullptr;
}

const char* GetFighterDisplayName(int32_t fighter) {
    if (fighter == kRandomIndex) return "RANDOM";
    return IsFighter(fighter) ? kRows[fighter].code : nullptr;
}

int32_t FindFighterByCode(const char* code) {
    // Both "RND" and "RN2" give kRandomIndex, so converting "RN2" to an index and back yields
    // "RND". A null code matches nothing and ends as kNoIndex.
    if (IsRandomCode(code)) return kRandomIndex;
    for (int32_t i = 0; i < kFighterCount; ++i)
        if (SameCode(kRows[i].code, code)) return i;
    return kNoIndex;
}

int32_t GetFighterSortKey(int32_t fighter) {
    return IsFighter(fighter) ? kRows[fighter].sortKey : kNoIndex;
}

// The inverse of GetFighterSortKey: key 19 gives fighter 20, key 25 gives fighter 19.
int32_t FindFighterBySortKey(int32_t key) {
    for (int32_t i = 0; i < kFighterCount; ++i)
        if (kRows[i].sortKey == key) return i;
    return kNoIndex;
}

// Regulations run from 0 to 16; anything else gives null. Several regulations may return the same
// pointer, as for ZEB, whose single balance serves all 17 columns.
const FighterTableEntry* GetFighterTableEntry(int32_t fighter, int32_t regulation) {
    if (!IsFighter(fighter)) return nullptr;
    if (static_cast<uint32_t>(regulation) >= static_cast<uint32_t>(kRegulationCount))
        return nullptr;
    return kColumns[fighter][regulation];
}

const int32_t* GetFighterCostumeFlags(int32_t fighter, int32_t costume) {
    const FighterTableEntry* record = BaseRecord(fighter);
    if (record == nullptr) return nullptr;
    // An unknown costume falls back to costume 0 instead of failing, so null here means only that
    // the fighter index is out of range.
    if (costume < 0 || costume >= record->costumeCount) costume = 0;
    return &record->costumeWords[costume];
}

const FighterBossParams* GetFighterBossParams(int32_t fighter) {
    const FighterTableEntry* record = BaseRecord(fighter);
    // Null has two causes: the index is not a fighter, or the fighter's row has no boss
    // parameters.
    return record != nullptr ? record->boss : nullptr;
}

// Gives 1 for an index that is no fighter, whereas GetFighterStandardCostumeCount gives 0 in that
// case.
int32_t GetFighterCostumeCount(int32_t fighter) {
    const FighterTableEntry* record = BaseRecord(fighter);
    return record != nullptr ? record->costumeCount : 1;
}

int32_t GetFighterStandardCostumeCount(int32_t fighter) {
    // Leaves out the costume pack share: 8 costumes give 4, 7 give 3.
    return IsFighter(fighter) ? kRows[fighter].costumeCount - kCostumePackCostumes : 0;
}

int32_t GetRivalFighter(int32_t fighter, int32_t which) {
    // The unsigned cast refuses a negative which along with those above 1. For a fighter with one
    // rival, 0 and 1 give the same answer.
    if (!IsFighter(fighter) || static_cast<uint32_t>(which) > 1u) return kNoIndex;
    return kRoutes[fighter].rivals[which];
}

int32_t GetRivalStage(int32_t fighter, int32_t which) {
    if (!IsFighter(fighter) || static_cast<uint32_t>(which) > 1u) return kNoIndex;
    return kRoutes[fighter].rivalStages[which];
}

bool HasRival(int32_t fighter) {
    return IsFighter(fighter) && kRoutes[fighter].rivals[0] != kNoIndex;
}

bool HasSecondRival(int32_t fighter) {
    // A single rival is stored twice, so equal indices mean there is no second one: false for VAQ
    // (NUV twice), true for ZOR (TEV, then MAV).
    return IsFighter(fighter) && kRoutes[fighter].rivals[0] != kRoutes[fighter].rivals[1];
}

int32_t GetFighterHomeStage(int32_t fighter) {
    return IsFighter(fighter) ? kRoutes[fighter].homeStage : kNoIndex;
}

// The kind decides which arguments count. Kind 0 uses b, kind 1 only the flag (0 gives 55, 1 gives
// 58), kind 2 b with the boss replaced by 56, and kind 3 neither. In all kinds a must be a
// fighter.
int32_t GetPairingId(int32_t a, int32_t b, int32_t kind, int32_t flag) {
    if (!IsFighter(a)) return kNoIndex;
    switch (kind) {
        case 0:
            return IsFighter(b) ? b : kNoIndex;
        case 1:
            return flag == 0 || flag == 1 ? kRivalPairing[flag] : kNoIndex;
        case 2:
            return b == kBossFighter ? kBossPairing : b;
        case 3:
            return kGeneralPairingBase;
        default:
            return kNoIndex;
    }
}

// The counterpart of GetPairingId for side a itself, which is normally its own index. With kind 2
// and fighter 16 on both sides it gives 57 while GetPairingId gives 56. Kind 3 has no own id and
// gives kNoIndex.
int32_t GetOwnPairingId(int32_t a, int32_t b, int32_t kind) {
    if (!IsFighter(a) || !IsFighter(b)) return kNoIndex;
    switch (kind) {
        case 0:
        case 1:
            return a;
        case 2:
            return a == kBossFighter && b == kBossFighter ? kOwnBossPairing : a;
        default:
            return kNoIndex;
    }
}

int32_t SelectPairingId(int32_t selection) {
    // A selection in range maps directly to its id and draws nothing from the generator. Any other
    // value, negative ones included, asks for a random pick, which advances the shared generator.
    if (selection >= 0 && selection < kGeneralPairingCount) return kGeneralPairingBase + selection;
    return kGeneralPairingBase + Eva::EmRandom::GetInstance().NextBelow(kGeneralPairingCount);
}

}  // namespace Prelk::Game
