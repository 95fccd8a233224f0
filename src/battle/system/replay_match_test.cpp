// A whole battle through the battle system records its input words round by round; its image,
// loaded again, plays the same battle back: the recognisers see the same words on every frame
// and every round draws the same seed, whatever the pads do during the playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "battle/input/command_unit.h"
#include "battle/input/replay_system.h"
#include "battle/input/replay_system_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/mode_rule.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "engine/em_signature.h"
#include "render/passes/render_services.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle {
namespace {

// Runs one three-round match twice and compares what the recognisers were fed. The first run uses
// replay mode 1 with a changing pad pattern; the replay system is then shut down, initialised and
// given the recorded image, and the second run uses mode 2 with different pads. The fixture
// replaces the character, HUD, sound and pause units with puppets, and RunMatch drives the whole
// cycle from request to teardown. Both runs share one fixture, so only the loaded image carries
// the recorded words over.
struct QuietRule final : IModeRule {
    void SetPaused(int32_t) override {}
    void SetSideActive(int32_t, int32_t) override {}
    void OnSideDefeated(int32_t) override {}
    void OnContinueAccepted(int32_t) override {}
    void OnSideOut(int32_t) override {}
    void OnGameOver(int32_t) override {}
    void OnRematch() override {}
    void OnMatchDecided(int32_t, int32_t, int32_t) override {}
    int32_t GetContinueState(int32_t) override { return 1; }
    int32_t GetContinueAnswer(int32_t) override { return 0; }
    int32_t GetContinueTime(int32_t) override { return 0; }
};

// What one frame of the battle fed the recognisers while the replay system was busy.
struct FedFrame {
    int32_t round;
    uint32_t words[2];
    // Compares the round as well as both words, so equal input that falls into a different round
    // still counts as a mismatch.
    friend bool operator==(const FedFrame&, const FedFrame&) = default;
};

class ReplayMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        RenderPass::ResetForTesting();
        Training::Manager::GetInstance()->Reset();
        Puppets::Log().clear();
        // Three entries, as many as the rounds RunMatch requests.
        Puppets::PuppetCharaUnit::Rounds() = {{1, 70}, {0, 50}, {1, 40}};
        Puppets::PuppetCharaUnit::PoseFrames() = 30;
        Puppets::PuppetHudUnit::Ready() = true;
        Puppets::PuppetPauseUnit::Result() = Pause::kResultNone;
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        // The creators must be in place before RunMatch calls Setup. kUnitCommand gets none here,
        // so the fed words are read from a real Command::Unit.
        System::SetUnitCreator(kUnitChara, &Puppets::PuppetCharaUnit::Create);
        System::SetUnitCreator(kUnitHud, &Puppets::PuppetHudUnit::Create);
        System::SetUnitCreator(kUnitSound, &Puppets::PuppetSoundUnit::Create);
        System::SetUnitCreator(kUnitPause, &Puppets::PuppetPauseUnit::Create);
        system_->SetPadSystem(&pads_);
        system_->SetFrameStep(kFixedOne);
    }
    void TearDown() override {
        // Shutdown comes first, while the puppet creators and the pads are still in place. The
        // system is a singleton that outlives the fixture, so its pointer to pads_ has to be
        // cleared before that member is destroyed.
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        system_->SetPadSystem(nullptr);
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }

    // Runs a three-round versus match in the replay mode with pads from `pad` and returns what
    // the recognisers were fed while the replay system recorded or played back.
    template <class PadFn>
    std::vector<FedFrame> RunMatch(int32_t replayMode, PadFn pad, std::vector<int32_t>* seeds) {
        Request* request = Request::Create(nullptr, -1);
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function and this one returns the frames.
        EXPECT_NE(request, nullptr);
        request->SetBattleKind(kBattleKindVersus);
        for (int32_t side = 0; side < kSideCount; ++side) {
            request->SetFighter(side, side);
            request->SetCostume(side, 1);
            request->SetColor(side, side);
            request->SetControlKind(side, kControlLocal);
            request->SetPadIndex(side, side);
            request->SetSpecialFlag(side, 0);
        }
        request->SetStage(3);
        request->SetRoundCount(3);
        request->SetRandomSeed(77);
        request->SetReplayMode(replayMode);
        request->SetModeRule(&rule_);
        std::vector<FedFrame> fed;
        EXPECT_NE(system_->Setup(request), nullptr);
        bool loaded = false;
        // Loading is polled, with at most ten calls, so a load that never completes fails the
        // check below instead of hanging the test.
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        EXPECT_TRUE(loaded);
        system_->Start();
        ReplaySystem* replay = ReplaySystem::GetInstance();
        // -1 makes the first real round number count as a change, so the opening round's seed is
        // logged too.
        int32_t lastRound = -1;
        // The cap of 20000 frames turns a battle that never ends into a failure of the IsFinished
        // check after the loop.
        for (int32_t frame = 0; frame < 20000 && !system_->IsFinished(); ++frame) {
            pads_.Clear();
            pads_.hold[0] = pad(frame, 0);
            pads_.hold[1] = pad(frame, 1);
            // The cast gives null both for an absent unit and for one of another type, and the
            // tick is then skipped. The tick precedes Update, so the update sees the puppet's new
            // state.
            if (auto* chara = dynamic_cast<Puppets::PuppetCharaUnit*>(system_->GetUnit(kUnitChara)))
                chara->Tick();
            system_->Update();
            system_->Render();
            // Adds one seed per change of round, not per frame, and reads it after Update has
            // moved the round on.
            if (replay->GetCurrentRound() != lastRound) {
                lastRound = replay->GetCurrentRound();
                seeds->push_back(system_->GetRandom()->GetSeed());
            }
            auto* commands = dynamic_cast<Command::Unit*>(system_->GetUnit(kUnitCommand));
            // Idle frames are left out, so both runs list only the frames on which the replay
            // system was busy and can be compared index by index.
            if (commands != nullptr && replay->GetMode() != kReplayIdle)
                fed.push_back({replay->GetCurrentRound(),
                               {commands->GetFedWord(0), commands->GetFedWord(1)}});
        }
        EXPECT_TRUE(system_->IsFinished());
        // The request is destroyed last, since Setup was given a pointer to it and the battle has
        // to be torn down first.
        system_->Stop();
        system_->Teardown();
        request->Destroy();
        return fed;
    }

    // Members are destroyed in reverse order, so the directory outlives the working-folder scope
    // declared after it.
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Puppets::ScriptedPadSystem pads_;
    QuietRule rule_;
};

TEST_F(ReplayMatchTest, ARecordedMatchPlaysBackWordForWordFromItsImage) {
    // Directions and buttons change every few frames, START never survives a recording.
    auto pressed = [](int32_t frame, int32_t side) -> uint32_t {
        const uint32_t words[] = {0x1, 0x10, 0x8 | 0x20, 0x400, 0x2 | 0x800, 0x2000, 0};
        // Side 0 moves to the next word every 4 frames and side 1 every 5, so the sides drift
        // apart. On frame 9 side 0 has index 9 / 4 = 2, the word 0x28, while side 1 has 9 / 5 = 1,
        // the word 0x10.
        return words[(frame / (4 + side)) % 7];
    };
    std::vector<int32_t> recordedSeeds;
    const std::vector<FedFrame> recorded = RunMatch(1, pressed, &recordedSeeds);
    ASSERT_GT(recorded.size(), 100u);
    // Guards against a hollow pass: two runs of nothing but zero words would also compare equal.
    const auto pressedFrames =
        std::count_if(recorded.begin(), recorded.end(),
                      [](const FedFrame& f) { return f.words[0] != 0 && f.words[1] != 0; });
    EXPECT_GT(pressedFrames, 50) << "the recording holds the pads' words";
    ReplaySystem* replay = ReplaySystem::GetInstance();
    EXPECT_EQ(replay->GetRoundCount(), 3);
    ReplayBuildError error = ReplayBuildError::kNone;
    // The image is taken out before the replay system is shut down, and the bytes stay alive in
    // this vector for the load.
    const std::vector<uint8_t> bytes = ReplayFixture::TakeRecordedImage(&error);
    ASSERT_FALSE(bytes.empty()) << static_cast<int>(error);
    const auto size = static_cast<uint32_t>(bytes.size());

    // Everything is forgotten, then the image is loaded and the match run again with other pads.
    replay->Shutdown();
    ASSERT_EQ(replay->Init(), 0);
    ASSERT_TRUE(replay->LoadImage(bytes.data(), size));
    std::vector<int32_t> playedSeeds;
    const std::vector<FedFrame> played = RunMatch(
        2, [](int32_t frame, int32_t) -> uint32_t { return frame % 3 == 0 ? 0x80 : 0; },
        &playedSeeds);
    // Equal sizes are asserted first because the loop indexes both lists by the length of the
    // recorded one. The loop then stops at the first differing frame.
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t f = 0; f < recorded.size(); ++f) ASSERT_EQ(played[f], recorded[f]) << "frame " << f;
    EXPECT_EQ(playedSeeds, recordedSeeds);
}

}  // namespace
}  // namespace Prelk::Game::Battle
