// A trial battle of the sample data: ZEB against the dummy FIP on ZEB's trial 0 (a standing jab,
// then a standing straight) from the built trial file, through the real battle system, its game
// manager and fighters, driven by injected pads. The scene's step list hears every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "battle/base/trial_status.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "battle/testing/sample_battle_fixture.h"
#include "engine/em_file_loader.h"
#include "input/pad_types.h"
#include "scenes/offline/trial_file.h"

namespace Prelk::Game {
namespace {

constexpr int32_t kZeb = 0;
constexpr int32_t kFip = 26;
constexpr uint32_t kLp = Pad::X;
constexpr uint32_t kMk = Pad::B;
constexpr uint32_t kHp = Pad::R1;

struct StepLog final : TrialStatus {
    void OnStep(int32_t index) override { steps.push_back(index); }
    std::vector<int32_t> steps;
};

class TrialSampleBattleTest : public Battle::Testing::SampleBattleTest {
protected:
    void TearDown() override {
        file_.Release();
        SampleBattleTest::TearDown();
    }
    void BeginTrial(int32_t level) {
        ASSERT_TRUE(file_.Load(kZeb, false));
        Eva::EmFileLoader* files = Eva::EmFileLoader::GetInstance();
        for (int i = 0; i < 500 && !file_.IsLoaded() && !file_.HasFailed(); ++i) {
            const uint64_t passes = files->GetPassCount();
            files->Wake();
            files->WaitForPasses(passes + 1);
        }
        ASSERT_TRUE(file_.IsLoaded());
        ASSERT_EQ(file_.GetTrialCount(), 24);
        TrialEntry* entry = file_.GetTrialEntry(level);
        ASSERT_NE(entry, nullptr);
        request_ = Battle::Testing::MakeSampleVersusRequest(kZeb, kFip, 77);
        ASSERT_NE(request_, nullptr);
        request_->SetBattleKind(kBattleKindTrial);
        request_->SetControlKind(1, kControlComputer);
        request_->SetRoundCount(3);
        request_->SetTimeLimit(Fixed16::FromInt(-2));
        request_->SetContext2(&log_);
        request_->SetContext3(entry);
        request_->RequestAll();
        StartLoaded();
    }
    void Frame() {
        pads_.Clear();
        if (!script_.empty()) {
            pads_.hold[0] = script_.front();
            script_.pop_front();
        }
        system_->Update();
        system_->Render();
    }
    bool RunToFight() {
        for (int32_t i = 0; i < 2000 && !system_->IsFighting(); ++i) Frame();
        return system_->IsFighting();
    }
    // A button pressed for a frame, then 40 frames for the move to play out.
    void Press(uint32_t button) {
        script_.push_back(button);
        for (int i = 0; i < 40; ++i) Frame();
    }

    TrialFile file_;
    StepLog log_;
    std::deque<uint32_t> script_;
};

TEST_F(TrialSampleBattleTest, AJabThenAStraightClearTrialZeroAndEndTheBattleNormally) {
    BeginTrial(0);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(RunToFight());
    EXPECT_EQ(log_.steps, (std::vector<int32_t>{0}));

    // A move the trial does not ask for, then the straight out of turn: nothing.
    Press(kMk);
    Press(kHp);
    EXPECT_EQ(log_.steps, (std::vector<int32_t>{0}));

    Press(kLp);
    EXPECT_EQ(log_.steps, (std::vector<int32_t>{0, 1}));
    Press(kHp);
    EXPECT_EQ(log_.steps, (std::vector<int32_t>{0, 1, 2}));

    for (int32_t i = 0; i < 3000 && !system_->IsFinished(); ++i) Frame();
    ASSERT_TRUE(system_->IsFinished());
    EXPECT_EQ(system_->GetResultCode(), 0);
    EXPECT_EQ(log_.steps, (std::vector<int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace Prelk::Game
