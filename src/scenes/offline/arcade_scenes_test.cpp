// The arcade pre-battle rules: the flow table, the select's settings from the entries, applying
// the decided choices to the entries and runs, and what the versus screen loads and shows.
#include "scenes/offline/arcade_scenes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Checks the arcade pre-battle rules without running a scene: the flow table row by row, then the
// free functions on hand-made entries, mode status and progress data. The fixture's helpers put a
// side in play, give it an earlier run or fill in a decided select, and the tests combine these
// before calling a rule. Playing and entered are set separately, because the rules treat them as
// separate facts. The numbers used for old and new choices differ, so a value that was not copied
// shows up.
class ArcadePreBattleRowTest : public ::testing::TestWithParam<Testing::FlowRowCase> {};

TEST_P(ArcadePreBattleRowTest, EachRowLeadsWithItsFades) {
    Testing::ExpectFlowRow(kArcadePreBattleFlowTable, GetParam());
}

// An empty name with 0.0f stands for a fade the row does not give: CharaSelect exit 1 has one
// fade, and exit 2 has none.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArcadePreBattleRowTest,
    ::testing::Values(
        Testing::FlowRowCase{"CharaSelect", 0, "VersusFromChr", "NOP", 1.0f, "WHITE", 60.0f},
        Testing::FlowRowCase{"CharaSelect", 1, "Prologue", "BLACK", 60.0f, "", 0.0f},
        Testing::FlowRowCase{"CharaSelect", 2, "END", "", 0.0f, "", 0.0f},
        Testing::FlowRowCase{"Prologue", 0, "VersusFromBtl", "BLACK", 60.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"VersusFromChr", 0, "END", "BLACK", 1.0f, "NOP", 1.0f},
        Testing::FlowRowCase{"VersusFromBtl", 0, "END", "BLACK", 1.0f, "BLACK", 60.0f}));

class ArcadeRulesTest : public ::testing::Test {
protected:
    // Runs before each test, so what is drawn from the shared random generator does not depend on
    // which tests ran earlier.
    void SetUp() override { Eva::EmRandom::GetInstance().SetSeed(7); }
    void Play(int32_t side) { status_.SetPlaying(side); }
    // An entry that played before with the fighter and its choices, on a run of its own.
    void Returning(int32_t side, int32_t fighter) {
        Arcade::PlayerEntry& e = entries_[side];
        e.selection[0] = static_cast<int8_t>(fighter);
        e.selection[1] = 2;  // costume
        e.selection[2] = 5;  // colour
        e.selection[4] = 3;
        e.selection[5] = 9;
        e.selection[6] = 1;  // version
        e.entered = 1;
        // Each call builds a new run, replacing any earlier one on that side, so a pointer to the
        // old run must not be kept across it.
        e.run = std::make_unique<Arcade::RunState>(Arcade::CreateRoute(0, fighter, 1));
    }
    // Leaves info->flags alone: the test has to set the takes bit itself, or ApplyArcadeSelection
    // skips the side. The values differ from those in Returning.
    static void Decide(CharaSelect::SelectInfo* info, int32_t side, const char* code) {
        CharaSelect::SetCode(info->player[side].fighterCode, code);
        info->player[side].costume = 1;
        info->player[side].colour = 4;
        info->player[side].superMove = 2;
        info->player[side].appeal = 6;
        info->player[side].comment = 7;
    }
    Arcade::ModeStatus status_{nullptr, [] { return false; }};
    Arcade::PlayerEntry entries_[2];
    Game::ProgressData progress_;
};

// ---- the select's settings ----

TEST_F(ArcadeRulesTest, AFirstPlayerAloneNeedsThePrologueWithNothingPreset) {
    Play(0);
    CharaSelect::SelectInfo info;
    EXPECT_TRUE(FillArcadeSelectInfo(&info, status_, entries_, 1, 1, 14, &progress_));
    EXPECT_EQ(info.flags, 0x19800u | CharaSelect::kPlayer0Takes);
    EXPECT_STREQ(info.player[0].fighterCode, "");
    EXPECT_EQ(info.player[0].regulation, 14);
    // Side 1 is not playing, yet it gets the regulation too, because that is written before the
    // playing check.
    EXPECT_EQ(info.player[1].regulation, 14);
}

TEST_F(ArcadeRulesTest, EditionsOffMaskTheirFighters) {
    Play(0);
    CharaSelect::SelectInfo info;
    FillArcadeSelectInfo(&info, status_, entries_, 0, 0, 4, &progress_);
    // 0x60000 covers the two mask bits together, so the check fails if either edition is left
    // unmasked.
    EXPECT_EQ(info.flags & 0x60000u, 0x60000u);
}

TEST_F(ArcadeRulesTest, AReturningPlayerIsPresetAndSkipsThePrologue) {
    Play(0);
    Returning(0, 5);
    CharaSelect::SelectInfo info;
    EXPECT_FALSE(FillArcadeSelectInfo(&info, status_, entries_, 1, 1, 14, &progress_));
    // The preset bit comes from entered being 1; the skipped prologue comes from the stored
    // fighter. Returning sets both.
    EXPECT_EQ(info.flags, 0x19800u | CharaSelect::kPlayer0Takes | CharaSelect::kPlayer0Preset);
    const CharaSelect::PlayerSelection& p = info.player[0];
    EXPECT_STREQ(p.fighterCode, Game::GetFighterCode(5));
    EXPECT_STREQ(p.cursorCode, Game::GetFighterCode(5));
    EXPECT_EQ(p.costume, 2);
    EXPECT_EQ(p.colour, 5);
    EXPECT_EQ(p.superMove, 1);
    EXPECT_EQ(p.appeal, 3);
    EXPECT_EQ(p.comment, 9);
}

TEST_F(ArcadeRulesTest, AChallengerJoiningARunNeedsNoPrologue) {
    Play(0);
    Play(1);
    Returning(0, 5);
    CharaSelect::SelectInfo info;
    EXPECT_FALSE(FillArcadeSelectInfo(&info, status_, entries_, 1, 1, 14, &progress_));
    // Only the side that played before is preset.
    EXPECT_EQ(info.flags, 0x19800u | 3u | CharaSelect::kPlayer0Preset);
}

TEST_F(ArcadeRulesTest, RememberedChoicesOfEveryFighterAreCopiedIn) {
    Play(0);
    Game::CharaCustomData custom;
    custom.bytes[2] = 7;
    // 43 is the last fighter index, so this also checks that the copying loop reaches the end of
    // the roster.
    progress_.SetCharaCustomData(0, 43, custom);
    CharaSelect::SelectInfo info;
    FillArcadeSelectInfo(&info, status_, entries_, 1, 1, 14, &progress_);
    EXPECT_EQ(info.player[0].custom[43].bytes[2], 7);
}

// ---- applying the decided choices ----

TEST_F(ArcadeRulesTest, AFighterOutsideTheRosterBecomesFighterZero) {
    struct Case {
        int32_t found;
        int32_t fighter;
    };
    // 43 is the last index accepted and 44 the first one replaced. Negative results, meaning no
    // fighter was found, also become 0.
    for (const Case c : {Case{0, 0}, Case{43, 43}, Case{44, 0}, Case{45, 0}, Case{-1, 0},
                         Case{-2, 0}}) {
        EXPECT_EQ(ArcadeDecidedFighter(c.found), c.fighter) << c.found;
    }
}

TEST_F(ArcadeRulesTest, ANewPlayerGetsANewRunOfItsFighter) {
    CharaSelect::SelectInfo info;
    info.flags = CharaSelect::kPlayer0Takes;
    Decide(&info, 0, Game::GetFighterCode(8));
    ApplyArcadeSelection(info, entries_, &progress_);
    const Arcade::PlayerEntry& e = entries_[0];
    EXPECT_EQ(e.entered, 1);
    EXPECT_EQ(e.selection[0], 8);
    // The bytes are not in the order of the select's fields: the super move lands in byte 6, while
    // appeal and comment land in bytes 4 and 5.
    EXPECT_EQ(e.selection[1], 1);
    EXPECT_EQ(e.selection[2], 4);
    EXPECT_EQ(e.selection[6], 2);
    EXPECT_EQ(e.selection[4], 6);
    EXPECT_EQ(e.selection[5], 7);
    ASSERT_NE(e.run, nullptr);
    auto* route = dynamic_cast<Arcade::DefaultRoute*>(e.run->route.get());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetFighter(), 8);
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(8, Game::PlayerRecord::kUseCount), 1);
    // Side 1 did not take part.
    EXPECT_EQ(entries_[1].entered, 0);
    EXPECT_EQ(entries_[1].run, nullptr);
}

TEST_F(ArcadeRulesTest, AnUnknownCodeStartsARunOfFighterZero) {
    CharaSelect::SelectInfo info;
    info.flags = CharaSelect::kPlayer0Takes;
    // No fighter has this code, so the lookup gives an index outside the roster. The run must
    // still be created, now for fighter 0.
    Decide(&info, 0, "XXX");
    ApplyArcadeSelection(info, entries_, &progress_);
    EXPECT_EQ(entries_[0].selection[0], 0);
    ASSERT_NE(entries_[0].run, nullptr);
}

TEST_F(ArcadeRulesTest, BonusStagesFollowTheArcadeSetting) {
    for (const int32_t bonus : {0, 1}) {
        progress_.SetArcadeWord(3, bonus);
        // Fresh entries for each setting: on a second pass with the same entry the fighter would
        // be unchanged, and the old route would be kept without looking at the new setting.
        Arcade::PlayerEntry entries[2];
        CharaSelect::SelectInfo info;
        info.flags = CharaSelect::kPlayer0Takes;
        Decide(&info, 0, Game::GetFighterCode(3));
        ApplyArcadeSelection(info, entries, &progress_);
        auto* route = dynamic_cast<Arcade::DefaultRoute*>(entries[0].run->route.get());
        ASSERT_NE(route, nullptr);
        // With bonus stages on, the route is two stages longer: 11 instead of 9.
        EXPECT_EQ(route->GetStages().size(), bonus != 0 ? 11u : 9u);
    }
}

TEST_F(ArcadeRulesTest, ChangingTheFighterKeepsTheRunsWinsAndHistory) {
    Returning(0, 5);
    Arcade::RunState* run = entries_[0].run.get();
    Arcade::RunStatistics stats = {};
    // One won stage gives the run a win and a history record that the new route must not wipe out.
    run->Advance(Arcade::StageResult{Arcade::kResultWon, 0}, stats);
    entries_[0].entered = 0;  // after a continue
    CharaSelect::SelectInfo info;
    info.flags = CharaSelect::kPlayer0Takes;
    Decide(&info, 0, Game::GetFighterCode(9));
    ApplyArcadeSelection(info, entries_, &progress_);
    // The same pointer shows that the run was kept and only its route exchanged; replaced counts
    // that exchange.
    ASSERT_EQ(entries_[0].run.get(), run);
    EXPECT_EQ(run->progress.wins, 1);
    EXPECT_EQ(run->progress.history.size(), 1u);
    EXPECT_EQ(run->replaced, 1);
    EXPECT_EQ(dynamic_cast<Arcade::DefaultRoute*>(run->route.get())->GetFighter(), 9);
}

TEST_F(ArcadeRulesTest, TheSameFighterKeepsItsRoute) {
    Returning(0, 5);
    const Arcade::IRoute* route = entries_[0].run->route.get();
    CharaSelect::SelectInfo info;
    info.flags = CharaSelect::kPlayer0Takes;
    Decide(&info, 0, Game::GetFighterCode(5));
    ApplyArcadeSelection(info, entries_, &progress_);
    // Comparing addresses is enough: a rebuilt route for the same fighter would be another object
    // while the old one is still held.
    EXPECT_EQ(entries_[0].run->route.get(), route);
    EXPECT_EQ(entries_[0].run->replaced, 0);
}

TEST_F(ArcadeRulesTest, ASecondSideThatPlayedBeforeKeepsItsRoute) {
    Returning(1, 5);
    const Arcade::IRoute* route = entries_[1].run->route.get();
    CharaSelect::SelectInfo info;
    info.flags = CharaSelect::kPlayer1Takes;
    Decide(&info, 1, Game::GetFighterCode(9));
    ApplyArcadeSelection(info, entries_, &progress_);
    EXPECT_EQ(entries_[1].selection[0], 9);
    // The selection now says 9 while the route is still the one made for fighter 5. This is the
    // special case for a side 1 that was already entered.
    EXPECT_EQ(entries_[1].run->route.get(), route);
    // Only side 0's choices count as the player's fighter use.
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(9, Game::PlayerRecord::kUseCount), 0);
}

TEST_F(ArcadeRulesTest, ARunOnItsRivalStageTakesTheNewFightersRivalChoice) {
    Returning(0, 5);
    entries_[0].run->current.kind = Arcade::kStageRival;
    progress_.SetRivalChoice(5, 0);
    // Starts at 1 while the progress data says 0 for fighter 5, so the test fails if the choice is
    // not refreshed. The fighter stays the same, which shows the refresh does not depend on a new
    // route.
    entries_[0].run->rivalChoice = 1;
    CharaSelect::SelectInfo info;
    info.flags = CharaSelect::kPlayer0Takes;
    Decide(&info, 0, Game::GetFighterCode(5));
    ApplyArcadeSelection(info, entries_, &progress_);
    EXPECT_EQ(entries_[0].run->rivalChoice, 0);
}

// ---- the versus screen ----

TEST_F(ArcadeRulesTest, TheVersusScreenWaitsForItsSides) {
    Play(0);
    EXPECT_FALSE(ArcadeVersusSidesReady(status_, entries_));
    entries_[0].entered = 1;
    EXPECT_TRUE(ArcadeVersusSidesReady(status_, entries_));
    Play(1);
    // The same entries that were ready a moment ago are not ready any more: a second side now
    // plays and has not entered.
    EXPECT_FALSE(ArcadeVersusSidesReady(status_, entries_));
    entries_[1].entered = 1;
    EXPECT_TRUE(ArcadeVersusSidesReady(status_, entries_));
}

TEST_F(ArcadeRulesTest, LoadFlagsNameTheEditionsTheSideAndTheStageKind) {
    struct Case {
        int32_t kind;
        bool fresh;
        uint32_t stageFlag;
    };
    Play(0);
    for (const Case c : {Case{Arcade::kStageNormal, true, 8}, Case{Arcade::kStageNormal, false, 0},
                         Case{Arcade::kStageRival, false, 0x10},
                         Case{Arcade::kStageFinalBoss, false, 0x20},
                         Case{Arcade::kStageSubBoss, false, 0x40},
                         Case{Arcade::kStageBonus, false, 4}}) {
        Returning(0, 5);
        // Finishing a stage puts a record in the history, which is what turns the normal stage's
        // flag from 8 to 0. The kind is set afterwards, because advancing moves the run to another
        // stage.
        if (!c.fresh) entries_[0].run->Advance({Arcade::kResultWon, 0}, Arcade::RunStatistics{});
        entries_[0].run->current.kind = c.kind;
        EXPECT_EQ(ArcadeVersusLoadFlags(status_, entries_, 1, 1), 5120u | 0x2000u | 256u | c.stageFlag)
            << c.kind;
    }
    // The mask drops the low byte, where the last case's bonus flag 4 still stands, and keeps the
    // edition and side bits. With both editions off, 256 for side 0 is left.
    EXPECT_EQ(ArcadeVersusLoadFlags(status_, entries_, 0, 0) & 0xff00u, 256u);
    // Two players: no run's flags.
    Play(1);
    entries_[1].entered = 1;
    // Entry 0 still has its run, but with both sides playing its side bit and stage flag must be
    // gone, leaving the previous edition's 5120.
    EXPECT_EQ(ArcadeVersusLoadFlags(status_, entries_, 1, 0), 5120u);
}

TEST_F(ArcadeRulesTest, TheComputerSideIsTheOpponentOfTheOtherSidesRun) {
    Returning(0, 5);
    Arcade::StageRecord& stage = entries_[0].run->current;
    stage.opponent = 12;
    stage.color = 3;
    stage.costume = 1;
    stage.version = 2;
    stage.stage = 7;
    // -1 means no intruder, so the stage has to come from the run.
    const Versus::MatchInfo info = MakeArcadeMatchInfo(entries_, -1);
    EXPECT_STREQ(info.player[0].fighterCode, Game::GetFighterCode(5));
    EXPECT_EQ(info.player[0].selection2, 5);
    EXPECT_EQ(info.player[0].costume, 2);
    EXPECT_EQ(info.player[0].selection1, 1);
    EXPECT_EQ(info.player[0].music, 9);
    EXPECT_STREQ(info.player[1].fighterCode, Game::GetFighterCode(12));
    EXPECT_EQ(info.player[1].selection2, 3);
    EXPECT_EQ(info.player[1].costume, 1);
    EXPECT_EQ(info.player[1].selection1, 2);
    EXPECT_STREQ(info.stageCode, Game::GetStageCode(7));
}

TEST_F(ArcadeRulesTest, AChallengerBattleShowsTheIntrudersHomeStage) {
    Returning(0, 5);
    Returning(1, 2);
    // Stage 7 on side 0's run must not appear: with both sides entered the run's stage is passed
    // over. Intruder 0 gives the home stage of fighter 5, intruder 1 that of fighter 2.
    entries_[0].run->current.stage = 7;
    for (const int32_t intruder : {0, 1}) {
        const Versus::MatchInfo info = MakeArcadeMatchInfo(entries_, intruder);
        const int32_t home = Game::GetFighterHomeStage(intruder == 1 ? 2 : 5);
        EXPECT_STREQ(info.stageCode, Game::GetStageCode(home)) << intruder;
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
