// Determinism of a whole battle: two sample fighters fight through the real battle system on
// scripted inputs, and every frame's state hash (every object the battle can save) must come out
// the same when the recorded inputs are played back, when the frame's jobs run on the main
// thread instead of two workers, and when a snapshot is restored and the same frames run again.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "battle/base/job_manager.h"
#include "battle/input/replay_system.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_state_hash_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/flow.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/sample_battle_fixture.h"
#include "engine/em_file_loader.h"
#include "input/pad_types.h"
#include "render/assets/em_texture_test_support.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle {
namespace {

using Testing::BattleStateHash;
using Testing::HashBattleState;

// One side's inputs: held words for a number of frames each, looping.
struct InputStep {
    int32_t frames;
    uint32_t hold;
};

// Side 0 walks in, jabs, crouches and kicks, jumps in; side 1 backs off, guards low and pokes.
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

// The first frame whose hashes differ, with the objects that went apart; empty when equal.
std::string FirstDifference(const std::vector<BattleStateHash>& a,
                            const std::vector<BattleStateHash>& b) {
    if (a.size() != b.size())
        return "frame counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t f = 0; f < a.size(); ++f)
        if (!(a[f] == b[f])) return "frame " + std::to_string(f) + ": " + a[f].Differences(b[f]);
    return {};
}

class BattleDeterminismTest : public Testing::SampleBattleTest {
protected:
    void TearDown() override {
        System::SetJobWorkerCount(-1);
        Testing::SampleBattleTest::TearDown();
    }

    // Sets up a two-round versus battle of two sample fighters, loads and starts it.
    void Begin(int32_t replayMode) {
        request_ = Testing::MakeSampleVersusRequest(0, 1, 77);
        ASSERT_NE(request_, nullptr);
        request_->SetReplayMode(replayMode);
        request_->RequestAll();
        StartLoaded();
    }
    void End() {
        system_->Stop();
        system_->Teardown();
        request_->Destroy();
        request_ = nullptr;
    }

    // One frame on the scripted inputs (shifted by `inputOffset` frames), update and render;
    // the state after it.
    BattleStateHash Frame(int32_t inputFrame) {
        pads_.Clear();
        for (int32_t side = 0; side < 2; ++side) pads_.hold[side] = InputWord(side, inputFrame);
        system_->Update();
        system_->Render();
        return HashBattleState();
    }
    std::vector<BattleStateHash> Frames(int32_t from, int32_t count) {
        std::vector<BattleStateHash> hashes;
        for (int32_t f = from; f < from + count && !system_->IsFinished(); ++f)
            hashes.push_back(Frame(f));
        return hashes;
    }
    // Frames until the fight is on (the round's start call has played out).
    int32_t RunToFight() {
        int32_t frame = 0;
        while (!system_->IsFighting() && frame < 2000) Frame(frame++);
        return frame;
    }
};

constexpr int32_t kFrames = 600;
// The request's replay modes.
constexpr int32_t kNoReplay = 0;
constexpr int32_t kRecordReplay = 1;
constexpr int32_t kPlayReplay = 2;

TEST_F(BattleDeterminismTest, RecordedInputsPlayBackToTheSameStateEveryFrame) {
    Begin(kRecordReplay);
    // The recording closes a run of equal words only when the words change, so it runs on past
    // the frames compared.
    std::vector<BattleStateHash> recorded = Frames(0, kFrames + 60);
    ASSERT_EQ(static_cast<int32_t>(recorded.size()), kFrames + 60);
    recorded.resize(kFrames);
    EXPECT_TRUE(system_->IsFighting());
    // The battle moves: the recognisers and the fighters change state over the frames.
    std::set<uint64_t> recognisers;
    std::set<uint64_t> fighters;
    for (const BattleStateHash& h : recorded) {
        recognisers.insert(h.recognisers[0]);
        fighters.insert(h.fighters[0]);
    }
    EXPECT_GT(recognisers.size(), 50u);
    EXPECT_GT(fighters.size(), 50u);
    ReplaySystem* replay = ReplaySystem::GetInstance();
    uint32_t size = 0;
    ReplayBuildError error = ReplayBuildError::kNone;
    uint8_t* image = replay->BuildImage(FileTimeFromUnix(1700000000), &size, &error);
    ASSERT_NE(image, nullptr) << static_cast<int>(error);
    const std::vector<uint8_t> bytes(image, image + size);
    ReplaySystem::FreeImage(image);
    End();

    // The image drives the second battle; once it plays, the pads press something else.
    replay->Shutdown();
    ASSERT_EQ(replay->Init(), 0);
    ASSERT_TRUE(replay->LoadImage(bytes.data(), size));
    Begin(kPlayReplay);
    std::vector<BattleStateHash> played;
    for (int32_t f = 0; f < kFrames && !system_->IsFinished(); ++f)
        played.push_back(Frame(replay->GetMode() == kReplayIdle ? f : f + 17));
    End();
    EXPECT_EQ(FirstDifference(recorded, played), "");
}

TEST_F(BattleDeterminismTest, MainThreadJobsAndTwoWorkersGiveTheSameStateEveryFrame) {
    std::vector<BattleStateHash> runs[2];
    const int32_t workers[2] = {0, 2};
    for (int32_t i = 0; i < 2; ++i) {
        System::SetJobWorkerCount(workers[i]);
        Begin(kNoReplay);
        EXPECT_EQ(JobManager::GetInstance()->GetWorkerCount(), workers[i]);
        runs[i] = Frames(0, kFrames);
        End();
    }
    ASSERT_EQ(static_cast<int32_t>(runs[0].size()), kFrames);
    EXPECT_EQ(FirstDifference(runs[0], runs[1]), "");
}

TEST_F(BattleDeterminismTest, ARestoredSnapshotRunsTheSameFramesAgain) {
    Begin(kNoReplay);
    const int32_t start = RunToFight() + 90;
    Frames(0, 90);
    const BattleStateHash saved = HashBattleState();
    ASSERT_TRUE(system_->SaveState());
    EXPECT_EQ(HashBattleState(), saved) << "saving changes nothing";
    const std::vector<BattleStateHash> first = Frames(start, 240);
    ASSERT_EQ(first.size(), 240u);
    EXPECT_FALSE(first.back() == saved);
    ASSERT_TRUE(system_->RestoreState());
    EXPECT_EQ(HashBattleState().Differences(saved), "");
    const std::vector<BattleStateHash> again = Frames(start, 240);
    EXPECT_EQ(FirstDifference(first, again), "");
    End();
}

}  // namespace
}  // namespace Prelk::Game::Battle
