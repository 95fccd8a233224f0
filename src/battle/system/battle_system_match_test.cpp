// Whole battles through the battle system with puppet fighters: from Setup to the result code
// through the real flow, game manager and pause handling, the time stop's bound, and equal
// inputs giving equal logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "engine/em_signature.h"
#include "render/passes/render_services.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle {
namespace {

using Puppets::Log;

// A mode rule whose continue answer comes at a given continue time.
struct ContinueRule final : IModeRule {
    // 0 stands for no answer yet, which is also what GetContinueAnswer gives before answerAt is
    // reached. The arcade test sets 1 and expects the continue to be accepted.
    int32_t answer = 0;
    int32_t answerAt = 0;
    // Counts calls of GetContinueTime, not frames, and nothing sets it back, so a second continue
    // in the same test would go on from the first one's count.
    int32_t time = 0;

    // The callbacks leave their trace in the shared log, where the tests look for entries such as
    // "paused=1" or "accepted0". Those that do nothing are not checked.
    void SetPaused(int32_t flag) override { Puppets::Note("paused=" + std::to_string(flag)); }
    void SetSideActive(int32_t, int32_t) override {}
    void OnSideDefeated(int32_t side) override { Puppets::Note("defeated" + std::to_string(side)); }
    void OnContinueAccepted(int32_t side) override {
        Puppets::Note("accepted" + std::to_string(side));
    }
    void OnSideOut(int32_t side) override { Puppets::Note("out" + std::to_string(side)); }
    void OnGameOver(int32_t side) override { Puppets::Note("gameover" + std::to_string(side)); }
    void OnRematch() override {}
    void OnMatchDecided(int32_t, int32_t, int32_t winner) override {
        Puppets::Note("decided" + std::to_string(winner));
    }
    // Constant for both sides, so during a test only the time and the answer change.
    int32_t GetContinueState(int32_t) override { return 1; }
    // With answer 1 and answerAt 100 this gives 0 while time is 0 to 99 and 1 from 100 on. With
    // the defaults it stays 0.
    int32_t GetContinueAnswer(int32_t) override { return time >= answerAt ? answer : 0; }
    // Reading the time also advances it: the first call gives 0, the next 1. After 100 calls time
    // is 100 and an answer set for 100 becomes visible.
    int32_t GetContinueTime(int32_t) override { return time++; }
};

// The flow states in the log, in order.
std::vector<int32_t> FlowStates() {
    std::vector<int32_t> states;
    // An entry starting with F must carry a number right after it, since stoi throws when it finds
    // no digits. Text behind the number is ignored.
    for (const std::string& e : Log())
        if (e[0] == 'F') states.push_back(std::stoi(e.substr(1)));
    return states;
}

// Compares whole entries, not prefixes, and tells nothing about order or how often an entry
// occurs; tests that care about those use FlowStates or std::count.
bool Logged(const std::string& entry) {
    return std::find(Log().begin(), Log().end(), entry) != Log().end();
}

// Runs the real System singleton with puppet units, a scripted pad system and a request the test
// fills in. A test calls Prepare, then Begin, then some form of Frame, then End. Singletons and
// the puppets' static settings outlive a test, so SetUp puts them back to known values.
class BattleMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        RenderPass::ResetForTesting();
        Training::Manager::GetInstance()->Reset();
        Log().clear();
        Puppets::PuppetCharaUnit::Rounds().clear();
        // Static in the puppet, so a test that changes it, as the one with endless poses does,
        // would otherwise affect the next.
        Puppets::PuppetCharaUnit::PoseFrames() = 30;
        Puppets::PuppetHudUnit::Ready() = true;
        Puppets::PuppetPauseUnit::Result() = Pause::kResultNone;
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        // The creators are in place before Begin calls Setup, so that the battle is built from
        // puppets. TearDown takes them out again.
        System::SetUnitCreator(kUnitChara, &Puppets::PuppetCharaUnit::Create);
        System::SetUnitCreator(kUnitHud, &Puppets::PuppetHudUnit::Create);
        System::SetUnitCreator(kUnitSound, &Puppets::PuppetSoundUnit::Create);
        System::SetUnitCreator(kUnitPause, &Puppets::PuppetPauseUnit::Create);
        // The System keeps using pads_ after this call, and pads_ dies with the fixture, so
        // TearDown must hand in nullptr.
        system_->SetPadSystem(&pads_);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        // One unit of fixed point per update. Slowed fighters are measured against the same unit,
        // a quarter being kFixedOne / 4.
        system_->SetFrameStep(kFixedOne);
    }
    void TearDown() override {
        // Shut down first, while the pads, the request and the mode rule it was given still exist.
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        system_->SetPadSystem(nullptr);
        // The fixture owns the request it created; it goes after the System that was set up from
        // it.
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        // Ends the scoped folder before dir_, the directory it refers to, is destroyed.
        workingFolder_.reset();
    }

    // Side 0 a local player on pad 0, side 1 as given on pad 1, no introductions.
    void Prepare(int32_t kind, int32_t roundCount, int32_t otherKind = kControlLocal) {
        // Just fills in the request, so it must come before Begin. Settings that differ from these
        // go between the two calls, because Prepare would overwrite flags set earlier.
        request_->SetBattleKind(kind);
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        request_->SetControlKind(0, kControlLocal);
        request_->SetControlKind(1, otherKind);
        request_->SetPadIndex(0, 0);
        request_->SetPadIndex(1, 1);
        request_->SetSpecialFlag(0, 0);
        request_->SetSpecialFlag(1, 0);
        request_->SetRoundCount(roundCount);
        // A fixed seed, needed for two runs with equal inputs to give equal logs.
        request_->SetRandomSeed(77);
        // The request gets the address of a fixture member, so rule_ must stay alive as long as
        // the battle can call it.
        request_->SetModeRule(&rule_);
    }

    // The order is fixed: Setup builds the battle from the request, Load is repeated until it
    // reports true, and only then does Start run.
    void Begin() {
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        // Loading may take several calls. Ten bounds the wait, so a load that doesn't complete
        // fails the assertion below instead of hanging.
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        system_->Start();
    }

    // Null when there is no character unit or it is not the puppet; Frame relies on that to skip
    // the tick.
    Puppets::PuppetCharaUnit* Chara() const {
        return dynamic_cast<Puppets::PuppetCharaUnit*>(system_->GetUnit(kUnitChara));
    }

    // One battle frame: the test's inputs, the puppets, the battle's update and render.
    void Frame() {
        // The order matters: pads are cleared, the test's input is written, the puppets tick, and
        // then the System updates on this frame's values.
        ++frame_;
        pads_.Clear();
        // Input has to be written again in each frame because of the Clear before it. An empty
        // function means no input. The first frame a test sees has number 1. The pad's connection
        // in device is different: the pause test sets it once and counts on it lasting.
        if (input_) input_(frame_);
        if (Puppets::PuppetCharaUnit* chara = Chara()) chara->Tick();
        system_->Update();
        system_->Render();
    }

    // Frames until the battle has finished, at most the limit.
    int32_t RunToEnd(int32_t limit) {
        // A return value equal to the limit doesn't tell whether the battle finished on that last
        // frame, so callers check IsFinished or the result code afterwards.
        int32_t frames = 0;
        while (!system_->IsFinished() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }

    // Runs no frame when the state is already reached and gives up silently at the limit, so the
    // flow state has to be checked by the caller.
    void RunUntilFlowState(int32_t state, int32_t limit) {
        for (int32_t i = 0; i < limit && system_->GetFlowState() != state; ++i) Frame();
    }

    // Stop comes before Teardown. After both, the same System can be set up again, which the tests
    // with several passes depend on.
    void End() {
        system_->Stop();
        system_->Teardown();
    }

    Prelk::Testing::TempDir dir_;
    // Optional so that the folder can be entered in SetUp and left in TearDown, not merely when
    // the fixture object is created and destroyed.
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    Puppets::ScriptedPadSystem pads_;
    ContinueRule rule_;
    std::function<void(int32_t)> input_;
    int32_t frame_ = 0;
};

TEST_F(BattleMatchTest, AWholeMatchRunsFromSetupToItsResultAndRepeatsExactly) {
    std::vector<std::string> logs[2];
    for (auto& log : logs) {
        // Both passes must start alike: an old log entry or a frame number running on would make
        // the two logs or the inputs differ.
        Log().clear();
        frame_ = 0;
        // Side 1 falls in the first round, side 0 in the second, side 1 again in the third.
        Puppets::PuppetCharaUnit::Rounds() = {{1, 60}, {0, 90}, {1, 45}};
        // Best of three. Each entry of Rounds names the side that falls and the frame count for
        // it, so the wins come to 2 for side 0 and 1 for side 1.
        Prepare(kBattleKindVersus, 3);
        Begin();
        RunToEnd(20000);
        ASSERT_TRUE(system_->IsFinished());
        EXPECT_EQ(system_->GetResultCode(), 0);
        EXPECT_EQ(system_->GetFlowState(), kFlowEnd);
        EXPECT_EQ(system_->GetBoundedWaitCount(), 0);
        const BattleResult* result = system_->GetResult();
        EXPECT_EQ(result->matchWinner, 0);
        EXPECT_EQ(result->sides[0].words[kResultWins], 2);
        EXPECT_EQ(result->sides[1].words[kResultWins], 1);
        // The states one round passes through. State 4 stands between rounds, so it follows the
        // first two and not the third: 10, 0, then 14 1 2 3 15 4 twice, 14 1 2 3 15 once, and 13,
        // 5, 11 and the end, 23 entries in total.
        const std::vector<int32_t> round = {14, 1, 2, 3, 15};
        std::vector<int32_t> expected = {10, 0};
        for (int32_t r = 0; r < 3; ++r) {
            expected.insert(expected.end(), round.begin(), round.end());
            if (r < 2) expected.push_back(4);
        }
        expected.insert(expected.end(), {13, 5, 11, kFlowEnd});
        EXPECT_EQ(FlowStates(), expected);
        // Poses, the match winner's time stop with its sound, the round calls and the result.
        EXPECT_TRUE(Logged("C7/0"));
        EXPECT_TRUE(Logged("sys173"));
        EXPECT_TRUE(Logged("decided0"));
        EXPECT_TRUE(Logged("S3:221"));
        EXPECT_TRUE(Logged("R1"));
        // A copy, taken before End so that entries from taking the battle down stay out of the
        // comparison, and before the next pass clears the log.
        log = Log();
        End();
    }
    // Compares the complete logs, so a single entry that differs or changes place between the runs
    // is a failure.
    EXPECT_EQ(logs[0], logs[1]);
}

// At the end of a versus match each side's win streak and 72 records come back from its result
// block into the requested set-up (and the working one), so a rematch starts from them; a
// replay's match keeps the set-up it was recorded with.
TEST_F(BattleMatchTest, AVersusMatchCarriesStreaksAndRecordsIntoTheSetup) {
    for (const int32_t replayMode : {0, 2}) {
        SCOPED_TRACE(replayMode);
        Log().clear();
        // The first pass wrote streaks and records into this same request; without the reset the
        // second would start from them.
        request_->Reset();
        Puppets::PuppetCharaUnit::Rounds() = {{1, 60}, {1, 60}};
        Prepare(kBattleKindVersus, 3);
        request_->SetReplayMode(replayMode);
        // Starting streaks chosen to show both outcomes: side 0 wins and goes from 6 to 7, side 1
        // loses and drops from 2 to 0.
        request_->SetSideParam24(0, 6);
        request_->SetSideParam24(1, 2);
        request_->SetExtraWord(0, 57, 10);  // rounds fought before
        request_->SetExtraWord(1, 5, 3);
        Begin();
        RunToEnd(20000);
        ASSERT_TRUE(system_->IsFinished());
        ASSERT_EQ(system_->GetResult()->matchWinner, 0);
        const GameManager* manager = system_->GetGameManager();
        // Both copies are checked, since a rematch reads the requested set-up while the running
        // battle has the working one.
        for (const BattleSetup* setup : {system_->GetRequestedSetup(), system_->GetSetup()}) {
            const BattlePlayerSetup* p = setup->Players;
            // With replay mode 2 the values must be exactly those put in: streaks 6 and 2, word 57
            // still 10 and word 58 still 0.
            if (replayMode == 2) {
                EXPECT_EQ(p[0].SideParam24, 6);
                EXPECT_EQ(p[1].SideParam24, 2);
                EXPECT_EQ(p[0].ExtraWords[57], 10);
                EXPECT_EQ(p[0].ExtraWords[58], 0);
                continue;
            }
            EXPECT_EQ(p[0].SideParam24, 7);      // the winner's streak grows
            EXPECT_EQ(p[1].SideParam24, 0);      // the loser's ends
            EXPECT_EQ(p[0].ExtraWords[57], 12);  // two more rounds won
            EXPECT_EQ(p[0].ExtraWords[58], 1);   // the match won
            EXPECT_EQ(p[1].ExtraWords[5], 3);
            // Beyond the few words checked by number, the whole block must equal what the manager
            // counted, for both sides.
            for (int32_t side = 0; side < kSideCount; ++side)
                for (int32_t id = 0; id < kRecordCount; ++id)
                    EXPECT_EQ(p[side].ExtraWords[id], manager->GetRecord(side, id))
                        << "side " << side << " record " << id;
        }
        End();
    }
}

TEST_F(BattleMatchTest, ANeverEndingPoseStillReachesTheResultAfterTheBounds) {
    // -1 makes a pose endless, so the battle can get on only when the flow's bounded wait gives
    // up.
    Puppets::PuppetCharaUnit::PoseFrames() = -1;
    Puppets::PuppetCharaUnit::Rounds() = {{1, 60}, {1, 60}};
    Prepare(kBattleKindVersus, 3);
    Begin();
    RunToEnd(20000);
    ASSERT_TRUE(system_->IsFinished());
    EXPECT_EQ(system_->GetResultCode(), 0);
    // The first round's poses in state 4 gave up once; the match needed no more rounds.
    EXPECT_EQ(system_->GetBoundedWaitCount(), 1);
    End();
}

TEST_F(BattleMatchTest, AnArcadeContinueAcceptedEndsWithCode2Within240Frames) {
    Puppets::PuppetCharaUnit::Rounds() = {{0, 60}};
    // Accept, but only after the continue time has been read up to 100, so the waiting itself is
    // exercised too.
    rule_.answer = 1;
    rule_.answerAt = 100;
    Prepare(kBattleKindArcade, 1, kControlComputer);
    Begin();
    RunUntilFlowState(8, 5000);
    ASSERT_EQ(system_->GetFlowState(), 8);
    // Against the computer the pad system's flag word tells the arcade a continue runs.
    EXPECT_EQ(pads_.GetExternalFlag(), 1);
    // Counted from the moment state 8 is reached. The limit of 2000 lies well above the 340
    // allowed, so a slow end shows up as a failed comparison.
    const int32_t frames = RunToEnd(2000);
    EXPECT_EQ(system_->GetResultCode(), 2);
    EXPECT_LE(frames, 100 + 240);
    EXPECT_TRUE(Logged("accepted0"));
    EXPECT_TRUE(Logged("C10/0"));
    End();
}

TEST_F(BattleMatchTest, ThePauseHoldsTheFlowAndCarriesOutItsResult) {
    // Each case gives what opens the pause, the menu's answer and what must follow. A device of -1
    // is a lost pad, which opens the pause with no button pressed.
    const struct {
        const char* name;
        int32_t device;  // pad 0's connection
        uint32_t trigger;
        int32_t battleOptions;
        int32_t result;
        bool opens;
        int32_t code;  // result code, -1 while the battle goes on
        std::vector<std::string> logged;
    } cases[] = {
        {"start resumes", 0, 0x1000, 0, 2, true, -1, {"pause0", "paused=1", "paused=0"}},
        {"a lost pad is unassigned after the pause", -1, 0, 0, 2, true, -1, {"assign0=-1"}},
        {"quit ends the battle", 0, 0x10000, 0, 3, true, 3, {"pause0"}},
        {"options bit 1 keeps the pause shut", 0, 0x1000, 2, 2, false, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        request_->Reset();
        Prepare(kBattleKindVersus, 3);
        request_->SetBattleOptions(c.battleOptions);
        Begin();
        RunUntilFlowState(kFlowFight, 1000);
        ASSERT_EQ(system_->GetFlowState(), kFlowFight);
        // The previous case left its result in this static value; kept, it would answer the new
        // menu as soon as it opened.
        Puppets::PuppetPauseUnit::Result() = Pause::kResultNone;
        pads_.device[0] = c.device;
        const uint32_t trigger = c.trigger;
        // The trigger is captured by value and written inside Frame, after the pads are cleared.
        // Input is removed after one frame so the button counts as pressed once.
        input_ = [this, trigger](int32_t) { pads_.trigger[0] = trigger; };
        Frame();
        input_ = nullptr;
        // Side 0 owns the pause because its pad caused it; -1 means that no side has paused.
        EXPECT_EQ(system_->GetPauseSide(), c.opens ? 0 : -1);
        EXPECT_EQ(system_->TestStopFlags(kStopPaused), c.opens);
        if (c.opens) {
            // The flow stands still while the menu is open.
            const int32_t time = system_->GetFlow().GetStateTime();
            for (int i = 0; i < 5; ++i) Frame();
            EXPECT_EQ(system_->GetFlow().GetStateTime(), time);
        }
        // The result comes while the lost pad is still lost; it is found again afterwards.
        Puppets::PuppetPauseUnit::Result() = c.result;
        // This frame takes the menu's result with the pad still lost, which is what lets
        // "assign0=-1" be logged. The pad must be back before the next frame, or its loss could
        // open the pause again.
        Frame();
        pads_.device[0] = 0;
        Frame();
        // A code of -1 marks the cases in which the battle must still be running, in the fight
        // state and no longer paused.
        EXPECT_EQ(system_->IsFinished(), c.code != -1);
        if (c.code != -1) {
            EXPECT_EQ(system_->GetResultCode(), c.code);
            EXPECT_EQ(system_->GetFlowState(), kFlowEnd);
        } else {
            EXPECT_FALSE(system_->TestStopFlags(kStopPaused));
            EXPECT_EQ(system_->GetFlowState(), kFlowFight);
        }
        for (const std::string& entry : c.logged) EXPECT_TRUE(Logged(entry)) << entry;
        End();
    }
}

TEST_F(BattleMatchTest, PauseResult9StartsThePreviousReplayRoundAfterTheFade) {
    Prepare(kBattleKindVersus, 3);
    Begin();
    RunUntilFlowState(kFlowFight, 1000);
    pads_.trigger[0] = 0x1000;
    input_ = [this](int32_t) { pads_.trigger[0] = 0x1000; };
    Frame();
    input_ = nullptr;
    ASSERT_TRUE(system_->TestStopFlags(kStopPaused));
    Puppets::PuppetPauseUnit::Result() = 9;
    // Cleared after the pause has opened, so the first flow state found below is the one caused by
    // the menu's result.
    Log().clear();
    Frame();
    int32_t frames = 0;
    while (system_->GetFlowState() != 1 && frames < 100) {
        Frame();
        ++frames;
    }
    // The screen goes dark over 15 frames, then the round before (here the first: the
    // restart is announced) begins with the battle running again.
    EXPECT_GE(frames, 14);
    const std::vector<int32_t> states = FlowStates();
    // An assertion that ends the test, since the next lines index into the vector.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[0], kFlowRestart);
    EXPECT_EQ(states[1], kFlowNextRound);
    EXPECT_FALSE(system_->TestStopFlags(kStopPaused));
    End();
}

TEST_F(BattleMatchTest, TheTimeStopWaitsForThePoseButNotBeyondItsBound) {
    for (const int32_t pose : {30, -1}) {
        SCOPED_TRACE(pose);
        Log().clear();
        request_->Reset();
        Prepare(kBattleKindVersus, 3);
        Begin();
        RunUntilFlowState(kFlowFight, 1000);
        // Set on the actor itself once the fight runs, so only the time stop's wait for side 1
        // meets this pose.
        Chara()->Actor(1).pose = pose;
        system_->RequestTimeStop(true, 1);
        system_->RequestTimeStop(true, 0);  // ignored while one is pending
        // A pose of 30 frames ends the wait by itself; an endless one is cut off at 1200. The
        // loop's limit of 2000 leaves room to see a bound that came too late.
        const int32_t expected = pose > 0 ? pose : 1200;
        int32_t frames = 0;
        while (!system_->IsTimeStopped() && frames < 2000) {
            Frame();
            ++frames;
        }
        EXPECT_NEAR(frames, expected, 1);
        // Exactly one sound shows that the second request had no effect of its own.
        EXPECT_EQ(std::count(Log().begin(), Log().end(), "sys173"), 1);
        EXPECT_EQ(system_->GetBoundedWaitCount(), pose > 0 ? 0 : 1);
        End();
    }
}

TEST(IntroductionFocusTest, TheRangeKeepsTheVisibleFightersSharp) {
    const float eye[3] = {0.0f, 0.0f, -5.0f};
    const float target[3] = {0.0f, 0.0f, 0.0f};
    // The eye is 5 away along z and the point 1 to the side, so the distance is the root of 25 +
    // 1, about 5.10.
    const float side = std::sqrt(26.0f);  // distance of (+-1, 0, 0) from the eye
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> points;
        // For the plain cases the far plane is d + 1 + (d - 2) / 2 with d the largest distance.
        // The target at 5 gives 5 + 1 + 1.5 = 7.5, and the fighters beside it about 7.65. A
        // fighter half a unit from the eye pulls the near plane down to 0.1, and one 25 away gives
        // a range that is not enabled.
        FocusRange range;
    } cases[] = {
        {"no fighter: the target's distance", {}, {2.0f, 7.5f, true}},
        {"both beside the target",
         {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
         {2.0f, side + 1.0f + (side - 2.0f) / 2.0f, true}},
        {"one behind the eye does not count",
         {{0.0f, 0.0f, -6.0f}, {-1.0f, 0.0f, 0.0f}},
         {2.0f, side + 1.0f + (side - 2.0f) / 2.0f, true}},
        {"close to the eye", {{0.0f, 0.0f, -4.5f}}, {0.1f, 2.45f, true}},
        {"too deep", {{0.0f, 0.0f, 20.0f}}, {0.1f, 20.0f, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for two fighters, so a case may list at most two points. The count is passed
        // separately, which keeps the zeroed rows from being taken for fighters at the origin.
        float points[2][3] = {};
        for (size_t i = 0; i < c.points.size(); ++i)
            for (int k = 0; k < 3; ++k) points[i][k] = c.points[i][k];
        const FocusRange range =
            IntroductionFocusRange(eye, target, points, static_cast<int32_t>(c.points.size()));
        EXPECT_NEAR(range.nearPlane, c.range.nearPlane, 1e-5f);
        EXPECT_NEAR(range.farPlane, c.range.farPlane, 1e-5f);
        EXPECT_EQ(range.enabled, c.range.enabled);
    }
}

TEST_F(BattleMatchTest, SpecialIntroductionsPlayInTurnAndCueTheRival) {
    Prepare(kBattleKindVersus, 1);
    // After Prepare, which sets both flags to 0.
    request_->SetSpecialFlag(0, 1);
    request_->SetSpecialFlag(1, 1);
    request_->SetVariant(1);  // a rival battle: only side 0 is introduced
    Begin();
    RunUntilFlowState(1, 2000);
    ASSERT_EQ(system_->GetFlowState(), 1);
    const std::vector<int32_t> states = FlowStates();
    EXPECT_EQ(states, (std::vector<int32_t>{10, 0, 14, 1}));
    EXPECT_TRUE(Logged("C1/0"));
    // Side 1 has its flag set as well, so its missing introduction must come from the variant and
    // not from the flag.
    EXPECT_FALSE(Logged("C1/1"));
    EXPECT_TRUE(Logged("rival0"));
    EXPECT_TRUE(Logged("H-65,0"));
    // The introduction's time stop ended with it.
    EXPECT_FALSE(system_->IsTimeStopped());
    End();
}

TEST_F(BattleMatchTest, TrainingShortcutsSaveAndRestoreFromThePads) {
    Prepare(kBattleKindTraining, 1);
    Begin();
    RunUntilFlowState(kFlowFight, 1000);
    ASSERT_EQ(system_->GetFlowState(), kFlowFight);
    // Save on pad 1's battle word, then restore on pad 0's, held for two frames.
    pads_.raw[1] = 0x40000;
    // Written in the input so that it is there after Frame has cleared the pads. The held word raw
    // is used here, not trigger as for opening the pause.
    input_ = [this](int32_t) { pads_.raw[1] = 0x40000; };
    Frame();
    // Replaces the save input, so pad 1's word is no longer held. It stays set for the next two
    // frames, which makes the restore a held one.
    input_ = [this](int32_t) { pads_.raw[0] = 0x20000; };
    Frame();
    EXPECT_EQ(system_->GetPause().GetHoldCounter(), 1);  // the restore found the save
    EXPECT_EQ(system_->GetPause().GetLatch(), 0u);
    Frame();
    EXPECT_FALSE(system_->TestStopFlags(kStopPaused));  // one restore does not freeze
    // Letting go ends the hold and the battle goes on as at a round start.
    input_ = nullptr;
    // Cleared so that "paused=0" can come only from the frame in which the button is let go.
    Log().clear();
    Frame();
    EXPECT_EQ(system_->GetPause().GetHoldCounter(), 0);
    EXPECT_TRUE(Logged("paused=0"));
    End();
}

TEST_F(BattleMatchTest, ASpecialFinishPlaysItsEffectWhileTheRoundIsShown) {
    // The same round with and without the finishing flag: 0 must leave the effect out, 0x40 must
    // play it. The slowdown of the fighters is expected in both passes.
    for (const uint32_t flags : {0u, 0x40u}) {
        SCOPED_TRACE(flags);
        Log().clear();
        request_->Reset();
        Puppets::PuppetCharaUnit::Rounds() = {{1, 60, flags}};
        Prepare(kBattleKindVersus, 1);
        Begin();
        RunUntilFlowState(3, 2000);
        ASSERT_EQ(system_->GetFlowState(), 3);
        EXPECT_EQ(Logged("E0:0:0"), flags != 0);
        // Bit 0 of the renderer's flags must agree with the log: set during the effect, and clear
        // again once step 3 is reached.
        EXPECT_EQ((RenderPass::GetEffectFlags() & 1) != 0, flags != 0);
        // Four frames in, the fighters freeze; the HUD being ready slows them to a quarter.
        for (int i = 0; i < 4; ++i) Frame();
        // Scale 0 means the fighters stand still. One frame later they move at a quarter, and when
        // the step has passed they are back at full speed.
        EXPECT_EQ(system_->GetSideTimeScale(0), 0);
        Frame();
        EXPECT_EQ(system_->GetSideTimeScale(0), kFixedOne / 4);
        while (system_->GetFlowState() == 3 && system_->GetFlow().GetStep() < 3) Frame();
        EXPECT_EQ(Logged("E1:0:0"), flags != 0);
        EXPECT_EQ(RenderPass::GetEffectFlags() & 1, 0u);
        EXPECT_EQ(system_->GetSideTimeScale(0), kFixedOne);
        End();
    }
}

// At namespace scope so that the hooks below can read them without capturing anything; the test
// switches them on and off between frames.
bool overlayShown = false;
bool messageBoxShown = false;

TEST_F(BattleMatchTest, ThePlatformOverlayAndTheRootMessageBoxOpenThePause) {
    PauseHooks hooks;
    hooks.isOverlayActive = [] { return overlayShown; };
    hooks.isMessageBoxShowing = [] { return messageBoxShown; };
    SetPauseHooks(hooks);
    // Runs the same check for each source in turn through a pointer to its switch, so just one of
    // the two is on at a time.
    for (bool* shown : {&overlayShown, &messageBoxShown}) {
        SCOPED_TRACE(shown == &overlayShown ? "overlay" : "message box");
        Log().clear();
        request_->Reset();
        Prepare(kBattleKindVersus, 3);
        Begin();
        RunUntilFlowState(kFlowFight, 1000);
        // A frame with both switches off comes first, to show that the pause is caused by the
        // switch and was not already there.
        Frame();
        EXPECT_EQ(system_->GetPauseSide(), -1);
        *shown = true;
        Frame();
        *shown = false;
        // Side 0 gets the pause although no pad was touched, and it stays open after the switch
        // has gone off again.
        EXPECT_EQ(system_->GetPauseSide(), 0);
        EXPECT_TRUE(Logged("pause0"));
        End();
    }
    // The hooks are set globally, not on the fixture, so they are put back to empty ones here for
    // the tests that run later.
    SetPauseHooks(PauseHooks{});
}

}  // namespace
}  // namespace Prelk::Game::Battle
