// The trial mode's rules: its flow table, the fighter select's share of cleared trials, the
// notice of the earlier edition's trials, the slots a decided trial leaves and the trial file a
// chosen fighter asks for.
#include "scenes/offline/trial_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "engine/em_file_loader.h"
#include "scene/event_flow.h"
#include "scenes/offline/trial_file_compiler.h"
#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents {
namespace {

TEST(TrialFlowTest, EachRowLeadsWithItsFadesAndNoneEndsTheMode) {
    // Exit 0 runs the loop forward, from select to list to versus to battle and back to the list.
    // Exit 1 of the list is the single step back, to the select.
    const Testing::FlowRowCase rows[] = {
        {"TrialCharaSel", 0, "TrialMenu", "BLACK", 30.0f, "BLACK", 30.0f},
        {"TrialMenu", 0, "Versus", "BLACK", 30.0f, "BLACK", 30.0f},
        {"TrialMenu", 1, "TrialCharaSel", "BLACK", 30.0f, "BLACK", 30.0f},
        {"Versus", 0, "Battle", "BLACK", 30.0f, "BLACK", 30.0f},
        {"Battle", 0, "TrialMenu", "BLACK", 30.0f, "BLACK", 30.0f},
    };
    for (const Testing::FlowRowCase& r : rows) {
        // The checks run inside a shared helper, so the trace names the row that failed.
        SCOPED_TRACE(testing::Message() << r.from << ", " << r.exit);
        Testing::ExpectFlowRow(kTrialModeFlowTable, r);
    }
    // The flow is given back through its own Release, so the pointer carries a deleter that calls
    // it, also when an assertion ends the test early.
    std::unique_ptr<Event::EventFlow, void (*)(Event::EventFlow*)> flow(
        Event::EventFlow::Create(nullptr, -1, nullptr), [](Event::EventFlow* f) { f->Release(); });
    flow->Load(kTrialModeFlowTable);
    for (const char* scene : {"TrialCharaSel", "Battle", "Versus"})
        EXPECT_EQ(flow->Find(scene, 1), nullptr)
            << scene << ": the select's cancel leaves the mode";
}

TEST(TrialPercentageTest, TheShareIsWrittenWithTwoDecimalsAndClamped) {
    // 315 of 840 is 0.375, written "37.50 %"; 1 of 840 is 0.119 percent and rounds up to "0.12 %".
    // 900 of 840 and -3 of 840 reach the clamps, and a total of 0 must give zero instead of a
    // division by it.
    struct Case {
        int32_t cleared, total;
        const char* text;
    } const cases[] = {
        {0, 840, "0.00 %"},  {315, 840, "37.50 %"},    {840, 840, "100.00 %"},
        {1, 840, "0.12 %"},  {1056, 1056, "100.00 %"}, {900, 840, "100.00 %"},
        {-3, 840, "0.00 %"}, {5, 0, "0.00 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrialPercentageText(c.cleared, c.total), c.text) << c.cleared;
    // 35 fighters times 24 levels, then 44 times 24.
    EXPECT_EQ(TrialTotal(false), 840);
    EXPECT_EQ(TrialTotal(true), 1056);
}

TEST(TrialPercentageTest, TheClearedTrialsOfTheSetInPlayAreCounted) {
    Game::ProgressData progress;
    EXPECT_EQ(CountClearedTrials(&progress, false), 0);
    // The first and last trial of the base set, fighter 0 level 0 and fighter 34 level 23, catch a
    // loop that starts late or stops early. With fighter 40 three clears are recorded, but two
    // count.
    progress.RecordTrialClear(0, 0);
    progress.RecordTrialClear(34, 23);
    progress.RecordTrialClear(40, 5);  // beyond the base set's fighters
    EXPECT_EQ(CountClearedTrials(&progress, false), 2);
    EXPECT_EQ(CountClearedTrials(nullptr, false), 0);
}

TEST(TrialNoticeTest, TheNoticeShowsOnceAndNeverWithTheLatestSet) {
    // The first row meets all three conditions. Each of the next three breaks exactly one: already
    // shown, latest set, previous edition off.
    struct Case {
        bool previousOn, latest;
        int32_t shown;
        bool notice;
    } const cases[] = {
        {true, false, 0, true},   {true, false, 1, false}, {true, true, 0, false},
        {false, false, 0, false}, {false, true, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsTrialNotice(c.previousOn, c.latest, c.shown), c.notice)
            << c.previousOn << c.latest << c.shown;
}

TEST(TrialMovieNumberTest, NaNAndNumbersOutOfRangeAreNone) {
    // 1e12 does not fit an int32_t, so the range has to be tested before the conversion. The
    // string "7" is not parsed as a number.
    struct Case {
        GFx::Value value;
        int32_t number;
    } const cases[] = {
        {GFx::Value::Number(3.0), 3},
        {GFx::Value::Number(23.9), 23},
        {GFx::Value::Number(-1.0), -1},
        {GFx::Value::Number(std::nan("")), -1},
        {GFx::Value::Number(1e12), -1},
        {GFx::Value::Number(-5.0), -1},
        {GFx::Value::Number(std::numeric_limits<double>::infinity()), -1},
        {GFx::Value("7"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrialMovieNumber(GFx::ValueArray{c.value}, 0), c.number) << c.value.GetNumber();
    // An index past the end of the arguments reads as none as well.
    EXPECT_EQ(TrialMovieNumber(GFx::ValueArray{}, 0), -1);
}

TEST(TrialSlotsTest, ADecidedTrialLeavesTheFighterWithItsSettingAndTheDummy) {
    TrialModeData data;
    std::vector<uint8_t> bytes;
    std::string error;
    // The setting is wider than a byte on purpose: slot 0 receives only the low byte of 0x1234,
    // which is 0x34.
    ASSERT_TRUE(Game::CompileTrialFile(
        "trial a\n  setting 0x1234\n  list 0\n    step action 200\n  end\nend\n", "ZEB", &bytes,
        &error))
        << error;
    data.file.AdoptBytes(bytes, 9);
    // Bytes 7 and 8 are seeded with distinct values so that a slot rebuilt from scratch would
    // show. Byte 8 of slot 0 is left alone and keeps a new record's 14.
    data.slots[0].bytes[0] = 9;
    data.slots[0].bytes[7] = 5;
    data.slots[1].bytes[8] = 13;
    DecideTrialSlots(&data, 0);
    const std::vector<int> first(data.slots[0].bytes, data.slots[0].bytes + 9);
    const std::vector<int> second(data.slots[1].bytes, data.slots[1].bytes + 9);
    EXPECT_EQ(first, (std::vector<int>{9, 0, 0, 1, 0, 0, 0x34, 5, 14})) << "bytes 7 and 8 stay";
    EXPECT_EQ(second, (std::vector<int>{26, 1, 0, 1, 0, 0, 0, 0, 13}));
    EXPECT_EQ(data.slots[0].valid, 1);
    EXPECT_EQ(data.slots[1].valid, 1);
    EXPECT_EQ(data.level, 0);
    // A level the file does not hold: the setting is 0, the dummy still stands.
    DecideTrialSlots(&data, 7);
    // The file holds trial 0 alone. The earlier call left 0x34 here, so the 0 shows that a missing
    // trial overwrites the old setting.
    EXPECT_EQ(data.slots[0].bytes[6], 0);
    EXPECT_EQ(data.level, 7);
    EXPECT_EQ(data.slots[1].bytes[0], 26);
}

// Choosing a fighter requests a file, so the loader must be running first. The file is released
// before the loader shuts down, because data_ itself is destroyed only after TearDown.
class TrialChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { Eva::EmFileLoader::Initialize(nullptr); }
    void TearDown() override {
        data_.file.Release();
        Eva::EmFileLoader::Shutdown();
    }
    TrialModeData data_;
};

TEST_F(TrialChoiceTest, ChoosingAgainReleasesTheFirstFileBeforeTheSecondIsAskedFor) {
    // A level left from an earlier fighter, which the choice must reset to 0.
    data_.level = 5;
    ChooseTrialFighter(&data_, 3);
    EXPECT_TRUE(data_.file.IsRequested());
    EXPECT_EQ(data_.file.GetFighter(), 3);
    EXPECT_EQ(data_.level, 0);
    EXPECT_EQ(data_.slots[0].bytes[0], 3);
    EXPECT_EQ(data_.slots[0].bytes[8], 14) << "a new record";
    ChooseTrialFighter(&data_, 12);
    EXPECT_TRUE(data_.file.IsRequested()) << "the second fighter's file";
    // The request flag alone could still belong to fighter 3; the fighter number tells the two
    // files apart.
    EXPECT_EQ(data_.file.GetFighter(), 12);
    // A fighter outside the roster asks for nothing.
    ChooseTrialFighter(&data_, 44);
    // 44 is one past the last fighter. Fighter 12's file is dropped too, and -1 in the slot stands
    // for nobody.
    EXPECT_FALSE(data_.file.IsRequested());
    EXPECT_EQ(data_.slots[0].bytes[0], -1);
}

}  // namespace
}  // namespace Prelk::GameEvents
