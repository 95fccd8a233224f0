// Test support for tests that run the battle system: a temporary working folder, an empty
// asset-sign list and no loaders (every request is ready at once), the battle system and a request
// started before each test, and all of it shut down after it, every unit creator cleared; and a
// helper that loads a battle into the fight.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "battle/base/unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Testing {

class BattleSystemTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        LoaderTraverser::SetLoaders({});
        BeforeSystemStart();
        if (HasFatalFailure()) return;
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
    }
    void TearDown() override {
        ReleaseBeforeShutdown();
        if (system_ == nullptr) return;  // skipped before the system started
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }

    // What the fixture sets up before the system starts: state the system reads while it
    // initialises.
    virtual void BeforeSystemStart() {}
    // What the fixture must let go of while the battle still runs: its fighters, its receivers.
    virtual void ReleaseBeforeShutdown() {}

    // Fighters `a` and `b` on stage 3, the battle set up, loaded (ten passes at most) and its
    // flow in the fight. Further request fields are set before the call.
    void LoadIntoFight(int32_t a, int32_t b) {
        request_->SetFighter(0, a);
        request_->SetFighter(1, b);
        request_->SetStage(3);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        system_->ChangeFlowState(kFlowFight);
    }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Testing
