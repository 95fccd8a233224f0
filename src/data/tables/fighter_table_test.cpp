/*
 * Checks the fighter lookups against written-out rows of expected answers, at the edges of the
 * table as well as inside it. Codes, sort keys, regulation records, costumes, boss blocks, rivals
 * and pairing ids each run through a loop over such rows, and indices that are not fighters must
 * get the documented fallback. Where a property concerns the whole table, a loop over 0..43 checks
 * it, for instance that a code or a sort key leads back to its own index. The last test reseeds
 * the shared random generator and compares it with a private one, so it changes state that
 * outlives the test.
 */
#include "data/tables/fighter_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "data/tables/stage_table.h"
#include "engine/em_random.h"

namespace Prelk::Game {
namespace {

// Building a std::string from a null pointer is undefined, so null becomes a printable word here.
// Two null answers then compare equal, and a failed expectation shows texts instead of addresses.
std::string Text(const char* text) {
    return text != nullptr ? text : "(null)";
}

// Indices that are not fighters: every lookup must answer its out-of-range value for them.
constexpr int32_t kNotFighters[] = {INT_MIN, -3, -1, 44, 45, 100, INT_MAX};

// The rows pin both ends of the index range: 43 still has a code and 44 has none. -2 is answered
// with two different texts, while its neighbour -1 gets null from both lookups.
TEST(FighterTableTest, CodesAndDisplayNames) {
    const struct {
        int32_t fighter;
        const char* code;
        const char* name;
    } cases[] = {
        {0, "ZEB", "ZEB"},      {16, "KAZ", "KAZ"},          {19, "LOJ", "LOJ"},
        {43, "HOV", "HOV"},     {-2, "RND", "RANDOM"},       {-1, nullptr, nullptr},
        {44, nullptr, nullptr}, {INT_MIN, nullptr, nullptr}, {INT_MAX, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fighter);
        EXPECT_EQ(Text(GetFighterCode(c.fighter)), Text(c.code));
        EXPECT_EQ(Text(GetFighterDisplayName(c.fighter)), Text(c.name));
    }
}

// The near misses go both ways: "ZEBX" is longer than a real code and "ZE" shorter, so a compare
// that stops at either string's end would fail. "JPN" is a stage code and must not be found among
// the fighters.
TEST(FighterTableTest, FindByCodeMatchesWholeCaseSensitiveCodes) {
    const struct {
        const char* code;
        int32_t fighter;
    } cases[] = {
        {"RND", -2},  {"RN2", -2},  {"ZEB", 0},    {"HOV", 43}, {"KAZ", 16},
        {"zeb", -1},  {"ZEBX", -1}, {"ZE", -1},    {"", -1},    {"rnd", -1},
        {"RND ", -1}, {"JPN", -1},  {nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.code));
        EXPECT_EQ(FindFighterByCode(c.code), c.fighter);
    }
    // Every code is unique, so each finds its own row.
    for (int32_t f = 0; f < kFighterCount; ++f) EXPECT_EQ(FindFighterByCode(GetFighterCode(f)), f);
}

// Index and key are easy to confuse because they agree for many fighters. Fighter 19 has key 25,
// while key 19 belongs to fighter 20, so passing one for the other yields a valid but wrong
// fighter instead of -1. The random index -2 has no key of its own and gets -1.
TEST(FighterTableTest, SortKeysAreASecondNumbering) {
    const struct {
        int32_t fighter, key;
    } keys[] = {{0, 0},   {18, 18}, {19, 25}, {20, 19}, {22, 26}, {26, 24},
                {27, 27}, {43, 43}, {44, -1}, {-1, -1}, {-2, -1}, {INT_MIN, -1}};
    for (const auto& c : keys) EXPECT_EQ(GetFighterSortKey(c.fighter), c.key) << c.fighter;
    const struct {
        int32_t key, fighter;
    } finds[] = {{25, 19}, {19, 20}, {26, 22}, {24, 26}, {0, 0}, {44, -1}, {-1, -1}};
    for (const auto& c : finds) EXPECT_EQ(FindFighterBySortKey(c.key), c.fighter) << c.key;
    std::set<int32_t> seen;
    for (int32_t f = 0; f < kFighterCount; ++f) {
        seen.insert(GetFighterSortKey(f));
        EXPECT_EQ(FindFighterBySortKey(GetFighterSortKey(f)), f);
    }
    // With no negative key among them, 44 distinct keys whose largest is 43 fill 0..43 without a
    // gap, which makes the numbering a permutation of the indices.
    EXPECT_EQ(seen.size(), 44u);
    EXPECT_EQ(*seen.rbegin(), 43);
}

// Vitality and stun of every regulation column for the rows with most exceptions.
TEST(FighterTableTest, RegulationColumnsCarryTheBalanceExceptions) {
    // The position in each array is the regulation id. Fighter 16, for example, has 750/750 in
    // regulation 0, 800/900 in regulation 2 and 850/900 in regulation 12. Those three pairs are
    // also why the next test expects three records for that fighter.
    const struct {
        int32_t fighter;
        int32_t vitality[kRegulationCount];
        int32_t stun[kRegulationCount];
    } rows[] = {
        {16,
         {750, 750, 800, 800, 800, 800, 800, 750, 800, 800, 800, 750, 850, 750, 850, 750, 800},
         {750, 750, 900, 900, 900, 900, 900, 750, 900, 900, 900, 750, 900, 750, 900, 750, 900}},
        {37,
         {850, 850, 850, 900, 900, 950, 950, 850, 950, 850, 950, 850, 900, 850, 900, 850, 950},
         {850, 850, 850, 900, 900, 900, 900, 850, 900, 850, 900, 850, 900, 850, 900, 850, 900}},
        {2,
         {900, 900, 900, 900, 900, 950, 950, 900, 950, 900, 950, 900, 950, 900, 950, 900, 950},
         {1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050,
          1050, 1050}},
        {30,
         {950, 950, 1000, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950},
         {1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050, 1050,
          1050, 1050}},
        {38,
         {950, 950, 950, 1000, 1000, 950, 1000, 950, 950, 950, 950, 950, 950, 950, 950, 950, 1000},
         {950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950}},
        {41,
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 950, 1000, 950,
          1000, 1000},
         {950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950, 950}},
        {10,
         {1050, 1050, 1050, 1050, 1050, 1050, 1050, 1100, 1050, 1100, 1050, 1100, 1050, 1100, 1050,
          1100, 1050},
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1100, 1000, 1100, 1000, 1100, 1000, 1100, 1000,
          1100, 1000}},
        {35,
         {900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900, 900},
         {1000, 1000, 1000, 950, 950, 950, 950, 1000, 950, 1000, 950, 1000, 950, 1000, 950, 1000,
          950}},
    };
    for (const auto& row : rows) {
        for (int32_t r = 0; r < kRegulationCount; ++r) {
            SCOPED_TRACE(testing::Message() << "fighter " << row.fighter << " regulation " << r);
            const FighterTableEntry* entry = GetFighterTableEntry(row.fighter, r);
            // Leaves the whole test on a missing record, because the next two lines dereference
            // the pointer.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->vitality, row.vitality[r]);
            EXPECT_EQ(entry->stun, row.stun[r]);
        }
    }
}

// Records are told apart by address, not by content: columns without an exception must return the
// very same record. A table that repeated equal records per column would pass the vitality and
// stun test but fail the count here.
TEST(FighterTableTest, ColumnsShareAtMostFourRecordsAndTheirCommonFields) {
    // Distinct records per fighter: the rows with one exception list have two, 16 and 37 three.
    const std::set<int32_t> two = {2, 3, 4, 5, 6, 8, 10, 13, 15, 25, 26, 30, 35, 36, 38, 41};
    const std::set<int32_t> three = {16, 37};
    for (int32_t f = 0; f < kFighterCount; ++f) {
        SCOPED_TRACE(f);
        const FighterTableEntry* base = GetFighterTableEntry(f, 0);
        ASSERT_NE(base, nullptr);
        std::set<const FighterTableEntry*> records;
        for (int32_t r = 0; r < kRegulationCount; ++r) {
            const FighterTableEntry* entry = GetFighterTableEntry(f, r);
            ASSERT_NE(entry, nullptr);
            records.insert(entry);
            EXPECT_EQ(entry->flags, base->flags);
            EXPECT_EQ(entry->costumeCount, base->costumeCount);
            // This and the boss check compare pointers, so the columns have to refer to the same
            // word array and the same boss block; equal copies would not do.
            EXPECT_EQ(entry->costumeWords, base->costumeWords);
            EXPECT_EQ(entry->boss, base->boss);
        }
        // A fighter in neither set must have one record for all 17 regulations, so giving another
        // fighter a balance exception means adding its index to one of the sets.
        const size_t expected = three.count(f) ? 3u : two.count(f) ? 2u : 1u;
        EXPECT_EQ(records.size(), expected);
    }
    // Regulation ids outside the 17 columns have no record (the battle then uses 1000/1000).
    for (int32_t regulation : {-1, 17, 18, INT_MIN, INT_MAX})
        EXPECT_EQ(GetFighterTableEntry(0, regulation), nullptr) << regulation;
    // Regulation 0 is a valid column, so a null answer here can come only from the fighter index.
    for (int32_t fighter : kNotFighters) EXPECT_EQ(GetFighterTableEntry(fighter, 0), nullptr);
}

// Fighters 0, 2, 15 and 21 have eight costumes here and 19, 29, 40 and 43 seven. For a costume
// outside the count the test compares addresses, so the lookup must return costume 0's own word
// and not merely an equal value.
TEST(FighterTableTest, CostumeWordsFlagsAndCounts) {
    const struct {
        int32_t fighter;
        int32_t flags;
        std::vector<int32_t> words;
    } rows[] = {
        {0, 0, {0, 0, 0, 0, 0, 0, 1, 0}},  {2, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
        {15, 0, {0, 3, 3, 2, 0, 1, 1, 0}}, {21, 0, {1, 3, 1, 1, 1, 0, 1, 1}},
        {19, 0, {1, 1, 0, 1, 1, 0, 1}},    {29, 1, {0, 1, 3, 1, 0, 1, 1}},
        {40, 1, {0, 1, 1, 0, 0, 0, 0}},    {43, 1, {1, 1, 0, 1, 1, 1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fighter);
        // The expected count is the length of the word list, which keeps the two from disagreeing
        // within a row. Eight words give 8 costumes and 4 standard ones, seven words give 7 and 3.
        const int32_t count = static_cast<int32_t>(row.words.size());
        EXPECT_EQ(GetFighterCostumeCount(row.fighter), count);
        EXPECT_EQ(GetFighterStandardCostumeCount(row.fighter), count - 4);
        EXPECT_EQ(GetFighterTableEntry(row.fighter, 0)->flags, row.flags);
        for (int32_t c = 0; c < count; ++c)
            EXPECT_EQ(*GetFighterCostumeFlags(row.fighter, c), row.words[c]) << c;
        // A costume outside the fighter's count reads costume 0.
        for (int32_t c : {count, 9, -1, INT_MIN, INT_MAX})
            EXPECT_EQ(GetFighterCostumeFlags(row.fighter, c),
                      GetFighterCostumeFlags(row.fighter, 0));
    }
    // Costume 0 of fighter 15 has the word 0 and costumes 1 and 2 have 3, so reading a
    // neighbouring word in place of the first would show.
    EXPECT_EQ(*GetFighterCostumeFlags(15, 9), 0);
    // The two counts fall back differently: the full count answers 1, but the standard count
    // answers 0 and not 1 - 4 = -3. A caller can therefore draw a costume for an unknown fighter
    // without a zero range.
    for (int32_t fighter : kNotFighters) {
        EXPECT_EQ(GetFighterCostumeFlags(fighter, 0), nullptr) << fighter;
        EXPECT_EQ(GetFighterCostumeCount(fighter), 1) << fighter;
        EXPECT_EQ(GetFighterStandardCostumeCount(fighter), 0) << fighter;
    }
    EXPECT_EQ(GetFighterCostumeCount(50), 1);
    EXPECT_EQ(GetFighterCostumeCount(-2), 1);
}

// The boss values are separate from the fighter's regulation values: fighter 16 has vitality 1200
// in its boss block but 750 in regulation 0.
TEST(FighterTableTest, BossBlocksOfFiveFighters) {
    const struct {
        int32_t fighter, vitality, stun;
    } bosses[] = {
        {16, 1200, 1000}, {17, 1000, 1000}, {18, 1100, 1200}, {37, 1000, 1000}, {38, 1100, 1100}};
    for (const auto& b : bosses) {
        SCOPED_TRACE(b.fighter);
        const FighterBossParams* boss = GetFighterBossParams(b.fighter);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->vitality, b.vitality);
        EXPECT_EQ(boss->stun, b.stun);
        // 1.15 has no exact binary form, so the compare allows the few units of rounding that
        // EXPECT_FLOAT_EQ accepts.
        for (float scale : boss->scale) EXPECT_FLOAT_EQ(scale, 1.15f);
    }
    // The five rows above were each found non-null, so a total of exactly five proves that no
    // other fighter has a block.
    int withBoss = 0;
    for (int32_t f = 0; f < kFighterCount; ++f) withBoss += GetFighterBossParams(f) != nullptr;
    EXPECT_EQ(withBoss, 5);
    EXPECT_EQ(GetFighterBossParams(0), nullptr);
    for (int32_t fighter : kNotFighters) EXPECT_EQ(GetFighterBossParams(fighter), nullptr);
}

// Rivals and stages are written as codes, so a row stays readable and also passes through the code
// lookups. An index of -1 would turn into "(null)" and fail the compare.
TEST(FighterTableTest, RivalsRivalStagesAndHomeStages) {
    const struct {
        int32_t fighter;
        const char* rivals[2];
        const char* stages[2];
        const char* home;
    } rows[] = {
        {0, {"BEZ", "VAQ"}, {"JPN", "JPN"}, "JPN"},  {1, {"NUV", "NUV"}, {"USA", "USA"}, "USA"},
        {2, {"TEV", "MAV"}, {"SCO", "USA"}, "CHN"},  {6, {"WIQ", "KOJ"}, {"AFR", "BRX"}, "AFR"},
        {16, {"WIQ", "DEQ"}, {"SCO", "AFX"}, "LAB"}, {19, {"NAJ", "NAJ"}, {"BLD", "BLD"}, "AFX"},
        {20, {"TEV", "MAV"}, {"CNX", "RUS"}, "SCO"}, {32, {"BEZ", "BEZ"}, {"EUR", "EUR"}, "VIE"},
        {41, {"ZIK", "ZIK"}, {"MAD", "MAD"}, "JPX"}, {42, {"JOV", "JOV"}, {"DET", "DET"}, "JPX"},
        {43, {"WOJ", "WOJ"}, {"CNX", "CNX"}, "JPX"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fighter);
        for (int32_t which = 0; which < 2; ++which) {
            EXPECT_EQ(Text(GetFighterCode(GetRivalFighter(row.fighter, which))), row.rivals[which]);
            EXPECT_EQ(Text(GetStageCode(GetRivalStage(row.fighter, which))), row.stages[which]);
        }
        EXPECT_EQ(Text(GetStageCode(GetFighterHomeStage(row.fighter))), row.home);
        EXPECT_TRUE(HasRival(row.fighter));
        // A fighter with one rival has it in both places, as "NUV" twice for fighter 1, and then
        // has no second rival. The stages can't decide this, since fighter 0 meets two different
        // rivals in "JPN". The std::string makes the compare look at characters rather than
        // pointers.
        EXPECT_EQ(HasSecondRival(row.fighter), std::string(row.rivals[0]) != row.rivals[1]);
    }
    for (int32_t f = 0; f < kFighterCount; ++f) EXPECT_TRUE(HasRival(f)) << f;
    // Fighter 0 is valid, so these answers depend on the range check of the rival number alone.
    for (int32_t which : {-1, 2, INT_MIN}) {
        EXPECT_EQ(GetRivalFighter(0, which), -1);
        EXPECT_EQ(GetRivalStage(0, which), -1);
    }
    for (int32_t fighter : kNotFighters) {
        SCOPED_TRACE(fighter);
        EXPECT_EQ(GetRivalFighter(fighter, 0), -1);
        EXPECT_EQ(GetRivalStage(fighter, 0), -1);
        EXPECT_EQ(GetFighterHomeStage(fighter), -1);
        EXPECT_FALSE(HasRival(fighter));
        EXPECT_FALSE(HasSecondRival(fighter));
    }
}

// Fighter 16 gets special treatment in kind 2. Against 16 the pairing is 56, and 16 against itself
// also has the own id 57, but 16 against 7 gets the ordinary ids 7 and 16. For a rival battle,
// flag 2 yields no pairing while the own id stays 3, because that lookup takes no flag. A general
// pairing starts at 44 and has no own id.
TEST(FighterTableTest, PairingIds) {
    const struct {
        int32_t a, b, kind, flag;
        int32_t pairing, own;
    } cases[] = {
        {3, 7, 0, 0, 7, 3},    {3, 44, 0, 0, -1, -1},  {3, -1, 0, 0, -1, -1},
        {3, 7, 1, 0, 55, 3},   {3, 7, 1, 1, 58, 3},    {3, 7, 1, 2, -1, 3},
        {3, 16, 2, 0, 56, 3},  {16, 16, 2, 0, 56, 57}, {16, 7, 2, 0, 7, 16},
        {3, 7, 3, 0, 44, -1},  {3, 7, 4, 0, -1, -1},   {3, 7, -1, 0, -1, -1},
        {44, 7, 0, 0, -1, -1}, {-2, 7, 3, 0, -1, -1},  {INT_MIN, 7, 1, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " kind " << c.kind);
        EXPECT_EQ(GetPairingId(c.a, c.b, c.kind, c.flag), c.pairing);
        EXPECT_EQ(GetOwnPairingId(c.a, c.b, c.kind), c.own);
    }
}

// Selection 10 gives 54, the last general id, and 11 is the first value that draws instead. The
// shared generator must be seeded before each draw, as its state is left over from whatever ran
// earlier.
TEST(FighterTableTest, SelectPairingIdDrawsAGeneralIdOutsideTheSelections) {
    Eva::EmRandom& shared = Eva::EmRandom::GetInstance();
    shared.SetSeed(0);
    for (int32_t s = 0; s <= 10; ++s) EXPECT_EQ(SelectPairingId(s), 44 + s);
    EXPECT_EQ(shared.GetSeed(), 0u);  // a made selection draws nothing
    for (uint32_t seed : {0u, 1u, 77u, 0xFFFFFFFFu}) {
        for (int32_t selection : {11, -1, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << seed << " " << selection);
            shared.SetSeed(seed);
            // A second generator with the same seed predicts the draw without touching the shared
            // one.
            Eva::EmRandom expected(seed);
            const int32_t id = SelectPairingId(selection);
            EXPECT_EQ(id, 44 + expected.NextBelow(11));
            EXPECT_GE(id, 44);
            EXPECT_LE(id, 54);
            // Equal seeds afterwards show that both generators advanced alike; an additional draw
            // inside the lookup could return a right id and still shift every later choice.
            EXPECT_EQ(shared.GetSeed(), expected.GetSeed());
        }
    }
}

}  // namespace
}  // namespace Prelk::Game
