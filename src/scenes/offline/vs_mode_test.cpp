#include "scenes/offline/vs_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "input/pad_world_test_support.h"
#include "scene/event_flow.h"
#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::VsModeTest;

// ---- flow tables ----

struct FlowRow {
    const char* table;
    Testing::FlowRowCase row;
};

void PrintTo(const FlowRow& r, std::ostream* out) {
    *out << r.row.from << ", " << r.row.exit;
}

class VsFlowTest : public ::testing::TestWithParam<FlowRow> {};

TEST_P(VsFlowTest, EachRowLeadsWithItsFades) {
    const FlowRow& r = GetParam();
    Testing::ExpectFlowRow(std::string(r.table) == "mode" ? kVsModeFlowTable : kVsPreBattleFlowTable,
                           r.row);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VsFlowTest,
    ::testing::Values(
        FlowRow{"mode", {"PreBattle", 0, "Battle", "BLACK", 30.0f, "NOP", 1.0f}},
        FlowRow{"mode", {"PreBattle", 1, "End", "", 0.0f, "", 0.0f}},
        FlowRow{"mode", {"Battle", 0, "PreBattle", "BLACK", 60.0f, "BLACK", 60.0f}},
        FlowRow{"mode", {"Battle", 1, "END", "", 0.0f, "", 0.0f}},
        FlowRow{"pre", {"CharaSelect", 0, "StageSelect", "NOP", 1.0f, "WHITE", 60.0f}},
        FlowRow{"pre", {"CharaSelect", 1, "END", "", 0.0f, "", 0.0f}},
        FlowRow{"pre", {"StageSelect", 0, "VersusFromChr", "NOP", 1.0f, "NOP", 1.0f}},
        FlowRow{"pre", {"VersusFromChr", 0, "END", "BLACK", 1.0f, "NOP", 1.0f}}));

// ---- the character select's settings and the selections it writes ----

struct FlagsCase {
    int32_t kind;
    int previous;
    int latest;
    uint32_t flags;
};

void PrintTo(const FlagsCase& c, std::ostream* out) {
    *out << "kind " << c.kind << " previous " << c.previous << " latest " << c.latest;
}

class VsCharaSelectFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(VsCharaSelectFlagsTest, EditionsOffMaskTheirFightersAndOnePadChoosesAgainstTheComputer) {
    const FlagsCase& c = GetParam();
    Event::EventCreateParam param;
    param.name = "VSMode";
    VsMode mode(&param);
    CharaSelect::SelectInfo info;
    FillCharaSelectInfo(&info, mode, c.kind, c.previous, c.latest, 13);
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(info.player[0].regulation, 13);
    EXPECT_EQ(info.player[1].regulation, 13);
}

INSTANTIATE_TEST_SUITE_P(Rows, VsCharaSelectFlagsTest,
                         ::testing::Values(FlagsCase{0, 1, 1, 0xB803}, FlagsCase{1, 1, 1, 0xB807},
                                           FlagsCase{2, 1, 1, 0xB807},
                                           FlagsCase{0, 0, 1, 0x2B803},
                                           FlagsCase{0, 1, 0, 0x4B803},
                                           FlagsCase{1, 0, 0, 0x6B807}));

TEST(VsSelection, TheSelectsRecordBecomesTheModesNineBytes) {
    CharaSelect::PlayerSelection record;
    CharaSelect::SetCode(record.fighterCode, Game::GetFighterCode(12));
    CharaSelect::SetCode(record.cursorCode, "RND");
    record.costume = 3;
    record.colour = 5;
    record.appeal = 6;
    record.comment = 7;
    record.superMove = 1;
    record.handicap = 2;
    record.regulation = 13;
    PlayerSelection selection;
    selection.bytes[3] = 9;
    WriteSelection(record, &selection);
    const int8_t expected[9] = {12, 3, 5, 9, 6, 7, 1, 2, 13};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(selection.bytes[i], expected[i]) << "byte " << i;
    EXPECT_EQ(selection.cursorFighter, -2);
    EXPECT_EQ(selection.valid, 1);
}

TEST(VsSelection, ACodeNamingNoRosterFighterIsKeptAsFighterZero) {
    for (const char* code : {"XYZ", "RND", ""}) {
        CharaSelect::PlayerSelection record;
        CharaSelect::SetCode(record.fighterCode, code);
        PlayerSelection selection;
        WriteSelection(record, &selection);
        EXPECT_EQ(selection.bytes[0], 0) << code;
    }
}

TEST(VsSelection, TheStageSelectTakesPlayerTwosInputOnlyWhenPlayerOneGivesNone) {
    // Buttons from the new presses, directions from the repeats, each from player 1 first.
    EXPECT_EQ(StageSelectInputWord(0x40, 0x80, 0x1, 0x2), 0x41u);
    EXPECT_EQ(StageSelectInputWord(0, 0x80, 0, 0x2), 0x82u);
    EXPECT_EQ(StageSelectInputWord(0x1000, 0, 0, 0), 0x0u);  // START is outside the buttons
    EXPECT_EQ(StageSelectInputWord(0x47, 0, 0x30, 0), 0x40u);
}

// ---- the scenes ----

TEST_F(VsModeTest, TheModeStartsOnTheCharacterSelectWithTheStageSelectPrepared) {
    StartMode();
    EXPECT_EQ(Deepest(), "CharaSelect");
    const VsCharaSelect* select = Current<VsCharaSelect>();
    ASSERT_NE(select, nullptr);
    // Kind 1: one pad chooses both sides.
    EXPECT_EQ(select->GetSelectInfo().flags, 0xB807u);
    EXPECT_STREQ(select->GetSelectInfo().player[0].fighterCode, "MAV");
    EXPECT_STREQ(select->GetSelectInfo().player[1].fighterCode, "DEQ");
}

TEST_F(VsModeTest, ACancelledFirstSelectReturnsToTheMenuWithNoBattleBehind) {
    Pad::System::GetInstance()->SetDeviceMode(1);
    StartMode();
    // Backing out of the grid asks whether to leave; yes leaves.
    Press(Pad::B);
    Frame();
    Press(0);
    AnswerDialog(true);
    std::vector<std::string> seen;
    for (int i = 0; i < 100 && Arrivals().empty(); ++i) {
        Frame();
        seen.push_back(Deepest());
    }
    ASSERT_EQ(Arrivals().size(), 1u);
    EXPECT_EQ(Arrivals()[0].name, "MainMenu");
    for (int i = 0; i < 50 && VsMode::GetActive() != nullptr; ++i) Frame();
    EXPECT_EQ(VsMode::GetActive(), nullptr);
    // The prepared stage select never ran and no battle was set up.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "StageSelect"), 0);
    EXPECT_EQ(battle_.setups, 0);
    // Nothing was confirmed: the devices stay bound.
    EXPECT_EQ(Pad::System::GetInstance()->GetDeviceMode(), 1);
}

TEST_F(VsModeTest, AConfirmedSelectReleasesTheBoundDevices) {
    Pad::System::GetInstance()->SetDeviceMode(1);
    StartMode();
    EXPECT_EQ(Pad::System::GetInstance()->GetDeviceMode(), 1);
    Press(Pad::A);
    ASSERT_TRUE(UpdateUntil("StageSelect"));
    Press(0);
    EXPECT_EQ(Pad::System::GetInstance()->GetDeviceMode(), 0);
}

TEST_F(VsModeTest, TheSelectionsReachTheModeAndTheStageIsDrawnForTheRandomCell) {
    RunToBattle();
    const VsMode* mode = Mode();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetPlayerStatus(0).selection.bytes[0], 34);
    EXPECT_EQ(mode->GetPlayerStatus(1).selection.bytes[0], 33);
    EXPECT_EQ(mode->GetPlayerStatus(0).selection.valid, 1);
    // The random cell was chosen: a real stage is fought on, and the next select starts on
    // the random cell again.
    EXPECT_GE(Game::FindStageByCode(mode->GetStageCode()), 0);
    EXPECT_EQ(mode->GetStageCursor(), -2);
    EXPECT_EQ(battle_.setup.Block.Stage, Game::FindStageByCode(mode->GetStageCode()));
    // Player 1's fighter was counted as used.
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(34, Game::PlayerRecord::kUseCount), 1);
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(33, Game::PlayerRecord::kUseCount), 0);
}

TEST_F(VsModeTest, TwoComputersCountNoFighterUse) {
    progress_.SetVersusKind(2);
    RunToBattle();
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(34, Game::PlayerRecord::kUseCount), 0);
    EXPECT_EQ(battle_.setup.Players[0].ControlKind, 2);
}

TEST_F(VsModeTest, TheVersusScreenGetsBothPlayersAndTheStage) {
    StartMode();
    Press(Pad::A);
    ASSERT_TRUE(UpdateUntil("VersusFromChr"));
    Press(0);
    const VsVersus* versus = Current<VsVersus>();
    ASSERT_NE(versus, nullptr);
    const Versus::MatchInfo& info = versus->GetControl()->GetMatchInfo();
    EXPECT_STREQ(info.player[0].fighterCode, "MAV");
    EXPECT_STREQ(info.player[1].fighterCode, "DEQ");
    EXPECT_STREQ(info.stageCode, Mode()->GetStageCode());
    // Both editions on, version choice on.
    EXPECT_EQ(info.extraFlags, 0x1400u | 0x2000u | 0x4000u);
    EXPECT_EQ(info.settings[1], 1);
}

// The option data's edition flag byte, and the versus screen's flags (previous edition 0x1400;
// latest 0x2000 with the version choice 0x4000, which only the latest edition offers).
struct EditionCase {
    uint8_t flagByte;
    uint32_t shown;
};

Game::OptionData*& EditionOptions() {
    static Game::OptionData* options = nullptr;
    return options;
}

class VsVersusEditionsTest : public Testing::VsModeTest,
                             public ::testing::WithParamInterface<EditionCase> {
protected:
    void SetUp() override {
        Testing::VsModeTest::SetUp();
        ASSERT_EQ(options_.CreateSettings(), 1);
        Game::OptionDLC2Setting flags;
        flags.SetFlagByte(GetParam().flagByte);
        ASSERT_EQ(options_.SetEditionFlags(flags), 1);
        EditionOptions() = &options_;
        Game::SetRootOptionDataSource([] { return EditionOptions(); });
    }
    void TearDown() override {
        Game::SetRootOptionDataSource(nullptr);
        EditionOptions() = nullptr;
        Testing::VsModeTest::TearDown();
    }
    Game::OptionData options_;
};

TEST_P(VsVersusEditionsTest, TheVersusScreenShowsTheEditionsThatAreOn) {
    const VsVersus* versus = RunToVersusScreen();
    ASSERT_NE(versus, nullptr);
    EXPECT_EQ(versus->GetControl()->GetMatchInfo().extraFlags, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Editions, VsVersusEditionsTest,
                         ::testing::Values(EditionCase{0, 0x1400u | 0x2000u | 0x4000u},
                                           EditionCase{8, 0x1400u}, EditionCase{12, 0u}),
                         [](const ::testing::TestParamInfo<EditionCase>& info) {
                             return "FlagByte" + std::to_string(info.param.flagByte);
                         });

// XInput's device bits of the buttons the players press.
constexpr uint32_t kPadBitStart = 1u << 9;
constexpr uint32_t kPadBitA = 1u << 18;
constexpr uint32_t kPadBitX = 1u << 19;

// The game's pad system over its devices, with pads 0 and 1 pressed as the harness presses
// them; taken down after the test.
class VsJoinTest : public Testing::VsModeTest {
protected:
    void SetUp() override {
        Testing::VsModeTest::SetUp();
        injected_.injecting = true;
        Pad::System* pads = Pad::System::GetInstance();
        pads->SetTestInput(&injected_);
        pads->Initialize();
    }
    void TearDown() override {
        Pad::System* pads = Pad::System::GetInstance();
        pads->Finalize();
        pads->SetTestInput(nullptr);
        Testing::VsModeTest::TearDown();
    }
    // Device bits newly pressed on a pad until the next call.
    void PressPad(int pad, uint32_t bits) {
        injected_.words[pad][Pad::kTestPadPressed] = bits;
        injected_.words[pad][Pad::kTestPadHeld] = bits;
    }

    Prelk::Testing::FakeTestInput injected_;
};

TEST_F(VsJoinTest, TwoPlayersJoinInTurnEachOnTheDeviceThatClaimedTheSide) {
    progress_.SetVersusKind(0);
    StartMode();
    VsCharaSelect* select = Current<VsCharaSelect>();
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetJoinState(), 0);
    Pad::System* pads = Pad::System::GetInstance();
    EXPECT_EQ(pads->GetJoined(0), Pad::kNotJoined);
    EXPECT_EQ(pads->GetJoined(1), Pad::kNotJoined);
    EXPECT_FALSE(select->GetControl()->IsPlayerActive(0));
    EXPECT_FALSE(select->GetControl()->IsPlayerActive(1));
    // A press outside the join buttons joins nobody (nor reaches the grid: nobody has joined).
    PressPad(0, kPadBitX);
    Frame();
    EXPECT_EQ(select->GetJoinState(), 0);
    // START on the first pad claims player 1's side for that pad; the press does not also
    // choose.
    PressPad(0, kPadBitStart);
    Frame();
    EXPECT_EQ(select->GetJoinState(), 1);
    EXPECT_TRUE(select->GetControl()->IsPlayerActive(0));
    EXPECT_FALSE(select->GetControl()->IsPlayerActive(1));
    EXPECT_EQ(pads->GetJoined(0), 0);
    EXPECT_EQ(pads->GetDevice(0), 0);
    EXPECT_EQ(pads->GetDeviceKind(0), Pad::kPadKindXInput);
    EXPECT_EQ(pads->GetJoined(1), Pad::kNotJoined);
    EXPECT_EQ(select->GetControl()->GetState(), CharaSelect::kStateSelecting);
    // The same pad pressing again cannot claim the other side too.
    PressPad(0, kPadBitStart | kPadBitA);
    Frame();
    Frame();
    EXPECT_EQ(select->GetJoinState(), 1);
    EXPECT_EQ(pads->GetJoined(1), Pad::kNotJoined);
    PressPad(0, 0);
    // The decide button (0x40 of 0x1040) on the second pad claims player 2's.
    PressPad(1, kPadBitA);
    Frame();
    PressPad(1, 0);
    EXPECT_EQ(select->GetJoinState(), 2);
    EXPECT_TRUE(select->GetControl()->IsPlayerActive(1));
    EXPECT_EQ(pads->GetJoined(1), 1);
    EXPECT_EQ(pads->GetDevice(1), 1);
    EXPECT_EQ(pads->GetDevice(0), 0);
    EXPECT_EQ(select->GetControl()->GetState(), CharaSelect::kStateSelecting);
    // Now each player decides their own side.
    Press(Pad::A);
    ASSERT_TRUE(UpdateUntil("StageSelect"));
    Press(0);
}

TEST_F(VsModeTest, ASecondVisitStartsOnTheFightersAndTheStageChosenBefore) {
    RunToBattle();
    VsMode* mode = Mode();
    // As the battle's "back to character select" leaves it.
    mode->GetPlayerStatus(0).selection.cursorFighter = 7;
    mode->SetStageCursor(Game::FindStageByCode("KOR"));
    mode->GetPlayerStatus(1).selection.bytes[7] = 3;
    battle_.EndBattle(0, 4);
    ASSERT_TRUE(UpdateUntil("CharaSelect"));
    const VsCharaSelect* select = Current<VsCharaSelect>();
    EXPECT_STREQ(select->GetSelectInfo().player[0].fighterCode, Game::GetFighterCode(7));
    EXPECT_STREQ(select->GetSelectInfo().player[1].fighterCode, "DEQ");
    EXPECT_EQ(select->GetSelectInfo().player[1].handicap, 3);
    Press(Pad::A);
    for (int i = 0; i < 400 && Deepest() != "StageSelect"; ++i) Frame();
    Press(0);
    ASSERT_EQ(Deepest(), "StageSelect");
    EXPECT_STREQ(Current<VsStageSelect>()->GetSelectInfo().cellCode, "KOR");
}

TEST_F(VsModeTest, TheBattleReadsTheBattleKeysFromItsStartUntilItLeaves) {
    Pad::System* pads = Pad::System::GetInstance();
    pads->SetMenuMode(1);  // as the pad system starts
    ASSERT_NE(RunToVersusScreen(), nullptr);
    // The battle loading behind the versus screen leaves the menus their keys.
    EXPECT_NE(pads->IsMenuMode(), 0);
    ASSERT_TRUE(UpdateUntil("Battle"));
    EXPECT_EQ(pads->IsMenuMode(), 0);
    // Back to the character select: the menu keys again.
    battle_.EndBattle(0, 4);
    ASSERT_TRUE(UpdateUntil("CharaSelect"));
    EXPECT_NE(pads->IsMenuMode(), 0);
}

TEST_F(VsModeTest, OnlyTheModesOwnPairsEndIt) {
    StartMode();
    VsMode* mode = Mode();
    ASSERT_NE(mode, nullptr);
    // Other kinds and other pairs change nothing.
    mode->OnNotify(Event::kEventNotifyStarted, "PreBattle", "VSMode", 0, 0);
    mode->OnNotify(Event::kEventNotifySignal, "PreBattle", "VSMode", 2, 0);
    mode->OnNotify(Event::kEventNotifySignal, "PreBattle", "VSMode", 0, 1);
    // (1, 0) asks for exit 1, which has no row: the mode goes on.
    mode->OnNotify(Event::kEventNotifySignal, "PreBattle", "VSMode", 1, 0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(Arrivals().empty());
    EXPECT_EQ(VsMode::GetActive(), mode);
    mode->OnNotify(Event::kEventNotifySignal, "Battle", "VSMode", 0, 0);
    for (int i = 0; i < 50 && Arrivals().empty(); ++i) Frame();
    ASSERT_EQ(Arrivals().size(), 1u);
    EXPECT_EQ(Arrivals()[0].name, "MainMenu");
}

}  // namespace
}  // namespace Prelk::GameEvents
