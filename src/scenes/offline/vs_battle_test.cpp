/*
 * Checks the versus battle at two levels. The first tests call the free functions directly
 * (filling the request, the achievement rule, counting a battle, accepting a replay image) with
 * inputs built by hand. The scene tests run the whole mode frame by frame on scripted battle
 * services, battle_, which hold what the battle answers and count what the scene asks. Such a test
 * scripts its answers first, runs to the battle, ends it with EndBattle, lets frames pass, then
 * reads the counters. The scripted values must stand before the frame that reads them.
 */
#include "scenes/offline/vs_battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "battle/system/mode_rule.h"
#include "battle/system/request.h"
#include "data/tables/stage_table.h"
#include "scenes/offline/vs_mode_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::ReplayImage;
using Testing::ScriptedDialogs;
using Testing::VsModeTest;

// ---- the request ----

struct RequestCase {
    int32_t kind;
    // Control kind 0 is a human and 2 a computer, indexed by side.
    int32_t control[2];
    int32_t comLevel[2];  // -1: not set (the request's default)
    int32_t bgm;          // expected music
};

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside the struct;
// without it a failing case is shown as raw bytes.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << "kind " << c.kind;
}

int32_t NoVoice(int32_t) {
    return 0;
}

class VsRequestTest : public ::testing::TestWithParam<RequestCase> {};

// The two sides get different fighters, tallies and records, so a value taken from the wrong side
// shows up. The same inputs run for each kind; only the control kinds, the computer levels and the
// music change.
TEST_P(VsRequestTest, KindDecidesWhoIsHumanAndWhichMusicPlays) {
    const RequestCase& c = GetParam();
    Event::EventCreateParam param;
    param.name = "VSMode";
    VsMode mode(&param);
    mode.SetStageCode("USA");
    for (int side = 0; side < 2; ++side) {
        PlayerSelection& s = mode.GetPlayerStatus(side).selection;
        s.bytes[0] = static_cast<int8_t>(side == 0 ? 5 : 9);
        s.bytes[1] = 2;
        s.bytes[2] = 3;
        s.bytes[4] = 1;
        s.bytes[5] = 4;
        s.bytes[6] = 1;
        s.bytes[7] = 2;
        s.bytes[8] = 13;
        // Only a valid selection is copied into the request; with this at 0 the side would keep
        // the request's defaults.
        s.valid = 1;
        mode.GetPlayerStatus(side).tally = 40 + side;
        mode.GetPlayerStatus(side).info[43] = 7 + side;
    }
    VsRequestInputs in;
    in.kind = c.kind;
    // The level goes to two places: the rule's ComDifficulty for each kind, and ComLevel of the
    // sides a computer plays.
    in.settings.comLevel = 6;
    in.settings.rounds = 1;
    // The literal is too large for a signed 32-bit value, hence the cast. It is compared as a raw
    // value below, so any conversion on the way would fail the test.
    in.settings.timeLimit = static_cast<int32_t>(0xFFFE0000);
    in.settings.versionChoice = 1;
    in.voiceFlag = &NoVoice;
    // Only the address of this layer matters, so Draw is empty. It is a local that the request
    // points to, and it outlives the request, which is destroyed at the end of the test.
    struct : Game::Battle::IUiLayer {
        void Draw() override {}
    } users;
    in.uiLayer = &users;
    Game::Request* request = Game::Request::Create(nullptr, -1);
    ASSERT_NE(request, nullptr);
    FillVsRequest(request, mode, in);
    // The setup is read through the request, so every check on it comes before Destroy.
    const Game::BattleSetup& setup = *request->GetSetup();
    // One round and no time limit pass unchanged; the rule is the versus rule.
    EXPECT_EQ(setup.Block.Rule.RoundCount, 1);
    EXPECT_EQ(setup.Block.Rule.TimeLimit.raw, static_cast<int32_t>(0xFFFE0000));
    EXPECT_EQ(setup.Block.Rule.BattleKind, Game::kBattleKindVersus);
    EXPECT_EQ(setup.Block.Rule.ComDifficulty, 6);
    EXPECT_EQ(setup.Block.Rule.ReplayMode, 1);
    EXPECT_EQ(setup.Block.BattleParam49, 1);
    EXPECT_EQ(setup.Block.Stage, Game::FindStageByCode("USA"));
    EXPECT_EQ(setup.Block.BgmId, c.bgm);
    // The root scene's user resources draw with the battle.
    EXPECT_EQ(setup.Block.UiLayer, &users);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const Game::BattlePlayerSetup& p = setup.Players[side];
        EXPECT_EQ(p.Fighter, side == 0 ? 5 : 9);
        EXPECT_EQ(p.Costume, 2);
        EXPECT_EQ(p.Color, 3);
        EXPECT_EQ(p.Regulation, 13);
        EXPECT_EQ(p.ControlKind, c.control[side]);
        if (c.comLevel[side] >= 0) {
            EXPECT_EQ(p.ComLevel, c.comLevel[side]);
        }
        // The tally and the record words travel with the battle: side 0 hands over 40 and 7, side
        // 1 hands over 41 and 8. CountVsBattle later reads the same two fields back from the
        // result.
        EXPECT_EQ(p.SideParam24, 40 + side);
        EXPECT_EQ(p.ExtraWords[43], 7 + side);
        EXPECT_EQ(p.SpecialFlag, 1);
        EXPECT_EQ(p.FinishSelect, 1);
        // Selection byte 7 is the handicap; 2 stays 2 and is written to both gauge settings.
        EXPECT_EQ(p.BehaviourSettings[26], 2);
        EXPECT_EQ(p.BehaviourSettings[28], 2);
    }
    request->Destroy();
}

// The expected music comes from the same lookups the game uses, so a change in the music tables
// does not break these rows. Fighter 9 is side 1's, which ties the first row to the second
// player's choice.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VsRequestTest,
    ::testing::Values(
        // Two players: both human, the second player's fighter picks the music.
        RequestCase{0, {0, 0}, {-1, -1}, Game::SelectBattleBgm(9, Game::FindStageByCode("USA"))},
        // Against the computer: player 2 is the computer at the chosen level.
        RequestCase{1, {0, 2}, {-1, 6}, Game::StageToBgmId(Game::FindStageByCode("USA"))},
        // Two computers.
        RequestCase{2, {2, 2}, {6, 6}, Game::StageToBgmId(Game::FindStageByCode("USA"))}));

// Player 2's selection is never marked valid, so its fighter and control kind are compared with an
// untouched request. This holds even for kind 1, where a valid selection would have made that side
// a computer.
TEST(VsRequest, APlayerWithoutAValidSelectionKeepsTheRequestsDefaults) {
    Event::EventCreateParam param;
    param.name = "VSMode";
    VsMode mode(&param);
    mode.GetPlayerStatus(0).selection.bytes[0] = 12;
    mode.GetPlayerStatus(0).selection.valid = 1;
    Game::Request* request = Game::Request::Create(nullptr, -1);
    Game::Request* fresh = Game::Request::Create(nullptr, -1);
    VsRequestInputs in;
    in.kind = 1;
    FillVsRequest(request, mode, in);
    EXPECT_EQ(request->GetFighter(0), 12);
    EXPECT_EQ(request->GetFighter(1), fresh->GetFighter(1));
    EXPECT_EQ(request->GetControlKind(1), fresh->GetControlKind(1));
    request->Destroy();
    fresh->Destroy();
}

// The handicap window's values (0 none, 4 to 1 ever heavier) start both vitality gauges; the
// heaviest leaves an eighth, not the battle's empty start, which would lose the round at once.
TEST(VsRequest, TheHandicapStartsTheVitalityGaugesAndTheHeaviestLeavesAnEighth) {
    // The values 0, 4, 3 and 2 pass through as they are; only 1 is replaced, by the setting for an
    // eighth.
    const struct {
        int8_t handicap;
        int32_t setting;
    } cases[] = {{0, 0}, {4, 4}, {3, 3}, {2, 2}, {1, Game::kGaugeStartEighth}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.handicap));
        Event::EventCreateParam param;
        param.name = "VSMode";
        VsMode mode(&param);
        for (int side = 0; side < 2; ++side) {
            mode.GetPlayerStatus(side).selection.bytes[7] = c.handicap;
            mode.GetPlayerStatus(side).selection.valid = 1;
        }
        Game::Request* request = Game::Request::Create(nullptr, -1);
        VsRequestInputs in;
        in.kind = 0;
        FillVsRequest(request, mode, in);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(request->GetSetup()->Players[side].BehaviourSettings[26], c.setting);
            EXPECT_EQ(request->GetSetup()->Players[side].BehaviourSettings[28], c.setting);
        }
        request->Destroy();
    }
}

// ---- the achievement ----

struct AchievementCase {
    const char* what;
    int32_t control[2];
    int32_t fighter[2];
    int32_t regulation[2];
    // Given to computer sides only; a human side gets level 0.
    int32_t comLevel;
    // The balance version the battle is played on, apart from the version of each side above.
    int32_t rule;
    // The index of the winning side, 0 or 1.
    int32_t winner;
    bool earned;
};

void PrintTo(const AchievementCase& c, std::ostream* out) {
    *out << c.what;
}

class VsAchievementTest : public ::testing::TestWithParam<AchievementCase> {};

TEST_P(VsAchievementTest, OnlyTheExactPairingEarnsIt) {
    const AchievementCase& c = GetParam();
    Game::BattleSetup setup;
    setup.Block.Rule.RuleRegulation = c.rule;
    for (int side = 0; side < 2; ++side) {
        setup.Players[side].ControlKind = c.control[side];
        setup.Players[side].Fighter = c.fighter[side];
        setup.Players[side].Regulation = c.regulation[side];
        setup.Players[side].ComLevel = c.control[side] == 2 ? c.comLevel : 0;
    }
    EXPECT_EQ(EarnsVsAchievement(setup, c.winner), c.earned) << c.what;
}

// Each row that earns nothing differs from the first row in a single condition, so a failing row
// names the condition that broke. The second row swaps the sides and the winner together, since
// the human may sit on either side.
INSTANTIATE_TEST_SUITE_P(
    Rows, VsAchievementTest,
    ::testing::Values(
        AchievementCase{"earned", {0, 2}, {4, 4}, {14, 13}, 7, 14, 0, true},
        AchievementCase{"human on side 2", {2, 0}, {4, 4}, {13, 14}, 7, 14, 1, true},
        AchievementCase{"the computer won", {0, 2}, {4, 4}, {14, 13}, 7, 14, 1, false},
        AchievementCase{"level 6", {0, 2}, {4, 4}, {14, 13}, 6, 14, 0, false},
        AchievementCase{"other fighter", {0, 2}, {4, 5}, {14, 13}, 7, 14, 0, false},
        AchievementCase{"computer on 14", {0, 2}, {4, 4}, {14, 14}, 7, 14, 0, false},
        AchievementCase{"human on 13", {0, 2}, {4, 4}, {13, 13}, 7, 14, 0, false},
        AchievementCase{"battle on 13", {0, 2}, {4, 4}, {14, 13}, 7, 13, 0, false},
        AchievementCase{"two humans", {0, 0}, {4, 4}, {14, 13}, 7, 14, 0, false},
        AchievementCase{"two computers", {2, 2}, {4, 4}, {14, 13}, 7, 14, 0, false}));

// ---- counting a battle ----

TEST(VsCount, WinsStreakAndFinishMarksAddUpOverTheVisit) {
    // One status serves both battles, as it does during a visit, so battles and wins add up from
    // call to call.
    VsPlayerStatus status;
    // The battle's records of the rounds won: three of finish kind 1 (one of them in this
    // battle, the others carried in from the visit's earlier battles) and one of kind 7.
    Game::Battle::BattleResult result;
    result.matchWinner = 0;
    result.sides[0].setup.SideParam24 = 3;
    result.sides[0].setup.ExtraWords[42] = 5;  // a record of another kind
    // Words 43 to 49 hold the seven finish kinds, kind k at 42 + k: word 43 becomes WinMarks[0]
    // and word 49 WinMarks[6]. The filled words 42 and 50 lie just outside, so a range off by one
    // would bring a 5 or a 4 into the marks.
    result.sides[0].setup.ExtraWords[43] = 3;
    result.sides[0].setup.ExtraWords[49] = 1;
    result.sides[0].setup.ExtraWords[50] = 4;  // rounds the opponent won by kind 1
    Result::VsPlayerInfo info = CountVsBattle(&status, result, 0);
    EXPECT_EQ(info.IsWinner, 1u);
    EXPECT_EQ(info.Battles, 1u);
    EXPECT_EQ(info.Wins, 1u);
    EXPECT_EQ(info.Tally, 3);
    const uint32_t first[7] = {3, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(info.WinMarks)));
    EXPECT_EQ(status.info[43], 3) << "the records go on into the next battle";

    // The next battle is lost: battles go on, wins stay, the streak comes back as the battle
    // hands it, and the counters are the records it hands back.
    result.matchWinner = 1;
    result.sides[0].setup.SideParam24 = 0;
    // Word 47 is kind 5 and lands in WinMarks[4]. Words 43 and 49 still hold 3 and 1 from before;
    // the marks stay 3 and 1 and do not double, because the records are running totals that are
    // taken over, not added.
    result.sides[0].setup.ExtraWords[47] = 2;
    info = CountVsBattle(&status, result, 0);
    EXPECT_EQ(info.IsWinner, 0u);
    EXPECT_EQ(info.Battles, 2u);
    EXPECT_EQ(info.Wins, 1u);
    EXPECT_EQ(info.Tally, 0);
    const uint32_t second[7] = {3, 0, 0, 0, 2, 0, 1};
    EXPECT_TRUE(std::equal(std::begin(second), std::end(second), std::begin(info.WinMarks)));
}

// ---- replay images ----

TEST(VsReplayImage, OnlyAMarkedImageOfAKnownVersionIsStored) {
    const std::vector<uint8_t> good = ReplayImage("#BRP", Game::Battle::kReplayVersion);
    EXPECT_TRUE(IsStorableReplay(good.data(), static_cast<uint32_t>(good.size())));
    const std::vector<uint8_t> magic = ReplayImage("#BRX", Game::Battle::kReplayVersion);
    EXPECT_FALSE(IsStorableReplay(magic.data(), static_cast<uint32_t>(magic.size())));
    const std::vector<uint8_t> version = ReplayImage("#BRP", 9);
    EXPECT_FALSE(IsStorableReplay(version.data(), static_cast<uint32_t>(version.size())));
    // The bytes are the good ones; the stated size alone makes the image refused.
    EXPECT_FALSE(IsStorableReplay(good.data(), 100));
    EXPECT_FALSE(IsStorableReplay(nullptr, 0));
}

// ---- the scene ----

class VsBattleSceneTest : public VsModeTest {
protected:
    void SetUp() override {
        VsModeTest::SetUp();
        // The after-battle menu takes its dialogs from the battle services, so this lets a test
        // answer the confirmation itself. The base set-up runs first.
        battle_.dialogs = &dialogs_;
    }
    // Looked up anew on each call, because the scene can end during a frame and the result is then
    // null; do not keep the pointer across frames.
    VsBattle* Battle() { return Current<VsBattle>(); }
    // Ends the battle and runs until the result is shown.
    void EndAndShow(int32_t winner) {
        // The result takes a few frames to appear, and the limit turns a result that never comes
        // into a failure. A failed ASSERT here leaves only this helper, not the test that called
        // it.
        battle_.EndBattle(winner);
        for (int i = 0; i < 5 && !Battle()->IsResultShown(); ++i) Frame();
        ASSERT_TRUE(Battle()->IsResultShown());
    }
    ScriptedDialogs dialogs_;
};

TEST_F(VsBattleSceneTest, TheBattleIsBuiltFromTheSettingsAndTheSelections) {
    RunToBattle();
    EXPECT_EQ(battle_.setups, 1);
    EXPECT_EQ(battle_.starts, 1);
    EXPECT_EQ(battle_.setup.Block.Rule.RoundCount, 1);
    EXPECT_EQ(battle_.setup.Block.Rule.TimeLimit.raw, static_cast<int32_t>(0xFFFE0000));
    EXPECT_EQ(battle_.setup.Players[1].ControlKind, 2);
    EXPECT_EQ(battle_.setup.Players[1].ComLevel, 7);
    // The least select decides the default fighters.
    EXPECT_EQ(battle_.setup.Players[0].Fighter, 34);
    EXPECT_EQ(battle_.setup.Players[1].Fighter, 33);
    // The battle opens the scene's pause menu, loaded before the battle started.
    EXPECT_EQ(battle_.setup.Block.PauseMenu, &Battle()->GetPauseMenu());
    EXPECT_TRUE(Battle()->GetPauseMenu().GetMenu().IsLoaded());
}

TEST_F(VsBattleSceneTest, PlayingAgainRestartsInPlaceAndCountsTheBattleAgain) {
    RunToBattle();
    EndAndShow(0);
    EXPECT_EQ(Mode()->GetPlayerStatus(0).battles, 1);
    EXPECT_EQ(Battle()->GetSummary()->GetInfo(0).Wins, 1u);
    // Against the computer player 1 alone decides.
    EXPECT_EQ(Battle()->GetMenu()->GetPlayerChoice(1), 0);
    // The second argument is the choice: 0 plays again, 1 goes back to character select, 2 leaves.
    // The scene acts on it in the next frame.
    Battle()->GetMenu()->OnEnter(0, 0);
    Frame();
    EXPECT_EQ(battle_.restarts, 1);
    // The summary stays until the battle runs again (flow state 1).
    EXPECT_TRUE(Battle()->GetSummary()->IsStarted());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(Battle()->GetSummary()->IsStarted());
    EXPECT_FALSE(Battle()->IsResultShown());
    // The choice is back at -1, so the second result does not open with the first one's answer
    // already given.
    EXPECT_EQ(Battle()->GetMenu()->GetChoice(), -1);
    EndAndShow(1);
    EXPECT_EQ(Mode()->GetPlayerStatus(0).battles, 2);
    EXPECT_EQ(Mode()->GetPlayerStatus(1).battles, 2);
    // Battles count for both sides, wins only for the winner: after one win each, both have 2
    // battles and side 1 has 1 win.
    EXPECT_EQ(Battle()->GetSummary()->GetInfo(1).Wins, 1u);
    EXPECT_EQ(Deepest(), "Battle");
}

TEST_F(VsBattleSceneTest, BackToCharacterSelectFadesTheMusicAndRunsTheSelectsAgain) {
    RunToBattle();
    EndAndShow(0);
    Battle()->GetMenu()->OnEnter(0, 1);
    Frame();
    ASSERT_EQ(battle_.fades.size(), 1u);
    EXPECT_EQ(battle_.fades[0], 60.0f);
    ASSERT_TRUE(UpdateUntil("CharaSelect"));
    // The second visit starts on the fighters chosen before.
    const VsCharaSelect* select = Current<VsCharaSelect>();
    EXPECT_STREQ(select->GetSelectInfo().player[0].fighterCode, "MAV");
    EXPECT_STREQ(select->GetSelectInfo().player[1].fighterCode, "DEQ");
    // The count belongs to the mode, which outlives the battle scene, so going back to the select
    // does not reset it.
    EXPECT_EQ(Mode()->GetPlayerStatus(0).battles, 1);
}

TEST_F(VsBattleSceneTest, LeavingIsConfirmedForBothAndEndsTheMode) {
    RunToBattle();
    EndAndShow(0);
    Battle()->GetMenu()->OnEnter(0, 2);
    ASSERT_EQ(dialogs_.opened, std::vector<std::string>{"ID_DLG_2000"});
    EXPECT_EQ(dialogs_.lastFlags, 0x9001u);
    EXPECT_EQ(dialogs_.lastCursor, 1);
    // The dialog opens with its cursor on 1 while the answer that leaves is 0, so pressing on
    // without moving does not end the mode.
    dialogs_.answer = 0;
    Frame();
    Frame();
    EXPECT_EQ(battle_.fades.size(), 1u);
    for (int i = 0; i < 50 && Arrivals().empty(); ++i) Frame();
    ASSERT_EQ(Arrivals().size(), 1u);
    EXPECT_EQ(Arrivals()[0].name, "MainMenu");
}

struct ExitCase {
    int32_t code;
    const char* next;  // the scene that follows
};

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << "exit request " << c.code;
}

// The scene fixture is already a GoogleTest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class VsBattleExitTest : public VsBattleSceneTest,
                         public ::testing::WithParamInterface<ExitCase> {};

TEST_P(VsBattleExitTest, APauseExitRequestSkipsTheResult) {
    RunToBattle();
    battle_.EndBattle(0, GetParam().code);
    Frame();
    EXPECT_FALSE(Battle() != nullptr && Battle()->IsResultShown());
    EXPECT_EQ(battle_.fades.size(), 1u);
    // Compared as strings, since two char pointers would compare addresses. The main menu lies
    // outside the mode and is seen as an arrival, while character select is a scene within it.
    if (std::string(GetParam().next) == "MainMenu") {
        for (int i = 0; i < 50 && Arrivals().empty(); ++i) Frame();
        ASSERT_EQ(Arrivals().size(), 1u);
    } else {
        EXPECT_TRUE(UpdateUntil(GetParam().next));
    }
    // A battle left from the pause is not counted. On the way to the main menu the mode may
    // already be gone, which reads as 0 here.
    EXPECT_EQ(Mode() == nullptr ? 0 : Mode()->GetPlayerStatus(0).battles, 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, VsBattleExitTest,
                         ::testing::Values(ExitCase{4, "CharaSelect"}, ExitCase{3, "MainMenu"},
                                           ExitCase{7, "MainMenu"}));

TEST_F(VsBattleSceneTest, EachBattleKeepsOneReplayAndFreesItsImageOnceSaved) {
    RunToBattle();
    // Set before the battle ends, so the save asked for at the end stays busy and the image can be
    // seen alive.
    battle_.saveBusy = true;
    battle_.EndBattle(0);
    Frame();
    ASSERT_EQ(battle_.stored, std::vector<int32_t>{300});
    // The kind and the save flags are written as numbers, so a change to the scene's constants is
    // noticed here.
    EXPECT_EQ(battle_.storedKind, 7);
    EXPECT_EQ(battle_.saves, std::vector<uint32_t>{6});
    EXPECT_EQ(battle_.savedReceived, 1);
    // The image stays while the controller writes it.
    EXPECT_EQ(battle_.imagesAlive, 1);
    EXPECT_NE(Battle()->GetReplayImage(), nullptr);
    Frame();
    EXPECT_EQ(battle_.imagesAlive, 1);
    battle_.saveBusy = false;
    Frame();
    EXPECT_EQ(battle_.imagesAlive, 0);
    EXPECT_EQ(battle_.pendingCleared, 1);
    // Later frames of the same battle store nothing more.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(battle_.stored.size(), 1u);
    EXPECT_EQ(battle_.imagesBuilt, 1);
}

TEST_F(VsBattleSceneTest, WithReplaySavingOffNothingIsStoredAndNoSaveIsAsked) {
    // The record must be set before the mode runs, since the battle takes its settings from it.
    // Its first three values are the computer level, the rounds and the time limit.
    progress_.SetVersusRecord(1, {7, 1, static_cast<int32_t>(0xFFFE0000), 0, 1});
    RunToBattle();
    battle_.EndBattle(0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(battle_.stored.empty());
    EXPECT_TRUE(battle_.saves.empty());
    EXPECT_EQ(battle_.imagesBuilt, 0);
}

TEST_F(VsBattleSceneTest, AnImageWithoutTheMarkIsNotStoredButTheSaveIsStillAsked) {
    battle_.image = ReplayImage("ABCD", Game::Battle::kReplayVersion);
    RunToBattle();
    battle_.EndBattle(0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(battle_.stored.empty());
    EXPECT_EQ(battle_.saves, std::vector<uint32_t>{6});
    // The refused image is freed as well; no path may leave one alive.
    EXPECT_EQ(battle_.imagesAlive, 0);
}

TEST_F(VsBattleSceneTest, AReplayedSideStoresNothing) {
    // One played-back side is enough to skip the replay, here the computer's.
    battle_.playedBack[1] = true;
    RunToBattle();
    battle_.EndBattle(0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(battle_.imagesBuilt, 0);
}

TEST_F(VsBattleSceneTest, TheBattleIsTornDownOnlyAfterTheSaveAndTheImageGoesOnEveryPath) {
    RunToBattle();
    battle_.saveBusy = true;
    battle_.EndBattle(0, 3);  // the pause asks to leave while the replay is being written
    for (int i = 0; i < 20; ++i) Frame();
    // Leaving from the pause skips the result but still stores the replay.
    EXPECT_EQ(battle_.stored.size(), 1u);
    // Finalize waits for the save: the battle is not torn down and its image is kept.
    EXPECT_EQ(battle_.teardowns, 0);
    EXPECT_EQ(battle_.imagesAlive, 1);
    EXPECT_NE(VsMode::GetActive(), nullptr);
    battle_.saveBusy = false;
    for (int i = 0; i < 50 && battle_.teardowns == 0; ++i) Frame();
    EXPECT_EQ(battle_.teardowns, 1);
    EXPECT_EQ(battle_.imagesAlive, 0);
    // The mode ends some frames after its battle is torn down, so it needs a wait of its own.
    for (int i = 0; i < 50 && VsMode::GetActive() != nullptr; ++i) Frame();
    EXPECT_EQ(VsMode::GetActive(), nullptr);
    ASSERT_EQ(Arrivals().size(), 1u);
}

}  // namespace
}  // namespace Prelk::GameEvents
