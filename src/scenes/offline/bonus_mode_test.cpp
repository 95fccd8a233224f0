// The bonus stage mode: its flow tables, the battle's request per bonus kind, the character
// select's presets and written choices, the versus screen's match info, the record a finished
// battle leaves in the progress data, and under a small root controller the road into the
// battle with the pause's exits and the result menu's three choices.
#include "scenes/offline/bonus_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/system/request.h"
#include "data/records/player_data.h"
#include "data/save/save_data_controller.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "scene/event_flow.h"
#include "scenes/offline/vs_mode_test_support.h"
#include "services/achievement.h"
#include "services/services_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;

// Builds a valid selection for a fighter with a different value in each of the nine bytes, so a
// swapped index shows up in a comparison. The tests below read byte 1 as costume, 2 as colour, 4
// as appeal, 5 as comment or music and 6 as super move. Changing a number here changes what those
// tests must expect.
PlayerSelection Chosen(int8_t fighter) {
    PlayerSelection s;
    const int8_t bytes[9] = {fighter, 2, 3, 9, 4, 47, 1, 6, 13};
    for (int i = 0; i < 9; ++i) s.bytes[i] = bytes[i];
    // The cursor's fighter is kept apart from byte 0, and a preset needs both: with -1 here it
    // fills nothing, even when byte 0 names a roster fighter.
    s.cursorFighter = fighter;
    s.valid = 1;
    return s;
}

// ---- flow tables ----

TEST(BonusFlowTest, EachRowLeadsWithItsFades) {
    // The flag picks the table a row is looked up in: true for the mode's own flow, false for the
    // nested pre-battle flow.
    struct Row {
        bool mode;
        Testing::FlowRowCase row;
    };
    const Row rows[] = {
        {true, {"PreBattle", 0, "Battle", "BLACK", 30.0f, "NOP", 1.0f}},
        {true, {"PreBattle", 1, "END", "", 0.0f, "", 0.0f}},
        {true, {"Battle", 0, "PreBattle", "BLACK", 60.0f, "BLACK", 60.0f}},
        {true, {"Battle", 1, "END", "", 0.0f, "", 0.0f}},
        {false, {"CharaSelect", 0, "VersusFromChr", "NOP", 1.0f, "WHITE", 60.0f}},
        {false, {"CharaSelect", 1, "END", "", 0.0f, "", 0.0f}},
        {false, {"VersusFromChr", 0, "END", "BLACK", 1.0f, "NOP", 1.0f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.row.from << ", " << r.row.exit);
        Testing::ExpectFlowRow(r.mode ? kBonusModeFlowTable : kBonusPreBattleFlowTable, r.row);
    }
    // The flow comes from a factory and is given back through Release, so the pointer carries its
    // own deleter instead of using delete.
    std::unique_ptr<Event::EventFlow, void (*)(Event::EventFlow*)> flow(
        Event::EventFlow::Create(nullptr, -1, nullptr), [](Event::EventFlow* f) { f->Release(); });
    flow->Load(kBonusPreBattleFlowTable);
    EXPECT_EQ(flow->Find("StageSelect", 0), nullptr) << "a bonus stage is not chosen";
}

// ---- request ----

TEST(BonusRequestTest, EachKindPlaysItsStageWithTheFightersBest) {
    // A request is returned through Destroy. One object serves both kinds below, so the second
    // pass also shows that values of the first do not linger.
    std::unique_ptr<Game::Request, void (*)(Game::Request*)> request(
        Game::Request::Create(nullptr, -1), [](Game::Request* r) { r->Destroy(); });
    ASSERT_NE(request, nullptr);
    // Player 2 gets a valid fighter on purpose. If it were left empty, the check for fighter -1 at
    // the end could not tell an ignored selection from a missing one.
    PlayerSelection players[2] = {Chosen(12), Chosen(30)};
    Game::Pause::BonusStagePauseMenuManager pauseMenu;
    struct Case {
        int32_t kind, best, stage;
    };
    for (const Case c : {Case{0, 4100, 22}, Case{1, 77000, 23}}) {
        SCOPED_TRACE(c.kind);
        BonusRequestInputs in;
        in.kind = c.kind;
        in.best = c.best;
        // Differs from the struct's default of 14, so finding 13 in the setup shows that the input
        // was used.
        in.regulation = 13;
        // Without captures the lambda converts to the plain function pointer the inputs hold. It
        // answers 0 for fighter 12 alone, so a call with any other fighter would put 1 into the
        // voice flag.
        in.voiceFlag = [](int32_t fighter) { return fighter == 12 ? 0 : 1; };
        in.pauseMenu = &pauseMenu;
        ASSERT_TRUE(FillBonusRequest(request.get(), players, in));
        EXPECT_EQ(request->GetPauseMenuManager(), &pauseMenu);
        const Game::BattleSetup& s = *request->GetSetup();
        EXPECT_EQ(s.Block.Stage, c.stage);
        EXPECT_EQ(s.Block.BgmId, Game::StageToBgmId(c.stage));
        EXPECT_EQ(s.Block.Rule.RoundCount, 1);
        EXPECT_EQ(s.Block.Rule.TimeLimit.raw, -0x20000);
        EXPECT_EQ(s.Block.Rule.BattleKind, Game::kBattleKindBonus);
        EXPECT_EQ(s.Block.Rule.Variant, 3);
        EXPECT_EQ(s.Block.Rule.ComDifficulty, 3);
        EXPECT_EQ(s.Block.Rule.RuleRegulation, 13);
        EXPECT_EQ(s.Block.MainPlayer, 0);
        EXPECT_EQ(s.Players[0].Fighter, 12);
        // The choices come from bytes that are not all adjacent: costume 2 from byte 1, colour 3
        // from byte 2, Selection3 from byte 4 and FinishSelect from byte 6.
        EXPECT_EQ(s.Players[0].Costume, 2);
        EXPECT_EQ(s.Players[0].Color, 3);
        EXPECT_EQ(s.Players[0].Selection3, 4);
        EXPECT_EQ(s.Players[0].FinishSelect, 1);
        EXPECT_EQ(s.Players[0].ControlKind, Game::kControlLocal);
        EXPECT_EQ(s.Players[0].VoiceFlag, 0);
        // The old best travels into the battle in word 22, while the score comes back in word 21
        // of the result. Mixing the two up would record the old best as the new score.
        EXPECT_EQ(s.Players[0].SideParam22, c.best);
        EXPECT_EQ(s.Players[0].SpecialFlag, 0);
        // The second side is nobody, whatever its select chose.
        EXPECT_EQ(s.Players[1].Fighter, -1);
        EXPECT_EQ(s.Players[1].ControlKind, 2);
    }
}

TEST(BonusRequestTest, WithoutAValidFirstPlayerNothingIsSetUp) {
    std::unique_ptr<Game::Request, void (*)(Game::Request*)> request(
        Game::Request::Create(nullptr, -1), [](Game::Request* r) { r->Destroy(); });
    PlayerSelection none;
    // This one and the next keep their valid flag, so it is the fighter number alone, 44 or -3,
    // that has to make the fill refuse.
    PlayerSelection outside = Chosen(12);
    outside.bytes[0] = 44;
    PlayerSelection negative = Chosen(12);
    negative.bytes[0] = -3;
    for (const PlayerSelection& first : {none, outside, negative}) {
        SCOPED_TRACE(static_cast<int>(first.bytes[0]));
        // The second player is usable here, which rules out a fill that falls back to player 2
        // when player 1 has no fighter.
        const PlayerSelection players[2] = {first, Chosen(3)};
        EXPECT_FALSE(FillBonusRequest(request.get(), players, BonusRequestInputs{}));
        // A false return alone would not prove that nothing was written, so the setup is checked
        // for the bonus battle kind as well.
        EXPECT_NE(request->GetSetup()->Block.Rule.BattleKind, Game::kBattleKindBonus);
    }
}

// ---- selects and versus screen ----

TEST(BonusSelectTest, APresetTakesTheRememberedChoicesOfARosterFighter) {
    const PlayerSelection remembered = Chosen(7);
    CharaSelect::PlayerSelection record;
    PresetBonusPlayer(remembered, &record);
    EXPECT_STREQ(record.fighterCode, Game::GetFighterCode(7));
    EXPECT_EQ(record.costume, 2);
    EXPECT_EQ(record.colour, 3);
    EXPECT_EQ(record.superMove, 1);
    EXPECT_EQ(record.appeal, 4);
    EXPECT_EQ(record.comment, 47);
    // Outside bytes (a fighter beyond the roster, no cursor fighter) preset nothing.
    PlayerSelection outside = Chosen(7);
    // The cursor's fighter stays 7 in this case, so byte 0 has to be checked against the roster on
    // its own.
    outside.bytes[0] = 60;
    PlayerSelection noCursor = Chosen(7);
    noCursor.cursorFighter = -1;
    for (const PlayerSelection& s : {outside, noCursor, PlayerSelection{}}) {
        // A new record for each case, so the empty code and the zeros below are its starting
        // values and not leftovers.
        CharaSelect::PlayerSelection untouched;
        PresetBonusPlayer(s, &untouched);
        EXPECT_STREQ(untouched.fighterCode, "");
        EXPECT_EQ(untouched.costume, 0);
        EXPECT_EQ(untouched.comment, 0);
    }
}

TEST(BonusSelectTest, TheWrittenChoiceDrawsAMenuMusicAndKeepsTheModesBytes) {
    CharaSelect::PlayerSelection record;
    CharaSelect::SetCode(record.fighterCode, Game::GetFighterCode(9));
    record.costume = 1;
    record.colour = 5;
    record.comment = 2;
    // Handicap 3 and regulation 12 differ from the 6 and 13 that the mode's selection holds, so
    // copying either of them over would be noticed.
    record.handicap = 3;
    record.regulation = 12;
    // A fixed seed makes the forty draws the same on each run, so the test cannot fail by chance.
    Eva::EmRandom::GetInstance().SetSeed(1234);
    bool different = false;
    for (int i = 0; i < 40; ++i) {
        // Starts again from known bytes on each pass; otherwise the kept values could not be told
        // from those an earlier write left behind.
        PlayerSelection selection = Chosen(4);
        WriteBonusSelection(record, &selection);
        EXPECT_EQ(selection.bytes[0], 9);
        EXPECT_EQ(selection.bytes[1], 1);
        EXPECT_EQ(selection.bytes[2], 5);
        // The drawn music has to lie in the eleven values from 44 to 54, both ends included.
        EXPECT_GE(selection.bytes[5], 44);
        EXPECT_LE(selection.bytes[5], 54);
        // Comment 2 would give 44 + 2 = 46 if it were carried over. A draw may hit 46 too, so a
        // single differing value among the forty is enough.
        different = different || selection.bytes[5] != 44 + 2;
        // The kept word, the handicap and the balance version stay the mode's.
        EXPECT_EQ(selection.bytes[3], 9);
        EXPECT_EQ(selection.bytes[7], 6);
        EXPECT_EQ(selection.bytes[8], 13);
        EXPECT_EQ(selection.valid, 1);
    }
    EXPECT_TRUE(different) << "the music is drawn, not the select's comment";
}

TEST(BonusVersusTest, TheScreenShowsTheEditionsAndTheKindsStage) {
    const PlayerSelection players[2] = {Chosen(3), PlayerSelection{}};
    struct Case {
        int32_t kind;
        int previous, latest;
        uint32_t flags;
        int32_t stage;
    };
    // The two edition flags are independent and combine by OR: 0x1400 | 0x2000 = 0x3400. Kind 5 is
    // outside the two, so it shows stage 22 like kind 0.
    for (const Case c : {Case{0, 1, 1, 0x3400, 22}, Case{1, 0, 1, 0x2000, 23},
                         Case{1, 1, 0, 0x1400, 23}, Case{5, 0, 0, 0, 22}}) {
        SCOPED_TRACE(c.kind);
        const Versus::MatchInfo info = MakeBonusMatchInfo(players, c.kind, c.previous, c.latest);
        EXPECT_EQ(info.extraFlags, c.flags);
        EXPECT_STREQ(info.stageCode, Game::GetStageCode(c.stage));
        EXPECT_STREQ(info.player[0].fighterCode, Game::GetFighterCode(3));
        EXPECT_EQ(info.player[0].music, 47);
        // Byte 8 of the selection holds 13, so a zero here means the version was left out on
        // purpose and not that there was none to show.
        EXPECT_EQ(info.player[0].edition, 0) << "no balance version is shown";
        EXPECT_STREQ(info.player[1].fighterCode, "");
    }
}

TEST(BonusKindTest, AKindOutsideTheTwoCountsAsTheFirst) {
    Game::ProgressData progress;
    // Without a source there is no progress data to ask, and the kind must still come out as 0.
    Game::SetRootProgressDataSource(nullptr);
    EXPECT_EQ(CurrentBonusKind(), 0);
    // A lambda without captures can reach a static but not a local variable, so the address of the
    // progress data goes through this pointer.
    static Game::ProgressData* current = nullptr;
    current = &progress;
    Game::SetRootProgressDataSource([] { return current; });
    for (const auto& [stored, kind] : {std::pair{0, 0}, {1, 1}, {2, 0}, {-1, 0}, {99, 0}}) {
        progress.SetLastBonusStage(stored);
        EXPECT_EQ(CurrentBonusKind(), kind) << stored;
    }
    // The source must be taken away before the test returns, because it hands out the address of a
    // local object.
    Game::SetRootProgressDataSource(nullptr);
    EXPECT_EQ(BonusStageOf(1), 23);
    EXPECT_EQ(BonusStageOf(0), 22);
    // The stage lookup gets raw kinds too, so it has to fall back to 22 by itself and not rely on
    // the stored kind having been limited first.
    EXPECT_EQ(BonusStageOf(7), 22);
}

// ---- the record ----

class BonusRecordTest : public CsSys::Testing::ServicesFixture {
protected:
    // The base fixture is set up first and torn down last, so the save controller is initialized
    // and finalized while the services stand.
    void SetUp() override {
        ServicesFixture::SetUp();
        StartAchievements();
        controller_.Initialize();
    }
    void TearDown() override {
        controller_.Finalize();
        ServicesFixture::TearDown();
    }
    bool Dirty() { return controller_.GetPlatform()->IsDirty(); }
    // Called right before the step under test, so that a dirty flag seen afterwards comes from
    // that step and not from preparing the data.
    void ClearDirty() { controller_.GetPlatform()->SetDirty(0); }

    Game::SaveDataController controller_;
};

// A score is written, and the data marked dirty, only when it is strictly better: 5000 over 100
// counts, 5000 over 5000 and -20 over 0 do not. The item depends on finish kind 9, so 80000 with
// finish 10 opens none. The achievement depends on the score: for kind 1, 109999 is not enough and
// 110000 is, while kind 0 has it at 80000.
TEST_F(BonusRecordTest, ABetterScoreIsKeptAndAClearOpensTheKindsItem) {
    struct Case {
        int32_t kind;
        int32_t before, score, finish;
        int32_t after;
        bool dirty, item, achieved;
    };
    const Case cases[] = {
        {0, 100, 5000, 9, 5000, true, true, false},
        {1, 100, 5000, 10, 5000, true, false, false},
        {0, 5000, 5000, 10, 5000, false, false, false},
        {1, 5000, 4999, 10, 5000, false, false, false},
        {0, 0, -20, 10, 0, false, false, false},
        {0, 79000, 80000, 10, 80000, true, false, true},
        {1, 100000, 109999, 10, 109999, true, false, false},
        {1, 100000, 110000, 9, 110000, true, true, true},
    };
    int32_t fighter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", score " << c.score);
        // Each case on a fresh progress record and a fighter of its own.
        auto progress = std::make_unique<Game::ProgressData>();
        Game::ProgressData& progress_ = *progress;
        // The achievements live in a singleton that outlasts a pass, so they are reset and started
        // again; one earned in an earlier case would otherwise still count.
        CsSys::AchievementInfo::GetInstance().ResetForTest();
        StartAchievements();
        ++fighter;
        // A fighter's bests are neighbouring words, one per kind, counted from kBestScore. Seeding
        // the old best has to come before ClearDirty, in case the write itself marks the data.
        progress_.GetPlayerRecord().SetFighterWord(fighter, Game::PlayerRecord::kBestScore + c.kind,
                                                   c.before);
        Game::BattleSetup setup;
        setup.Block.MainPlayer = 0;
        setup.Players[0].Fighter = fighter;
        setup.Players[1].Fighter = -1;
        Game::Battle::BattleResult result;
        result.sides[0].setup.SideParam21 = c.score;
        result.sides[1].setup.SideParam21 = 999999;  // nobody's: never read
        ClearDirty();
        RecordBonusBattle(&progress_, setup, result, c.kind, c.finish);
        EXPECT_EQ(progress_.GetBestScore(fighter, c.kind), c.after);
        // With kinds 0 and 1, 1 - kind is the other one, and its word must stay untouched.
        EXPECT_EQ(progress_.GetBestScore(fighter, 1 - c.kind), 0) << "the other kind's word";
        EXPECT_EQ(Dirty(), c.dirty);
        EXPECT_EQ(progress_.IsItemUnlocked(598 + c.kind), c.item);
        EXPECT_FALSE(progress_.IsItemUnlocked(598 + (1 - c.kind)));
        // Achievement 24 belongs to kind 0 and 25 to kind 1, in the same way as items 598 and 599.
        EXPECT_EQ(Achieved(24 + c.kind), c.achieved);
    }
}

TEST(BonusRestartTest, TheNextLevelCarriesOnlyTheBest) {
    const Game::Battle::RestartRecord record = BonusRestartRecord(4321);
    EXPECT_EQ(record.context, nullptr);
    EXPECT_EQ(record.pair[0], 0);
    EXPECT_EQ(record.pair[1], 0);
    // The same word 22 that carries the best in the first level's request, so a restarted level
    // finds it in the same place.
    EXPECT_EQ(record.sideParam22, 4321);
}

// ---- the mode ----

class BonusModeTest : public Testing::VsModeTest {
protected:
    void SetUp() override {
        VsModeTest::SetUp();
        dir_.Write("ui/pause_menu/bonus_stage.emz",
                   Testing::MovieArchive("pause_menu.gfx", Testing::kLoadReportingMovie));
        // Connects the scripted dialogs to the fake battle, so a test can answer the question that
        // comes before leaving.
        battle_.dialogs = &resultDialogs_;
        controller_->GetEventFlow()->Load(
            "BonusStageMode1, 0, MainMenu\nBonusStageMode2, 0, MainMenu\n");
        // As the root registers them: two names, one scene.
        controller_->RegisterCreator("BonusStageMode1", &Event::CreateScene<BonusMode>);
        controller_->RegisterCreator("BonusStageMode2", &Event::CreateScene<BonusMode>);
    }
    // Drives the mode from its root name through the character select into the battle. The ASSERTs
    // leave just this helper when they fail, so the calling test still goes on to its next line.
    void RunToBonusBattle(const char* name) {
        ASSERT_EQ(controller_->ChangeEvent(name, 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(UpdateUntil("CharaSelect"));
        // The select scene can be current before its control exists or takes input, so pressing A
        // has to wait for the selecting state. The loop is bounded so that a stuck load fails the
        // test instead of hanging it.
        for (int i = 0; i < 400; ++i) {
            const BonusCharaSelect* select = Current<BonusCharaSelect>();
            CharaSelect::Control* control = select != nullptr ? select->GetControl() : nullptr;
            if (control != nullptr && control->GetState() == CharaSelect::kStateSelecting) break;
            Frame();
        }
        Press(Pad::A);
        ASSERT_TRUE(UpdateUntil("Battle"));
        // Lets the button go again, so that the battle does not start with A held and a later
        // press counts as a new one.
        Press(0);
        ASSERT_NE(Current<BonusBattle>(), nullptr);
    }
    // Ends the battle normally with that score and finish kind; the result menu comes.
    void EndWith(int32_t score, int32_t finish) {
        // The score and finish kind are set after ending the battle and before the next frame, so
        // the scene finds them when it handles the end.
        battle_.EndBattle(0);
        battle_.result.sides[0].setup.SideParam21 = score;
        battle_.finishKind = finish;
        for (int i = 0; i < 10 && !Current<BonusBattle>()->IsResultShown(); ++i) Frame();
        ASSERT_TRUE(Current<BonusBattle>()->IsResultShown());
    }

    // The answers used here are 0 for yes and 1 for no; -1 is set again to leave the next question
    // open.
    Testing::ScriptedDialogs resultDialogs_;
};

TEST_F(BonusModeTest, BothNamesMakeTheOneSceneAndTheKindPicksStageAndRecord) {
    struct Case {
        const char* name;
        int32_t kind, stage;
    };
    // The name does not decide: the stored kind does.
    for (const Case c : {Case{"BonusStageMode1", 1, 23}, Case{"BonusStageMode2", 0, 22},
                         Case{"BonusStageMode1", 0, 22}}) {
        SCOPED_TRACE(testing::Message() << c.name << " kind " << c.kind);
        progress_.SetLastBonusStage(c.kind);
        RunToBonusBattle(c.name);
        const int32_t fighter = battle_.setup.Players[0].Fighter;
        ASSERT_GE(fighter, 0);
        EXPECT_EQ(battle_.setup.Block.Stage, c.stage);
        EXPECT_EQ(battle_.setup.Block.PauseMenu, &Current<BonusBattle>()->GetPauseMenu());
        EXPECT_EQ(battle_.setup.Players[1].Fighter, -1);
        // A better score goes into the kind's own word only.
        const int32_t before = progress_.GetBestScore(fighter, 1 - c.kind);
        // The score is relative to the current best so that it always beats it. Kind 0 is played
        // twice, and a fixed score would be no improvement the second time.
        EndWith(progress_.GetBestScore(fighter, c.kind) + 300, 10);
        EXPECT_EQ(progress_.GetBestScore(fighter, 1 - c.kind), before);
        EXPECT_GT(progress_.GetBestScore(fighter, c.kind), 0);
        // Leaving: the main menu.
        Arrivals().clear();
        Current<BonusBattle>()->GetResultMenu().OnEnterNumber(2);
        // Choice 2 only asks; this answer is what lets the mode leave.
        resultDialogs_.answer = 0;
        for (int i = 0; i < 300 && Arrivals().empty(); ++i) Frame();
        ASSERT_FALSE(Arrivals().empty());
        EXPECT_EQ(Arrivals().front().name, "MainMenu");
        // Left at 0, the answer would confirm the next case's question as soon as it opened.
        resultDialogs_.answer = -1;
        // The main menu's arrival can come before the old scenes are gone, so the frames run on
        // until the deepest scene is the main menu or there is none.
        for (int i = 0; i < 100 && !Deepest().empty() && Deepest() != "MainMenu"; ++i) Frame();
    }
}

TEST_F(BonusModeTest, ThePausesExitRequestsLeadBackToTheSelectOrOut) {
    RunToBonusBattle("BonusStageMode1");
    // 4: the character change, back to the character select.
    battle_.finished = true;
    battle_.resultCode = 4;
    ASSERT_TRUE(UpdateUntil("CharaSelect"));
    EXPECT_EQ(battle_.fades.back(), 60.0f);
    EXPECT_FALSE(Current<BonusMode>() == nullptr);
    // Cleared before the next battle begins, since a battle that already counts as finished would
    // be left at once.
    battle_.finished = false;
    // Nothing was recorded by a battle the pause ended.
    EXPECT_EQ(progress_.GetBestScore(battle_.setup.Players[0].Fighter, 0), 0);
    Press(Pad::A);
    ASSERT_TRUE(UpdateUntil("Battle"));
    Press(0);
    // Any other request leaves the mode.
    Arrivals().clear();
    battle_.finished = true;
    // Stands for the requests other than 4, which all lead out.
    battle_.resultCode = 3;
    for (int i = 0; i < 300 && Arrivals().empty(); ++i) Frame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().front().name, "MainMenu");
}

TEST_F(BonusModeTest, TheNextLevelRestartsInPlaceWithTheNewBest) {
    RunToBonusBattle("BonusStageMode1");
    const int32_t fighter = battle_.setup.Players[0].Fighter;
    EndWith(2500, 9);
    EXPECT_EQ(progress_.GetBestScore(fighter, 0), 2500);
    EXPECT_TRUE(progress_.IsItemUnlocked(598));
    BonusBattle* battle = Current<BonusBattle>();
    battle->GetResultMenu().OnEnterNumber(0);
    Frame();
    ASSERT_EQ(battle_.restartRecords.size(), 1u);
    EXPECT_EQ(battle_.restartRecords[0].context, nullptr);
    EXPECT_EQ(battle_.restartRecords[0].pair[0], 0);
    EXPECT_EQ(battle_.restartRecords[0].pair[1], 0);
    // The word holds the score just made, so the record has to be written before the restart
    // record is built.
    EXPECT_EQ(battle_.restartRecords[0].sideParam22, 2500);
    EXPECT_EQ(battle->GetResultMenu().GetChoice(), -1) << "the choice is reset";
    // Until the battle's flow is running again the result stays.
    EXPECT_TRUE(battle->IsResultShown());
    // The first loop waits for the battle's flow to report the restart; the extra frame lets the
    // scene see that state and take the result down.
    for (int i = 0; i < 10 && battle_.flowState != kFlowRestarted; ++i) Frame();
    Frame();
    EXPECT_FALSE(battle->IsResultShown());
    EXPECT_EQ(Current<BonusBattle>(), battle) << "the same scene goes on";
    // The next level's end is recorded again: a worse one changes nothing.
    EndWith(1000, 10);
    EXPECT_EQ(progress_.GetBestScore(fighter, 0), 2500);
}

TEST_F(BonusModeTest, TheSecondChoiceLeadsToTheCharacterSelect) {
    RunToBonusBattle("BonusStageMode2");
    EndWith(10, 10);
    Current<BonusBattle>()->GetResultMenu().OnEnterNumber(1);
    ASSERT_TRUE(UpdateUntil("CharaSelect"));
    EXPECT_EQ(battle_.fades.back(), 60.0f);
    // The mode itself stays alive, as the way back runs inside its own controller and keeps the
    // remembered selections.
    EXPECT_NE(Current<BonusMode>(), nullptr);
}

TEST_F(BonusModeTest, LeavingAsksFirstAndNoKeepsTheResult) {
    RunToBonusBattle("BonusStageMode1");
    EndWith(10, 10);
    BonusBattle* battle = Current<BonusBattle>();
    battle->GetResultMenu().OnEnterNumber(2);
    // Comparing the whole list checks both that the question was asked and that it was asked just
    // once.
    ASSERT_EQ(resultDialogs_.opened, std::vector<std::string>{"ID_DLG_2000"});
    resultDialogs_.answer = 1;
    // Several frames give a wrongly started exit time to show before the checks below.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Current<BonusBattle>(), battle);
    EXPECT_TRUE(battle->IsResultShown());
    // Back at -1, the menu holds no pending choice, so the refused one is not carried out later.
    EXPECT_EQ(battle->GetResultMenu().GetChoice(), -1);
    // The other exits fade the battle out, so an empty list shows that no exit was begun.
    EXPECT_TRUE(battle_.fades.empty());
}

}  // namespace
}  // namespace Prelk::GameEvents
