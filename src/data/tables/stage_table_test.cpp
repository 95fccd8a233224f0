/*
 * Checks the stage, music and option lookups against literal tables of inputs and expected
 * results. The first two tests call plain lookup functions, with rows at both ends of the id
 * ranges and outside them. The fixture tests reach their settings through a global option-data
 * source, so SetUp must install it before SelectBattleBgm is called and TearDown must remove it
 * afterwards.
 */
#include "data/tables/stage_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game {
namespace {

// Building a std::string from a null pointer is undefined, so a null code becomes printable text
// and can be compared like the others.
std::string Text(const char* text) {
    return text != nullptr ? text : "(null)";
}

TEST(StageTableTest, CodesAndLookups) {
    const struct {
        int32_t stage;
        const char* code;
    } codes[] = {{0, "TRN"},    {11, "JPN"},        {22, "GAS"},       {23, "SCX"},
                 {29, "JUR"},   {-2, "RND"},        {-1, nullptr},     {30, nullptr},
                 {-3, nullptr}, {INT_MIN, nullptr}, {INT_MAX, nullptr}};
    for (const auto& c : codes) EXPECT_EQ(Text(GetStageCode(c.stage)), Text(c.code)) << c.stage;
    const struct {
        const char* code;
        int32_t stage;
    } finds[] = {{"JUR", 29},  {"TRN", 0}, {"RND", -2}, {"RN2", -2}, {"jur", -1},
                 {"JURA", -1}, {"JU", -1}, {"", -1},    {"ZEB", -1}, {nullptr, -1}};
    for (const auto& c : finds) EXPECT_EQ(FindStageByCode(c.code), c.stage) << Text(c.code);
    // The round trip also demands distinct codes: if two stages shared one, the lookup could
    // return only one of them and the other would fail.
    for (int32_t s = 0; s < kStageCount; ++s) EXPECT_EQ(FindStageByCode(GetStageCode(s)), s);
}

// The ids form blocks: 0-29 belong to stages, 30-73 to fighters 0-43 and 74-117 to the same
// fighters again, so id 117 gives 117 - 74 = 43.
TEST(StageTableTest, BattleMusicIds) {
    const struct {
        int32_t bgm;
        int32_t category, fighter, secondFighter;
    } cases[] = {
        {0, 0, -1, -1},        {29, 0, -1, -1},       {30, 1, 0, -1},    {73, 1, 43, -1},
        {74, 2, -1, 0},        {117, 2, -1, 43},      {118, 3, -1, -1},  {122, 3, -1, -1},
        {123, 4, -1, -1},      {124, 5, -1, -1},      {125, -1, -1, -1}, {-1, -1, -1, -1},
        {INT_MIN, -1, -1, -1}, {INT_MAX, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bgm);
        EXPECT_EQ(GetBgmIdCategory(c.bgm), c.category);
        EXPECT_EQ(BgmIdToFighter(c.bgm), c.fighter);
        EXPECT_EQ(SecondBgmIdToFighter(c.bgm), c.secondFighter);
    }
    const struct {
        int32_t index, stageBgm, secondBgm;
    } forward[] = {{0, 0, 74},   {29, 29, 103}, {30, -1, 104}, {43, -1, 117},
                   {44, -1, -1}, {-1, -1, -1},  {-2, -1, -1},  {INT_MIN, -1, -1}};
    for (const auto& c : forward) {
        EXPECT_EQ(StageToBgmId(c.index), c.stageBgm) << c.index;
        EXPECT_EQ(GetFighterSecondBgmId(c.index), c.secondBgm) << c.index;
    }
}

// Installs a root option-data source for one test and removes it afterwards.
class SelectBattleBgmTest : public ::testing::Test {
protected:
    void SetUp() override {
        options_.CreateSettings();
        current = &options_;
        SetRootOptionDataSource(&Source);
    }
    void TearDown() override {
        // options_ dies with the fixture, so the global source must stop handing out its address
        // first.
        SetRootOptionDataSource(nullptr);
        current = nullptr;
    }
    static OptionData* Source() { return current; }

    static inline OptionData* current = nullptr;
    OptionData options_;
};

// Toggle 0 looks only at the stage and toggle 1 only at the fighter, with no fallback: fighter 0
// gives 30 + 0 = 30, while fighter -1 gives -1 although stage 5 has music.
TEST_F(SelectBattleBgmTest, ToggleChoosesBetweenTheFighterAndTheStage) {
    const struct {
        int toggle;
        int32_t fighter, stage, bgm;
    } cases[] = {
        {0, 5, 7, 7},   {0, -1, 5, 5}, {0, 5, 30, -1},  {0, 5, -2, -1}, {0, 5, INT_MIN, -1},
        {1, -1, 5, -1}, {1, 0, 5, 30}, {1, 43, -1, 73}, {1, 44, 5, -1}, {1, -2, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toggle << " " << c.fighter << " " << c.stage);
        ASSERT_EQ(options_.GetSoundSetting()->SetParam6(c.toggle), 1);
        EXPECT_EQ(SelectBattleBgm(c.fighter, c.stage), c.bgm);
    }
}

TEST_F(SelectBattleBgmTest, NoRootSceneOrOptionsGiveNoMusic) {
    // First the source is installed but returns null, then no source is installed at all.
    current = nullptr;
    EXPECT_EQ(SelectBattleBgm(0, 5), -1);
    SetRootOptionDataSource(nullptr);
    EXPECT_EQ(SelectBattleBgm(0, 5), -1);
    EXPECT_EQ(GetRootOptionData(), nullptr);
}

}  // namespace
}  // namespace Prelk::Game
