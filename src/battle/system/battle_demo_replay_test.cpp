// The attract demo's battle (the benchmark kind: both sides steered by the computer, one round
// that never ends) recorded into a replay image and played back from the image alone: every
// frame's state hash must come out as the recording's, with the frame's jobs on the main thread
// or on two workers and with the stage at low or high quality. And a whole-battle snapshot taken
// while projectiles fly puts them, their pools and the fighters back, so the same pads give the
// same frames again.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/job_manager.h"
#include "battle/input/replay_system.h"
#include "battle/input/replay_system_test_support.h"
#include "battle/system/battle_state_hash_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/battle_worker_test_support.h"
#include "battle/system/request.h"
#include "battle/testing/demo_request_test_support.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/effect/effect_actor.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/stage/stage_unit.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle {
namespace {

using Testing::BattleStateHash;
using Testing::FirstDifference;
using Testing::HashBattleState;

using Testing::kDemoFrames;

// One of the demo's draws: the two sample fighters (every roster number wears one of them by
// its parity) on the scripted sample stage, and a seed under which projectiles fly.
constexpr int32_t kDemoFighters[2] = {0, 1};
constexpr int32_t kDemoStage = 3;
constexpr int32_t kDemoSeed = 42;

int32_t LowStageQuality() {
    return Stage::kStageQualityLow;
}
int32_t HighStageQuality() {
    return Stage::kStageQualityHigh;
}

// The effect actors of a side in flight now.
int32_t Flying(const System& system, int32_t side) {
    const auto* effects = dynamic_cast<const Effect::Unit*>(system.GetUnit(kUnitEffect));
    int32_t count = 0;
    if (effects != nullptr)
        for (const Effect::Actor* a = effects->GetFirstActor(side); a != nullptr; a = a->next)
            ++count;
    return count;
}

class BattleDemoReplayTest : public Testing::WorkerBattleTest {
protected:
    // The demo scene's request (its FillDemoRequest) for the chosen draw, recorded.
    void BeginRecordedDemo() {
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        Testing::FillDemoRequest(request_, kDemoFighters, kDemoStage, kDemoSeed);
        request_->SetReplayMode(kReplayModeRecord);
        StartLoaded();
    }
    // A battle of the loaded image's own set-up, as a replay player starts one.
    void BeginFromImage() {
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        request_->CopySetup(ReplaySystem::GetInstance()->GetSetup());
        ASSERT_EQ(request_->GetSetup()->Block.Rule.ReplayMode, kReplayModePlayback);
        StartLoaded();
    }
    // One frame on released pads (the computer steers both sides); the state after it, without
    // the live input's path, which a played-back battle fills a frame sooner by design.
    BattleStateHash Frame() {
        pads_.Clear();
        system_->Update();
        system_->Render();
        return HashBattleState().WithoutNetwork();
    }
};

// Both sides of the demo are the computer's: their recognisers ask the computer's sequences,
// not the pads, and the demo's round starts without a round call, so the image's word stream
// carries nothing the battle reads. What plays the battle back is the image's set-up and its
// round's seed, from which the computer draws every decision.
TEST_F(BattleDemoReplayTest, ARecordedDemoBattlePlaysBackTheSameWithAnyWorkersAndStageQuality) {
    ReplaySystem* replay = ReplaySystem::GetInstance();
    BeginRecordedDemo();
    std::vector<BattleStateHash> recorded;
    std::set<uint64_t> fighters[2];
    int32_t projectileFrames = 0;
    for (int32_t f = 0; f < kDemoFrames && !system_->IsFinished(); ++f) {
        recorded.push_back(Frame());
        for (int32_t side = 0; side < 2; ++side)
            fighters[side].insert(recorded.back().fighters[side]);
        projectileFrames += Flying(*system_, 0) + Flying(*system_, 1) > 0 ? 1 : 0;
    }
    ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kDemoFrames))
        << "the demo battle runs through the whole stretch";
    // The stretch fights: both fighters move all along and projectiles fly in it.
    EXPECT_GT(fighters[0].size(), 1000u);
    EXPECT_GT(fighters[1].size(), 1000u);
    EXPECT_GT(projectileFrames, 100);
    ASSERT_EQ(replay->GetRoundCount(), 1);
    EXPECT_EQ(replay->GetRoundEntry(0).Seed, kDemoSeed);
    ReplayBuildError error = ReplayBuildError::kNone;
    const std::vector<uint8_t> bytes = ReplayFixture::TakeRecordedImage(&error);
    ASSERT_FALSE(bytes.empty()) << static_cast<int>(error);
    const auto size = static_cast<uint32_t>(bytes.size());
    End();

    struct Case {
        const char* what;
        int32_t workers;
        Stage::StageQualitySource quality;
    };
    const Case cases[] = {
        {"main thread, low stage", 0, &LowStageQuality},
        {"main thread, high stage", 0, &HighStageQuality},
        {"two workers, low stage", 2, &LowStageQuality},
        {"two workers, high stage", 2, &HighStageQuality},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything is forgotten but the image.
        replay->Shutdown();
        ASSERT_EQ(replay->Init(), 0);
        ASSERT_TRUE(replay->LoadImage(bytes.data(), size));
        const BattleSetup& setup = replay->GetSetup();
        EXPECT_EQ(setup.Block.Rule.BattleKind, kBattleKindBenchmark);
        EXPECT_EQ(setup.Block.RandomSeed, kDemoSeed);
        System::SetJobWorkerCount(c.workers);
        Stage::SetStageQualitySource(c.quality);
        BeginFromImage();
        EXPECT_EQ(JobManager::GetInstance()->GetWorkerCount(), c.workers);
        const auto* stage = dynamic_cast<Stage::Unit*>(system_->GetUnit(kUnitStage));
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->IsFullQuality(), c.quality == &HighStageQuality);
        std::vector<BattleStateHash> played;
        for (std::size_t f = 0; f < recorded.size() && !system_->IsFinished(); ++f)
            played.push_back(Frame());
        End();
        EXPECT_EQ(FirstDifference(recorded, played), "");
    }
}

// A versus battle of two fighters of the fireball build (fighters 0 and 2) on scripted pads:
// the pads, not a computer whose state runs on through a restore, decide every frame, so a
// restore can repeat them.
class BattleProjectileRestoreTest : public Testing::SampleBattleTest {
protected:
    // The pads' words `t` frames after the fight starts: each side throws fireballs, down,
    // down-forward, forward with the light punch (side 0 faces right, side 1 left), starting
    // at these frames; the pads are released in between.
    static uint32_t Word(int32_t side, int32_t t) {
        static const std::vector<int32_t> kStarts[2] = {{0, 40, 80}, {0, 60}};
        const uint32_t forward = side == 0 ? Pad::Right : Pad::Left;
        const uint32_t motion[] = {Pad::Down,           Pad::Down,           Pad::Down,
                                   Pad::Down | forward, Pad::Down | forward, forward,
                                   forward | Pad::X};
        for (const int32_t start : kStarts[side])
            if (t >= start && t < start + 7) return motion[t - start];
        return 0;
    }
    BattleStateHash Frame(int32_t t) {
        pads_.Clear();
        pads_.hold[0] = Word(0, t);
        pads_.hold[1] = Word(1, t);
        system_->Update();
        system_->Render();
        return HashBattleState();
    }
    // The frames from `t` on, each with its snapshot part and the effect actors then flying.
    std::vector<BattleStateHash> Frames(int32_t t, int32_t count,
                                        std::vector<std::pair<int32_t, int32_t>>* flying) {
        std::vector<BattleStateHash> hashes;
        for (int32_t i = 0; i < count; ++i) {
            hashes.push_back(Frame(t + i).SnapshotPart());
            flying->push_back({Flying(*system_, 0), Flying(*system_, 1)});
        }
        return hashes;
    }
};

TEST_F(BattleProjectileRestoreTest, ARestoreWhileFireballsFlyBringsThemBackAndRunsTheSameFrames) {
    Begin(0, 2);
    for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frame(-1);  // released
    ASSERT_TRUE(system_->IsFighting());
    // Both fireballs thrown at the fight's start fly; the pads have been released for frames,
    // so the words a restore clears are 0.
    int32_t t = 0;
    while (t < 60 && (Flying(*system_, 0) == 0 || Flying(*system_, 1) == 0)) Frame(t++);
    for (const int32_t end = t + 3; t < end;) Frame(t++);
    ASSERT_EQ(Flying(*system_, 0), 1);
    ASSERT_EQ(Flying(*system_, 1), 1);
    for (int32_t quiet = t - 2; quiet <= t; ++quiet) ASSERT_EQ(Word(0, quiet) | Word(1, quiet), 0u);
    const BattleStateHash saved = HashBattleState();
    // The battle's generator runs on through a restore by design, and a landed hit's chance
    // effects draw from it; it is put back by hand below, so that the visual effects repeat
    // too.
    const uint32_t seed = system_->GetRandom()->GetSeed();
    ASSERT_TRUE(system_->SaveState());
    EXPECT_EQ(HashBattleState(), saved) << "saving changes nothing";

    // On past both fireballs' ends and the next throws, to a frame where a later fireball of
    // side 0 flies and none of side 1.
    constexpr int32_t kRunOn = 100;
    std::vector<std::pair<int32_t, int32_t>> flyingFirst;
    const std::vector<BattleStateHash> first = Frames(t, kRunOn, &flyingFirst);
    bool bothEnded = false;
    int32_t launches = 0;
    for (std::size_t i = 0; i < flyingFirst.size(); ++i) {
        bothEnded = bothEnded || (flyingFirst[i].first == 0 && flyingFirst[i].second == 0);
        if (i > 0 && bothEnded)
            launches += (flyingFirst[i].first > flyingFirst[i - 1].first) +
                        (flyingFirst[i].second > flyingFirst[i - 1].second);
    }
    EXPECT_TRUE(bothEnded) << "the saved fireballs end before the restore";
    EXPECT_GE(launches, 2) << "fireballs are thrown again before the restore";
    ASSERT_EQ(Flying(*system_, 0), 1);
    ASSERT_EQ(Flying(*system_, 1), 0);

    // The restore brings back the two fireballs that flew at the save and ends the later one.
    ASSERT_TRUE(system_->RestoreState());
    EXPECT_EQ(HashBattleState().SnapshotPart().Differences(saved.SnapshotPart()), "");
    EXPECT_EQ(Flying(*system_, 0), 1);
    EXPECT_EQ(Flying(*system_, 1), 1);
    system_->GetRandom()->SetSeed(seed);
    std::vector<std::pair<int32_t, int32_t>> flyingAgain;
    const std::vector<BattleStateHash> again = Frames(t, kRunOn, &flyingAgain);
    EXPECT_EQ(FirstDifference(first, again), "");
    EXPECT_EQ(flyingAgain, flyingFirst);
}

}  // namespace
}  // namespace Prelk::Game::Battle
