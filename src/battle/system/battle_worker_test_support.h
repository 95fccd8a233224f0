// A sample battle for the determinism tests: every batch of several jobs goes to the workers, so
// a run with two workers really runs jobs on them; the worker count, the hand-off threshold and
// the stage quality source are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include "battle/base/job_manager.h"
#include "battle/system/battle_system.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle::Testing {

class WorkerBattleTest : public SampleBattleTest {
protected:
    void SetUp() override {
        SampleBattleTest::SetUp();
        JobManager::GetInstance()->SetHandOffThreshold(0);
    }
    void TearDown() override {
        System::SetJobWorkerCount(-1);
        JobManager::GetInstance()->SetHandOffThreshold(kJobHandOffNanoseconds);
        Stage::SetStageQualitySource(nullptr);
        SampleBattleTest::TearDown();
    }
    // Stops the battle, tears it down and lets its request go.
    void End() {
        system_->Stop();
        system_->Teardown();
        request_->Destroy();
        request_ = nullptr;
    }
};

}  // namespace Prelk::Game::Battle::Testing
