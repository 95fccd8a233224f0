// The trial battle's rules: its request, how the battle's end and the result menu's choices
// lead on, the next level, the restart record, when a clear counts, when the step list is
// drawn, and the step list's reload after the pause's button configuration.
#include "scenes/offline/trial_battle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/hud/pause/pause_panels_test_support.h"
#include "battle/system/request.h"
#include "scenes/offline/trial_file_compiler.h"

namespace Prelk::GameEvents {
namespace {

// Checks the trial battle's decisions without running a battle. The tests for the request, the
// exits, the levels and completion call the free functions directly and compare what comes back.
// Where a trial is needed, this text is compiled into a TrialFile first: trial a has two steps and
// setting 3, trial b one step and no setting, and expected numbers below follow from that. The
// reload test instead drives a task list with a scripted movie and reads back the calls that movie
// received.
constexpr const char* kTwoTrials =
    "trial a\n  setting 3\n  list 0\n"
    "    step action 200 text \"ID_CMD_@CODE@_000\"\n"
    "    step action 202 text \"ID_CMD_@CODE@_001\"\n"
    "  end\nend\n"
    "trial b\n  list 0\n    step hit 2 text \"ID_CMD_@CODE@_002\"\n  end\nend\n";

// Compiles the text and loads the bytes for one fighter. ASSERT_TRUE needs a function returning
// void, so the file comes back through the pointer.
void AdoptTrials(Game::TrialFile* file, int32_t fighter = 4) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Game::CompileTrialFile(kTwoTrials, "ZEB", &bytes, &error)) << error;
    file->AdoptBytes(bytes, fighter);
}

// The slots as the trial list leaves them once a trial is decided.
void Decided(PlayerSelection (&slots)[2], int8_t fighter, int8_t setting) {
    // FillTrialRequest reads byte 0 as the fighter, 1 as the costume, 2 as the colour and 4 for
    // SetSelection3; the other bytes are filled in but not read there.
    const int8_t first[9] = {fighter, 0, 0, 1, 0, 0, setting, 0, 14};
    const int8_t second[9] = {26, 1, 0, 1, 0, 0, 0, 0, 14};
    for (int i = 0; i < 9; ++i) {
        slots[0].bytes[i] = first[i];
        slots[1].bytes[i] = second[i];
    }
    slots[0].valid = slots[1].valid = 1;
}

struct RequestDeleter {
    void operator()(Game::Request* r) const { r->Destroy(); }
};

TEST(TrialRequestTest, TheTrialIsFoughtAgainstTheComputerDummyWithItsOwnRules) {
    std::unique_ptr<Game::Request, RequestDeleter> request(Game::Request::Create(nullptr, -1));
    ASSERT_NE(request, nullptr);
    Game::TrialFile file;
    AdoptTrials(&file);
    Game::TrialTasks tasks;
    TrialStepList status(&tasks);
    Game::Pause::TrialPauseMenuManager pause;
    PlayerSelection slots[2];
    Decided(slots, 4, 3);
    // Both passes fill the same request, which works because FillTrialRequest resets it first; the
    // expected regulation is 1, then 14.
    for (const bool latest : {false, true}) {
        SCOPED_TRACE(latest);
        TrialRequestInputs in;
        in.level = 1;
        in.cleared = true;
        in.latestSet = latest;
        // A missing callback would give 1, so the 0 answered for the dummy, and expected for side
        // 1 below, shows that the callback was asked with that side's fighter.
        in.voiceFlag = [](int32_t fighter) { return fighter == 26 ? 0 : 1; };
        in.pauseMenu = &pause;
        in.status = &status;
        in.entry = file.GetTrialEntry(0);
        ASSERT_TRUE(FillTrialRequest(request.get(), slots, in));
        const Game::BattleSetup& s = *request->GetSetup();
        EXPECT_EQ(s.Block.Rule.RoundCount, 3);
        EXPECT_EQ(s.Block.Rule.BattleKind, 5);
        EXPECT_EQ(s.Block.Rule.ComDifficulty, 3);
        EXPECT_EQ(s.Block.Rule.TimeLimit.raw, -0x20000);
        EXPECT_EQ(s.Block.Rule.SpeedLevel, 2);
        EXPECT_EQ(s.Block.Rule.RuleRegulation, latest ? 14 : 1);
        EXPECT_EQ(s.Block.BgmId, 123);
        EXPECT_EQ(s.Block.Stage, 0);
        EXPECT_EQ(s.Block.MainPlayer, 0);
        EXPECT_EQ(s.Block.Context2, &status);
        EXPECT_EQ(s.Block.Context3, file.GetTrialEntry(0));
        EXPECT_EQ(s.Block.Pair[0], 1) << "the level, which the pause reads as the trial number";
        EXPECT_EQ(s.Block.Pair[1], 1);
        EXPECT_EQ(s.Block.PauseMenu, &pause);
        EXPECT_EQ(s.Players[0].Fighter, 4);
        EXPECT_EQ(s.Players[0].ControlKind, Game::kControlLocal);
        EXPECT_EQ(s.Players[0].FinishSelect, 3) << "the entry's player setting";
        EXPECT_EQ(s.Players[1].Fighter, 26);
        EXPECT_EQ(s.Players[1].ControlKind, Game::kControlComputer);
        EXPECT_EQ(s.Players[1].FinishSelect, 0);
        EXPECT_EQ(s.Players[1].VoiceFlag, 0);
        for (int32_t side = 0; side < 2; ++side) {
            EXPECT_EQ(s.Players[side].Regulation, latest ? 14 : 1);
            for (int32_t entry : {26, 28, 30, 33})
                EXPECT_EQ(s.Players[side].BehaviourSettings[entry], 8) << side << " " << entry;
        }
    }
}

TEST(TrialRequestTest, WithoutATrialEntryOrAFighterNoBattleIsSetUp) {
    std::unique_ptr<Game::Request, RequestDeleter> request(Game::Request::Create(nullptr, -1));
    Game::TrialFile file;
    AdoptTrials(&file);
    PlayerSelection slots[2];
    Decided(slots, 4, 0);
    TrialRequestInputs in;
    in.entry = file.GetTrialEntry(2);  // the file has two trials
    EXPECT_FALSE(FillTrialRequest(request.get(), slots, in));
    // From here the entry is valid, so a refusal comes from the fighter: 44 lies past the roster's
    // end and -1 before its start.
    in.entry = file.GetTrialEntry(1);
    for (int8_t fighter : {int8_t{44}, int8_t{-1}}) {
        Decided(slots, fighter, 0);
        EXPECT_FALSE(FillTrialRequest(request.get(), slots, in)) << int{fighter};
    }
    slots[0].valid = 0;
    EXPECT_FALSE(FillTrialRequest(request.get(), slots, in));
}

// The two sets of codes are separate: 0 as an exit request shows the result, while 0 as a menu
// choice goes to the next trial.
TEST(TrialBattleRulesTest, TheBattlesEndAndTheMenusChoicesLeadOn) {
    struct Exit {
        int32_t request;
        TrialExit exit;
    } const exits[] = {{0, TrialExit::kResult},
                       {7, TrialExit::kNextLevel},
                       {3, TrialExit::kLeave},
                       {4, TrialExit::kLeave},
                       {-1, TrialExit::kLeave}};
    for (const Exit& e : exits) EXPECT_EQ(ClassifyTrialExit(e.request), e.exit) << e.request;
    struct Choice {
        int32_t choice;
        TrialChoice leads;
    } const choices[] = {{0, TrialChoice::kNextLevel},
                         {1, TrialChoice::kRetry},
                         {2, TrialChoice::kLeave},
                         {-1, TrialChoice::kNone},
                         {3, TrialChoice::kNone}};
    for (const Choice& c : choices) EXPECT_EQ(ClassifyTrialChoice(c.choice), c.leads) << c.choice;
    // Covers the plain step forward, the clamp and odd input: 22 of 24 gives 23, 23 stays, 40
    // falls back to 23, -5 becomes -4 and is raised to 0, and a count of 0 or less gives 0.
    struct Next {
        int32_t level, count, next;
    } const nexts[] = {{0, 24, 1},  {22, 24, 23}, {23, 24, 23}, {40, 24, 23},
                       {-5, 24, 0}, {3, 0, 0},    {0, -2, 0}};
    for (const Next& n : nexts)
        EXPECT_EQ(NextTrialLevel(n.level, n.count), n.next) << n.level << " of " << n.count;
}

TEST(TrialBattleRulesTest, TheRestartRecordCarriesTheLevelWhereThePauseReadsTheTrialNumber) {
    Game::TrialFile file;
    AdoptTrials(&file);
    Game::TrialEntry* entry = file.GetTrialEntry(1);
    for (const bool cleared : {false, true}) {
        // The level is copied as given, without a check against the file, so 5 is kept although
        // the file has two trials.
        const Game::Battle::RestartRecord record = TrialRestartRecord(entry, 5, cleared);
        EXPECT_EQ(record.context, entry);
        EXPECT_EQ(record.pair[0], 5);
        EXPECT_EQ(record.pair[1], cleared ? 1 : 0);
        EXPECT_EQ(record.sideParam22, 0);
        EXPECT_EQ(record.context->GetSelectionValue(), 0);
    }
}

TEST(TrialBattleRulesTest, AClearCountsOnlyOnceTheLastStepWasReported) {
    Game::TrialFile file;
    AdoptTrials(&file);
    // Trial a is complete at 2 and trial b at 1, the number of their steps; 3 fails for trial a
    // because the match is exact. The 2 in trial b's hit step does not add to its length.
    struct Case {
        int32_t level, lastStep;
        bool complete;
    } const cases[] = {{0, 0, false}, {0, 1, false}, {0, 2, true},
                       {0, 3, false}, {1, 1, true},  {1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsTrialComplete(file.GetTrialEntry(c.level), c.lastStep), c.complete)
            << c.level << " at " << c.lastStep;
    EXPECT_FALSE(IsTrialComplete(nullptr, 2));
}

// Only the two lowest bits count: 2 & 3 is 2 and hides, while 4 & 3 and 0x10 & 3 are both 0 and
// draw.
TEST(TrialBattleRulesTest, ThePausesBitsHideTheStepListAndTheGuide) {
    struct Case {
        uint32_t bits;
        bool drawn;
    } const cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {0x10, true}};
    for (const Case& c : cases) EXPECT_EQ(DrawsTrialOverlay(c.bits), c.drawn) << c.bits;
}

TEST(TrialStepListTest, TheStepListRemembersTheLastStepAndPassesItOn) {
    Game::TrialTasks tasks;
    TrialStepList status(&tasks);
    status.OnStep(1);
    status.OnStep(2);
    EXPECT_EQ(status.GetLastStep(), 2);
    status.Reset();
    EXPECT_EQ(status.GetLastStep(), 0);
}

class TrialReloadTest : public Game::Pause::Testing::PanelTest {};

TEST_F(TrialReloadTest, AfterTheButtonPageTheListIsMadeAgainListedAndThePauseGoesOn) {
    Game::TrialFile file;
    AdoptTrials(&file);
    Game::TrialTasks tasks;
    int made = 0;
    tasks.SetMovieMakerForTesting([&] {
        ++made;
        return PanelMovie(Game::Pause::Testing::ScriptedMovie(
                              {"SetTask", "ClearAllTask", "SetPosition", "SetTaskCursor"}),
                          "ui\\trial_mode\\reload" + std::to_string(made) + ".emz");
    });
    // The first movie is made here, which is why made is already 1 before any reload.
    ASSERT_TRUE(tasks.CreateIfLoaded());
    Game::Pause::TrialPauseMenuManager pause;

    StepTrialReload(&pause, &tasks, file, 0);
    EXPECT_EQ(made, 1) << "nothing without the flag";
    // Plays the closing of the button page and raises the flag that the next call takes.
    pause.Notify(Game::Pause::kNotifyButtonConfigClosed, 0);
    StepTrialReload(&pause, &tasks, file, 0);
    EXPECT_FALSE(pause.IsReloadRequested()) << "taken";
    EXPECT_EQ(made, 1) << "the movie goes at the list's update";
    tasks.Update(1.0f / 60);
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(Told(*tasks.GetMovie()).empty()) << "the new list is empty until listed";
    // This call finds the list rebuilt, so it clears that flag, fills the list and places it.
    // @CODE@ has become ZEB, the code given to the compiler.
    StepTrialReload(&pause, &tasks, file, 0);
    EXPECT_EQ(Told(*tasks.GetMovie()),
              (std::vector<std::string>{
                  "ClearAllTask()", "SetTask(0,\"ID_CMD_ZEB_000\",\"\",\"\",\"\")",
                  "SetTask(1,\"ID_CMD_ZEB_001\",\"\",\"\",\"\")", "SetPosition(150,310)"}));
    EXPECT_FALSE(tasks.IsRebuilt());
    StepTrialReload(&pause, &tasks, file, 0);
    EXPECT_EQ(Told(*tasks.GetMovie()).size(), 4u) << "listed once";
    tasks.Unload();
}

}  // namespace
}  // namespace Prelk::GameEvents
