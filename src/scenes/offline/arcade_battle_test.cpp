// The arcade battle's rules: the request of each kind of stage, the notice a battle decides,
// the rival choice by held buttons, the recording of a result and the exit it leads to.
#include "scenes/offline/arcade_battle.h"

#include <gtest/gtest.h>

#include "battle/system/request.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"
#include "scenes/offline/training_matchmaking.h"

namespace Prelk::GameEvents {
namespace {

using Game::kControlComputer;
using Game::kControlLocal;

// Calls the battle's rule functions directly, without scenes or frames. Player prepares a side's
// entry, Fill turns entries and inputs into a request, and Result makes a finished battle out of
// that set-up for the recording tests. A side whose entry has no run is the computer's.
class ArcadeBattleRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Eva::EmRandom::GetInstance().SetSeed(11);
        // The request is held by a raw pointer, so the Destroy in TearDown is its matching
        // release.
        request_ = Game::Request::Create(nullptr, -1);
        in_.settings.level = 5;
        in_.settings.rounds = 1;
        // The limit is given in raw form with sixteen low bits below the whole number: 30 becomes
        // 1966080. The request must carry it unchanged.
        in_.settings.timeLimit = 30 << 16;
        in_.regulation = 14;
        in_.randomSeed = 1234;
        in_.modeRule = &status_;
    }
    void TearDown() override { request_->Destroy(); }
    // Side `side` plays the fighter on a new run of its own (without bonus stages).
    Arcade::RunState& Player(int32_t side, int32_t fighter) {
        // Each call replaces the entry's run with a new route, which destroys the former one. A
        // reference returned earlier for the same side is dangling afterwards, so tests that loop
        // over cases take a new one each time.
        Arcade::PlayerEntry& e = entries_[side];
        e.selection[0] = static_cast<int8_t>(fighter);
        e.selection[1] = 1;
        e.selection[2] = 3;
        e.selection[4] = 2;
        e.selection[5] = 4;
        e.selection[6] = 1;
        e.carry0 = 7;
        e.carry1 = 8;
        e.continues = 2;
        e.entered = 1;
        e.run = std::make_unique<Arcade::RunState>(Arcade::CreateRoute(0, fighter, 0));
        return *e.run;
    }
    // The reference points into the request itself and a later Fill changes what it shows. Tests
    // that record a result keep a copy by value instead.
    const Game::BattleSetup& Fill() {
        FillArcadeRequest(request_, entries_, in_);
        return *request_->GetSetup();
    }
    // A result as the battle ends it: the set-up's blocks, the winner, the kind.
    Game::Battle::BattleResult Result(const Game::BattleSetup& setup, int32_t winner,
                                      int32_t kind) {
        Game::Battle::BattleResult r;
        // Both sides start as copies of the blocks that were sent out, so a test changes just the
        // words it wants the battle to have altered.
        for (int side = 0; side < 2; ++side) r.sides[side].setup = setup.Players[side];
        r.matchWinner = winner;
        r.resultValue = kind;
        return r;
    }
    Game::Request* request_ = nullptr;
    ArcadeRequestInputs in_;
    Arcade::ModeStatus status_{nullptr, [] { return false; }};
    Arcade::PlayerEntry entries_[2];
    Game::ProgressData progress_;
};

// ---- the request ----

TEST_F(ArcadeBattleRulesTest, TheFirstStageOpensTheRunAgainstItsComputerOpponent) {
    Arcade::RunState& run = Player(0, 5);
    const Game::BattleSetup& s = Fill();
    const Game::BattleRule& rule = s.Block.Rule;
    EXPECT_EQ(rule.ComDifficulty, 5);
    EXPECT_EQ(rule.TimeLimit.raw, 30 << 16);
    EXPECT_EQ(rule.RoundCount, 1);
    EXPECT_EQ(rule.BattleKind, Game::kBattleKindArcade);
    EXPECT_EQ(rule.ReplayMode, 1);
    EXPECT_EQ(rule.ContinueAllowed, 1);
    EXPECT_EQ(rule.RuleRegulation, 14);
    EXPECT_EQ(s.Block.RandomSeed, 1234);
    EXPECT_EQ(s.Block.ModeRule, &status_);
    const Game::BattlePlayerSetup& p = s.Players[0];
    EXPECT_EQ(p.Fighter, 5);
    EXPECT_EQ(p.Costume, 1);
    EXPECT_EQ(p.Color, 3);
    // Follows the indices set in Player: selection[4] is 2 and arrives as Selection3, selection[6]
    // is 1 and arrives as FinishSelect.
    EXPECT_EQ(p.Selection3, 2);
    EXPECT_EQ(p.FinishSelect, 1);
    EXPECT_EQ(p.ControlKind, kControlLocal);
    // The carried words cross over by number: carry1, 8, goes to SideParam21 and carry0, 7, goes
    // to SideParam24, while the continues, 2, go to SideParam23. Recording a result must use the
    // same pairs in reverse.
    EXPECT_EQ(p.SideParam21, 8);
    EXPECT_EQ(p.SideParam24, 7);
    EXPECT_EQ(p.SideParam23, 2);
    EXPECT_EQ(p.SpecialFlag, 1);
    EXPECT_EQ(s.Block.Stage, run.current.stage);
    EXPECT_EQ(s.Block.BgmId, run.current.music);
    EXPECT_EQ(s.Block.MainPlayer, 0);
    const Game::BattlePlayerSetup& c = s.Players[1];
    // With no second entry, the computer's side is filled from the run's current stage and not
    // from any selection.
    EXPECT_EQ(c.Fighter, run.current.opponent);
    EXPECT_EQ(c.ControlKind, kControlComputer);
    EXPECT_EQ(c.Color, run.current.color);
    EXPECT_EQ(c.FinishSelect, run.current.version);
    EXPECT_EQ(c.Selection4, run.current.cpuPairing);
    EXPECT_EQ(c.SpecialFlag, 1);
}

TEST_F(ArcadeBattleRulesTest, LaterStagesNoLongerOpenTheRun) {
    Arcade::RunState& run = Player(0, 5);
    run.Advance({Arcade::kResultWon, 0}, Arcade::RunStatistics{});
    // Statistics keep their index on the way into the set-up, so 42 in slot 3 must show in
    // ExtraWords[3].
    run.progress.statistics[3] = 42;
    const Game::BattleSetup& s = Fill();
    EXPECT_EQ(s.Players[0].SpecialFlag, 0);
    EXPECT_EQ(s.Players[0].ExtraWords[3], 42);
    EXPECT_EQ(s.Block.ArcadeStageNumber, run.current.winsSoFar);
}

TEST_F(ArcadeBattleRulesTest, StageKindsGiveTheirCategoryRivalAndContinueWords) {
    struct Case {
        int32_t kind;
        int8_t category;
        int8_t rival;
        int32_t isLast;
        int32_t continueAllowed;
        int32_t computerFlag;
        int32_t playerFlag;
    };
    // A last stage sets BattleFlags to 1 and forbids continuing, as the sub-boss row shows with 1
    // and 0. The bonus row expects the special flag 0 on both sides even though its run is new, so
    // the stage kind overrides the run's opening flag.
    for (const Case c :
         {Case{Arcade::kStageRival, Arcade::kCategoryRival, 1, 0, 1, 1, 1},
          Case{Arcade::kStageFinalBoss, Arcade::kCategoryBoss, 0, 0, 1, 1, 1},
          Case{Arcade::kStageSubBoss, Arcade::kCategoryBoss, 0, 1, 0, 1, 1},
          Case{Arcade::kStageBonus, Arcade::kCategoryBonus, 0, 0, 1, 0, 0}}) {
        Arcade::RunState& run = Player(0, 5);
        // The stage fields are overwritten after Player has made the route, so the outcome does
        // not depend on what the route drew.
        run.current.kind = c.kind;
        run.current.category = c.category;
        run.current.rivalVariant = c.rival;
        run.current.isLast = c.isLast;
        const Game::BattleSetup& s = Fill();
        EXPECT_EQ(s.Block.Rule.Variant, c.category) << c.kind;
        EXPECT_EQ(s.Block.Rule.RivalNumber, c.rival) << c.kind;
        EXPECT_EQ(s.Block.BattleFlags, c.isLast) << c.kind;
        EXPECT_EQ(s.Block.Rule.ContinueAllowed, c.continueAllowed) << c.kind;
        EXPECT_EQ(s.Players[1].SpecialFlag, c.computerFlag) << c.kind;
        EXPECT_EQ(s.Players[0].SpecialFlag, c.playerFlag) << c.kind;
    }
}

TEST_F(ArcadeBattleRulesTest, AChallengerFightsOnItsHomeStageWithTheOtherAsMainPlayer) {
    Player(0, 5);
    Player(1, 2);
    in_.intruder = 1;
    const Game::BattleSetup& s = Fill();
    // Side 1 is the intruder and plays fighter 2, so stage and music must come from fighter 2,
    // although side 0 has a run with a stage of its own.
    const int32_t home = Game::GetFighterHomeStage(2);
    EXPECT_EQ(s.Block.Stage, home);
    EXPECT_EQ(s.Block.BgmId, Game::SelectBattleBgm(2, home));
    EXPECT_EQ(s.Block.MainPlayer, 0);
    EXPECT_EQ(s.Players[1].SpecialFlag, 1);
    EXPECT_EQ(s.Players[0].ControlKind, kControlLocal);
    EXPECT_EQ(s.Players[1].ControlKind, kControlLocal);
    // For a human side the pairing is looked up from selection[5], which Player sets to 4; for a
    // computer side it is the run's cpuPairing.
    EXPECT_EQ(s.Players[0].Selection4, Game::SelectPairingId(4));
    EXPECT_TRUE(s.IsVersusBattle());
}

// ---- the notice ----

TEST_F(ArcadeBattleRulesTest, TheNextStageDecidesTheNotice) {
    struct Case {
        int32_t kind;
        int32_t nextKind;
        int32_t pending;
        int32_t noticeKind;
        int32_t endToEnding;
    };
    // The stored choice is set so that the rival row can check that the notice passes it on.
    progress_.SetRivalChoice(5, 0);
    // A notice is pending when a rival or a sub-boss comes next, with kind 1 for the rival and 2
    // for the sub-boss. When no stage follows, nothing is pending, but endToEnding becomes 1 and
    // endValue carries the fighter, here 5.
    for (const Case c : {Case{Arcade::kStageNormal, Arcade::kStageNormal, 0, 1, 0},
                         Case{Arcade::kStageNormal, Arcade::kStageRival, 1, 1, 0},
                         Case{Arcade::kStageFinalBoss, Arcade::kStageSubBoss, 1, 2, 0},
                         Case{Arcade::kStageSubBoss, Arcade::kStageNone, 0, 1, 1}}) {
        Arcade::RunState& run = Player(0, 5);
        run.current.kind = c.kind;
        run.current.nextKind = c.nextKind;
        const ArcadeNotice n = DecideArcadeNotice(entries_, &progress_);
        EXPECT_EQ(n.pending, c.pending) << c.nextKind;
        EXPECT_EQ(n.kind, c.noticeKind) << c.nextKind;
        EXPECT_EQ(n.endToEnding, c.endToEnding) << c.kind;
        if (c.endToEnding != 0) {
            EXPECT_EQ(n.endValue, 5);
        }
        if (c.nextKind == Arcade::kStageRival) {
            EXPECT_EQ(n.rivalChoice, 0);
        }
    }
    // Two players: nothing.
    entries_[0].run->current.nextKind = Arcade::kStageRival;
    Player(1, 2);
    EXPECT_EQ(DecideArcadeNotice(entries_, &progress_).pending, 0);
}

TEST(RivalChooserTest, HoldingButtonsPastNinetyFramesChoosesOnce) {
    struct Case {
        uint32_t held;
        int32_t frames;
        bool rivalNext;
        bool decided;
        int32_t choice;
    };
    // Ninety frames are not yet enough; the 91st decides. The preset 7 must survive when nothing
    // is chosen, the extra bit 0x1 does not spoil a hold, and no hold counts unless a rival is
    // next.
    for (const Case c : {Case{kRivalSecondButtons, 91, true, true, 1},
                         Case{kRivalFirstButtons, 91, true, true, 0},
                         Case{kRivalSecondButtons | 0x1, 91, true, true, 1},
                         Case{kRivalSecondButtons, 90, true, false, 7},
                         Case{0x400, 200, true, false, 7},
                         Case{kRivalSecondButtons, 200, false, false, 7}}) {
        RivalChooser chooser;
        chooser.SetChoice(7);
        for (int32_t i = 0; i < c.frames; ++i) chooser.Frame(c.held, c.rivalNext);
        EXPECT_EQ(chooser.IsDecided(), c.decided) << c.held << " " << c.frames;
        EXPECT_EQ(chooser.GetChoice(), c.choice) << c.held << " " << c.frames;
    }
    // Once chosen, another hold changes nothing; a frame without the buttons starts the count
    // again.
    RivalChooser chooser;
    for (int i = 0; i < 91; ++i) chooser.Frame(kRivalFirstButtons, true);
    // The return value reports the moment of choosing, so it must stay false once the choice is
    // made, even through 200 frames of the other buttons.
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(chooser.Frame(kRivalSecondButtons, true));
    EXPECT_EQ(chooser.GetChoice(), 0);
    RivalChooser broken;
    // Two holds of 60 frames make 120 in total, past the limit, but the empty frame between them
    // resets the count and neither reaches 91 alone.
    for (int i = 0; i < 60; ++i) broken.Frame(kRivalSecondButtons, true);
    broken.Frame(0, true);
    for (int i = 0; i < 60; ++i) broken.Frame(kRivalSecondButtons, true);
    EXPECT_FALSE(broken.IsDecided());
}

// ---- recording ----

TEST_F(ArcadeBattleRulesTest, AWonBattleAdvancesTheRunAndCarriesTheWordsBack) {
    Arcade::RunState& run = Player(0, 5);
    // Copied by value, because the result below is changed from it and both are then passed to the
    // recording.
    const Game::BattleSetup setup = Fill();
    Game::Battle::BattleResult r = Result(setup, 0, kArcadeResultWon);
    // These words differ from what was sent out, so the checks can tell that the result's words
    // come back and not the set-up's: carry1 goes from 8 to 300, carry0 from 7 to 11 and the
    // continues from 2 to 0.
    r.sides[0].setup.SideParam21 = 300;
    r.sides[0].setup.SideParam24 = 11;
    r.sides[0].setup.SideParam23 = 0;
    r.sides[0].setup.ExtraWords[9] = 77;
    r.specialFinish = 1;
    int32_t endToEnding = 0;
    RecordArcadeResults(entries_, r, setup, 3, 0, &progress_, &endToEnding);
    EXPECT_EQ(run.progress.wins, 1);
    EXPECT_EQ(run.progress.statistics[9], 77);
    EXPECT_EQ(run.progress.last.resultValue, 1);
    EXPECT_EQ(run.fresh, 0);
    EXPECT_EQ(endToEnding, 0);
    EXPECT_EQ(entries_[0].carry1, 300);
    EXPECT_EQ(entries_[0].carry0, 11);
    EXPECT_EQ(entries_[0].continues, 0);
    // The best carry is kept per fighter, so the 300 brought back in SideParam21 also lands in
    // fighter 5's record.
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(5, Game::PlayerRecord::kBestCarry), 300);
}

TEST_F(ArcadeBattleRulesTest, ALostBattleRepeatsTheStage) {
    Arcade::RunState& run = Player(0, 5);
    // Read before the result is recorded, since recording may change the run's current stage. A
    // loss must leave both as they were and raise only the loss count.
    const int8_t opponent = run.current.opponent;
    const int8_t stage = run.current.stage;
    const Game::BattleSetup setup = Fill();
    int32_t endToEnding = 0;
    RecordArcadeResults(entries_, Result(setup, 1, kArcadeResultLost), setup, 3, 0, &progress_,
                        &endToEnding);
    EXPECT_EQ(run.progress.wins, 0);
    EXPECT_EQ(run.progress.losses, 1);
    EXPECT_EQ(run.current.opponent, opponent);
    EXPECT_EQ(run.current.stage, stage);
}

TEST_F(ArcadeBattleRulesTest, ARivalWinCountsFromLevelThreeAndFlipsTheChoice) {
    // At level 2 the rivals-won word must stay the same, at level 3 it must change. The stored
    // choice goes from 1 to 0 at both levels. Each round has its own progress data, so the first
    // cannot affect the second.
    for (const int32_t level : {2, 3}) {
        Game::ProgressData progress;
        progress.SetRivalChoice(5, 1);
        Arcade::RunState& run = Player(0, 5);
        run.current.kind = Arcade::kStageRival;
        const Game::BattleSetup setup = Fill();
        const int32_t before =
            progress.GetPlayerRecord().GetFighterWord(5, Game::PlayerRecord::kRivalsWon);
        int32_t endToEnding = 0;
        RecordArcadeResults(entries_, Result(setup, 0, kArcadeResultWon), setup, level, 1,
                            &progress, &endToEnding);
        const int32_t won =
            progress.GetPlayerRecord().GetFighterWord(5, Game::PlayerRecord::kRivalsWon);
        EXPECT_EQ(won != before, level >= 3) << level << " " << before << " " << won;
        EXPECT_EQ(progress.GetRivalChoice(5), 0) << level;
    }
}

TEST_F(ArcadeBattleRulesTest, AWonBonusStageIsRecordedForTheFighter) {
    Arcade::RunState& run = Player(0, 5);
    run.current.kind = Arcade::kStageBonus;
    run.current.bonusVariant = 1;
    const Game::BattleSetup setup = Fill();
    int32_t endToEnding = 0;
    // Checked beforehand so that the unlock after the recording can come only from the won bonus
    // stage.
    ASSERT_FALSE(progress_.IsItemUnlocked(599));
    RecordArcadeResults(entries_, Result(setup, 0, kArcadeResultWon), setup, 3, 0, &progress_,
                        &endToEnding);
    EXPECT_TRUE(progress_.IsItemUnlocked(599));
}

TEST_F(ArcadeBattleRulesTest, TheLastStageWonRecordsTheClear) {
    Arcade::RunState& run = Player(0, 5);
    // Wins are fed in with empty statistics until the final boss is up. Testing finished as well
    // ends the loop if a route closes without one, and the assertion after it then reports that.
    while (run.finished == 0 && run.current.kind != Arcade::kStageFinalBoss)
        run.Advance({Arcade::kResultWon, 0}, Arcade::RunStatistics{});
    ASSERT_EQ(run.current.kind, Arcade::kStageFinalBoss);
    const Game::BattleSetup setup = Fill();
    int32_t endToEnding = 0;
    RecordArcadeResults(entries_, Result(setup, 0, kArcadeResultWon), setup, 5, 0, &progress_,
                        &endToEnding);
    // Without a sub-boss the final boss ends the run.
    EXPECT_EQ(run.finished, 1);
    // The recording raises this through its out parameter when the run is finished; an ordinary
    // win leaves it at 0. The level passed in, 5, becomes the fighter's best difficulty.
    EXPECT_EQ(endToEnding, 1);
    EXPECT_TRUE(progress_.IsItemUnlocked(597));
    EXPECT_EQ(progress_.GetPlayerRecord().GetFighterWord(5, Game::PlayerRecord::kBestDifficulty),
              5);
}

TEST_F(ArcadeBattleRulesTest, AChallengerBattleOnlyCarriesTheWordsBack) {
    Arcade::RunState& first = Player(0, 5);
    Arcade::RunState& second = Player(1, 2);
    const Game::BattleSetup setup = Fill();
    Game::Battle::BattleResult r = Result(setup, 0, kArcadeResultWon);
    // Only the continues of side 1 are altered: they must come back as 4 in place of 2, while wins
    // and losses stay at 0 for both runs, since a fight between two players is not a stage of
    // either.
    r.sides[1].setup.SideParam23 = 4;
    int32_t endToEnding = 0;
    RecordArcadeResults(entries_, r, setup, 3, 0, &progress_, &endToEnding);
    EXPECT_EQ(first.progress.wins + first.progress.losses, 0);
    EXPECT_EQ(second.progress.wins + second.progress.losses, 0);
    EXPECT_EQ(entries_[1].continues, 4);
}

TEST_F(ArcadeBattleRulesTest, AComputerSideIsNotRecorded) {
    Player(0, 5);
    const Game::BattleSetup setup = Fill();
    Game::Battle::BattleResult r = Result(setup, 1, kArcadeResultLost);
    // Entry 1 has no run, so the 999 must not be carried into it: carry1 stays 0 and no run is
    // created.
    r.sides[1].setup.SideParam21 = 999;
    int32_t endToEnding = 0;
    RecordArcadeResults(entries_, r, setup, 3, 0, &progress_, &endToEnding);
    EXPECT_EQ(entries_[1].carry1, 0);
    EXPECT_EQ(entries_[1].run, nullptr);
}

// ---- the exit ----

TEST_F(ArcadeBattleRulesTest, EveryResultKindLeadsToItsExit) {
    struct Case {
        int32_t kind;
        bool finished;
        int32_t endToEnding;
        int32_t members;
        int32_t matchType;
        int32_t code;
        intptr_t value;
        bool leave;
        bool dirty;
    };
    // After a finished run the session decides: with fewer than two members the run is cleared and
    // the session left, with two the match type picks team battle, tournament or, for a ranked
    // match, the next stage with markDirty set. A loss with endToEnding still counts as cleared.
    // Unknown kinds such as 0 and 7 end the game.
    for (const Case c : {
             Case{kArcadeResultWon, false, 0, 0, 0, kArcadeExitNextStage, 1, false, false},
             Case{kArcadeResultWon, true, 0, 0, 0, kArcadeExitCleared, 5, true, false},
             Case{kArcadeResultWon, true, 0, 1, 1, kArcadeExitCleared, 5, true, false},
             Case{kArcadeResultWon, true, 0, 2, kMatchTeamBattle, kArcadeExitTeamBattle, 0, false,
                  false},
             Case{kArcadeResultWon, true, 0, 2, kMatchTournament, kArcadeExitTournament, 0, false,
                  false},
             Case{kArcadeResultWon, true, 0, 2, kMatchRanked, kArcadeExitNextStage, 1, false,
                  true},
             Case{kArcadeResultLost, false, 1, 0, 0, kArcadeExitCleared, 9, false, false},
             Case{kArcadeResultLost, false, 0, 0, 0, kArcadeExitGameEnd, 0, false, false},
             Case{kArcadeResultChallengerOver, false, 0, 0, 0, kArcadeExitAfterChallenger, 0,
                  false, false},
             Case{0, false, 0, 0, 0, kArcadeExitGameEnd, 0, false, false},
             Case{7, false, 0, 0, 0, kArcadeExitGameEnd, 0, false, false}}) {
        Arcade::RunState& run = Player(0, 5);
        run.finished = c.finished ? 1 : 0;
        Game::Battle::BattleResult r;
        r.resultValue = c.kind;
        // The winner is 0 in every row, the lost ones included, so the exits must follow from
        // resultValue and not from who won.
        r.matchWinner = 0;
        // The end value 9 differs from the fighter, 5, which shows the source of the exit's value:
        // a won, finished run gives 5, and a loss that leads to the ending gives 9.
        const ArcadeExit exit = ChooseArcadeExit(r, entries_, c.endToEnding, 9, c.members,
                                                 c.matchType);
        EXPECT_EQ(exit.code, c.code) << c.kind << " " << c.finished << " " << c.members;
        EXPECT_EQ(exit.value, c.value) << c.kind << " " << c.finished << " " << c.members;
        EXPECT_EQ(exit.leaveSession, c.leave) << c.kind << " " << c.finished;
        EXPECT_EQ(exit.markDirty, c.dirty) << c.kind << " " << c.finished;
        // This mirrors the run's own finished state whatever the exit code is: the ranked row
        // continues to the next stage and still reports a finished run.
        EXPECT_EQ(exit.runFinished, c.finished) << c.kind;
    }
}

}  // namespace
}  // namespace Prelk::GameEvents
