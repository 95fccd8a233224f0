/*
 * Steps the battle flow one frame at a time against a real GameManager, with a puppet host
 * answering for the fighters and the HUD. Knock-outs and skips are scheduled by frame number, and
 * the host and the scripted rule write state entries, commands and rule calls into one shared log
 * of strings. A test changes the set-up first, then calls Start, then runs frames until a wanted
 * state or a result code appears. The outcome is judged from the order of the log entries, from
 * counted frames and from the result code.
 */
#include "battle/system/flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"

namespace Prelk::Game::Battle {
namespace {

// A mode rule that answers continues as scripted and logs what it hears.
struct ScriptedRule : IModeRule {
    // Borrowed pointer, dereferenced without a test by the callbacks that log. PuppetBattle points
    // it at its own log in the constructor, before the flow can call in.
    std::vector<std::string>* log = nullptr;
    int32_t continueState = 3;
    int32_t answer = 0;
    int32_t answerFrom = 0;  // continue time counts up; the answer comes at this many frames
    int32_t time = 0;

    void SetPaused(int32_t) override {}
    void SetSideActive(int32_t side, int32_t flag) override {
        log->push_back("active" + std::to_string(side) + "=" + std::to_string(flag));
    }
    void OnSideDefeated(int32_t side) override {
        log->push_back("defeated" + std::to_string(side));
    }
    void OnContinueAccepted(int32_t side) override {
        log->push_back("accepted" + std::to_string(side));
    }
    void OnSideOut(int32_t side) override { log->push_back("out" + std::to_string(side)); }
    void OnGameOver(int32_t side) override { log->push_back("gameover" + std::to_string(side)); }
    void OnRematch() override { log->push_back("rematch"); }
    void OnMatchDecided(int32_t, int32_t, int32_t) override {}
    // Only side 0 follows the script; side 1 is fixed at 3 whatever continueState holds.
    int32_t GetContinueState(int32_t side) override { return side == 0 ? continueState : 3; }
    // The answer stays 0 until the clock reaches answerFrom. With answerFrom at 100, the clock
    // must have been read 100 times before the scripted answer comes out.
    int32_t GetContinueAnswer(int32_t) override { return time >= answerFrom ? answer : 0; }
    // Reading the time also advances it, so the clock counts reads. An additional read per frame
    // in the flow would bring the scripted answer forward.
    int32_t GetContinueTime(int32_t) override { return time++; }
};

// Two puppet fighters, a HUD that is always ready and a fade that is over at once; the flow
// drives a real game manager.
class PuppetBattle : public IFlowHost, public IGameManagerHost {
public:
    // Gives a baseline of a local player against the computer in a versus battle with a limit of
    // 99. Tests overwrite single fields between construction and Start, because Begin reads the
    // set-up and later changes to the round count or time limit would not reach the running
    // battle.
    PuppetBattle() {
        setup.Block.Rule.BattleKind = kBattleKindVersus;
        setup.Block.Rule.TimeLimit = Fixed16::FromInt(99);
        setup.Players[0].Fighter = 1;
        setup.Players[1].Fighter = 2;
        setup.Players[0].SpecialFlag = 0;
        setup.Players[1].SpecialFlag = 0;
        setup.Players[0].ControlKind = kControlLocal;
        setup.Players[1].ControlKind = kControlComputer;
        rule.log = &log;
    }
    // The manager lives in a block of the engine heap, so it goes back through Release and not
    // through delete. It is still null when Start never ran. The members it points to are
    // destroyed only after this body.
    ~PuppetBattle() override {
        if (gm != nullptr) gm->Release();
    }
    // The order matters: the manager needs its host before Begin, since starting a trial round
    // already reports to it, and the flow comes last because it queries a manager whose round has
    // begun.
    void Start() {
        gm = GameManager::Create(&setup);
        gm->SetHost(this);
        gm->Begin();
        flow.Enter(kFlowFirstRound, *this);
    }
    // Runs until the battle has a result code or the frame limit; answers the frames run.
    int32_t Run(int32_t limit) {
        int32_t frames = 0;
        // The limit counts frames of this call, while the frame member keeps counting over all
        // calls. Once a result is set, the loop body is not entered and the call returns 0.
        while (result == -1 && frames < limit) {
            ++frames;
            ++frame;
            for (int32_t side = 0; side < 2; ++side) {
                // The flag stays up after its frame, so the judge still sees the knock-out if it
                // looks later. StartTask takes it down.
                if (koFrame[side] == frame) knockedOut[side] = true;
            }
            if (skipFrame == frame) skip = true;
            flow.Frame(*this);
            // A skip is a pulse of a single frame; leaving it set would also skip the waits that
            // follow.
            skip = false;
        }
        return frames;
    }
    // Runs no frame when the flow is already in the wanted state. It gives no sign of hitting the
    // limit, so callers check the state afterwards.
    void RunUntilState(int32_t state, int32_t limit) {
        for (int32_t i = 0; i < limit && flow.GetState() != state; ++i) Run(1);
    }

    // IFlowHost
    const BattleSetup& GetSetup() const override { return setup; }
    GameManager* GetGameManager() override { return gm; }
    IModeRule& GetModeRule() override { return wrapper; }
    int32_t GetTimeScale() const override { return timeScale; }
    void OnFlowState(int32_t state) override { log.push_back("F" + std::to_string(state)); }
    void Command(int32_t index, int32_t value) override {
        log.push_back("C" + std::to_string(index) + "/" + std::to_string(value));
    }
    bool IsScriptedActionFinished(int32_t) const override { return posesEnd; }
    int32_t GetStateKind(int32_t side) const override { return knockedOut[side] ? 19 : 0; }
    void Hud(int32_t a, int32_t b, int32_t) override {
        log.push_back("H" + std::to_string(a) + "," + std::to_string(b));
    }
    bool SkipRequest(int32_t, int32_t) override { return skip; }
    void RecordResult(int32_t value) override {
        // The value goes into the manager first because GetResult copies it into the record
        // together with the match winner.
        gm->SetResultValue(value);
        gm->GetResult(&record);
    }
    void StartTask(int32_t kind) override {
        log.push_back("task" + std::to_string(kind));
        // Without clearing both flags, the judge would end the new round as soon as it looked. The
        // schedule in koFrame needs no reset, since the frame count runs on through the rounds.
        knockedOut[0] = knockedOut[1] = false;
        if (kind == 2) {
            // The manager starts its round before the flow enters, so clocks and round number are
            // those of the new round when the flow asks for them.
            gm->StartRound();
            flow.Enter(kFlowNextRound, *this);
        } else {
            gm->StartBattle();
            flow.Enter(kFlowRematch, *this);
        }
    }
    void Finish(int32_t code) override { result = code; }
    bool IsSideLocal(int32_t side) const override {
        return setup.Players[side].ControlKind == kControlLocal;
    }
    void OnWaitBounded(int32_t state, int32_t step) override {
        log.push_back("bound" + std::to_string(state) + "." + std::to_string(step));
    }

    // IGameManagerHost
    bool IsFighting() const override { return flow.GetState() == kFlowFight; }
    bool HasFighter(int32_t side) const override { return setup.Players[side].Fighter >= 0; }
    bool IsKnockedOut(int32_t side) const override { return knockedOut[side]; }
    int32_t GetRecoverableVitalityRatio(int32_t side) const override {
        // A standing fighter has half its vitality, so a win is not a perfect one, and two
        // standing fighters tie when the time runs out.
        return knockedOut[side] ? 0 : kFixedOne / 2;
    }
    bool IsHudReady() const override { return hudReady; }
    bool IsHudResultFinished() const override { return resultFinished; }
    bool HasHud() const override { return hasHud; }

    BattleSetup setup;
    Flow flow;
    GameManager* gm = nullptr;
    ScriptedRule rule;
    // The flow reaches the scripted rule through this wrapper, so the tests cover the forwarding
    // as well.
    ModeRuleWrapper wrapper{&rule};
    std::vector<std::string> log;
    BattleResult record;
    int32_t timeScale = kFixedOne;
    bool knockedOut[2] = {false, false};
    // Frame numbers counted from construction, not from the start of a round. The count is 1 in
    // the first frame run, so -1 never matches.
    int32_t koFrame[2] = {-1, -1};
    int32_t skipFrame = -1;
    bool skip = false;
    bool posesEnd = true;
    bool hudReady = true;
    bool resultFinished = true;
    bool hasHud = true;
    int32_t frame = 0;
    // The value -1 means that the battle still runs; the code given to Finish replaces it and
    // stops Run.
    int32_t result = -1;
};

// Filters on the leading capital F, which no other kind of log entry begins with, and keeps the
// order of entry.
std::vector<std::string> FlowStates(const std::vector<std::string>& log) {
    std::vector<std::string> states;
    for (const auto& e : log) {
        if (e[0] == 'F') states.push_back(e);
    }
    return states;
}

// No frame is run here: all listed states are entered inside Start. Arcade passes through state 0
// even without a special flag, versus with a flag stays there, the benchmark goes from 14 to 2,
// and training ignores the flag.
TEST(FlowTest, EntriesChainWithinTheStartFrame) {
    const struct {
        int32_t kind;
        int32_t specialFlag;
        std::vector<std::string> states;
    } cases[] = {
        {kBattleKindArcade, 0, {"F10", "F0", "F14", "F1"}},
        {kBattleKindVersus, 1, {"F10", "F0"}},
        {kBattleKindBenchmark, 0, {"F10", "F14", "F2"}},
        {kBattleKindTraining, 1, {"F10", "F14", "F1"}},
        {kBattleKindTrial, 0, {"F10", "F14", "F1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PuppetBattle battle;
        battle.setup.Block.Rule.BattleKind = c.kind;
        battle.setup.Players[0].SpecialFlag = c.specialFlag;
        battle.Start();
        EXPECT_EQ(FlowStates(battle.log), c.states);
    }
}

// The second side's command appears only when the first introduction ends by itself. A skip or a
// reached bound leaves the whole introduction state, so both of those cases log just C1/0.
TEST(FlowTest, IntroductionsPlayInTurnOrGiveUpAfterTheBound) {
    const struct {
        const char* name;
        bool posesEnd;
        int32_t skipFrame;
        std::vector<std::string> commands;
        int32_t bounds;
    } cases[] = {
        {"both sides in turn", true, -1, {"C1/0", "C1/1"}, 0},
        {"a skip", false, 30, {"C1/0"}, 0},
        {"an introduction that never ends", false, -1, {"C1/0"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PuppetBattle battle;
        battle.setup.Players[0].SpecialFlag = 1;
        battle.setup.Players[1].SpecialFlag = 1;
        battle.posesEnd = c.posesEnd;
        battle.skipFrame = c.skipFrame;
        battle.Start();
        // The limit has to be longer than the bounded wait of the third case, which neither a pose
        // end nor a skip cuts short.
        battle.RunUntilState(1, 2000);
        EXPECT_EQ(battle.flow.GetState(), 1);
        std::vector<std::string> commands;
        for (const auto& e : battle.log) {
            if (e.rfind("C1/", 0) == 0) commands.push_back(e);
        }
        EXPECT_EQ(commands, c.commands);
        // The entry names state 0 and step 1, which pins down where the wait gave up and that it
        // did so once.
        EXPECT_EQ(std::count(battle.log.begin(), battle.log.end(), "bound0.1"), c.bounds);
        EXPECT_EQ(FlowStates(battle.log), (std::vector<std::string>{"F10", "F0", "F14", "F1"}));
    }
}

// The waits add up the host's time scale, so half speed doubles the real frames: 90 + 60 = 150 at
// full scale and 300 at half.
TEST(FlowTest, WaitsRunInGameTime) {
    // From the round introduction to the fight: 90 frames then 60 frames.
    for (const int32_t scale : {kFixedOne, kFixedOne / 2}) {
        SCOPED_TRACE(scale);
        PuppetBattle battle;
        battle.timeScale = scale;
        battle.Start();
        ASSERT_EQ(battle.flow.GetState(), 1);
        int32_t frames = 0;
        while (battle.flow.GetState() == 1 && frames < 1000) frames += battle.Run(1);
        EXPECT_EQ(frames, scale == kFixedOne ? 150 : 300);
        EXPECT_EQ(battle.flow.GetState(), kFlowFight);
    }
}

TEST(FlowTest, TrialsWaitFourFramesAfterTheFinish) {
    for (const int32_t kind : {kBattleKindVersus, kBattleKindTrial}) {
        SCOPED_TRACE(kind);
        PuppetBattle battle;
        battle.setup.Block.Rule.BattleKind = kind;
        battle.setup.Block.Rule.Variant = 3;
        battle.Start();
        battle.RunUntilState(kFlowFight, 1000);
        // Ends the round on the manager directly, without waiting for the judge, and the flow is
        // then put into state 3 by hand.
        battle.gm->EndRound(kFinishStageSuccess, 0);
        battle.Run(1);
        battle.flow.Enter(3, battle);
        battle.RunUntilState(3, 10);
        int32_t stepTwo = 0;
        for (int32_t i = 0; i < 400 && battle.flow.GetState() == 3; ++i) {
            battle.Run(1);
            // The step is sampled after each frame, so the count is the number of frames that end
            // in step 2: 4 for a trial and 120 for versus.
            if (battle.flow.GetStep() == 2) ++stepTwo;
        }
        EXPECT_EQ(stepTwo, kind == kBattleKindTrial ? 4 : 120);
    }
}

// With one round, a double knock-out gives each side a win. One win is more than 1 / 2 = 0, so
// both sides pass the mark and the manager calls a drawn game.
TEST(FlowTest, ADrawnMatchWithoutPosesGoesFrom13To6) {
    PuppetBattle battle;
    battle.setup.Block.Rule.RoundCount = 1;
    // Frame 200 lies in the fight, which a versus battle at full scale reaches after 150 frames.
    battle.koFrame[0] = battle.koFrame[1] = 200;
    battle.Start();
    battle.Run(5000);
    const auto states = FlowStates(battle.log);
    auto at13 = std::find(states.begin(), states.end(), "F13");
    ASSERT_NE(at13, states.end());
    EXPECT_EQ(*(at13 + 1), "F6");
    EXPECT_TRUE(battle.gm->IsDrawGame());
    EXPECT_EQ(battle.result, 0);
}

// An accepted continue finishes with 2, a declined one with 1. A win of the local side finishes
// with 0 and does not stop at the continue state.
TEST(FlowTest, ArcadeEndsWithAResultOrAContinue) {
    const struct {
        const char* name;
        int32_t loser;
        int32_t answer;
        int32_t result;
    } cases[] = {
        {"local winner", 1, 0, 0},
        {"continue accepted", 0, 1, 2},
        {"continue declined", 0, 2, 1},
        {"continue declined, sides not reported", 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PuppetBattle battle;
        battle.setup.Block.Rule.BattleKind = kBattleKindArcade;
        battle.setup.Block.Rule.RoundCount = 1;
        battle.rule.continueState = 1;
        battle.rule.answer = c.answer;
        battle.rule.answerFrom = 100;
        // The case name itself selects the quiet variant. It expects the same result as the plain
        // decline and differs only in the missing active entries.
        const bool quiet = std::string(c.name).find("not reported") != std::string::npos;
        if (quiet) battle.setup.Block.Rule.RuleParam15 = 0;
        battle.koFrame[c.loser] = 200;
        battle.Start();
        // For the local winner, state 8 does not come up; the run stops making progress once the
        // result is set and the loop uses up its limit.
        battle.RunUntilState(8, 5000);
        if (c.result == 0) {
            EXPECT_EQ(battle.result, 0);
            continue;
        }
        ASSERT_EQ(battle.flow.GetState(), 8);
        const int32_t frames = battle.Run(2000);
        EXPECT_EQ(battle.result, c.result);
        const bool reported =
            std::any_of(battle.log.begin(), battle.log.end(),
                        [](const std::string& e) { return e.rfind("active", 0) == 0; });
        EXPECT_EQ(reported, !quiet);
        EXPECT_EQ(battle.flow.GetState(), kFlowEnd);
        if (c.result == 2) {
            // The answer is due after 100 reads of the continue time, which leaves at most 240
            // frames for the flow to close the battle.
            EXPECT_LE(frames, 100 + 240);
            EXPECT_NE(std::find(battle.log.begin(), battle.log.end(), "accepted0"),
                      battle.log.end());
        }
    }
}

TEST(FlowTest, SkipsShortenThePosesAndTheGameOver) {
    // A skip in the poses of state 4 jumps to the 10-frame wait for the next round.
    PuppetBattle battle;
    battle.posesEnd = false;
    battle.koFrame[1] = 200;
    battle.Start();
    battle.RunUntilState(4, 2000);
    ASSERT_EQ(battle.flow.GetState(), 4);
    // The schedule takes an absolute frame, hence the offset from the current count. The skip
    // falls on the fifth frame from here, and the ten frames of the wait follow.
    battle.skipFrame = battle.frame + 5;
    int32_t frames = 0;
    while (battle.flow.GetState() == 4 && frames < 2000) frames += battle.Run(1);
    EXPECT_EQ(frames, 5 + 10);

    // Game over: a skip ends it before 210 frames.
    PuppetBattle over;
    over.setup.Block.Rule.BattleKind = kBattleKindArcade;
    over.setup.Block.Rule.RoundCount = 1;
    over.rule.continueState = 3;
    over.rule.answer = 2;
    over.koFrame[0] = 200;
    over.Start();
    over.RunUntilState(9, 5000);
    ASSERT_EQ(over.flow.GetState(), 9);
    over.RunUntilState(9, 1);
    over.skipFrame = over.frame + 160;
    // Run returns the frames until the result, counted from here. The skip comes at frame 160, so
    // fewer than 170 shows that the full 210 were not waited out.
    EXPECT_LT(over.Run(1000), 170);
    EXPECT_EQ(over.result, 1);
}

TEST(FlowTest, ANeverEndingPoseReachesTheNextRoundAfterTheBound) {
    PuppetBattle battle;
    battle.posesEnd = false;
    battle.koFrame[1] = 200;
    battle.Start();
    battle.RunUntilState(4, 2000);
    ASSERT_EQ(battle.flow.GetState(), 4);
    // The limit covers the bounded pose wait and the short wait after it. State 1 is then the
    // introduction of the second round.
    battle.RunUntilState(1, 1300);
    EXPECT_EQ(battle.flow.GetState(), 1);
    EXPECT_EQ(std::count(battle.log.begin(), battle.log.end(), "bound4.0"), 1);
}

// Plays the same script twice and compares the complete logs, so any difference in order or
// content between the runs fails the test.
TEST(FlowTest, AWholeMatchRunsToItsResultAndRepeatsExactly) {
    std::vector<std::string> logs[2];
    for (auto& log : logs) {
        PuppetBattle battle;
        battle.koFrame[1] = 300;
        battle.koFrame[0] = 900;
        battle.Start();
        // The second round's knock-out lands on side 0; a third round decides by time over
        // with side 1 ahead.
        battle.Run(20000);
        EXPECT_EQ(battle.result, 0);
        EXPECT_EQ(battle.flow.GetState(), kFlowEnd);
        EXPECT_TRUE(battle.gm->IsMatchDecided());
        EXPECT_EQ(battle.record.matchWinner, battle.gm->GetMatchWinner());
        // The log is copied out because the battle is destroyed at the end of each pass.
        log = battle.log;
    }
    EXPECT_EQ(logs[0], logs[1]);
}

// Without a HUD the last step takes four frames. With one, the result display never reports its
// end here, so the step is held up to the flow's wait bound, and the battle still finishes with 0.
TEST(FlowTest, TheSingleFighterEndWaitsForTheResultOrFourFramesWithoutAHud) {
    for (const bool hasHud : {false, true}) {
        SCOPED_TRACE(hasHud);
        PuppetBattle battle;
        battle.setup.Block.Rule.Variant = 3;
        battle.setup.Block.Rule.RoundCount = 1;
        battle.hasHud = hasHud;
        battle.koFrame[1] = 200;
        battle.Start();
        battle.RunUntilState(7, 5000);
        ASSERT_EQ(battle.flow.GetState(), 7);
        for (int32_t i = 0; i < 1000 && battle.flow.GetStep() != 5; ++i) battle.Run(1);
        ASSERT_EQ(battle.flow.GetStep(), 5);
        // The announcements' readiness does not hold this step; the result display does.
        battle.resultFinished = false;
        int32_t frames = 0;
        while (battle.flow.GetState() == 7 && frames < 2000) frames += battle.Run(1);
        EXPECT_EQ(frames, hasHud ? kFlowWaitBound : 4);
        EXPECT_EQ(battle.result, 0);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle
