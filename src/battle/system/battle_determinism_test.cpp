// Determinism of a whole battle: two sample fighters fight a full match through the real battle
// system on scripted pads, through both round ends, and every frame's state hash must come out
// the same when the recorded inputs are played back and when the frame's jobs run on the main
// thread instead of two workers. A training snapshot puts back exactly what it holds, lets the
// rest run on, and clears the input words of the frame it restores into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "battle/base/fixed16.h"
#include "battle/base/job_manager.h"
#include "battle/com/com_unit.h"
#include "battle/hud/announce/announce_unit.h"
#include "battle/hud/announce/announce_view.h"
#include "battle/hud/hud_unit.h"
#include "battle/input/command_unit.h"
#include "battle/input/network_unit.h"
#include "battle/input/replay_system.h"
#include "battle/input/replay_system_test_support.h"
#include "battle/system/battle_state_hash_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/battle_worker_test_support.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/sound/sound_unit.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_test_support.h"
#include "battle/world/vfx/vfx_unit.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle {
namespace {

using Testing::BattleStateHash;
using Testing::FirstDifference;
using Testing::HashBattleState;

// One side's inputs: held words for a number of frames each, looping.
struct InputStep {
    int32_t frames;
    uint32_t hold;
};

// Side 0 walks in, jabs, crouches and kicks, jumps in; side 1 backs off, guards low and pokes.
// Both scripts pause with every pad released, so snapshots can be taken in a quiet frame.
const std::vector<InputStep> kSideInputs[2] = {
    {{12, Pad::Right},
     {3, Pad::X},
     {6, 0},
     {8, Pad::Down},
     {3, Pad::Down | Pad::A},
     {5, 0},
     {4, Pad::Up | Pad::Right},
     {20, 0},
     {3, Pad::Y},
     {10, Pad::Left}},
    {{9, Pad::Right},
     {14, Pad::Down | Pad::Right},
     {3, Pad::Y},
     {7, 0},
     {2, Pad::Down},
     {2, Pad::Down | Pad::Left},
     {2, Pad::Left},
     {3, Pad::B},
     {16, Pad::Right},
     {4, Pad::X | Pad::Y}},
};

uint32_t InputWord(int32_t side, int32_t frame) {
    const std::vector<InputStep>& script = kSideInputs[side];
    int32_t length = 0;
    for (const InputStep& step : script) length += step.frames;
    int32_t t = frame % length;
    for (const InputStep& step : script) {
        if (t < step.frames) return step.hold;
        t -= step.frames;
    }
    return 0;
}

// A match that cannot outlast this is broken.
constexpr int32_t kMaxFrames = 20000;
constexpr int32_t kNoReplay = 0;
// The flow's state while a decided round's finish plays.
constexpr int32_t kFlowRoundDecided = 3;

class BattleDeterminismTest : public Testing::WorkerBattleTest {
protected:
    // A two-round versus match of two sample fighters, loaded and started. Short gauges and a
    // short clock keep the whole match to a few thousand frames: the rounds end by knock-out
    // or time.
    void Begin(int32_t replayMode) {
        request_ = Testing::MakeSampleVersusRequest(0, 1, 77);
        ASSERT_NE(request_, nullptr);
        request_->SetReplayMode(replayMode);
        request_->SetTimeLimit(Fixed16::FromInt(20));
        for (int32_t side = 0; side < 2; ++side)
            request_->SetMaxVitality(side, Fixed16::FromInt(120));
        request_->RequestAll();
        StartLoaded();
    }

    // One frame on the pads' words, update and render; the state after it.
    BattleStateHash Frame(uint32_t word0, uint32_t word1) {
        pads_.Clear();
        pads_.hold[0] = word0;
        pads_.hold[1] = word1;
        system_->Update();
        system_->Render();
        return HashBattleState();
    }
    BattleStateHash Frame(int32_t inputFrame) {
        return Frame(InputWord(0, inputFrame), InputWord(1, inputFrame));
    }
    std::vector<BattleStateHash> Frames(int32_t from, int32_t count) {
        std::vector<BattleStateHash> hashes;
        for (int32_t f = from; f < from + count && !system_->IsFinished(); ++f)
            hashes.push_back(Frame(f));
        return hashes;
    }
    // The whole match on the scripted pads (frame f presses the script's frame `shift(f)`).
    std::vector<BattleStateHash> Match(const std::function<int32_t(int32_t)>& shift) {
        std::vector<BattleStateHash> hashes;
        for (int32_t f = 0; f < kMaxFrames && !system_->IsFinished(); ++f)
            hashes.push_back(Frame(shift(f)));
        EXPECT_TRUE(system_->IsFinished());
        return hashes;
    }
    std::vector<BattleStateHash> Match() {
        return Match([](int32_t f) { return f; });
    }
    // Frames on the script until the flow reaches `state`; the next script frame.
    int32_t RunUntilFlow(int32_t state, int32_t frame) {
        while (system_->GetFlowState() != state && frame < kMaxFrames && !system_->IsFinished())
            Frame(frame++);
        return frame;
    }
    Command::Unit* Commands() const {
        return dynamic_cast<Command::Unit*>(system_->GetUnit(kUnitCommand));
    }
    Network::Unit* NetworkUnit() const {
        return dynamic_cast<Network::Unit*>(system_->GetUnit(kUnitNetwork));
    }
};

TEST_F(BattleDeterminismTest, ARecordedMatchPlaysBackToTheSameStateEveryFrame) {
    Begin(kReplayModeRecord);
    ReplaySystem* replay = ReplaySystem::GetInstance();
    // Whether the replay system held each frame's words (it starts and stops inside a frame,
    // before the words are fed).
    std::vector<bool> replayed;
    // The round and the flow's state each frame left (read the same way).
    const GameManager* gm = system_->GetGameManager();
    std::vector<int32_t> roundOf;
    std::vector<int32_t> flowOf;
    const auto note = [&] {
        replayed.push_back(replay->GetMode() != kReplayIdle);
        roundOf.push_back(gm->GetRoundNumber());
        flowOf.push_back(system_->GetFlowState());
    };
    const std::vector<BattleStateHash> recorded = Match([&](int32_t f) {
        if (f > 0) note();
        return f;
    });
    note();
    const int32_t rounds = gm->GetRoundNumber() + 1;
    EXPECT_GE(rounds, 2) << "the match runs through more than one round end";
    // The battle moves: the recognisers and the fighters change state over the frames.
    std::set<uint64_t> recognisers;
    std::set<uint64_t> fighters;
    // So do the visual effects and the cockpit's bars, and the referee's calls move the sound
    // unit's words.
    std::set<uint64_t> effects;
    std::set<uint64_t> huds;
    std::set<uint64_t> sounds;
    for (const BattleStateHash& h : recorded) {
        recognisers.insert(h.recognisers[0]);
        fighters.insert(h.fighters[0]);
        effects.insert(h.vfx);
        huds.insert(h.hud);
        sounds.insert(h.sound);
    }
    EXPECT_GT(recognisers.size(), 500u);
    EXPECT_GT(fighters.size(), 500u);
    EXPECT_GT(effects.size(), 500u);
    EXPECT_GT(huds.size(), 4u);
    EXPECT_GT(sounds.size(), 4u);
    EXPECT_EQ(replay->GetRoundCount(), rounds);
    // The first frame that leaves the match's last round decided.
    std::size_t matchDecided = 0;
    while (matchDecided < recorded.size() &&
           (roundOf[matchDecided] != rounds - 1 || flowOf[matchDecided] != kFlowRoundDecided))
        ++matchDecided;
    ASSERT_LT(matchDecided, recorded.size());
    ReplayBuildError error = ReplayBuildError::kNone;
    const std::vector<uint8_t> bytes = ReplayFixture::TakeRecordedImage(&error);
    ASSERT_FALSE(bytes.empty()) << static_cast<int>(error);
    const auto size = static_cast<uint32_t>(bytes.size());
    End();
    // Frames the replay does not hold: before each round's call and after each round's finish.
    int32_t unheld = 0;
    for (std::size_t f = 1; f < replayed.size(); ++f)
        if (!replayed[f] &&
            std::find(replayed.begin(), replayed.begin() + f, true) != replayed.begin() + f)
            ++unheld;
    EXPECT_GT(unheld, 100) << "the match has frames after a round's finish";

    // The image drives the second battle. The pads press something else wherever the replay
    // replaces their words (a frame's pad word is fed in the next frame); elsewhere they press
    // what the recorded battle's pads pressed, which its recognisers saw there.
    replay->Shutdown();
    ASSERT_EQ(replay->Init(), 0);
    ASSERT_TRUE(replay->LoadImage(bytes.data(), size));
    Begin(kReplayModePlayback);
    const std::vector<BattleStateHash> playedBack = Match([&](int32_t f) {
        const std::size_t next = static_cast<std::size_t>(f) + 1;
        return next < replayed.size() && replayed[next] ? f + 17 : f;
    });
    End();
    ASSERT_EQ(playedBack.size(), recorded.size());
    // The live input's path differs by design: its rings hold the pads' words, which the
    // replay replaces. So does the referee's call of the match's winner: the viewer of a
    // replay is side 0 and hears its win or loss, where the two players of the recording heard
    // the winner named; so the sound unit's words agree only until the match is decided.
    std::vector<BattleStateHash> a;
    std::vector<BattleStateHash> b;
    for (std::size_t f = 0; f < recorded.size(); ++f) {
        a.push_back(recorded[f].WithoutNetwork());
        b.push_back(playedBack[f].WithoutNetwork());
        if (f >= matchDecided) a.back().sound = b.back().sound = 0;
    }
    EXPECT_EQ(FirstDifference(a, b), "");
}

TEST_F(BattleDeterminismTest, MainThreadJobsAndTwoWorkersGiveTheSameMatchEveryFrame) {
    std::vector<BattleStateHash> runs[2];
    const int32_t workers[2] = {0, 2};
    for (int32_t i = 0; i < 2; ++i) {
        System::SetJobWorkerCount(workers[i]);
        Begin(kNoReplay);
        EXPECT_EQ(JobManager::GetInstance()->GetWorkerCount(), workers[i]);
        runs[i] = Match();
        EXPECT_GE(system_->GetGameManager()->GetRoundNumber(), 1);
        End();
    }
    EXPECT_EQ(FirstDifference(runs[0], runs[1]), "");
}

int32_t LowStageQuality() {
    return Stage::kStageQualityLow;
}

// The attract demo's set-up (both sides steered by the computer) on the scripted sample stage:
// the stage quality only changes what is drawn and the workers only where the jobs run, so all
// four runs give the same state, the stage's areas, floor and turn area included, every frame.
TEST_F(BattleDeterminismTest, StageQualityAndWorkersLeaveTheDemoBattleTheSame) {
    constexpr int32_t kFrames = 900;
    struct Run {
        Stage::StageQualitySource quality;
        int32_t workers;
    };
    const Run runs[] = {{&LowStageQuality, 0}, {nullptr, 0}, {&LowStageQuality, 2}, {nullptr, 2}};
    std::vector<BattleStateHash> hashes[4];
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Stage::SetStageQualitySource(runs[i].quality);
        System::SetJobWorkerCount(runs[i].workers);
        request_ = Testing::MakeSampleVersusRequest(0, 1, 77);
        ASSERT_NE(request_, nullptr);
        for (int32_t side = 0; side < 2; ++side) request_->SetControlKind(side, kControlComputer);
        request_->RequestAll();
        StartLoaded();
        const auto* stage = dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage));
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->IsFullQuality(), runs[i].quality == nullptr);
        EXPECT_EQ(stage->GetAreaCount(), 2) << "the sample stage's set-up ran";
        hashes[i] = Frames(0, kFrames);
        EXPECT_NE(hashes[i].back().stage, 0u);
        EXPECT_EQ(stage->GetScriptHost()->GetLiveCount(), 1) << "its running script runs on";
        End();
    }
    Stage::SetStageQualitySource(nullptr);
    for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(FirstDifference(hashes[0], hashes[i]), "") << i;
}

// What a restore must leave running, read before and after it.
struct RunningWords {
    int32_t roundTime;
    int32_t battleTime;
    uint32_t seed;
    friend bool operator==(const RunningWords&, const RunningWords&) = default;
};

TEST_F(BattleDeterminismTest, ARestoreInAQuietFramePutsTheSnapshotBackAndRunsTheSameFrames) {
    Begin(kNoReplay);
    int32_t frame = RunUntilFlow(kFlowFight, 0) + 60;
    Frames(frame - 60, 60);
    // A frame after which no pad has been held for a while: the words a restore clears are 0.
    while (InputWord(0, frame - 1) != 0 || InputWord(1, frame - 1) != 0 ||
           InputWord(0, frame - 2) != 0 || InputWord(1, frame - 2) != 0 ||
           InputWord(0, frame) != 0 || InputWord(1, frame) != 0)
        Frame(frame++);
    const BattleStateHash saved = HashBattleState();
    ASSERT_TRUE(system_->SaveState());
    EXPECT_EQ(HashBattleState(), saved) << "saving changes nothing";
    const std::vector<BattleStateHash> first = Frames(frame, 240);
    ASSERT_EQ(first.size(), 240u);
    ASSERT_EQ(system_->GetFlowState(), kFlowFight);
    EXPECT_FALSE(first.back().SnapshotPart() == saved.SnapshotPart());

    // The round clock, the scores and the generator are not the snapshot's: they run on.
    const GameManager* gm = system_->GetGameManager();
    const RunningWords before{gm->GetRoundTime(), gm->GetBattleTime(),
                              system_->GetRandom()->GetSeed()};
    ASSERT_TRUE(system_->RestoreState());
    const RunningWords after{gm->GetRoundTime(), gm->GetBattleTime(),
                             system_->GetRandom()->GetSeed()};
    EXPECT_EQ(before, after);
    const BattleStateHash restored = HashBattleState();
    EXPECT_EQ(restored.SnapshotPart().Differences(saved.SnapshotPart()), "");
    EXPECT_NE(restored.running, saved.running) << "the flow's clocks run on";
    EXPECT_NE(restored.gameManager, saved.gameManager);

    // Nothing the frames read besides the snapshot changed with the restore, so the same pads
    // give the same frames.
    std::vector<BattleStateHash> again = Frames(frame, 240);
    std::vector<BattleStateHash> firstPart;
    for (std::size_t f = 0; f < first.size(); ++f) {
        firstPart.push_back(first[f].SnapshotPart());
        if (f < again.size()) again[f] = again[f].SnapshotPart();
    }
    EXPECT_EQ(FirstDifference(firstPart, again), "");
    End();
}

// A restore in a later round or while two workers run the frame's jobs puts the snapshot back
// just as well: after it, the same pads give the same snapshot state frame by frame as the run
// that was not restored.
TEST_F(BattleDeterminismTest, ARestoreInRoundTwoOrWithTwoWorkersRunsTheSameFramesAgain) {
    struct Case {
        const char* what;
        int32_t round;  // 0 for the first
        int32_t workers;
    };
    const Case cases[] = {
        {"round 2 on the main thread", 1, 0},
        {"round 1 with two workers", 0, 2},
        {"round 2 with two workers", 1, 2},
    };
    constexpr int32_t kFramesAfter = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        System::SetJobWorkerCount(c.workers);
        Begin(kNoReplay);
        EXPECT_EQ(JobManager::GetInstance()->GetWorkerCount(), c.workers);
        const GameManager* gm = system_->GetGameManager();
        int32_t frame = 0;
        while ((system_->GetFlowState() != kFlowFight || gm->GetRoundNumber() != c.round) &&
               frame < kMaxFrames && !system_->IsFinished())
            Frame(frame++);
        ASSERT_EQ(gm->GetRoundNumber(), c.round);
        ASSERT_EQ(system_->GetFlowState(), kFlowFight);
        // Into the fight, to a frame after which no pad has been held for a while.
        for (int32_t i = 0; i < 60; ++i) Frame(frame++);
        while (InputWord(0, frame - 1) != 0 || InputWord(1, frame - 1) != 0 ||
               InputWord(0, frame - 2) != 0 || InputWord(1, frame - 2) != 0 ||
               InputWord(0, frame) != 0 || InputWord(1, frame) != 0)
            Frame(frame++);
        const BattleStateHash saved = HashBattleState();
        ASSERT_TRUE(system_->SaveState());
        const std::vector<BattleStateHash> first = Frames(frame, kFramesAfter);
        ASSERT_EQ(first.size(), static_cast<std::size_t>(kFramesAfter));
        ASSERT_EQ(system_->GetFlowState(), kFlowFight) << "the round is still being fought";
        ASSERT_EQ(gm->GetRoundNumber(), c.round);
        EXPECT_FALSE(first.back().SnapshotPart() == saved.SnapshotPart());

        ASSERT_TRUE(system_->RestoreState());
        EXPECT_EQ(HashBattleState().SnapshotPart().Differences(saved.SnapshotPart()), "");
        const std::vector<BattleStateHash> again = Frames(frame, kFramesAfter);
        std::vector<BattleStateHash> firstPart;
        std::vector<BattleStateHash> againPart;
        for (const BattleStateHash& h : first) firstPart.push_back(h.SnapshotPart());
        for (const BattleStateHash& h : again) againPart.push_back(h.SnapshotPart());
        EXPECT_EQ(FirstDifference(firstPart, againPart), "");
        End();
    }
}

TEST_F(BattleDeterminismTest, ARestoreWithAPadHeldClearsTheWordsOfItsFrame) {
    Begin(kNoReplay);
    int32_t frame = RunUntilFlow(kFlowFight, 0) + 60;
    Frames(frame - 60, 60);
    // Side 0 has held its pad for a few frames and goes on holding it.
    while (InputWord(0, frame - 3) == 0 || InputWord(0, frame - 1) != InputWord(0, frame - 3) ||
           InputWord(0, frame) != InputWord(0, frame - 1))
        Frame(frame++);
    const uint32_t held = InputWord(0, frame);
    ASSERT_NE(held, 0u);
    ASSERT_TRUE(system_->SaveState());
    Frame(frame);
    EXPECT_EQ(Commands()->GetFedWord(0), held) << "without a restore the held word goes on";
    Frames(frame + 1, 90);

    // The restore happens between frames while the pad is still held.
    ASSERT_TRUE(system_->RestoreState());
    Network::Unit* network = NetworkUnit();
    ASSERT_NE(network, nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(network->GetInput(side), 0u) << "side " << side;
        const Network::InputRing::Entry* newest =
            network->GetRing(side).Find(network->GetRoundKey(), network->GetWriteFrame() - 1);
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->word, 0u) << "side " << side;
    }
    // The cleared word is the one the next frame delivers; the frame after it has the pad again.
    Frame(held, 0);
    EXPECT_EQ(Commands()->GetFedWord(0), 0u);
    Frame(held, 0);
    EXPECT_EQ(Commands()->GetFedWord(0), held);
    End();
}

TEST_F(BattleDeterminismTest, TheHashSeesWhatARestoreLeavesRunningDuringARoundsFinish) {
    Begin(kNoReplay);
    int32_t frame = RunUntilFlow(kFlowRoundDecided, 0);
    ASSERT_EQ(system_->GetFlowState(), kFlowRoundDecided);
    // Into the finish's later steps, where the flow counts its waits.
    for (int32_t i = 0; i < 30; ++i) Frame(frame++);
    const BattleStateHash saved = HashBattleState();
    const int32_t savedStepTime = system_->GetFlow().GetStepTime();
    ASSERT_TRUE(system_->SaveState());
    Frames(frame, 20);
    ASSERT_TRUE(system_->RestoreState());
    const BattleStateHash restored = HashBattleState();
    EXPECT_EQ(restored.SnapshotPart().Differences(saved.SnapshotPart()), "");
    // The flow's step and clocks are not the snapshot's: the finish's waits run on from where
    // they were, and the hash shows it at once rather than when a wait fires early.
    EXPECT_NE(system_->GetFlow().GetStepTime(), savedStepTime);
    EXPECT_NE(restored.running, saved.running);
    End();
}

// Each part of the state that the snapshot leaves out moves its own hash.
TEST_F(BattleDeterminismTest, TheHashCoversTheGeneratorTheNetworkUnitAndTheComputerOpponent) {
    Begin(kNoReplay);
    const int32_t frame = RunUntilFlow(kFlowFight, 0);
    Frames(frame, 10);
    struct Case {
        const char* what;
        std::function<void()> change;
        uint64_t BattleStateHash::*part;
    };
    const Case cases[] = {
        {"the generator", [&] { system_->GetRandom()->Next(); }, &BattleStateHash::running},
        {"the network unit's local word", [&] { NetworkUnit()->SetLocalInput(1, Pad::Left); },
         &BattleStateHash::network},
        {"the computer opponent's generator",
         [&] {
             auto* com = dynamic_cast<Com::Unit*>(system_->GetUnit(kUnitCom));
             com->SetRandomSeed(com->GetRandomSeed() + 1);
         },
         &BattleStateHash::com},
    };
    for (const Case& c : cases) {
        const BattleStateHash before = HashBattleState();
        c.change();
        const BattleStateHash after = HashBattleState();
        EXPECT_NE(before.*c.part, after.*c.part) << c.what;
    }
    End();
}

// The visual-effects unit, the HUD and the sound unit each move their own part of the hash, so
// two battles that differ only there are told apart.
TEST_F(BattleDeterminismTest, TheHashCoversTheVisualEffectsTheHudAndTheSound) {
    Begin(kNoReplay);
    const int32_t frame = RunUntilFlow(kFlowFight, 0);
    Frames(frame, 10);
    auto* vfx = dynamic_cast<Vfx::Unit*>(system_->GetUnit(kUnitVfx));
    auto* hud = dynamic_cast<Hud::Unit*>(system_->GetUnit(kUnitHud));
    auto* sound = dynamic_cast<Sound::Unit*>(system_->GetUnit(kUnitSound));
    ASSERT_NE(vfx, nullptr);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(hud->GetAnnounce(), nullptr);
    Hud::Announce::View* announce = hud->GetAnnounce()->GetAnnounceView();
    ASSERT_NE(announce, nullptr);
    ASSERT_TRUE(hud->IsHudReady()) << "no announcement waits while the fight runs";
    const Vfx::Testing::FadeBlock fade = Vfx::Testing::HeldFade(1.0f);
    struct Case {
        const char* what;
        std::function<void()> change;
        uint64_t BattleStateHash::*part;
    };
    const Case cases[] = {
        {"a colour fade on player 1",
         [&] { Vfx::ColorFadeUnit::GetInstance()->Request(fade.Get(), 1); }, &BattleStateHash::vfx},
        {"the visual-effects draw mask", [&] { vfx->SetDrawMask(Vfx::kDrawTraces, false); },
         &BattleStateHash::vfxWords},
        {"an announcement the flow must wait for",
         [&] { announce->Enqueue(Hud::Announce::Request{}); }, &BattleStateHash::hud},
        {"the referee's held voice", [&] { sound->PlayCue(1, 3); }, &BattleStateHash::sound},
        {"the sound unit's pause flags", [&] { sound->SetPause(1); }, &BattleStateHash::sound},
    };
    for (const Case& c : cases) {
        const BattleStateHash before = HashBattleState();
        c.change();
        const BattleStateHash after = HashBattleState();
        EXPECT_NE(before.*c.part, after.*c.part) << c.what;
    }
    EXPECT_FALSE(hud->IsHudReady());
    announce->Clear();
    sound->SetPause(0);
    Vfx::ColorFadeUnit::GetInstance()->ClearAll();
    End();
}

}  // namespace
}  // namespace Prelk::Game::Battle
